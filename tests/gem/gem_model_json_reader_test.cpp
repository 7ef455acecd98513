// Reading a model text: defaults for what is missing or null, numbers and booleans in their
// accepted spellings, the kind of an untyped event or report, and every text that must be
// rejected whole. Whatever the text, the reader ends in a model or a GemModelJsonError.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/common/json_reading.h"
#include "engine/gem/gem_model_json.h"
#include "tests/gem/gem_model_documents.h"

namespace corvane::gem {
namespace {

// The comparison is byte for byte, so a change in key order, indentation or number spelling fails
// here even when the model is right. The document also pins how lists are written: "trids" is an
// empty list and comes back as [], while "limitids" is absent and must stay absent.
TEST(GemModelJsonReader, TheExampleDocumentReadsBackToTheSameText) {
  EXPECT_EQ(writeGemHostModelJSON(readGemHostModelJSON(testing::kExampleDocument)),
            testing::kExampleDocument);
}

// The model is built by calls, so the first text written serves as the reference for the second.
// Two texts are compared, not two models: what a field holds counts here only through what the
// writer puts out for it.
TEST(GemModelJsonReader, EveryKindOfItemSurvivesARoundTrip) {
  GemHostModel model;
  model.setVidSecsFormat(31);
  model.setTotsmpSecsFormat(52);
  model.setEnableAllEvents(true);
  // The name mixes quotes, angle brackets, a two-byte UTF-8 character and a newline, which need
  // escaping or must pass through unchanged. The literal is split after \xB0 because the C that
  // follows is a hex digit and would be taken into the escape.
  model.addVID("Temp <\"\xC2\xB0" "C\"> 'x'\n", -7, 1, 44);
  model.addTRID("Fast", 9, {1, -2}, 300, 301, 0, 1.0E-7);
  model.addAlarm("Door", 5).setSet(true);
  model.addCeid("Started", 300, {400, 401}, true).setSort(true);
  model.addReport("R", 400, {}, false);
  // The limit keeps its default name and id; only the upper bound is set. The reference points
  // into the list, so it must not be used after another item is appended.
  GemLimitVariable& limit = model.getLimitids().emplace_back();
  limit.setUpperDB(123456.789);
  const std::string written = writeGemHostModelJSON(model);
  EXPECT_EQ(writeGemHostModelJSON(readGemHostModelJSON(written)), written);
}

// A missing list differs from an empty one: vids() then tests false, so callers must test it
// before they dereference it.
TEST(GemModelJsonReader, MissingKeysKeepTheDefaultsAndListsStayAbsent) {
  const GemHostModel model = readGemHostModelJSON("{}");
  EXPECT_EQ(model.getCeidSecsFormat(), 54);
  EXPECT_EQ(model.getTotsmpSecsFormat(), 54);
  EXPECT_FALSE(model.isEnableAllEvents());
  EXPECT_FALSE(model.vids());
  EXPECT_FALSE(model.limitids());
}

// Each list gets exactly one empty object. Two in the same list would be refused, because both
// would have the empty name and the id -1.
TEST(GemModelJsonReader, ItemsWithoutKeysHaveTheItemDefaults) {
  const GemHostModel model = readGemHostModelJSON(
      R"({"vids":[{}],"trids":[{}],"alids":[{}],"ceids":[{}],"rptids":[{}],"limitids":[{}]})");
  const GemValueVariable& variable = model.vids()->front();
  EXPECT_EQ(variable.getName(), "");
  EXPECT_EQ(variable.getId(), -1);
  EXPECT_EQ(variable.getVidType(), -1);
  EXPECT_EQ(variable.getValueType(), 2);
  const GemTraceVariable& trace = model.trids()->front();
  EXPECT_EQ(trace.getTotalSamples(), 1000);
  EXPECT_EQ(trace.getSampleInterval(), 0.5);
  EXPECT_TRUE(trace.getVids().empty());
  // An alarm read without "enabled" is disabled, unlike one made by addAlarm.
  EXPECT_FALSE(model.alids()->front().isEnabled());
  EXPECT_EQ(model.alids()->front().getAlcd(), 6);
  EXPECT_EQ(model.limitids()->front().getLowerDB(), -1.0);
  EXPECT_TRUE(model.ceids()->front().getAssociatedIDs().empty());
}

// The list decides the kind when "variableType" is missing, null, not a string, or a string that
// names no type, such as "Event". The data source name is built from the kind, not from the list,
// so its prefix does not tell which list an item is in: report 401 becomes "CEID.AsEvent".
TEST(GemModelJsonReader, AnUntypedEventOrReportTakesTheKindOfItsList) {
  const GemHostModel model = readGemHostModelJSON(R"({
    "ceids": [{"name": "Plain", "id": 1}, {"name": "Null", "id": 2, "variableType": null},
              {"name": "Odd", "id": 3, "variableType": "Event"},
              {"name": "Told", "id": 4, "variableType": "UNKNOWN"},
              {"name": "Flag", "id": 5, "variableType": true}],
    "rptids": [{"name": "R", "id": 400}, {"name": "AsEvent", "id": 401, "variableType": "CEID"}]})");
  EXPECT_EQ(model.getCEID(1)->getDataSourceName(), "CEID.Plain");
  EXPECT_EQ(model.getCEID(2)->getVariableType(), VariableType::CEID);
  EXPECT_EQ(model.getCEID(3)->getVariableType(), VariableType::CEID);
  EXPECT_EQ(model.getCEID(5)->getVariableType(), VariableType::CEID);
  // A type given by name is kept, whatever the list.
  EXPECT_EQ(model.getCEID(4)->getDataSourceName(), "RPTID.Told");
  EXPECT_EQ(model.getRPTID(400)->getVariableType(), VariableType::RPTID);
  EXPECT_EQ(model.getRPTID(401)->getDataSourceName(), "CEID.AsEvent");
}

// A row passes when its text is read without an error and its predicate holds for the model.
// Rejected spellings have their own table in the next test.
TEST(GemModelJsonReader, AcceptedSpellingsOfValues) {
  struct Row {
    std::string text;
    std::function<bool(const GemHostModel&)> holds;
  };
  // Both helpers return a copy of the first item and dereference the list without a test, so use
  // them only in rows whose text fills that list.
  const auto variable = [](const GemHostModel& m) { return m.vids()->front(); };
  const auto alarm = [](const GemHostModel& m) { return m.alids()->front(); };
  // A number may be quoted, and any spelling with a whole value counts: "1.2e1" gives 12. The two
  // 64-bit extremes must arrive exactly; 9223372036854775807 would not survive a detour through a
  // double, which rounds it up to 2^63. A quoted boolean is true only for "true" in any case, so
  // "yes" and "1" read as false without an error. Keys are case-sensitive: "Id" is skipped like an
  // unknown key and the id stays -1. A leading byte order mark is skipped.
  const std::vector<Row> rows = {
      {R"({"vids":[{"id":"12"}]})", [&](auto& m) { return variable(m).getId() == 12; }},
      {R"({"vids":[{"id":12.0}]})", [&](auto& m) { return variable(m).getId() == 12; }},
      {R"({"vids":[{"id":"1.2e1"}]})", [&](auto& m) { return variable(m).getId() == 12; }},
      {R"({"vids":[{"id":-9223372036854775808}]})",
       [&](auto& m) { return variable(m).getId() == std::numeric_limits<std::int64_t>::min(); }},
      {R"({"vids":[{"id":9223372036854775807}]})",
       [&](auto& m) { return variable(m).getId() == std::numeric_limits<std::int64_t>::max(); }},
      {R"({"vids":[{"id":null,"vidType":null}]})",
       [&](auto& m) { return variable(m).getId() == -1 && variable(m).getVidType() == -1; }},
      {R"({"ceidSecsFormat":"51"})", [](auto& m) { return m.getCeidSecsFormat() == 51; }},
      {R"({"tridSecsFormat":30,"totsmpSecsFormat":"52"})",
       [](auto& m) { return m.getTridSecsFormat() == 30 && m.getTotsmpSecsFormat() == 52; }},
      // The two placeholder value types, and every SECS format, are value types.
      {R"({"vids":[{"name":"a","id":1,"valueType":2},{"name":"b","id":2,"valueType":99},{"name":"c","id":3,"valueType":0},{"name":"d","id":4,"valueType":22}]})",
       [](auto& m) { return m.vids()->size() == 4 && m.vids()->at(1).getValueType() == 99; }},
      {R"({"enableAllEvents":true})", [](auto& m) { return m.isEnableAllEvents(); }},
      {R"({"enableAllEvents":"TRUE"})", [](auto& m) { return m.isEnableAllEvents(); }},
      {R"({"enableAllEvents":"yes"})", [](auto& m) { return !m.isEnableAllEvents(); }},
      {R"({"enableAllEvents":null})", [](auto& m) { return !m.isEnableAllEvents(); }},
      {R"({"alids":[{"enabled":"True","set":"1"}]})",
       [&](auto& m) { return alarm(m).isEnabled() && !alarm(m).isSet(); }},
      {R"({"vids":[{"name":12}]})", [&](auto& m) { return variable(m).getName() == "12"; }},
      {R"({"vids":[{"name":true}]})", [&](auto& m) { return variable(m).getName() == "true"; }},
      {R"({"vids":[{"name":null}]})", [&](auto& m) { return variable(m).getName().empty(); }},
      {R"({"vids":[{"name":"Temp \u00b0C \u003c"}]})",
       [&](auto& m) { return variable(m).getName() == "Temp \xC2\xB0" "C <"; }},
      {R"({"trids":[{"sampleInterval":"0.25","vids":["12",13]}]})", [](auto& m) {
         // Quoted and plain ids may be mixed in one list, and their order is kept. Comparing the
         // interval with == works because 0.25 has an exact binary form.
         const GemTraceVariable& t = m.trids()->front();
         return t.getSampleInterval() == 0.25 && t.getVids() == std::vector<std::int64_t>{12, 13};
       }},
      {R"({"trids":[{"sampleInterval":2}]})",
       [](auto& m) { return m.trids()->front().getSampleInterval() == 2.0; }},
      {R"({"rptids":[{"associatedIDs":null}]})",
       [](auto& m) { return m.rptids()->front().getAssociatedIDs().empty(); }},
      {R"({"vids":null,"ceids":null})", [](auto& m) { return !m.vids() && !m.ceids(); }},
      {R"({"unknown":{"deep":[1,2,{"x":null}]},"vids":[{"currentValue":"x","Id":5}]})",
       [&](auto& m) { return variable(m).getId() == -1 && !variable(m).getCurrentValue(); }},
      {"\xEF\xBB\xBF {}  \n", [](auto& m) { return !m.vids(); }},
  };
  for (const Row& row : rows) {
    // The try sits inside the loop so that a rejected row is reported with its text and the rows
    // after it still run.
    try {
      EXPECT_TRUE(row.holds(readGemHostModelJSON(row.text))) << row.text;
    } catch (const GemModelJsonError& failure) {
      ADD_FAILURE() << row.text << ": " << failure.what();
    }
  }
}

// Each row pairs a text with a fragment that the error message must contain. Where the fragment
// holds a path such as "vids[0].id", the message must also lead the user to the item at fault.
TEST(GemModelJsonReader, RejectedTextsNameTheirFault) {
  // Ids are 64 bits wide, "vidType" and the formats 32, so 9223372036854775808 and 2147483648 are
  // each one too large. 2147483647 fits and fails later, as no SECS format. Names are compared as
  // data source names without regard to case, also beyond ASCII. That is why an event of type
  // UNKNOWN named "A" collides with the report "a" from another list. Ids are compared after
  // conversion, so "12" repeats 12. In the last row the two-byte character after the 38 letters is
  // dropped whole, not split.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "the text is empty"},
      {" \n\t ", "the text is empty"},
      {"null", "the document is null, not an object"},
      {"[]", "not an object"},
      {"12", "not an object"},
      {R"("{}")", "not an object"},
      {"{", "parse error"},
      {"{} x", "parse error"},
      {"{}{}", "parse error"},
      {R"({"vids":[{"id":12,}]})", "parse error"},
      {R"({'vids':[]})", "parse error"},
      {R"({"vids":[{"name":"bad)" "\xFF" R"("}]})", "parse error"},
      {R"({"vids":[{"id":12.5}]})", "\"vids[0].id\" 12.5 is not a whole number"},
      {R"({"vids":[{"id":"12.5"}]})", "\"vids[0].id\" \"12.5\" is not a whole number"},
      {R"({"vids":[{"id":"abc"}]})", "\"vids[0].id\" \"abc\" is not a number"},
      {R"({"vids":[{"id":""}]})", "is not a number"},
      {R"({"vids":[{"id":true}]})", "is not a number"},
      {R"({"vids":[{"id":[1]}]})", "is not a number"},
      {R"({"vids":[{"id":9223372036854775808}]})", "is out of range"},
      {R"({"vids":[{"id":1e19}]})", "is out of range"},
      {R"({"vids":[{"vidType":2147483648}]})", "\"vids[0].vidType\" 2147483648 is out of range"},
      {R"({"ceidSecsFormat":-2147483649})", "is out of range"},
      {R"({"trids":[{"sampleInterval":"fast"}]})", "is not a number"},
      {R"({"trids":[{"sampleInterval":1e400}]})", "number overflow"},
      {R"({"enableAllEvents":1})", "\"enableAllEvents\" 1 is not a boolean"},
      {R"({"enableAllEvents":{}})", "is not a boolean"},
      {R"({"vids":[{"name":{}}]})", "is not a string"},
      {R"({"vids":{}})", "\"vids\" {} is not a list"},
      {R"({"vids":"none"})", "is not a list"},
      {R"({"vids":[12]})", "\"vids[0]\" 12 is not an object"},
      {R"({"vids":[null]})", "\"vids[0]\" null is not an object"},
      {R"({"rptids":[{"associatedIDs":[1,null]}]})", "\"rptids[0].associatedIDs[1]\" null is not an id"},
      {R"({"rptids":[{"associatedIDs":[1.5]}]})", "is not a whole number"},
      {R"({"rptids":[{"associatedIDs":12}]})", "is not a list"},
      {R"({"vids":[{"name":"Temp","id":1},{"name":"TEMP","id":2}]})",
       "the names \"VID.Temp\" and \"VID.TEMP\" are the same ignoring case"},
      {R"({"vids":[{"name":"Temp","id":1},{"name":"Temp","id":2}]})", "the same ignoring case"},
      {R"({"vids":[{"id":1},{"id":2}]})", "\"VID.\" and \"VID.\""},
      {R"({"ceids":[{"name":"A","variableType":"UNKNOWN"}],"rptids":[{"name":"a"}]})",
       "\"RPTID.A\" and \"RPTID.a\""},
      {R"({"alids":[{"name":"\u00c4rger"},{"name":"\u00e4rger"}]})", "the same ignoring case"},
      {R"({"ceidSecsFormat":2147483647})", "\"ceidSecsFormat\" 2147483647 is not a SECS format number"},
      {R"({"totsmpSecsFormat":21})", "\"totsmpSecsFormat\" 21 is not a SECS format number"},
      {R"({"vids":[{"name":"A","id":1,"valueType":51},{"name":"B","id":2,"valueType":7}]})",
       "\"vids[1].valueType\" (\"B\") 7 is not a SECS format number"},
      {R"({"vids":[{"name":"A","id":12},{"name":"B","id":13},{"name":"C","id":"12"}]})",
       "\"vids[2]\" (\"C\") has the id 12 of \"vids[0]\" (\"A\")"},
      {R"({"alids":[{"name":"A"},{"name":"B"}]})", "\"alids[1]\" (\"B\") has the id -1 of \"alids[0]\""},
      {R"({"ceids":[{"name":"A","id":5},{"name":"B","id":5}]})", "\"ceids[1]\" (\"B\") has the id 5"},
      {R"({"rptids":[{"name":"A","id":5},{"name":"B","id":5}]})", "\"rptids[1]\" (\"B\") has the id 5"},
      {R"({"trids":[{"name":"A","id":5},{"name":"B","id":5}]})", "\"trids[1]\" (\"B\") has the id 5"},
      {R"({"limitids":[{"name":"A","id":5},{"name":"B","id":5}]})", "\"limitids[1]\" (\"B\") has the id 5"},
      // Nesting is refused while the text is read, wherever it sits: a quoted value of that
      // depth would overflow the stack of the error that quotes it.
      {R"({"vids":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "JSON nested deeper than 64 levels"},
      {R"({"skip":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "JSON nested deeper than 64 levels"},
      {R"({"skip":)" + std::string(100000, '['), "JSON nested deeper than 64 levels"},
      {R"({"vids":[{"id":")" + std::string(100000, '[') + R"("}]})", "is not a number"},
      // A long value is cut short in the error, on a character boundary.
      {R"({"vids":[{"id":")" + std::string(38, 'x') + "\xC3\xA4" + std::string(1000, 'y') + R"("}]})",
       "\"" + std::string(38, 'x') + "... is not a number"},
  };
  for (const auto& [text, fault] : rows) {
    try {
      // The model is not needed: returning at all is the failure, and the next line reports it.
      readGemHostModelJSON(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const GemModelJsonError& failure) {
      // The fragment is searched for anywhere in the message, so the text around it may change
      // without breaking the table.
      EXPECT_NE(std::string(failure.what()).find(fault), std::string::npos)
          << text << " gave: " << failure.what();
    }
  }
}

// Names are not trimmed, so "X" and "X " are two variables. The same "X" in other lists is no
// clash because the kind comes first: "VID.X", "CEID.X" and "RPTID.X" differ.
TEST(GemModelJsonReader, NamesThatDifferBeyondCaseOrLiveInOtherListsAreKept) {
  const GemHostModel model = readGemHostModelJSON(R"({
    "vids": [{"name": "X", "id": 1}, {"name": "X ", "id": 2}],
    "ceids": [{"name": "X", "id": 3}], "rptids": [{"name": "X", "id": 4}],
    "alids": [{"name": "X", "id": 5}], "trids": [{"name": "X", "id": 6}]})");
  EXPECT_EQ(model.vids()->size(), 2u);
}

TEST(GemModelJsonReader, AnyMangledTextEndsInAModelOrAClearError) {
  // Byte edits of a valid document: each must give a model or the reader's own error, never a
  // crash or another exception (the sanitizers watch the rest).
  const std::string document(testing::kExampleDocument);
  // These are the characters JSON gives a meaning to, parts of numbers and literals, a control
  // character, and two bytes that break UTF-8 when they stand alone.
  const std::string alphabet = "{}[]\",:0123456789.-eE+ntfrul\\ \n\x01\xFF\xC3";
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
  // back on the next run.
  std::mt19937 random(20261222);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = document;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The text cannot run empty: four edits remove at most 32 bytes of a document of several
      // hundred. The remainder is therefore defined, and the position lies inside the text.
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        // Removes one to eight bytes. erase stops at the end of the string, so a position near the
        // end simply removes fewer.
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
    }
    try {
      const GemHostModel model = readGemHostModelJSON(text);
      ++accepted;
      // Whatever was accepted can be written and read again to the same text.
      const std::string written = writeGemHostModelJSON(model);
      EXPECT_EQ(writeGemHostModelJSON(readGemHostModelJSON(written)), written);
    } catch (const GemModelJsonError&) {
    }
  }
  // Without this, a reader that refused everything would pass, since the round trip above runs
  // only for accepted texts.
  EXPECT_GT(accepted, 0);
}

