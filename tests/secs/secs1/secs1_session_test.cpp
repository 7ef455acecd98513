// The session machinery over a SECS-I line: a host and an equipment front on the two ends of a
// pseudo-terminal cable, each with the handlers a test gives it. Replies, S9 reports, aborts and
// time-outs end transactions as on HSMS; a block given up is a send error; a large message is
// announced by its inquiry; a handler that waits on the process thread reads its own reply; a
// message to a device id nobody has is answered S9F1; a pulled cable ends what is open.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/secs/message_settings.h"
#include "engine/secs/secs1/secs1_front.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_event_handler.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format_binary.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_format_numeric.h"
#include "engine/secs/secs_format_text.h"
#include "engine/secs/transaction_settings.h"
#include "tests/secs/secs1/pty_pair.h"
#include "tests/secs/secs1/secs1_test_support.h"
#include "tests/secs/session_test_support.h"

namespace corvane::secs::secs1::test {
namespace {

using secs::test::Outcomes;
using secs::test::TableHandler;

// Every event of the default bus with one id.
struct EventsOf : SecsEventListener {
  explicit EventsOf(std::int32_t wanted) : id(wanted) {}
  void secsEvent(const SecsEvent& event) override {
    // The id never changes after construction, so it can be read before the lock is taken; only
    // `seen` is shared with the waiting test thread.
    if (event.id != id) return;
    {
      const std::lock_guard lock(mutex);
      seen.push_back(event);
    }
    // Notified after the lock's scope has ended, so the woken waiter does not run straight into a
    // mutex still held here.
    changed.notify_all();
  }
  // Hands out a copy of the first matching event, or nothing once `kWait` has passed. The
  // predicate is tested before sleeping, so an event that came before this call is returned at
  // once and is not missed.
  std::optional<SecsEvent> waitFirst() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kWait, [&] { return !seen.empty(); });
    return seen.empty() ? std::nullopt : std::optional<SecsEvent>(seen.front());
  }
  const std::int32_t id;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SecsEvent> seen;
};

// Builds the secondary for a received primary: same stream, next function (S6F11 gives S6F12),
// sent through the session the primary came in on.
SecsMsgPtr replyTo(const SecsMsgPtr& primary, SecsFormatPtr body) {
  auto reply = SecsMsg::make(primary->getStream(), primary->getFunction() + 1, std::move(body), primary->getSession());
  reply->setReplyBit(false);
  // SECS pairs a reply with its open transaction by the system bytes. A message from `make`
  // carries a number of its own, so without this copy the sender would go on waiting until its
  // reply timer ran out.
  reply->setSystemBytes(primary->getSystemBytes());
  return reply;
}

// Builds a message that asks for a reply, with the W bit set whatever the function is. A null body
// gives a message of header only, as S1F1 needs.
SecsMsgPtr primary(int stream, int function, SecsFormatPtr body, const std::shared_ptr<Session>& session) {
  auto message = SecsMsg::make(stream, function, std::move(body), session);
  message->setReplyBit(true);
  return message;
}

// Member `index` of a message's list body.
SecsFormatPtr member(const SecsMsgPtr& message, std::size_t index) {
  // The cast gives null for a body of another format and also for no body at all, so both end in
  // the exception below instead of a null dereference.
  const auto body = std::dynamic_pointer_cast<SecsFormat00>(message->getDataFormats());
  if (!body) throw std::runtime_error("the body is not a list");
  return body->elementAt(index);
}

// Takes the vector by value and moves each item out of it. An empty vector gives L[0], which is
// still a body, unlike a null pointer.
std::shared_ptr<SecsFormat00> list(std::vector<SecsFormatPtr> items) {
  auto made = std::make_shared<SecsFormat00>();
  for (auto& item : items) made->add(std::move(item));
  return made;
}

// An S6F11 whose body is about `bytes` long: a text report that makes it span blocks.
SecsFormatPtr eventBody(std::uint32_t dataId, std::size_t bytes) {
  // The body is L[3]: the number that tests follow, the event id 7501, and a list with one report
  // of id 1 holding one text. A SECS-I block carries at most 244 body bytes. With 300 characters
  // the whole is about 330 bytes and needs two blocks, while 10 or 20 characters stay in one.
  return list({std::make_shared<SecsFormat54>(dataId), std::make_shared<SecsFormat54>(std::uint32_t{7501}),
               list({list({std::make_shared<SecsFormat54>(std::uint32_t{1}),
                           list({std::make_shared<SecsFormat20>(std::string(bytes, 'x'))})})})});
}

