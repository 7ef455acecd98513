// Event messages made while a host request is open wait for the equipment's answer: the host
// reads the answer to its S1F15 or S1F17 before the events of the state change it caused, and a
// request the equipment never answers holds them only until the reply time-out.
#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

// Notes how many event reports the host had read when the answer to its request arrived.
class EventsBeforeAnswer : public secs::MessageResponseInterface {
 public:
  explicit EventsBeforeAnswer(std::shared_ptr<HostHandler> host) : host_(std::move(host)) {}
  bool responseReceived(secs::TransactionStatus, const SecsMsgPtr&, const SecsMsgPtr&) override {
    {
      const std::lock_guard lock(mutex_);
      seen_ = static_cast<int>(host_->count(6, 11));
    }
    changed_.notify_all();
    return true;
  }
  // The count, once the answer came (-1 when it did not in time).
  int seen() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [this] { return seen_ >= 0; });
    return seen_;
  }

 private:
  std::shared_ptr<HostHandler> host_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int seen_ = -1;
};

// Takes the host's remote commands and never answers them.
struct SilentCommands : secs::MessageHandler {
  SilentCommands() {
    table.on(2, 41, [](const SecsMsgPtr&) { return true; });
  }
  const secs::MessageHandlerTable& operations() const override { return table; }
  secs::MessageHandlerTable table;
};

class EventSpoolerTest : public EquipmentTest {};

TEST_F(EventSpoolerTest, TheEventsOfAStateChangeFollowTheAnswerToTheRequest) {
  connect();
  online();
  const auto base = *equipment->online().controlStateEventBase();
  struct Row {
    int function;
    ControlState next;
    std::vector<std::int64_t> events;  // offsets from ControlStateChanged
  };
  const Row rows[] = {
      {15, ControlState::HOST_OFFLINE, {1, 0}},     // EquipmentOffline, ControlStateChanged
      {17, ControlState::REMOTE_ONLINE, {0, 2, 4}},  // ControlStateChanged, EquipmentOnline, ControlStateRemote
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("S1F" + std::to_string(row.function));
    hostHandler->clear();
    auto message = secs::SecsMsg::make(1, row.function, nullptr);
    message->setReplyBit(true);
    const auto order = std::make_shared<EventsBeforeAnswer>(hostHandler);
    const auto transaction = host->getSessionManager()->sendMessage(message, order);
    ASSERT_TRUE(host->getSessionManager()->waitForReply(transaction));
    EXPECT_EQ(transaction->status(), secs::TransactionStatus::NO_ERROR);
    EXPECT_EQ(order->seen(), 0) << "an event report came before the answer";
    const auto reports = hostHandler->waitFor(6, 11, row.events.size());
    ASSERT_EQ(reports.size(), row.events.size()) << "the held events were not sent";
    for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(ceidOf(reports[i]), base + row.events[i]) << i;
    EXPECT_EQ(equipment->online().getCurrentState(), row.next);
  }
}

TEST_F(EventSpoolerTest, AnUnansweredRequestHoldsEventsOnlyUntilTheReplyTimeOut) {
  equipment->addMessageHandler(std::make_shared<SilentCommands>());
  connect();
  online();
  host->getSessionManager()->setReplyTimeout(100ms);
  auto command = secs::SecsMsg::make(2, 41, l({a("START"), l()}));
  command->setReplyBit(true);
  const auto unanswered = host->getSessionManager()->sendMessage(command);
  // Once the request is known to the equipment (an answer to a later one came back), events wait.
  sync();
  const auto result = equipment->sendCollectionEvent(301);
  ASSERT_EQ(result.outcome, SendOutcome::HELD) << result.detail;
  EXPECT_EQ(hostHandler->count(6, 11), 0u);
  const auto reports = hostHandler->waitFor(6, 11, 1);
  ASSERT_EQ(reports.size(), 1u) << "the event stayed held after the time-out";
  EXPECT_EQ(ceidOf(reports[0]), 301);
  ASSERT_TRUE(result.transaction->waitUntilEnded(secs::Transaction::Clock::now() + kDeadline));
  EXPECT_EQ(result.transaction->status(), secs::TransactionStatus::NO_ERROR);
  (void)host->getSessionManager()->waitForReply(unanswered);
}

TEST_F(EventSpoolerTest, SwitchedOffEventsGoOutAtOnce) {
  auto settings = equipment->settings();
  settings.eventSpooler = false;
  equipment->setSettings(settings);
  equipment->addMessageHandler(std::make_shared<SilentCommands>());
  connect();
  online();
  auto command = secs::SecsMsg::make(2, 41, l({a("START"), l()}));
  command->setReplyBit(true);
  (void)host->getSessionManager()->sendMessage(command);
  sync();
  EXPECT_EQ(equipment->sendCollectionEvent(301).outcome, SendOutcome::SENT);
  EXPECT_EQ(hostHandler->waitFor(6, 11, 1).size(), 1u);
}

}  // namespace
}  // namespace corvane::gem::equipment::test
