// Starting a deployed project through the C interface. The engine starts once per process, and
// CTest runs each test in a process of its own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "corvane/corvane.h"
#include "engine/broker/topic_broker.h"
#include "engine/embedding/project_registry.h"

namespace {

// The engine inputs of a project that takes every topic and refuses the values its `refused`
// topic is given.
class ProjectInputs : public corvane::broker::TopicInputs {
 public:
  explicit ProjectInputs(std::string refused = "") : refused_(std::move(refused)) {}
  bool takes(const std::string&) const override { return true; }
  void check(const std::string& topic, const corvane::dataflow::ValueObjectInterface& value) const override {
    // The comparison is exact, so the refused topic has to be given in lower case: a write to
    // "Tool/Configuration/Port" is checked here as "tool/configuration/port". The exception's text
    // becomes the end of the line that publish_int reports.
    if (topic == refused_) throw corvane::broker::TopicWriteRefused("Port " + value.getStringValue() + " is out of range");
  }

 private:
  std::string refused_;
};

// Installs `inputs` on the process's broker for the test's life.
std::shared_ptr<ProjectInputs> install(std::shared_ptr<ProjectInputs> inputs) {
  // The static keeps a reference past the end of the test body, so the inputs live until the next
  // install or the end of the process, whatever the broker itself holds.
  static std::shared_ptr<ProjectInputs> kept;
  kept = inputs;
  corvane::broker::TopicBroker::getInstance().setInputs(kept);
  return inputs;
}

CorvaneWrapper* newInstance() {
  CorvaneWrapper* w = nullptr;
  // A non-fatal check, because the ASSERT macros can only be used in functions that return void.
  EXPECT_EQ(new_wrapper(&w), 0);
  return w;
}

std::string topicText(CorvaneWrapper* w, const char* topic) {
  char buffer[64] = {};
  // Only a positive result means that text was written. Zero or an error code gives an empty
  // string, so a missing topic shows up as a failed text comparison in the test.
  return get_topic_string(w, topic, buffer, sizeof buffer) > 0 ? buffer : "";
}

TEST(ProjectStart, RunsTheProjectAndPrefixesTriggerTopicsWithItsName) {
  CorvaneWrapper* w = newInstance();
  install(std::make_shared<ProjectInputs>());
  int starts = 0;
  // The registry is process-wide while the counter is a local captured by reference, so the
  // function may run only while this test body is active.
  corvane::embedding::ProjectRegistry::global().add("Etch", [&] { ++starts; });
  ASSERT_EQ(wrapper_start_main(w, "Etch"), 0);
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(trigger(w, "Lot_Start", "payload"), 0);
  // Both parts of the topic are lower-cased: project "Etch" and trigger "Lot_Start" give
  // etch/ceids/lot_start/trigger.
  EXPECT_EQ(topicText(w, "etch/ceids/lot_start/trigger"), "payload");
}

TEST(ProjectStart, ARunningProjectIsNotStartedAgainAndKeepsItsPrefix) {
  CorvaneWrapper* w = newInstance();
  install(std::make_shared<ProjectInputs>());
  int etchStarts = 0;
  int otherStarts = 0;
  corvane::embedding::ProjectRegistry::global().add("Etch", [&] { ++etchStarts; });
  // "Other" is registered so that its refusal below comes from the running project (8) and not
  // from an unknown name (7).
  corvane::embedding::ProjectRegistry::global().add("Other", [&] { ++otherStarts; });
  // An unknown project starts nothing, so a start after it is still the first.
  ASSERT_EQ(wrapper_start_main(w, "Missing"), 7);
  ASSERT_EQ(wrapper_start_main(w, "Etch"), 0);
  struct Case {
    const char* project;
    const char* line;
  };
  // Both lines name "Etch" as the running project; only the refused name at the front differs.
  const Case cases[] = {
      {"Etch", "Internal error: Project \"Etch\" not started: project \"Etch\" runs on this instance already, "
               "and a project starts once\n"},
      {"Other", "Internal error: Project \"Other\" not started: project \"Etch\" runs on this instance already, "
                "and a project starts once\n"},
  };
  for (const auto& [project, line] : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrapper_start_main(w, project), 8) << project;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  }
  EXPECT_EQ(etchStarts, 1);
  EXPECT_EQ(otherStarts, 0);
  // The refused start of "Other" must not have replaced the prefix, so the trigger still lands
  // under etch.
  ASSERT_EQ(trigger(w, "Lot_Start", "payload"), 0);
  EXPECT_EQ(topicText(w, "etch/ceids/lot_start/trigger"), "payload");
}

