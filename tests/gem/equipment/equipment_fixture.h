// The fixture of the equipment tests: one GemEquipment served on a passive HSMS front on
// 127.0.0.1, and a host on an active front that records every primary the equipment sends and
// answers it (or holds its answers back), with helpers that send the host's requests and wait
// on the equipment's state changes with a deadline. Timers are shortened so tests wait
// milliseconds. Runs on the test thread; the recorders are also called on the link threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/message_catalogue.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/s0f0.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/transaction_settings.h"

namespace corvane::gem::equipment::test {

using namespace std::chrono_literals;
using secs::SecsFormatPtr;
using secs::SecsMsgPtr;

inline constexpr auto kDeadline = 5s;

// The model of the tests: two status variables, a data variable, two constants with limits,
// a report, an event linked to it, a second event, an alarm.
inline constexpr const char* kModel = R"({
  "vids": [
    {"vidType": 2, "valueType": 54, "name": "Temperature", "id": 100, "units": "C"},
    {"vidType": 2, "valueType": 20, "name": "Recipe", "id": 101},
    {"vidType": 3, "valueType": 54, "name": "WaferCount", "id": 102},
    {"vidType": 1, "valueType": 54, "name": "Setpoint", "id": 200, "minimum": 10, "maximum": 90,
     "default": 40, "units": "C"},
    {"vidType": 1, "valueType": 20, "name": "Operator", "id": 201, "default": "nobody"}
  ],
  "rptids": [{"name": "TempReport", "id": 400, "associatedIDs": [100, 102]}],
  "ceids": [{"name": "LotStarted", "id": 300, "associatedIDs": [400]},
            {"name": "LotEnded", "id": 301, "associatedIDs": []}],
  "alids": [{"name": "DoorOpen", "id": 5, "enabled": true, "alcd": 4}]
})";

inline SecsFormatPtr u4(std::uint32_t v) { return std::make_shared<secs::SecsFormat54>(v); }
inline SecsFormatPtr a(std::string text) { return std::make_shared<secs::SecsFormat20>(std::move(text)); }
inline SecsFormatPtr b(std::uint8_t v) { return std::make_shared<secs::SecsFormat10>(v); }
inline SecsFormatPtr boolean(bool v) { return std::make_shared<secs::SecsFormat11>(v); }
inline std::shared_ptr<secs::SecsFormat00> l(std::vector<SecsFormatPtr> items = {}) {
  return std::make_shared<secs::SecsFormat00>(std::move(items));
}

// The host's end: answers the equipment's primaries and keeps them in order.
struct HostHandler : secs::MessageHandler {
  HostHandler() {
    table.onAnyMessage([this](const SecsMsgPtr& message) { return received(message); });
  }
  const secs::MessageHandlerTable& operations() const override { return table; }

  bool received(const SecsMsgPtr& message) {
    if (message->getFunction() % 2 == 0) return false;
    {
      const std::lock_guard lock(mutex);
      primaries.push_back(message);
    }
    changed.notify_all();
    if (!answering || !message->getReplyBit()) return true;
    SecsFormatPtr body;
    switch (message->getStream() * 100 + message->getFunction()) {
      case 113: body = l({b(commack), l()}); break;
      case 101: body = l(); break;
      default: body = b(0);
    }
    auto reply = secs::SecsMsg::make(message->getStream(), message->getFunction() + 1, body);
    reply->setReplyBit(false);
    reply->setPrimaryMessage(message);
    try {
      reply->getSession()->send(reply);
    } catch (const std::exception&) {
      // The link went down under the answer; the test sees it in its counts.
    }
    return true;
  }

