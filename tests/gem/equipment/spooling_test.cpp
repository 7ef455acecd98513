// The equipment's spool: the host's S2F43 and S6F23, activation when the link is lost, the
// spooled events delivered after reconnection (counted: every event once, in order), the spool
// limits, and spool files that stay inside their directory whatever the equipment is named.
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at the end.
struct TempFolder {
  // The test's name, the process id and a counter make the path unique, also for two folders in
  // one test or for test programs running side by side. The path is just cleared here, in case an
  // earlier process with the same id left something; the folder itself is not created.
  TempFolder() {
    static int made = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / ("corvane-spool-" + std::string(info->name()) + "-" +
                                        std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // The error_code form does not throw on a file system error, which from a destructor would end
  // the whole test program.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Counts how each of the equipment's messages ended.
class Outcomes : public secs::MessageResponseInterface {
 public:
  bool responseReceived(secs::TransactionStatus status, const SecsMsgPtr&, const SecsMsgPtr&) override {
    {
      const std::lock_guard lock(mutex_);
      statuses_.push_back(status);
    }
    // Called after the lock is released, so that a woken waiter can take the mutex at once.
    changed_.notify_all();
    return true;
  }
  // Counts from the start of the object, not from the last call: waiting for 30 and later for 60
  // means 30 more. Returns false if kDeadline passes first.
  bool waitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return statuses_.size() >= n; });
  }
  std::size_t count(secs::TransactionStatus status) {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(statuses_.begin(), statuses_.end(), status));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<secs::TransactionStatus> statuses_;
};

class SpoolingTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    auto& model = equipment->model();
    const auto add = [&](std::int64_t id, const char* name, std::int32_t type, SecsFormatPtr value) {
      EquipmentVariable variable;
      variable.id = id;
      variable.name = name;
      variable.kind = VariableKind::STATUS;
      variable.valueType = type;
      variable.value = std::move(value);
      model.addVariable(std::move(variable));
    };
    add(9100, "EnableSpooling", 11, boolean(true));
    add(9101, "SpoolCountActual", 54, u4(0));
    add(9102, "SpoolCountTotal", 54, u4(0));
    add(9103, "MaxSpoolSize", 54, u4(1000));
    add(9104, "OverWriteSpool", 11, boolean(true));
    // The spool stores this event when it activates, ahead of the test's own events. It takes a
    // place like them, hence the "+ 1" in the sizes and counts below.
    model.addEvent(EquipmentEvent{500, "SpoolingActivated", {}, true});
    // Set before connect(), because a spool takes the settings it finds when it is made.
    auto settings = equipment->settings();
    settings.spoolDirectory = folder.path;
    equipment->setSettings(settings);
    connect();
    online();
  }

  // The empty function list stands for the whole of stream 6. Stream 5 is left out, which the
  // purge test needs for its blocked alarm.
  void spoolStreams() {
    const auto reply = request(2, 43, l({l({std::make_shared<secs::SecsFormat51>(6), l()})}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(text(reply->getDataFormats()), text(l({b(0), l()})));
  }

  // The link goes down: the equipment stops communicating and its spool takes over.
  void loseLink() {
    // The state change alone is not enough to go on: an event sent before the spool holds its
    // activation event could miss the spool or be stored ahead of that event. The two waits fix
    // the order.
    host->destroy();
    ASSERT_TRUE(waitCommunication(CommunicationState::NOT_COMMUNICATING));
    // Active, and holding its own activation event.
    ASSERT_TRUE(recorder->waitUntil([&] { return equipment->spool()->isActive() && equipment->spool()->size() > 0; }));
  }

  void reconnect() {
    connectHost();
    communicate();
  }

  // Exists before SetUp() puts its path in the settings, and is removed after TearDown(), when the
  // test object is destroyed.
  TempFolder folder;
};

TEST_F(SpoolingTest, TheHostChoosesTheStreamsButNeverStreamOne) {
  const auto u1 = [](int v) -> SecsFormatPtr { return std::make_shared<secs::SecsFormat51>(v); };
  struct Row {
    const char* what;
    SecsFormatPtr body;
    SecsFormatPtr reply;
  };
  // One refused stream makes the code of the whole reply 1, and just that stream is listed. The
  // empty request must stay last, since the check after the loop expects no streams.
  const Row rows[] = {
      {"stream 1 refused", l({l({u1(1), l()}), l({u1(6), l()})}), l({b(1), l({l({u1(1), b(1), l()})})})},
      {"stream 6 and S5F1", l({l({u1(6), l()}), l({u1(5), l({u1(1)})})}), l({b(0), l()})},
      {"none: spooling off", l(), l({b(0), l()})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto reply = request(2, 43, row.body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(text(reply->getDataFormats()), text(row.reply));
  }
  EXPECT_TRUE(equipment->spool()->streams().empty());
  EXPECT_EQ(text(transact(2, 43, l({u4(6)}))->response()).substr(0, 4), "S9F7");
}

TEST_F(SpoolingTest, EventsSpooledWhileTheLinkIsDownAreDeliveredAfterReconnectionOnceEachInOrder) {
  spoolStreams();
  constexpr std::uint32_t kEvents = 60;
  const auto outcomes = std::make_shared<Outcomes>();
  for (std::uint32_t i = 0; i < kEvents; ++i) {
    if (i == kEvents / 2) {
      // The first 30 events must have ended before the link is cut; one still on its way would end
      // neither as NO_ERROR nor SPOOLED for certain, and the 30 and 30 counted below would not
      // hold.
      ASSERT_TRUE(outcomes->waitFor(i));
      loseLink();
    }
    equipment->setValue("WaferCount", u4(i));
    const auto result = equipment->sendCollectionEvent(300, outcomes);
    ASSERT_TRUE(result) << i << " " << result.detail;
  }
  ASSERT_TRUE(outcomes->waitFor(kEvents));
  EXPECT_EQ(outcomes->count(secs::TransactionStatus::NO_ERROR), kEvents / 2);
  EXPECT_EQ(outcomes->count(secs::TransactionStatus::SPOOLED), kEvents / 2);
  EXPECT_EQ(text(equipment->model().value("SpoolCountActual")), text(u4(kEvents / 2 + 1)))
      << "the spooled events and the activation event";

  reconnect();
  EXPECT_EQ(text(request(6, 23, std::make_shared<secs::SecsFormat51>(0))->getDataFormats()), text(b(0)));
  // The spool empties one message per reply, then announces its end.
  ASSERT_TRUE(recorder->waitUntil([&] { return !equipment->spool()->isActive(); }));
  sync();
  std::vector<std::int64_t> counts;
  std::size_t activations = 0;
  // 61 messages are the 60 events and the activation event. They are sorted by CEID, because S6F11
  // carries other events as well.
  for (const auto& report : hostHandler->waitFor(6, 11, kEvents + 1)) {
    if (ceidOf(report) == 300) counts.push_back(waferCountOf(report));
    activations += ceidOf(report) == 500;
  }
  // The size is checked first, both to keep the indexing in range and because 60 values that equal
  // their own index leave no room for a repeat, a gap or a swap.
  ASSERT_EQ(counts.size(), kEvents);
  for (std::uint32_t i = 0; i < kEvents; ++i) EXPECT_EQ(counts[i], i);
  EXPECT_EQ(activations, 1u);
  EXPECT_EQ(equipment->spool()->size(), 0u);
  EXPECT_EQ(text(request(6, 23, std::make_shared<secs::SecsFormat51>(0))->getDataFormats()), text(b(2)))
      << "nothing left to send";
}

// A host's start-up switches spooling off (S2F43, empty) before it asks for the spool (S6F23):
// the spool keeps what it holds, newer events queue behind it, and all arrive once, in order.
TEST_F(SpoolingTest, SwitchingSpoolingOffKeepsTheSpoolForTheTransmission) {
  // The 12 events go in three groups of four: 0 to 3 with the link down, 4 to 7 after reconnection
  // and 8 to 11 after spooling is switched off. All 12 must be spooled, because an active spool
  // takes new events even with the link up; sent directly, they would overtake the older ones.
  // Before the last group the spool holds 8 + 1.
  spoolStreams();
  loseLink();
  constexpr std::uint32_t kEvents = 12;
  const auto outcomes = std::make_shared<Outcomes>();
  const auto send = [&](std::uint32_t i) {
    equipment->setValue("WaferCount", u4(i));
    return equipment->sendCollectionEvent(300, outcomes).outcome;
  };
  for (std::uint32_t i = 0; i < kEvents / 3; ++i) ASSERT_EQ(send(i), SendOutcome::SPOOLED) << i;
  reconnect();
  for (std::uint32_t i = kEvents / 3; i < 2 * kEvents / 3; ++i) ASSERT_EQ(send(i), SendOutcome::SPOOLED) << i;
  ASSERT_EQ(text(request(2, 43, l())->getDataFormats()), text(l({b(0), l()})));
  EXPECT_TRUE(equipment->spool()->streams().empty());
  EXPECT_TRUE(equipment->spool()->isActive()) << "it holds what the host has not seen";
  EXPECT_EQ(equipment->spool()->size(), 2 * kEvents / 3 + 1) << "the events and the activation event";
  // Newer than the spool: behind it, whatever the streams now say.
  for (std::uint32_t i = 2 * kEvents / 3; i < kEvents; ++i) ASSERT_EQ(send(i), SendOutcome::SPOOLED) << i;

  EXPECT_EQ(text(request(6, 23, std::make_shared<secs::SecsFormat51>(0))->getDataFormats()), text(b(0)));
  ASSERT_TRUE(recorder->waitUntil([&] { return !equipment->spool()->isActive(); }));
  sync();
  std::vector<std::int64_t> counts;
  for (const auto& report : hostHandler->waitFor(6, 11, kEvents + 1)) {
    if (ceidOf(report) == 300) counts.push_back(waferCountOf(report));
  }
  std::vector<std::int64_t> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(outcomes->count(secs::TransactionStatus::SPOOLED), kEvents);

  // Drained, the spool is off: a new event goes out, and a new loss spools nothing.
  const auto live = send(kEvents);
  EXPECT_TRUE(live == SendOutcome::SENT || live == SendOutcome::HELD) << to_string(live);
  // loseLink() cannot be used here, since it waits for the spool to become active and this loss
  // must leave it inactive.
  host->destroy();
  ASSERT_TRUE(waitCommunication(CommunicationState::NOT_COMMUNICATING));
  (void)send(kEvents + 1);
  EXPECT_EQ(equipment->spool()->size(), 0u) << "no stream is spooled any more";
}

TEST_F(SpoolingTest, APurgeDropsTheSpoolWithoutSendingIt) {
  spoolStreams();
  loseLink();
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_EQ(equipment->sendCollectionEvent(300).outcome, SendOutcome::SPOOLED);
  ASSERT_EQ(equipment->setAlarm(5, true).outcome, SendOutcome::BLOCKED) << "stream 5 is not spooled";
  reconnect();
  // Cleared before the purge, so that the count of 2 at the end would show any of the five dropped
  // events that still got out.
  hostHandler->clear();
  EXPECT_EQ(text(request(6, 23, std::make_shared<secs::SecsFormat51>(1))->getDataFormats()), text(b(0)));
  EXPECT_EQ(equipment->spool()->size(), 0u);
  EXPECT_FALSE(equipment->spool()->isActive());
  // The new event goes out behind the deactivation event, which waited for the S6F24.
  const auto outcome = equipment->sendCollectionEvent(300).outcome;
  ASSERT_TRUE(outcome == SendOutcome::SENT || outcome == SendOutcome::HELD) << to_string(outcome);
  EXPECT_EQ(hostHandler->waitFor(6, 11, 2).size(), 2u);
  sync();
  EXPECT_EQ(hostHandler->count(6, 11), 2u) << "the deactivation event and the new one";
}

TEST_F(SpoolingTest, TheSpoolKeepsItsLimit) {
  struct Row {
    const char* what;
    std::uint32_t maxSpoolSize;
    bool overwrite;
    std::size_t cap;  // the setting that bounds the spool whatever the variable says
    std::vector<std::int64_t> kept;  // the events delivered; the activation event takes a place too
  };
  // The activation event and then 0 to 5 make seven messages. With a limit of 3 and no
  // overwriting, the activation event, 0 and 1 fill the spool and the rest is refused. With
  // overwriting the last three stay: 3, 4 and 5. In the last row the setting of 2 wins over the
  // variable's 1000, which leaves 4 and 5.
  const Row rows[] = {
      {"a full spool keeps the oldest", 3, false, 100, {0, 1}},
      {"a full spool with overwrite keeps the newest", 3, true, 100, {3, 4, 5}},
      {"the setting caps a larger variable", 1000, true, 2, {4, 5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto settings = equipment->settings();
    settings.maxSpoolMessages = row.cap;
    equipment->setSettings(settings);
    // A new spool takes the settings.
    equipment->registerWrapperForEquipmentControl(front);
    equipment->setValue("MaxSpoolSize", u4(row.maxSpoolSize));
    equipment->setValue("OverWriteSpool", boolean(row.overwrite));
    spoolStreams();
    loseLink();
    for (std::uint32_t i = 0; i < 6; ++i) {
      equipment->setValue("WaferCount", u4(i));
      (void)equipment->sendCollectionEvent(300);
    }
    reconnect();
    hostHandler->clear();
    ASSERT_TRUE(request(6, 23, std::make_shared<secs::SecsFormat51>(0)));
    const auto spool = equipment->spool();
    ASSERT_TRUE(recorder->waitUntil([&] { return !spool->isActive(); }));
    sync();
    std::vector<std::int64_t> kept;
    // The size passed is just a minimum. In the first row the activation event arrives as well, so
    // it is the wait for an inactive spool and the sync() before this that make the list complete.
    for (const auto& report : hostHandler->waitFor(6, 11, row.kept.size())) {
      if (ceidOf(report) == 300) kept.push_back(waferCountOf(report));
    }
    EXPECT_EQ(kept, row.kept);
  }
}

TEST(SpoolFilesTest, NamesComeFromTheEquipmentOnlyAndStayInsideTheSpool) {
  TempFolder folder;
  EquipmentSettings settings;
  settings.spoolDirectory = folder.path;
  // Each name tests another way out of the folder or to a bad file name: climbing up, an absolute
  // path, which would replace the folder when joined to it with the path operator, separators of
  // another platform, and no name at all.
  for (const char* name : {"../../escape", "/etc/passwd", "a\\b:c", ""}) {
    SCOPED_TRACE(name);
    SpoolHandler spool({}, name, settings, true);
    EXPECT_EQ(spool.stateFile().parent_path(), folder.path);
    EXPECT_EQ(spool.messageFolder().parent_path(), folder.path);
    const auto folderName = spool.messageFolder().filename().string();
    EXPECT_EQ(folderName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
              std::string::npos)
        << folderName;
  }
  // Stored messages are files inside the spool, and a new handler takes them up.
  {
    // The inner block destroys this handler before the next one is made with the same name and
    // folder, so what the second knows can come just from the files.
    SpoolHandler spool({}, "../../escape", settings, true);
    (void)spool.setStreams({{6, {}}});
    // Called by hand in place of a real link: leaving COMMUNICATING with a stream chosen activates
    // the spool.
    spool.communicationChanged(CommunicationState::COMMUNICATING, CommunicationState::NOT_COMMUNICATING);
    ASSERT_TRUE(spool.isActive());
    for (int i = 0; i < 3; ++i) {
      auto message = secs::SecsMsg::make(6, 11, l({u4(1), u4(300), l()}));
      message->setReplyBit(true);
      EXPECT_TRUE(spool.store(*message));
    }
    auto unlisted = secs::SecsMsg::make(5, 1, l());
    EXPECT_FALSE(spool.store(*unlisted));
  }
  std::size_t files = 0;
  // A file written outside the folder would not be visited here; it would show as a total below
  // four.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path)) {
    files += entry.is_regular_file();
    const auto relative = fs::relative(entry.path(), folder.path).string();
    EXPECT_NE(relative.substr(0, 2), "..") << relative;
  }
  EXPECT_EQ(files, 4u) << "three messages and the state";
  SpoolHandler again({}, "../../escape", settings, true);
  EXPECT_EQ(again.size(), 3u);
  EXPECT_TRUE(again.isActive());
}

}  // namespace
}  // namespace corvane::gem::equipment::test
