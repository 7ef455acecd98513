/*
 * Turns tool model text into a model of variables, reports, events, alarms and remote command
 * codes, and checks that broken text is turned down with a ModelFileError. readToolModel takes the
 * text itself, loadToolModel a path. Most refused cases are built with document(), which wraps a
 * list of variables into an otherwise consistent equipment. The last test stands apart: it checks
 * the item that generatedValue makes from a type number and an event number.
 */
#include "tools/equipment/tool_model.h"

#include <gtest/gtest.h>

#include "tools/equipment/generated_values.h"

namespace corvane::equipment {
namespace {

// The counts follow the text sampleToolModel() returns, so an item added there has to be counted
// here too.
TEST(EquipmentModelFile, TheSampleToolIsAWholeEquipment) {
  const auto model = readToolModel(sampleToolModel());
  EXPECT_EQ(model.mdln, "CORVANE-ETCH");
  EXPECT_EQ(model.equipment.variables().size(), 18u);
  EXPECT_EQ(model.equipment.events().size(), 3u);
  EXPECT_EQ(model.equipment.reports().size(), 2u);
  EXPECT_EQ(model.equipment.alarms().size(), 3u);
  EXPECT_EQ(model.commands.at("START"), 0);

  const auto temperature = model.equipment.variable(1001);
  ASSERT_TRUE(temperature);
  EXPECT_EQ(temperature->units, "degC");
  // The ASSERT keeps at() below from throwing when the entry is missing.
  ASSERT_TRUE(model.givenValues.contains(1001));
  EXPECT_FLOAT_EQ(model.givenValues.at(1001)->getFloatValue(), 181.2f);
  EXPECT_FALSE(model.givenValues.contains(1004)) << "ProcessedCount is generated";

  const auto lotSize = model.equipment.variable(2003);
  ASSERT_TRUE(lotSize);
  EXPECT_EQ(lotSize->minimum, 1.0);
  EXPECT_EQ(lotSize->maximum, 25.0);
  ASSERT_TRUE(lotSize->defaultValue);
  EXPECT_EQ(lotSize->defaultValue->getLongValue(), 25);
  // The default takes a SECS format instead of staying a plain JSON number; 25 fits the single
  // unsigned byte of U1.
  EXPECT_EQ(lotSize->defaultValue->formatCode(), secs::FormatCode::U1);
}

// A small equipment whose items the refused cases below break one at a time.
std::string document(const std::string& vids, const std::string& rest = "") {
  // `vids` lands inside the array as it is, so several variables need their own commas, and one
  // must have id 1 because report 10 names it. `rest` follows the "ceids" array and has to start
  // with a comma.
  return R"({"vids": [)" + vids + R"(],
  "rptids": [{"associatedIDs": [1], "variableType": "RPTID", "name": "R", "id": 10}],
  "ceids": [{"associatedIDs": [10], "variableType": "CEID", "name": "E", "id": 100}])" +
         rest + "}";
}
const std::string kStatus = R"({"vidType": 2, "valueType": 54, "name": "S", "id": 1})";

TEST(EquipmentModelFile, AHostModelWithoutExtrasIsServedAsIs) {
  const auto model = readToolModel(document(kStatus));
  EXPECT_EQ(model.mdln, "CORVANE-EQ");
  EXPECT_TRUE(model.commands.empty());
  EXPECT_TRUE(model.givenValues.empty());
}

// Empty `reasons` still demand a non-empty message; they serve texts that are broken before an
// item could be named.
struct Refused {
  std::string text;
  std::vector<std::string> reasons;  // each must appear in the error
};

TEST(EquipmentModelFile, MalformedOrInconsistentModelsAreRefusedNamingTheItem) {
  // The numeric cases sit outside a limit: 300 does not fit the one byte of format 51, default 11
  // is above maximum 10, minimum 5 is above maximum 1, and the 31-character model name exceeds 20.
  // For a dangling reference the error must name both ends, such as report 10 and the variable 7
  // it lacks.
  const std::vector<Refused> cases{
      {"", {}},
      {"{\"vids\": [", {}},
      {"[1, 2]", {}},
      {document(kStatus + R"(, {"vidType": 2, "valueType": 54, "name": "T", "id": 1})"), {"1"}},
      {R"({"vids": [{"vidType": 2, "valueType": 54, "name": "S", "id": 1}],
          "rptids": [{"associatedIDs": [1, 7], "variableType": "RPTID", "name": "R", "id": 10}]})",
       {"10", "7"}},
      {R"({"rptids": [{"associatedIDs": [], "variableType": "RPTID", "name": "R", "id": 10}],
          "ceids": [{"associatedIDs": [10, 11], "variableType": "CEID", "name": "E", "id": 100}]})",
       {"100", "11"}},
      {document(kStatus, R"(, "alids": [{"name": "A", "id": 5}, {"name": "B", "id": 5}])"), {"5"}},
      {document(R"({"vidType": 2, "valueType": 51, "name": "S", "id": 1, "value": 300})"),
       {"variable 1 (\"S\")", "\"value\" 300", "format 51"}},
      {document(R"({"vidType": 2, "valueType": 54, "name": "S", "id": 1, "value": "many"})"),
       {"variable 1 (\"S\")", "\"value\""}},
      {document(R"({"vidType": 2, "valueType": 54, "name": "S", "id": 1, "value": [1]})"),
       {"variable 1 (\"S\")", "\"value\""}},
      {document(kStatus + R"(, {"vidType": 1, "valueType": 54, "name": "C", "id": 2, "minimum": 5, "maximum": 1})"),
       {"\"C\"", "minimum"}},
      {document(kStatus + R"(, {"vidType": 1, "valueType": 54, "name": "C", "id": 2, "maximum": 10, "default": 11})"),
       {"\"C\"", "default"}},
      {document(kStatus + R"(, {"vidType": 1, "valueType": 54, "name": "C", "id": 2, "maximum": "ten"})"),
       {"maximum"}},
      {document(kStatus, R"(, "remoteCommands": {"START": 300})"), {"remote command \"START\"", "HCACK"}},
      {document(kStatus, R"(, "remoteCommands": ["START"])"), {"\"remoteCommands\""}},
      {document(kStatus, R"(, "mdln": "a model name longer than twenty")"), {"\"mdln\"", "20"}},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.text);
    // An exception of another type is not caught here and fails the whole test, while an accepted
    // text is recorded and the loop goes on.
    try {
      readToolModel(refused.text);
      ADD_FAILURE() << "accepted";
    } catch (const ModelFileError& error) {
      const std::string reason = error.what();
      EXPECT_FALSE(reason.empty());
      for (const auto& part : refused.reasons) EXPECT_NE(reason.find(part), std::string::npos) << reason;
    }
  }
}