  // Waits until `n` primaries of the stream and function arrived; returns those seen.
  std::vector<SecsMsgPtr> waitFor(int stream, int function, std::size_t n, std::chrono::milliseconds limit = kDeadline) {
    std::unique_lock lock(mutex);
    std::vector<SecsMsgPtr> found;
    changed.wait_for(lock, limit, [&] {
      found.clear();
      for (const auto& m : primaries) {
        if (m->getStream() == stream && m->getFunction() == function) found.push_back(m);
      }
      return found.size() >= n;
    });
    return found;
  }
  std::size_t count(int stream, int function) {
    const std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& m : primaries) n += m->getStream() == stream && m->getFunction() == function;
    return n;
  }
  void clear() {
    const std::lock_guard lock(mutex);
    primaries.clear();
  }

  secs::MessageHandlerTable table;
  std::atomic<bool> answering = true;
  std::atomic<std::uint8_t> commack = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SecsMsgPtr> primaries;
};

// Records what the equipment tells its listeners.
struct Recorder : EquipmentListener {
  void communicationStateChanged(CommunicationState, CommunicationState to) override {
    push([&] { communication.push_back(to); });
  }
  void controlStateChanged(ControlState, ControlState to) override {
    push([&] { control.push_back(to); });
  }
  void hostRequest(const SecsMsgPtr& request) override {
    push([&] { requests.push_back(request->className()); });
  }
  void notice(const std::string& text) override {
    push([&] { notices.push_back(text); });
  }
  template <class F>
  void push(F f) {
    {
      const std::lock_guard lock(mutex);
      f();
    }
    changed.notify_all();
  }
  template <class P>
  bool waitUntil(P predicate, std::chrono::milliseconds limit = kDeadline) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, predicate);
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<CommunicationState> communication;
  std::vector<ControlState> control;
  std::vector<std::string> requests;
  std::vector<std::string> notices;
};

inline std::size_t threadCount() {
  const std::filesystem::path tasks("/proc/self/task");
  if (!std::filesystem::exists(tasks)) return 0;
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(tasks), std::filesystem::directory_iterator()));
}

// Waits (bounded) until the threads a test started have ended, then joins those that ended
// themselves.
inline void waitForThreads(std::size_t baseline) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (threadCount() > baseline && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  secs::StoppableThread::joinThreadsEndingThemselves();
}

class EquipmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baselineThreads = threadCount();
    secs::TransactionSettings::instance().setTimeoutTick(5ms);
    secs::TransactionSettings::instance().setTimeoutResolution(1ms);
    name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    equipment = GemEquipment::getGemEquipmentFor(name);
    equipment->setModel(readEquipmentModelJSON(kModel));
    addMissingGemVariables(equipment->model(), 9000);
    EquipmentSettings settings;
    settings.delayUnit = 20ms;
    settings.replyWaitMargin = 50ms;
    settings.despoolTimeoutCheckPeriod = 20ms;
    equipment->setSettings(settings);
    equipment->addListener(recorder);
  }

  void TearDown() override {
    if (host) host->destroy();
    if (front) front->destroy();
    GemEquipment::removeGemEquipment(name);
    // Connections closed above end their read threads by themselves; none may still run when
    // the process exits.
    waitForThreads(baselineThreads);
    secs::TransactionSettings::instance().reset();
    secs::hsms::HsmsSettings::instance().reset();
    secs::MessageSettings::instance().reset();
  }

  // The equipment listens; GEM on; the host connects and is selected.
  void connect(bool enable = true) {
    front = secs::hsms::HsmsPassiveFront::create(0, 1);
    front->setTimers(front->timers().with(&secs::hsms::HsmsTimers::t3, 1000ms));
    equipment->registerWrapperForEquipmentControl(front);
    front->connect();
    if (enable) equipment->setEnabled(true);
    connectHost();
  }

  void connectHost() {
    host = std::make_shared<secs::hsms::HsmsActiveFront>("127.0.0.1", front->listeningPort(), 1);
    host->setTimers(host->timers().with(&secs::hsms::HsmsTimers::t3, 1000ms));
    host->addMessageHandler(hostHandler);
    host->connect();
    ASSERT_TRUE(host->getSessionManager()) << "the host did not connect";
  }

  // The host establishes communications.
  void communicate() {
    const auto reply = request(1, 13, l());
    ASSERT_TRUE(reply);
    ASSERT_TRUE(waitCommunication(CommunicationState::COMMUNICATING));
  }

  // Communicating and on line, remote.
  void online() {
    communicate();
    equipment->online().setRemote();
    equipment->online().setOnline(true);
    ASSERT_TRUE(waitControl(ControlState::REMOTE_ONLINE));
    sync();
    hostHandler->clear();
  }

  // Every message the equipment sent before has reached the host's handler once the answer to
  // a request sent now is back: one connection, read in order.
  // Events held back for earlier requests are out first.
  void sync() {
    if (const auto events = equipment->eventSpooler()) {
      EXPECT_TRUE(events->waitUntilIdle(secs::Transaction::Clock::now() + kDeadline)) << "held events stayed held";
    }
    (void)request(1, 13, l());
  }

  bool waitCommunication(CommunicationState state) {
    return recorder->waitUntil([&] { return equipment->communications().getCurrentState() == state; });
  }
  bool waitControl(ControlState state) {
    return recorder->waitUntil([&] { return equipment->online().getCurrentState() == state; });
  }

  // The host's request and the equipment's reply (null when none came).
  SecsMsgPtr request(int stream, int function, SecsFormatPtr body, bool wait = true) {
    auto message = secs::SecsMsg::make(stream, function, std::move(body));
    message->setReplyBit(wait);
    return host->getSessionManager()->sendMessageAndWait(message);
  }
  // The same, for the transaction's ending (an S9 report ends it with S9_ERROR).
  secs::TransactionPtr transact(int stream, int function, SecsFormatPtr body) {
    // Messages outside the catalogue go out as generic ones.
    auto message = secs::message_catalogue::find(stream, function)
                       ? secs::SecsMsg::make(stream, function, std::move(body))
                       : std::make_shared<secs::S0F0>(stream, function, true, std::move(body));
    message->setReplyBit(true);
    auto transaction = host->getSessionManager()->sendMessage(message);
    (void)host->getSessionManager()->waitForReply(transaction);
    return transaction;
  }

  std::size_t baselineThreads = 0;
  std::string name;
  std::shared_ptr<GemEquipment> equipment;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<HostHandler> hostHandler = std::make_shared<HostHandler>();
  std::shared_ptr<secs::hsms::HsmsPassiveFront> front;
  std::shared_ptr<secs::hsms::HsmsActiveFront> host;
};

// The item tree as SML-like text, for readable comparisons.
inline std::string text(const SecsFormatPtr& item) { return item ? item->toString(0) : "<none>"; }
inline std::string text(const SecsMsgPtr& message) {
  return message ? message->className() + " " + text(message->getDataFormats()) : "<no reply>";
}

// The CEID of an event report (S6F11), -1 for a body of another shape.
inline std::int64_t ceidOf(const SecsMsgPtr& report) {
  const auto body = std::dynamic_pointer_cast<secs::SecsFormat00>(report->getDataFormats());
  return body && body->size() == 3 ? body->elementAt(1)->getLongValue() : -1;
}

// The WaferCount value an S6F11 of event 300 carries (second value of its one report).
inline std::int64_t waferCountOf(const SecsMsgPtr& report) {
  const auto body = std::dynamic_pointer_cast<secs::SecsFormat00>(report->getDataFormats());
  const auto reports = std::dynamic_pointer_cast<secs::SecsFormat00>(body->elementAt(2));
  const auto values = std::dynamic_pointer_cast<secs::SecsFormat00>(
      std::dynamic_pointer_cast<secs::SecsFormat00>(reports->elementAt(0))->elementAt(1));
  return values->elementAt(1)->getLongValue();
}

}  // namespace corvane::gem::equipment::test
