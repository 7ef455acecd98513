// Starting a deployed project through the C interface. The engine starts once per process, and
// CTest runs each test in a process of its own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "corvane/corvane.h"
#include "engine/embedding/project_registry.h"

namespace {

CorvaneWrapper* newInstance() {
  CorvaneWrapper* w = nullptr;
  EXPECT_EQ(new_wrapper(&w), 0);
  return w;
}

std::string topicText(CorvaneWrapper* w, const char* topic) {
  char buffer[64] = {};
  return get_topic_string(w, topic, buffer, sizeof buffer) > 0 ? buffer : "";
}

TEST(ProjectStart, RunsTheProjectAndPrefixesTriggerTopicsWithItsName) {
  CorvaneWrapper* w = newInstance();
  int starts = 0;
  corvane::embedding::ProjectRegistry::global().add("Etch", [&] { ++starts; });
  ASSERT_EQ(wrapper_start_main(w, "Etch"), 0);
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(trigger(w, "Lot_Start", "payload"), 0);
  EXPECT_EQ(topicText(w, "etch/ceids/lot_start/trigger"), "payload");
  // A second start runs the project again.
  ASSERT_EQ(wrapper_start_main(w, "Etch"), 0);
  EXPECT_EQ(starts, 2);
}

TEST(ProjectStart, AFailingStartIsAnInternalFailure) {
  CorvaneWrapper* w = newInstance();
  corvane::embedding::ProjectRegistry::global().add("Broken", [] { throw std::runtime_error("no tool"); });
  testing::internal::CaptureStderr();
  const TResult result = wrapper_start_main(w, "Broken");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 8);
  EXPECT_EQ(err, "Internal error: Failed to start controller class: no tool\n");
}

TEST(ProjectStart, ARejectedProjectNameIsAnInternalFailure) {
  CorvaneWrapper* w = newInstance();
  testing::internal::CaptureStderr();
  const TResult result = wrapper_start_main(w, "\xff");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Invalid UTF-8 string\n");
  EXPECT_EQ(result, 8);
}

CorvaneWrapper* startedInstance = nullptr;

void triggerFromCallback(const char*, ValueObject* value) {
  free_value_object(value);
  // Runs inside the project's start, on the starting thread: the instance must still answer.
  trigger(startedInstance, "Inner", "from callback");
}

TEST(ProjectStart, CallbacksDuringTheStartMayUseTheInstance) {
  startedInstance = newInstance();
  uint8_t handle[16];
  ASSERT_EQ(subscribe(startedInstance, "started/#", triggerFromCallback, handle), 0);
  corvane::embedding::ProjectRegistry::global().add("Tool", [] { publish_int(startedInstance, "started/now", 1); });
  ASSERT_EQ(wrapper_start_main(startedInstance, "Tool"), 0);
  EXPECT_EQ(topicText(startedInstance, "tool/ceids/inner/trigger"), "from callback");
}

}  // namespace