// An unreadable path raises the same exception type as bad content, so one handler covers both.
TEST(EquipmentModelFile, AFileThatCannotBeReadIsNamed) {
  try {
    loadToolModel("/nonexistent/tool.json");
    ADD_FAILURE() << "accepted";
  } catch (const ModelFileError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/tool.json"), std::string::npos);
  }
}

TEST(GeneratedValues, EachFormatCarriesTheEventNumber) {
  struct Case {
    std::int32_t type;
    std::uint64_t sequence;
    std::string text;
  };
  // A number too large for its format wraps: 257 in format 51 gives 257 - 256 = 1, and 130 in
  // format 31 gives 130 - 128 = 2, which stays positive in a signed byte. Booleans follow odd and
  // even, so 3 is true and 4 is false.
  const std::vector<Case> cases{
      {54, 7, "7"},     {51, 257, "1"},   {31, 130, "2"},    {44, 3, "3"},
      {40, 12, "12"},   {11, 3, "true"},  {11, 4, "false"},  {20, 5, "WaferID-5"},
      {99, 5, "WaferID-5"},  // a placeholder type is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " #" + std::to_string(c.sequence));
    const auto item = generatedValue("WaferID", c.type, c.sequence);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getStringValue(), c.text);
  }
}

}  // namespace
}  // namespace corvane::equipment
