// The GEM host controller's own behaviour: its connection states, the listeners it tells about
// them and about model replacements, the model's JSON form in both directions, and its standing
// as the model controller the application's model calls reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/embedding/model_controller.h"
#include "engine/gem/gem_model_json.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "tests/gem/gem_model_documents.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using gem::testing::kExampleDocument;

TEST(ConnectionStates, NumbersAndNamesAreThoseListenersAndLogsShow) {
  const std::vector<std::pair<ConnectionStates, std::pair<int, std::string_view>>> table = {
      {ConnectionStates::ENABLE_ALL_EVENTS_FAILED, {-80, "ENABLE_ALL_EVENTS_FAILED"}},
      {ConnectionStates::ENABLE_EVENTS_FAILED, {-70, "ENABLE_EVENTS_FAILED"}},
      {ConnectionStates::LINK_REPORTS_FAILED, {-60, "LINK_REPORTS_FAILED"}},
      {ConnectionStates::CREATE_REPORTS_FAILED, {-50, "CREATE_REPORTS_FAILED"}},
      {ConnectionStates::ENABLE_ALARMS_FAILED, {-40, "ENABLE_ALARMS_FAILED"}},
      {ConnectionStates::ONLINE_FAILED, {-30, "ONLINE_FAILED"}},
      {ConnectionStates::COMMUNICATION_FAILED, {-20, "COMMUNICATION_FAILED"}},
      {ConnectionStates::CONNECT_FAILED, {-10, "CONNECT_FAILED"}},
      {ConnectionStates::DISCONNECTED, {-1, "DISCONNECTED"}},
      {ConnectionStates::OPERATIONAL, {0, "OPERATIONAL"}},
      {ConnectionStates::CONNECTED, {10, "CONNECTED"}},
  };
  for (const auto& [state, expected] : table) {
    EXPECT_EQ(stateNumber(state), expected.first) << expected.second;
    EXPECT_EQ(to_string(state), expected.second);
  }
}

// Records the states it is told and waits for a count of them with a deadline.
class StateRecorder : public ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    seen_.emplace_back(state, comment);
    changed_.notify_all();
  }
  std::vector<std::pair<std::int32_t, std::string>> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::int32_t, std::string>> seen_;
};

class ModelRecorder : public gem::GemModelChangedListener {
 public:
  void gemModelChanged(const gem::GemModelChangedEvent& event) override {
    documents.push_back(gem::writeGemHostModelJSON(event.getModel()));
  }
  std::vector<std::string> documents;
};

class GemTool : public ::testing::Test {
 protected:
  void SetUp() override { tool->setControllerName(uniqueToolName()); }
  void TearDown() override { tool->destroy(); }

  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
};

TEST_F(GemTool, ListenersGetTheStatesInOrderOnlyWhileRegistered) {
  const auto first = std::make_shared<StateRecorder>();
  const auto second = std::make_shared<StateRecorder>();
  // Nobody listens yet: dropped, not kept for the first listener.
  tool->updateConnectionStatusListeners(ConnectionStates::CONNECT_FAILED, "early");
  tool->addConnectionStatusListener(first);
  tool->addConnectionStatusListener(first);
  tool->addConnectionStatusListener(second);
  tool->updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Start Up");
  tool->updateConnectionStatusListeners(ConnectionStates::COMMUNICATION_FAILED, "no reply");
  EXPECT_EQ(second->waitFor(2).size(), 2u);
  tool->removeConnectionStatusListener(second.get());
  tool->updateConnectionStatusListeners(ConnectionStates::OPERATIONAL, "up");

  using Seen = std::vector<std::pair<std::int32_t, std::string>>;
  EXPECT_EQ(first->waitFor(3), (Seen{{-1, "Start Up"}, {-20, "no reply"}, {0, "up"}}));
  EXPECT_EQ(second->waitFor(2), (Seen{{-1, "Start Up"}, {-20, "no reply"}}));
}

TEST_F(GemTool, ADestroyedListenerIsNoLongerCalled) {
  auto gone = std::make_shared<StateRecorder>();
  const auto kept = std::make_shared<StateRecorder>();
  tool->addConnectionStatusListener(gone);
  tool->addConnectionStatusListener(kept);
  gone.reset();
  tool->updateConnectionStatusListeners(ConnectionStates::OPERATIONAL, "up");
  EXPECT_EQ(kept->waitFor(1).size(), 1u);
}

TEST_F(GemTool, ANewModelIsServedAsJsonTellsItsListenersAndAsksForConfiguration) {
  const auto listener = std::make_shared<ModelRecorder>();
  tool->addGemModelChangedListener(listener);
  tool->setInitializationFlag(true);

  tool->setGemHostModelJSON(std::string(kExampleDocument));

  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_FALSE(tool->isInitializationFlag());
  EXPECT_EQ(listener->documents, std::vector<std::string>{std::string(kExampleDocument)});
  EXPECT_EQ(tool->getGemHostModel().getALID(5)->getName(), "DoorOpen");
}

TEST_F(GemTool, ARejectedTextChangesNothingAndTellsNobody) {
  tool->setGemHostModelJSON(std::string(kExampleDocument));
  const auto listener = std::make_shared<ModelRecorder>();
  tool->addGemModelChangedListener(listener);
  tool->setInitializationFlag(true);

  for (const std::string text : {"", "  ", "null", "{\"vids\": [", "[]"}) {
    EXPECT_THROW(tool->setGemHostModelJSON(text), gem::GemModelJsonError) << '"' << text << '"';
  }
  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_TRUE(tool->isInitializationFlag());
  EXPECT_TRUE(listener->documents.empty());
}

TEST_F(GemTool, IdFormatsAndEnableAllEventsAreTheModels) {
  tool->setCeidSecsFormat(52);
  tool->setAlidSecsFormat(20);
  tool->setEnableAllEvents(true);
  const auto model = tool->getGemHostModel();
  EXPECT_EQ(model.getCeidSecsFormat(), 52);
  EXPECT_EQ(model.getAlidSecsFormat(), 20);
  EXPECT_TRUE(model.isEnableAllEvents());
  EXPECT_EQ(tool->getVidSecsFormat(), gem::kDefaultIdFormat);
}

TEST_F(GemTool, TheInitialisedToolServesTheModelCallsUntilDestroyed) {
  ASSERT_EQ(embedding::singleModelController(), nullptr);
  tool->init();
  const auto second = std::make_shared<CorvaneGEMController>();
  second->setControllerName(uniqueToolName());
  second->init();

  const auto served = embedding::singleModelController();
  ASSERT_EQ(served.get(), static_cast<embedding::ModelController*>(tool.get()));
  served->setGemHostModelJSON(std::string(kExampleDocument));
  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_THROW(served->characterize(), std::logic_error);

  second->destroy();
  EXPECT_EQ(embedding::singleModelController().get(), static_cast<embedding::ModelController*>(tool.get()));
  tool->destroy();
  EXPECT_EQ(embedding::singleModelController(), nullptr);
}

}  // namespace
}  // namespace corvane::runtime::test