class Secs1SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings belong to one instance shared by the whole process, which is why TearDown has
    // to reset them for the tests that follow.
    TransactionSettings::instance().setTimeoutTick(5ms);
    TransactionSettings::instance().setTimeoutResolution(1ms);
  }
  // Fronts are destroyed before the settings go back to their defaults. Either pointer may be
  // null, since some tests set up only a host against a scripted peer and never call open().
  void TearDown() override {
    if (host) host->destroy();
    if (equipment) equipment->destroy();
    TransactionSettings::instance().reset();
    MessageSettings::instance().reset();
  }

  // The equipment end always has device id 1, so any other `hostDevice` makes the host send
  // messages that the equipment does not accept as its own.
  void open(std::uint16_t hostDevice = 1) {
    host = std::make_shared<Secs1Front>(cable.first(), 0, hostDevice, fastSettings(true));
    equipment = std::make_shared<Secs1Front>(cable.second(), 0, 1, fastSettings(false));
    // With 400 ms a transaction that gets no answer ends quickly, which keeps the silent case
    // short.
    for (const auto& front : {host, equipment}) front->setReplyTimeout(400ms);
    // Handlers are attached before either line is opened, so the first message to arrive already
    // finds them.
    host->addMessageHandler(hostHandler);
    equipment->addMessageHandler(equipmentHandler);
    host->initializeConnection();
    equipment->initializeConnection();
  }

  // The host acknowledges every S6F11 and keeps its first item, the event's number.
  void acknowledgeEventsOnTheHost() {
    hostHandler->table.on(6, 11, [this](const SecsMsgPtr& m) {
      {
        // The number is stored before the acknowledge goes out. Once the equipment holds its
        // S6F12, eventsReceived() therefore already contains that event and needs no further
        // waiting. The lock ends before the send, so it is not held during line traffic.
        const std::lock_guard lock(eventsMutex_);
        events_.push_back(static_cast<std::uint32_t>(member(m, 0)->getLongValue()));
      }
      m->getSession()->send(replyTo(m, std::make_shared<SecsFormat10>(std::uint8_t{0})));
      return true;
    });
  }
  // Returns a copy made under the lock, because the handler adds to the vector from another
  // thread.
  std::vector<std::uint32_t> eventsReceived() {
    const std::lock_guard lock(eventsMutex_);
    return events_;
  }
  // Gives 1, 2, 3 for a count of 3. Comparing the received numbers with this sequence shows a
  // lost, a doubled and a misplaced event alike.
  static std::vector<std::uint32_t> numbersUpTo(std::uint32_t count) {
    std::vector<std::uint32_t> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 1u);
    return numbers;
  }

  // Declared before the fronts, so it is destroyed after the pointers to them.
  PtyPair cable;
  std::shared_ptr<Secs1Front> host;
  std::shared_ptr<Secs1Front> equipment;
  // Both tables exist from construction on, so a test can fill them before open() starts the
  // traffic.
  std::shared_ptr<TableHandler> hostHandler = std::make_shared<TableHandler>();
  std::shared_ptr<TableHandler> equipmentHandler = std::make_shared<TableHandler>();

 private:
  std::mutex eventsMutex_;
  std::vector<std::uint32_t> events_;
};

TEST_F(Secs1SessionTest, AReplyEndsTheTransactionWithItsBody) {
  equipmentHandler->table.on(1, 1, [](const SecsMsgPtr& m) {
    m->getSession()->send(replyTo(m, list({std::make_shared<SecsFormat20>(std::string("TOOL")),
                                           std::make_shared<SecsFormat20>(std::string("1.0"))})));
    return true;
  });
  open();
  // Blocks the test thread until the transaction ends; the handler above answers meanwhile from
  // the equipment's side. An empty result would mean that no reply came, hence the assertion
  // before the reply is used.
  const auto reply = host->getSessionManager()->sendMessageAndWait(primary(1, 1, nullptr, host->getSessionManager()));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->getFunction(), 2);
  EXPECT_EQ(member(reply, 0)->getStringValue(), "TOOL");
}