TEST(GemModelJsonReader, NestingUpToTheLimitIsReadAndTheLimitIsASetting) {
  // The document is one level, "skip" holds the rest.
  const auto nested = [](std::size_t levels) {
    // The object counts as one level and the brackets as the rest, so nested(64) is one object
    // around 63 lists. At least one level is needed, or the subtraction wraps around.
    return R"({"skip":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_NO_THROW(readGemHostModelJSON(nested(common::JsonLimits::kDefaultMaxDepth)));
  // The limit itself is still allowed; the first level beyond it is refused.
  EXPECT_THROW(readGemHostModelJSON(nested(common::JsonLimits::kDefaultMaxDepth + 1)), GemModelJsonError);
  // The limit is one static setting, not a property of a single read, so it applies to every later
  // call until it is set again.
  common::JsonLimits::setMaxDepth(200);
  EXPECT_NO_THROW(readGemHostModelJSON(nested(200)));
  common::JsonLimits::setMaxDepth(3);
  // The example document is four levels deep, one more than allowed: the object, the list "ceids",
  // the event and its "associatedIDs".
  EXPECT_THROW(readGemHostModelJSON(testing::kExampleDocument), GemModelJsonError);
  // Restores the default, or later tests in this process would read under a limit of 3.
  common::JsonLimits::setMaxDepth(common::JsonLimits::kDefaultMaxDepth);
}

// The limit counts the items of all lists together: two variables and one alarm make three and
// pass, and one event more is refused although no single list is long.
TEST(GemModelJsonReader, AModelOfMoreItemsThanTheLimitIsRefusedWithTheReason) {
  GemModelLimits::setMaxItems(3);
  const std::string three = R"({"vids":[{"id":1,"name":"A"},{"id":2,"name":"B"}],"alids":[{"id":1}]})";
  // The fourth item is an empty object, which is valid by itself and still counts.
  const std::string four = R"({"vids":[{"id":1,"name":"A"},{"id":2,"name":"B"}],"alids":[{"id":1}],"ceids":[{}]})";
  EXPECT_NO_THROW(readGemHostModelJSON(three));
  try {
    readGemHostModelJSON(four);
    ADD_FAILURE() << "four items were accepted";
  } catch (const GemModelJsonError& failure) {
    // The whole message is compared here, including the prefix before the reason.
    EXPECT_STREQ(failure.what(), "Invalid GEM host model: more than 3 items, the most a model may hold");
  }
  // This limit is static too and must be put back for the tests that follow.
  GemModelLimits::setMaxItems(GemModelLimits::kDefaultMaxItems);
}

// Ids must be unique only within a list. The id 7 may therefore stand in all six, and a lookup has
// to name the list it means, as getVID and getALID do.
TEST(GemModelJsonReader, IdsMayRepeatAcrossLists) {
  const GemHostModel model = readGemHostModelJSON(R"({
    "vids": [{"name": "A", "id": 7}], "ceids": [{"name": "A", "id": 7}], "rptids": [{"name": "A", "id": 7}],
    "alids": [{"name": "A", "id": 7}], "trids": [{"name": "A", "id": 7}], "limitids": [{"name": "A", "id": 7}]})");
  EXPECT_EQ(model.getVID(7)->getName(), "A");
  EXPECT_EQ(model.getALID(7)->getName(), "A");
}

}  // namespace
}  // namespace corvane::gem
