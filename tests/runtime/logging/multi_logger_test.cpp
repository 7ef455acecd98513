// The multi-logger: every operation reaches every member in order, members are added once and
// removed wherever they stand, the registry keeps one per name until it is forgotten, and a
// member that fails stops neither the others nor the transport.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/runtime/logging/log4j_logger.h"
#include "engine/runtime/logging/multi_logger.h"
#include "engine/runtime/logging/orvo_logger.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {
namespace {

// Appends what each operation brought, tagged with the member's name, to a shared journal.
class Recorder : public secs::LoggerInterface {
 public:
  // The journal and mutex are held by reference and must outlive the recorder. Giving several
  // recorders the same journal makes the order among members visible, not just the order within
  // one.
  Recorder(std::string name, std::vector<std::string>& journal, std::mutex& mutex)
      : name_(std::move(name)), journal_(journal), mutex_(mutex) {}
  void received(const secs::SecsMsgPtr& message) override { note("in " + message->className()); }
  // Only the size of a block is noted, so a test tells blocks apart by giving them different
  // lengths.
  void received(std::span<const std::uint8_t> bytes) override { note("in " + std::to_string(bytes.size())); }
  void sent(const secs::SecsMsgPtr& message) override { note("out " + message->className()); }
  void sent(std::span<const std::uint8_t> bytes) override { note("out " + std::to_string(bytes.size())); }
  void setDisplayBytes(bool on) override { note(std::string("bytes ") + (on ? "on" : "off")); }
  void setDisplayMessages(bool on) override { note(std::string("messages ") + (on ? "on" : "off")); }
  void setDisplayEvents(bool on) override { note(std::string("events ") + (on ? "on" : "off")); }
  void secsEvent(const secs::SecsEvent& event) override { note("event " + std::to_string(event.id)); }

 private:
  void note(const std::string& what) {
    // Lets recorders that share a journal be called from several threads. The tests read the
    // journal without this lock, which is sound only once no other thread can write to it.
    const std::lock_guard lock(mutex_);
    journal_.push_back(name_ + ": " + what);
  }
  std::string name_;
  std::vector<std::string>& journal_;
  std::mutex& mutex_;
};

class Failing : public secs::LoggerInterface {
 public:
  void received(const secs::SecsMsgPtr&) override { throw std::runtime_error("member broken"); }
  // An int is no std::exception, so a handler for that type alone would let this one through to
  // the caller.
  void received(std::span<const std::uint8_t>) override { throw 42; }
  void sent(const secs::SecsMsgPtr&) override {}
  void sent(std::span<const std::uint8_t>) override {}
  void secsEvent(const secs::SecsEvent&) override {}
};

TEST(MultiLogger, EveryOperationReachesEveryMemberInTheOrderTheyWereAdded) {
  std::vector<std::string> journal;
  std::mutex mutex;
  MultiLogger multi("fan-out");
  multi.addLogger(std::make_shared<Recorder>("a", journal, mutex));
  multi.addLogger(std::make_shared<Recorder>("b", journal, mutex));
  const auto s1f1 = secs::SecsMsg::make("S1F1");
  const std::vector<std::uint8_t> block(3);
  multi.received(s1f1);
  multi.received(block);
  multi.sent(s1f1);
  multi.sent(block);
  multi.setDisplayBytes(true);
  multi.setDisplayMessages(false);
  multi.setDisplayEvents(true);
  secs::SecsEvent event;
  event.id = 1006;
  multi.secsEvent(event);
  // Each operation goes to a and then b before the next begins; the block of three bytes appears
  // as "in 3" and "out 3".
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "a: in S1F1", "b: in S1F1", "a: in 3", "b: in 3", "a: out S1F1", "b: out S1F1",
                         "a: out 3", "b: out 3", "a: bytes on", "b: bytes on", "a: messages off",
                         "b: messages off", "a: events on", "b: events on", "a: event 1006", "b: event 1006"}));
}

TEST(MultiLogger, AMemberIsAddedOnceAndRemovedWhereverItStands) {
  std::vector<std::string> journal;
  std::mutex mutex;
  MultiLogger multi("members");
  const auto a = std::make_shared<Recorder>("a", journal, mutex);
  const auto b = std::make_shared<Recorder>("b", journal, mutex);
  multi.addLogger(a);
  // A null logger is ignored, so the list never holds an entry that could not be called.
  multi.addLogger(nullptr);
  multi.addLogger(b);
  // Adding a again neither doubles it nor moves it to the end: the order stays a, b.
  multi.addLogger(a);
  EXPECT_EQ(multi.getLoggers(), (std::vector<secs::LoggerPtr>{a, b}));
  multi.removeLogger(a.get());
  EXPECT_EQ(multi.getLoggers(), (std::vector<secs::LoggerPtr>{b}));
  // Now a is no longer a member, and removing it again must leave b untouched.
  multi.removeLogger(a.get());
  EXPECT_EQ(multi.getLoggers(), (std::vector<secs::LoggerPtr>{b}));
}

