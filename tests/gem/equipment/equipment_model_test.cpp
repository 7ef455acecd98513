// The equipment's model read from the host's model document: the extra keys of constants, and
// documents that cannot serve as an equipment refused with the reason and the offending item.
#include <gtest/gtest.h>

#include "engine/gem/equipment/equipment_model.h"
#include "engine/secs/secs_format.h"
#include "tests/gem/equipment/equipment_fixture.h"
#include "tests/support/captured_log.h"

namespace corvane::gem::equipment::test {
namespace {

TEST(EquipmentModelTest, ConstantsCarryLimitsDefaultAndUnits) {
  const auto model = readEquipmentModelJSON(kModel);
  const auto setpoint = model.variable("setpoint");
  ASSERT_TRUE(setpoint);
  EXPECT_EQ(setpoint->kind, VariableKind::CONSTANT);
  EXPECT_EQ(setpoint->minimum, 10.0);
  EXPECT_EQ(setpoint->maximum, 90.0);
  EXPECT_EQ(setpoint->units, "C");
  // Items are compared through their printed form, which shows the format as well as the value, so
  // a default of 40 read as another number type would not match.
  EXPECT_EQ(text(setpoint->defaultValue), text(u4(40)));
  EXPECT_EQ(text(model.value(200)), text(u4(40))) << "a constant starts at its default";
  EXPECT_EQ(model.value(102)->formatCode(), secs::FormatCode::U4) << "a variable starts empty, of its type";
  EXPECT_TRUE(model.value(102)->zeroLength());
  // The event starts with the report the document links to it. The id 400 is a report's, not a
  // variable's.
  EXPECT_EQ(model.event(300)->rptids, std::vector<std::int64_t>{400});
  EXPECT_EQ(model.alarm(5)->category, 4);
}

TEST(EquipmentModelTest, ATextDefaultIsReadWithoutAConversionError) {
  // The capture must exist before the model is read, because an error logged while the default is
  // being converted would otherwise go unseen.
  const test_support::CapturedLog log({"SecsFormat20"});
  const auto model = readEquipmentModelJSON(kModel);
  EXPECT_EQ(text(model.value("Operator")), text(a("nobody")));
  // A right value alone does not prove a clean conversion. Comparing with an empty list also
  // prints whatever was logged when the check fails.
  EXPECT_EQ(log.texts(log4cxx::Level::getError()), std::vector<std::string>{});
}

TEST(EquipmentModelTest, RefusesInconsistentDocumentsNamingTheItem) {
  struct Case {
    const char* what;
    const char* document;
    const char* named;  // a part of the reason
  };
  // Each document is inconsistent in one way. The default 4 is refused against a maximum of 3 with
  // no minimum given, so one limit is enough to be enforced.
  const Case cases[] = {
      {"report naming an unknown VID", R"({"vids": [], "rptids": [{"name": "R", "id": 1, "associatedIDs": [7]}]})",
       "the report 1 (\"R\") names the unknown VID 7"},
      {"event naming an unknown report", R"({"ceids": [{"name": "E", "id": 3, "associatedIDs": [9]}]})",
       "the event 3 (\"E\") names the unknown report 9"},
      {"duplicate VID", R"({"vids": [{"name": "A", "id": 1}, {"name": "B", "id": 1}]})", "has the id 1"},
      {"duplicate CEID", R"({"ceids": [{"name": "A", "id": 1}, {"name": "B", "id": 1}]})", "has the id 1"},
      {"minimum above maximum", R"({"vids": [{"name": "C", "id": 1, "vidType": 1, "valueType": 54,
        "minimum": 5, "maximum": 1}]})", "(\"C\") has a minimum above its maximum"},
      {"default outside the limits", R"({"vids": [{"name": "C", "id": 1, "vidType": 1, "valueType": 54,
        "maximum": 3, "default": 4}]})", "vids[0].default\" (\"C\") lies outside"},
      {"default of the wrong kind", R"({"vids": [{"name": "C", "id": 1, "vidType": 1, "valueType": 54,
        "default": "warm"}]})", "vids[0].default"},
      {"limit that is no number", R"({"vids": [{"name": "C", "id": 1, "vidType": 1, "valueType": 54,
        "minimum": [1]}]})", "vids[0].minimum"},
      {"units that are no text", R"({"vids": [{"name": "C", "id": 1, "units": 5}]})", "vids[0].units"},
      {"malformed JSON", R"({"vids": [)", "Invalid GEM host model"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      (void)readEquipmentModelJSON(c.document);
      // This failure does not end the test, so the remaining documents are still tried. Only
      // EquipmentModelError counts as a refusal; an exception of another type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const EquipmentModelError& error) {
      // Only a fragment is looked for, so the wording around it may change as long as the reason
      // still names the item.
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

TEST(EquipmentModelTest, AddsTheVariablesAndEventsTheStateMachinesNeed) {
  auto model = readEquipmentModelJSON(kModel);
  // The model is changed in place, and 100 is where the search for free ids begins.
  addMissingGemVariables(model, 100);
  for (const char* name : {"CommunicationsState", "ControlState", "LastControlState", "LocalRemoteState",
                           "OnlineOfflineState", "EstablishCommunicationsTimeout", "MDLN", "SOFTREV"}) {
    EXPECT_TRUE(model.variable(name)) << name;
  }
  // Ids already taken (100 to 102) are skipped.
  EXPECT_EQ(model.variable("CommunicationsState")->id, 103);
  const auto first = model.event("ControlStateChanged");
  ASSERT_TRUE(first);
  // The events are numbered as a block from ControlStateChanged, so an event's id is the first id
  // plus a fixed offset. Breaking up the block would break code that adds offsets to the base.
  EXPECT_EQ(model.event(first->id + 5)->name, "AttemptOnline");
  EXPECT_NE(first->id, 300);
}

TEST(EquipmentModelTest, ItemsOfAFormatNumber) {
  struct Case {
    std::int32_t format;
    std::int64_t value;
    const char* expected;
  };
  // The value is fitted to the format: 300 in one unsigned byte leaves 300 - 256 = 44, and any
  // nonzero boolean becomes 1. For the list format the number is its length, and the unknown
  // format 99 falls back to text.
  const Case cases[] = {{54, 7, "<U4 7>"}, {51, 300, "<U1 44>"}, {31, -1, "<I1 -1>"},
                        {11, 2, "<BOOLEAN 1>"}, {0, 5, "<L[0]"}, {99, 12, "<A '12'>"}};
  for (const auto& c : cases) {
    const auto item = GemHandler::getSecsFormat(c.value, c.format);
    EXPECT_NE(text(item).find(c.expected), std::string::npos) << c.format << ": " << text(item);
  }
}

}  // namespace
}  // namespace corvane::gem::equipment::test