TEST(ProjectStart, AStartThatFailedIsNotRunAgain) {
  CorvaneWrapper* w = newInstance();
  int starts = 0;
  // A failing start may leave the project's controller running behind it.
  corvane::embedding::ProjectRegistry::global().add("Half", [&] {
    // Counted before the throw, so that a failed run is counted too.
    ++starts;
    throw std::runtime_error("no topics");
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(wrapper_start_main(w, "Half"), 8);
  // Both calls return 8, whether the function threw or was not run at all; only the counter tells
  // the two apart.
  EXPECT_EQ(wrapper_start_main(w, "Half"), 8);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(starts, 1);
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
  // The byte 0xFF occurs in no valid UTF-8 text. The result is 8 and not the 7 of an unknown
  // project, so the name's encoding is judged before the project is looked up.
  const TResult result = wrapper_start_main(w, "\xff");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Invalid UTF-8 string\n");
  EXPECT_EQ(result, 8);
}

// The callback is a plain function pointer and cannot capture, so it finds the instance here. It
// must be set before the project starts.
CorvaneWrapper* startedInstance = nullptr;

void triggerFromCallback(const char*, ValueObject* value) {
  // The callback owns the value it is handed and has to free it, even when it does not read it.
  free_value_object(value);
  // Runs inside the project's start, on the starting thread: the instance must still answer.
  trigger(startedInstance, "Inner", "from callback");
}

TEST(ProjectStart, CallbacksDuringTheStartMayUseTheInstance) {
  startedInstance = newInstance();
  install(std::make_shared<ProjectInputs>());
  uint8_t handle[16];
  // Subscribed before the start, because the value is published from within the start function and
  // the callback has to be in place by then.
  ASSERT_EQ(subscribe(startedInstance, "started/#", triggerFromCallback, handle), 0);
  corvane::embedding::ProjectRegistry::global().add("Tool", [] { publish_int(startedInstance, "started/now", 1); });
  ASSERT_EQ(wrapper_start_main(startedInstance, "Tool"), 0);
  // The tool prefix shows that the project's name is already in force while its start function is
  // still running.
  EXPECT_EQ(topicText(startedInstance, "tool/ceids/inner/trigger"), "from callback");
}

TEST(ProjectStart, AValueTheProjectRefusesIsReportedAndNotStored) {
  CorvaneWrapper* w = newInstance();
  install(std::make_shared<ProjectInputs>("tool/configuration/port"));
  corvane::embedding::ProjectRegistry::global().add("Tool", [] {});
  ASSERT_EQ(wrapper_start_main(w, "Tool"), 0);
  testing::internal::CaptureStderr();
  // The report keeps the caller's spelling of the topic, although the check saw it in lower case.
  EXPECT_EQ(publish_int(w, "Tool/Configuration/Port", 5010), 9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "publish_int: \"Tool/Configuration/Port\" refused the value: Port 5010 is out of range\n");
  ValueObject* stored = nullptr;
  EXPECT_EQ(get(w, "tool/configuration/port", &stored), 4);
  // A neighbouring topic takes the same number, so the refusal above depends on the topic and
  // leaves the instance usable.
  EXPECT_EQ(publish_int(w, "tool/configuration/other", 5010), 0);
  EXPECT_EQ(get_topic_int(w, "tool/configuration/other"), 5010);
}

}  // namespace