TEST(MultiLogger, TheRegistryKeepsOneMultiLoggerPerNameUntilItIsForgotten) {
  const auto first = MultiLogger::getMultiLogger("Registry.active");
  EXPECT_EQ(MultiLogger::getMultiLogger("Registry.active"), first);
  EXPECT_NE(MultiLogger::getMultiLogger("Registry.passive"), first);
  EXPECT_EQ(first->getName(), "Registry.active");
  MultiLogger::removeMultiLogger("Registry.active");
  // Forgetting a name that is no longer registered has no effect.
  MultiLogger::removeMultiLogger("Registry.active");
  // The test still holds the first logger, so its address cannot be used again and the comparison
  // really shows a new object.
  EXPECT_NE(MultiLogger::getMultiLogger("Registry.active"), first);
  // The lookup just above registered the name again, so it has to be forgotten once more to leave
  // nothing behind for other tests.
  MultiLogger::removeMultiLogger("Registry.active");
  MultiLogger::removeMultiLogger("Registry.passive");
}

TEST(MultiLogger, ItsTextFormListsItsMembers) {
  MultiLogger multi("text");
  EXPECT_EQ(multi.toString(), "MultiLogger: []");
  const auto wire = Log4JLogger::create({});
  multi.addLogger(wire);
  multi.addLogger(std::make_shared<ORVOLogger>("Tool.active"));
  multi.addLogger(std::make_shared<Failing>());
  // Failing defines no text form of its own, so the base class's "WireLogger" stands for it.
  EXPECT_EQ(multi.toString(), "MultiLogger: [" + wire->toString() + ", ORVOLogger for Tool.active, WireLogger]");
  // The text after the prefix is the current level, which this test does not set, so only the
  // beginning is compared.
  EXPECT_EQ(wire->toString().rfind("Log4JLogger: ", 0), 0u);
}

TEST(MultiLogger, AFailingMemberStopsNeitherTheOthersNorTheCaller) {
  std::vector<std::string> journal;
  std::mutex mutex;
  MultiLogger multi("failing");
  // The failing member goes first on purpose: if its exception ended the round, the recorder after
  // it would receive nothing.
  multi.addLogger(std::make_shared<Failing>());
  multi.addLogger(std::make_shared<Recorder>("after", journal, mutex));
  const std::vector<std::uint8_t> block(2);
  EXPECT_NO_THROW(multi.received(secs::SecsMsg::make("S1F1")));
  EXPECT_NO_THROW(multi.received(block));
  EXPECT_EQ(journal, (std::vector<std::string>{"after: in S1F1", "after: in 2"}));
}

TEST(MultiLogger, EveryMessageReachesAMemberOnceAndInOrderWhileOthersComeAndGo) {
  constexpr int kMessages = 2000;
  std::vector<std::string> journal;
  std::mutex mutex;
  auto multi = std::make_shared<MultiLogger>("counting");
  multi->addLogger(std::make_shared<Recorder>("kept", journal, mutex));
  std::vector<std::string> ignored;
  std::mutex ignoredMutex;
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done.load()) {
      // The passing members write to a journal of their own, as how many blocks each one catches
      // depends on timing and would spoil the exact count for the kept one.
      const auto passing = std::make_shared<Recorder>("passing", ignored, ignoredMutex);
      multi->addLogger(passing);
      multi->removeLogger(passing.get());
    }
  });
  // The size of a block serves as its number: round 0 sends an empty block noted as "kept: in 0",
  // round 1999 one of 1999 bytes. A lost, repeated or misplaced block therefore shows up at its
  // index.
  for (int i = 0; i < kMessages; ++i) multi->received(std::vector<std::uint8_t>(static_cast<std::size_t>(i)));
  done.store(true);
  // The thread uses these locals by reference and must end before they do; joining it also lets
  // the journal be read without the mutex.
  churn.join();
  // An ASSERT, because with fewer entries the loop below would index past the end of the journal.
  ASSERT_EQ(journal.size(), static_cast<std::size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(journal[i], "kept: in " + std::to_string(i)) << i;
}

}  // namespace
}  // namespace corvane::runtime