// How the equipment answers an S2F41 W, and the status the host's transaction ends with.
struct Ending {
  // Becomes the suffix of the test's name, so it has to be unique and made of characters
  // googletest accepts there.
  const char* name;
  std::function<void(const SecsMsgPtr&)> answer;  // null: the equipment has no handler for it
  TransactionStatus status;
};

class TransactionEnding : public Secs1SessionTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TransactionEnding, EndsTheHostsTransactionOnce) {
  if (GetParam().answer) {
    // The lambda keeps its own copy of the answer and reports the command as handled even when the
    // answer sends nothing. That separates "Silence", where only the reply timer can end the
    // transaction, from the null answer, where no handler is registered and the default rule
    // replies.
    equipmentHandler->table.on(2, 41, [answer = GetParam().answer](const SecsMsgPtr& m) {
      answer(m);
      return true;
    });
  }
  open();
  const auto session = host->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  const auto command = primary(2, 41, list({std::make_shared<SecsFormat20>(std::string("START")), list({})}), session);
  (void)session->sendMessage(command, outcomes);
  EXPECT_EQ(outcomes->waitFor(1), std::vector<TransactionStatus>{GetParam().status});
  // However the transaction ended, it must have left the waiting list, or a late reply could still
  // be matched to it.
  EXPECT_EQ(session->getWaitingMessages().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Secs1, TransactionEnding,
    ::testing::Values(
        Ending{"Reply",
               [](const SecsMsgPtr& m) {
                 m->getSession()->send(replyTo(m, list({std::make_shared<SecsFormat10>(std::uint8_t{0}), list({})})));
               },
               TransactionStatus::NO_ERROR},
        Ending{"StreamNineReport", [](const SecsMsgPtr& m) { m->getSession()->send(SecsMsg::makeS9(5, *m)); },
               TransactionStatus::S9_ERROR},
        Ending{"Abort",
               [](const SecsMsgPtr& m) {
                 auto abort = SecsMsg::getAbortTransaction(2);
                 // The abort is built from a stream number alone, so the session and the command's
                 // system bytes are set by hand; the latter tie it to the host's open transaction.
                 // The S9F5 case needs no such step, because makeS9 takes both from the message it
                 // reports.
                 abort->setSession(m->getSession());
                 abort->setSystemBytes(m->getSystemBytes());
                 m->getSession()->send(abort);
               },
               TransactionStatus::F0_ERROR},
        // The unhandled-primary rule answers a command it cannot take with HCACK 1.
        Ending{"NoHandlerRefusesTheCommand", nullptr, TransactionStatus::NO_ERROR},
        Ending{"Silence", [](const SecsMsgPtr&) {}, TransactionStatus::TIMEOUT_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Secs1SessionTest, ABlockGivenUpAfterTheRetryLimitIsCannotSend) {
  PtyPeer silent;  // never answers ENQ
  // Only a host is created, on the scripted peer's device and not on the fixture's cable. With T2
  // at 150 ms and a retry limit of 3, it gives up in well under a second.
  host = std::make_shared<Secs1Front>(silent.device(), 0, 1, fastSettings(true));
  host->initializeConnection();
  const auto session = host->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  // The failure is reported twice: the caller gets an exception, and the listener gets the outcome
  // checked next.
  EXPECT_THROW((void)session->sendMessage(primary(1, 1, nullptr, session), outcomes), SecsException);
  EXPECT_EQ(outcomes->waitFor(1), std::vector<TransactionStatus>{TransactionStatus::CANNOT_SEND});
  EXPECT_EQ(session->getWaitingMessages().size(), 0u) << "a message never sent waits for no reply";
}

TEST_F(Secs1SessionTest, ALargeMessageIsSentOnlyOnceItsInquiryIsGranted) {
  std::mutex mutex;
  std::vector<int> seen;  // functions of stream 6 the equipment received, in order
  // Captured by reference, so each inquiry is answered with the value set at that time: 0 grants,
  // 1 refuses.
  std::uint8_t grant = 0;
  equipmentHandler->table.on(6, 5, [&](const SecsMsgPtr& m) {
    {
      const std::lock_guard lock(mutex);
      seen.push_back(5);
    }
    m->getSession()->send(replyTo(m, std::make_shared<SecsFormat10>(grant)));
    return true;
  });
  equipmentHandler->table.on(6, 11, [&](const SecsMsgPtr& m) {
    {
      const std::lock_guard lock(mutex);
      seen.push_back(11);
    }
    m->getSession()->send(replyTo(m, std::make_shared<SecsFormat10>(std::uint8_t{0})));
    return true;
  });
  open();
  const auto session = host->getSessionManager();
  const auto granted = session->sendMessageAndWait(primary(6, 11, eventBody(1, 300), session));
  ASSERT_TRUE(granted) << "the two-block event was sent after its S6F5 was granted and answered";
  // Changed only after the first transaction has ended, so it affects the second inquiry alone.
  grant = 1;
  auto outcomes = std::make_shared<Outcomes>();
  (void)session->sendMessage(primary(6, 11, eventBody(2, 300), session), outcomes);
  // Here sendMessage returns normally and the refusal reaches only the listener, unlike a block
  // given up on the line, which also throws.
  EXPECT_EQ(outcomes->waitFor(1), std::vector<TransactionStatus>{TransactionStatus::CANNOT_SEND});
  const std::lock_guard lock(mutex);
  // The first event gives 5 and then 11; the second gives only 5, since its S6F11 is held back.
  EXPECT_EQ(seen, (std::vector<int>{5, 11, 5})) << "a refused message never goes on the line";
}

TEST_F(Secs1SessionTest, AHandlerWaitingOnTheProcessThreadReadsItsOwnReply) {
  hostHandler->table.on(1, 3, [](const SecsMsgPtr& m) {
    m->getSession()->send(replyTo(m, list({std::make_shared<SecsFormat54>(std::uint32_t{42})})));
    return true;
  });
  equipmentHandler->table.on(6, 11, [](const SecsMsgPtr& m) {
    // The wait is offered by `Session`, not by the interface a message hands out, hence the cast.
    const auto session = std::dynamic_pointer_cast<Session>(m->getSession());
    // Single-threaded dispatch: this runs on the process thread, which also delivers S1F4.
    const auto status = session->sendMessageAndWait(
        primary(1, 3, list({std::make_shared<SecsFormat54>(std::uint32_t{1001})}), session));
    // Carries the result of the inner transaction to the host: 0 when S1F4 arrived, 1 when the
    // wait ended without it. If the waiting thread did not read the line itself, nobody would
    // deliver S1F4.
    const std::uint8_t ack = status ? 0 : 1;
    session->send(replyTo(m, std::make_shared<SecsFormat10>(ack)));
    return true;
  });
  open();
  const auto session = host->getSessionManager();
  // Ten characters keep the event in one block, so it goes out without an S6F5, for which this
  // table has no entry.
  const auto reply = session->sendMessageAndWait(primary(6, 11, eventBody(1, 10), session));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->getDataFormats()->getLongValue(), 0) << "the equipment's own S1F3 was answered in time";
}

TEST_F(Secs1SessionTest, AMessageForADeviceIdNobodyHasIsAnsweredS9F1) {
  const auto invalid = std::make_shared<EventsOf>(SecsEvent::INVALID_DEVICE_ID_WARNING);
  // Registered before the line opens, so the warning cannot come too early to be seen. The bus
  // outlives the test, so the listener is removed at the end.
  SecsEventHandler::defaultHandler().addListener(invalid);
  open(/*hostDevice=*/2);
  const auto session = host->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  (void)session->sendMessage(primary(1, 1, nullptr, session), outcomes);
  EXPECT_EQ(outcomes->waitFor(1), std::vector<TransactionStatus>{TransactionStatus::S9_ERROR});
  // The warning and the S9 outcome are raised at different ends of the line, so this waits for the
  // event and does not rely on their order.
  EXPECT_TRUE(invalid->waitFirst());
  SecsEventHandler::defaultHandler().removeListener(invalid.get());
}

TEST_F(Secs1SessionTest, APulledCableEndsTheOpenTransactionAndTheSession) {
  const auto portErrors = std::make_shared<EventsOf>(SecsEvent::PORT_ERROR);
  SecsEventHandler::defaultHandler().addListener(portErrors);
  PtyPeer peer;
  host = std::make_shared<Secs1Front>(peer.device(), 0, 1, fastSettings(true));
  // With the usual 400 ms the timer itself could end the transaction with the same TIMEOUT_ERROR;
  // ten seconds leaves the pulled cable as the cause.
  host->setReplyTimeout(10s);
  host->initializeConnection();
  const auto session = host->getSessionManager();
  // Taken while the session exists, because the front has none after the failure. It is only
  // compared as an address and never dereferenced.
  const void* line = session->connectionSource();
  auto outcomes = std::make_shared<Outcomes>();
  // The sender waits for the ACK of its last block, so the peer plays its part meanwhile.
  auto receiving = std::async(std::launch::async, [&peer] { (void)peer.receiveBlock(ACK); });
  (void)session->sendMessage(primary(1, 1, nullptr, session), outcomes);
  // The peer must have finished its block before pullCable() closes the descriptors it uses. get()
  // also rethrows whatever failed in that thread.
  receiving.get();
  peer.pullCable();
  EXPECT_EQ(outcomes->waitFor(1), std::vector<TransactionStatus>{TransactionStatus::TIMEOUT_ERROR})
      << "ended with its session, long before T3";
  const auto error = portErrors->waitFirst();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->source, line) << "the controller finds its link by this source";
  EXPECT_FALSE(host->getSessionManager()) << "a failed line carries no session; the next send opens it again";
  SecsEventHandler::defaultHandler().removeListener(portErrors.get());
}

TEST_F(Secs1SessionTest, EveryEventArrivesOnceAndInOrderAndIsAcknowledged) {
  constexpr std::uint32_t kEvents = 150;
  acknowledgeEventsOnTheHost();
  // Every tenth event is too long for one block, so 15 of the 150 are preceded by an inquiry that
  // the host has to grant.
  hostHandler->table.on(6, 5, [](const SecsMsgPtr& m) {
    m->getSession()->send(replyTo(m, std::make_shared<SecsFormat10>(std::uint8_t{0})));
    return true;
  });
  open();
  const auto session = equipment->getSessionManager();
  std::uint32_t acknowledged = 0;
  for (std::uint32_t id = 1; id <= kEvents; ++id) {
    // Every tenth event spans two blocks.
    const auto reply = session->sendMessageAndWait(primary(6, 11, eventBody(id, id % 10 == 0 ? 300 : 20), session));
    // The whole `&&` expression is the condition, so a missing reply counts as 0 and is not
    // dereferenced.
    acknowledged += reply && reply->getDataFormats()->getLongValue() == 0 ? 1 : 0;
  }
  EXPECT_EQ(acknowledged, kEvents);
  EXPECT_EQ(eventsReceived(), numbersUpTo(kEvents));
}

TEST_F(Secs1SessionTest, NoEventIsLostOrDoubledWhenTheHostsLineIsReopenedMidStream) {
  constexpr std::uint32_t kEvents = 60;
  acknowledgeEventsOnTheHost();
  open();
  // Only the host closes its end, so this one equipment session is used from the first event to
  // the last.
  const auto session = equipment->getSessionManager();
  std::uint32_t acknowledged = 0;
  int failedSends = 0;
  for (std::uint32_t id = 1; id <= kEvents; ++id) {
    // Halfway the host closes its line: the next event finds nobody and fails, and is sent again
    // once the host has opened the line anew.
    if (id == kEvents / 2) host->disconnect();
    // For event 30 the first attempt throws, the host is opened again below, and the second
    // attempt succeeds. Every other event is expected to leave the loop at its first attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        const auto reply = session->sendMessageAndWait(primary(6, 11, eventBody(id, 20), session));
        if (reply && reply->getDataFormats()->getLongValue() == 0) {
          ++acknowledged;
          break;
        }
      } catch (const SecsException&) {
        ++failedSends;
      }
      // Reached only when the attempt brought no acknowledge, since a success breaks out before
      // it.
      host->initializeConnection();
    }
  }
  EXPECT_EQ(failedSends, 1);
  EXPECT_EQ(acknowledged, kEvents);
  EXPECT_EQ(eventsReceived(), numbersUpTo(kEvents)) << "the reopened line's new session has the host's handler";
}

}  // namespace
}  // namespace corvane::secs::secs1::test
