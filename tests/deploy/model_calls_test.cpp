// The model calls of the C interface on the running GEMHost project: reading and replacing the
// model, a rejected model that leaves the current one in place, and characterization, which
// the library cannot do yet. The engine starts once per process; CTest runs each test in a
// process of its own.
#include <gtest/gtest.h>

#include <string>

#include "corvane/corvane.h"
#include "engine/gem/gem_model_json.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/gem/gem_model_documents.h"

namespace {

using corvane::gem::testing::kExampleDocument;

// The process's instance, with the project started.
CorvaneWrapper* startedInstance() {
  static CorvaneWrapper* w = [] {
    CorvaneWrapper* made = nullptr;
    EXPECT_EQ(new_wrapper(&made), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wrapper_start_main(made, "GEMHost"), 0);
    testing::internal::GetCapturedStdout();
    return made;
  }();
  return w;
}

std::string modelText(CorvaneWrapper* w) {
  char* json = nullptr;
  EXPECT_EQ(get_gem_model(w, &json), 0);
  std::string text = json ? json : "";
  free_allocated_string(json);
  return text;
}

std::string writerForm(std::string_view document) {
  return corvane::gem::writeGemHostModelJSON(corvane::gem::readGemHostModelJSON(document));
}

TEST(ModelCalls, AnswerNoControllerBeforeTheProjectStarts) {
  CorvaneWrapper* w = nullptr;
  ASSERT_EQ(new_wrapper(&w), 0);
  char* json = nullptr;
  EXPECT_EQ(get_gem_model(w, &json), 5);
  EXPECT_EQ(set_gem_model(w, "{}"), 5);
  EXPECT_EQ(characterize(w, &json), 5);
  EXPECT_EQ(json, nullptr);
}

TEST(ModelCalls, AReplacedModelReadsBackInTheWritersForm) {
  CorvaneWrapper* w = startedInstance();
  ASSERT_EQ(set_gem_model(w, std::string(kExampleDocument).c_str()), 0);
  EXPECT_EQ(modelText(w), writerForm(kExampleDocument));
}

TEST(ModelCalls, TheNewModelsItemsAreTopicsWhenTheReplacementReturns) {
  CorvaneWrapper* w = startedInstance();
  const char* items[] = {"gemhost/variables/vid/controlstate", "gemhost/variables/ceid/lotstarted",
                         "gemhost/variables/rptid/lotreport"};
  for (const char* topic : items) EXPECT_FALSE(topic_exists(w, topic)) << topic;
  ASSERT_EQ(set_gem_model(w, std::string(kExampleDocument).c_str()), 0);
  for (const char* topic : items) EXPECT_TRUE(topic_exists(w, topic)) << topic;
}

TEST(ModelCalls, ARejectedModelKeepsTheCurrentOneAndFails) {
  CorvaneWrapper* w = startedInstance();
  ASSERT_EQ(set_gem_model(w, std::string(kExampleDocument).c_str()), 0);
  for (const char* rejected : {"{\"ceids\": [", "[1, 2, 3]", "not json at all"}) {
    SCOPED_TRACE(rejected);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_gem_model(w, rejected), 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Internal error: Failed to setGemHostModelJSON: ", 0), 0U);
    EXPECT_EQ(modelText(w), writerForm(kExampleDocument));
  }
}

TEST(ModelCalls, CharacterizeIsAnInternalFailureThatLeavesTheLocationAlone) {
  CorvaneWrapper* w = startedInstance();
  char* json = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(characterize(w, &json), 8);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Internal error: Failed to get character json: Characterization is not available\n");
  EXPECT_EQ(json, nullptr);
}

}  // namespace
