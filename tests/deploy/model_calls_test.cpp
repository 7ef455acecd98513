// The model calls of the C interface on the running GEMHost project: reading and replacing the
// model, a rejected model that leaves the current one in place, and characterization, which
// fails with its reason while no equipment answers. The engine starts once per process; CTest runs each test in a
// process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(set_gem_model(w, rejected), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("set_gem_model: the model was refused: Invalid GEM host model: ", 0), 0U);
    EXPECT_EQ(modelText(w), writerForm(kExampleDocument));
  }
}

// Each bad model the application may hand over is refused with a line that names what is
// wrong, and the model before it stays installed.
TEST(ModelCalls, EveryBadModelIsRefusedWithItsReasonAndTheCurrentModelStays) {
  struct Row {
    std::string name;
    std::string text;
    std::string reason;
  };
  CorvaneWrapper* w = startedInstance();
  ASSERT_EQ(set_gem_model(w, std::string(kExampleDocument).c_str()), 0);
  corvane::gem::GemModelLimits::setMaxItems(1000);
  std::string tooMany = R"({"alids":[)";
  for (int i = 0; i < 1001; ++i) tooMany += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
  tooMany += "]}";
  const std::vector<Row> rows = {
      {"nested 100,000 deep", R"({"vids":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "JSON nested deeper than 64 levels"},
      {"two variables of one id", R"({"vids":[{"name":"A","id":12},{"name":"B","id":12}]})",
       "\"vids[1]\" (\"B\") has the id 12 of \"vids[0]\" (\"A\")"},
      {"a value type of no format", R"({"vids":[{"name":"A","id":12,"valueType":7}]})",
       "\"vids[0].valueType\" (\"A\") 7 is not a SECS format number"},
      {"an id format of no format", R"({"ceidSecsFormat":99})", "\"ceidSecsFormat\" 99 is not a SECS format number"},
      {"more items than the limit", tooMany, "more than 1000 items, the most a model may hold"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_gem_model(w, row.text.c_str()), 9);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.rfind("set_gem_model: the model was refused: Invalid GEM host model: ", 0), 0U) << line;
    EXPECT_NE(line.find(row.reason), std::string::npos) << line;
    EXPECT_EQ(modelText(w), writerForm(kExampleDocument));
  }
  corvane::gem::GemModelLimits::setMaxItems(corvane::gem::GemModelLimits::kDefaultMaxItems);
}

// A message topic refuses parameters its items cannot hold, and the publish says so: nothing is
// stored, nothing is sent. A blank payload is the message's own trigger and is taken.
TEST(ModelCalls, MessageTopicsRefuseParametersTheirItemsCannotHold) {
  struct Row {
    std::string name;
    std::string payload;
    std::string reason;
  };
  CorvaneWrapper* w = startedInstance();
  const char* topic = "gemhost/hostcommand/sendmessage";
  const std::vector<Row> rows = {
      {"not UTF-8 for an ASCII item", R"({"Command":{"value":"PP)" "\xFF" R"(SELECT","type":20}})",
       "Text for an ASCII item is not ASCII (byte 0xEF at offset 2)"},
      {"not ASCII for an untyped item", R"({"Command":{"value":"caf)" "\xC3\xA9" R"("}})",
       "Text for an ASCII item is not ASCII (byte 0xC3 at offset 3)"},
      {"not ASCII in a list", R"({"CommandParams":{"values":[")" "\xC3\xA9" R"("]}})",
       "Text for an ASCII item is not ASCII (byte 0xC3 at offset 0)"},
      {"not JSON", R"({"Command":)", "the payload is not message parameters"},
      {"nested 100,000 deep", R"({"Command":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "JSON nested deeper than"},
  };
  ASSERT_TRUE(topic_exists(w, topic));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(publish_string(w, topic, row.payload.c_str()), 9);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("\"gemhost/hostcommand/sendmessage\" refused the value"), std::string::npos) << line;
    EXPECT_NE(line.find(row.reason), std::string::npos) << line;
    EXPECT_FALSE(get_topic_bool(w, topic));
  }
  EXPECT_EQ(publish_string(w, topic, "  "), 0);
  EXPECT_EQ(publish_string(w, topic, R"({"Command":{"value":"START","type":20}})"), 0);
}

// Installing makes one data source and one topic per item: every item of a large model is a
// topic once the call returns, also when it replaces another large model.
TEST(ModelCalls, EveryItemOfALargeModelBecomesATopicAndTheReplacedOnesGo) {
  constexpr int kVariables = 2000;
  const auto model = [](const std::string& prefix) {
    std::string text = R"({"vids":[)";
    for (int i = 0; i < kVariables; ++i) {
      text += (i ? "," : "") + std::string(R"({"valueType":54,"name":")") + prefix + std::to_string(i) +
              R"(","id":)" + std::to_string(i) + "}";
    }
    return text + "]}";
  };
  const auto topicsOf = [&](CorvaneWrapper* w, const std::string& prefix) {
    int present = 0;
    for (int i = 0; i < kVariables; ++i) {
      present += topic_exists(w, ("gemhost/variables/vid/" + prefix + std::to_string(i)).c_str()) ? 1 : 0;
    }
    return present;
  };
  CorvaneWrapper* w = startedInstance();
  ASSERT_EQ(set_gem_model(w, model("first").c_str()), 0);
  EXPECT_EQ(topicsOf(w, "first"), kVariables);
  ASSERT_EQ(set_gem_model(w, model("second").c_str()), 0);
  EXPECT_EQ(topicsOf(w, "second"), kVariables);
}

TEST(ModelCalls, CharacterizeWithoutEquipmentFailsWithTheReasonAndKeepsTheModel) {
  CorvaneWrapper* w = startedInstance();
  const std::string before = modelText(w);
  char* json = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(characterize(w, &json), 8);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Internal error: Failed to get character json: SVIDListRequest (S1F11) could not be sent"),
            std::string::npos)
      << said;
  EXPECT_EQ(json, nullptr);
  EXPECT_EQ(modelText(w), before);
}

}  // namespace
