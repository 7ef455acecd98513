// The model's JSON text byte for byte: key order, layout, absent and empty lists, escapes and
// the number texts of doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"
#include "tests/gem/gem_model_documents.h"

namespace corvane::gem {
namespace {

// Indentation and line breaks inside the raw string are part of the expectation, so reformatting
// it breaks the test. No comma follows the flag, since no list comes after it.
constexpr std::string_view kFormatsOnly = R"({
  "ceidSecsFormat": 54,
  "vidSecsFormat": 54,
  "dataIdSecsFormat": 54,
  "alidSecsFormat": 54,
  "rptidSecsFormat": 54,
  "tridSecsFormat": 54,
  "totsmpSecsFormat": 54,
  "enableAllEvents": false
})";

TEST(GemModelJsonWriter, ADefaultModelHasOnlyItsFormatsAndFlag) {
  EXPECT_EQ(writeGemHostModelJSON(GemHostModel()), kFormatsOnly);
}

TEST(GemModelJsonWriter, TheExampleModelIsWrittenByteForByte) {
  GemHostModel model;
  model.addVID("ControlState", 12, 2, 51);
  // Called only for its effect: it creates the empty list, which is then written as "trids": [].
  // The limits are never touched, so their key is missing from the text.
  model.getTrids();
  // The call gives only name and id; the document's "set": false, "enabled": true and "alcd": 6
  // are what addAlarm fills in.
  model.addAlarm("DoorOpen", 5);
  model.addCeid("LotStarted", 300, {400}, false);
  model.addReport("LotReport", 400, {12}, false);
  EXPECT_EQ(writeGemHostModelJSON(model), testing::kExampleDocument);
}

TEST(GemModelJsonWriter, TracesAndLimitsWithTheirDoubles) {
  GemHostModel model;
  model.setCeidSecsFormat(51);
  model.setEnableAllEvents(true);
  // After the variable ids come the start event, end event, number of samples and interval, as the
  // expected text shows: 300, -1, 100 and 1.0E-4.
  model.addTRID("Fast", 7, {12, 13}, 300, -1, 100, 1.0E-4);
  GemLimitVariable& limit = model.getLimitids().emplace_back();
  limit.setLowerDB(1000.0);
  limit.setUpperDB(1.0E7);
  limit.setVariable(12);
  limit.setName("High");
  limit.setId(3);
  EXPECT_EQ(writeGemHostModelJSON(model), R"({
  "ceidSecsFormat": 51,
  "vidSecsFormat": 54,
  "dataIdSecsFormat": 54,
  "alidSecsFormat": 54,
  "rptidSecsFormat": 54,
  "tridSecsFormat": 54,
  "totsmpSecsFormat": 54,
  "enableAllEvents": true,
  "trids": [
    {
      "startCeid": 300,
      "endCeid": -1,
      "totalSamples": 100,
      "sampleInterval": 1.0E-4,
      "vids": [
        12,
        13
      ],
      "name": "Fast",
      "id": 7
    }
  ],
  "limitids": [
    {
      "lowerDB": 1000.0,
      "upperDB": 1.0E7,
      "variable": 12,
      "name": "High",
      "id": 3
    }
  ]
})");
}

// The rows pin both edges of the plain notation: 0.001 and 9999999.0 are written out, while 1.0E-4
// and 1.0E7 take an exponent. At least one digit follows the point, so a whole value such as
// 1000.0 still reads as a double.
TEST(GemModelJsonWriter, DoublesInTheirShortestTextWithAFraction) {
  const std::vector<std::pair<double, std::string>> rows = {
      {0.5, "0.5"},        {-1.0, "-1.0"},        {1000.0, "1000.0"},  {0.001, "0.001"},
      {9999999.0, "9999999.0"}, {1.0E7, "1.0E7"}, {1.0E-4, "1.0E-4"},  {0.1, "0.1"},
      {-2.5E-10, "-2.5E-10"}, {0.0, "0.0"},
  };
  for (const auto& [value, text] : rows) {
    GemHostModel model;
    model.addTRID("T", 1, {}, -1, -1, 1, value);
    const std::string written = writeGemHostModelJSON(model);
    // The comma and line break end the searched text, so a longer number that merely starts with
    // the expected digits does not match.
    EXPECT_NE(written.find("\"sampleInterval\": " + text + ",\n"), std::string::npos) << text;
  }
}

// JSON has no notation for NaN or the infinities. Throwing keeps the writer from producing a text
// that no JSON reader could take back.
TEST(GemModelJsonWriter, ANonFiniteDoubleCannotBeWritten) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    GemHostModel model;
    model.addTRID("T", 1, {}, -1, -1, 1, value);
    EXPECT_THROW(writeGemHostModelJSON(model), GemModelJsonError);
  }
}

TEST(GemModelJsonWriter, NamesAreEscapedSafeForHtmlAndScript) {
  // The escaped forms are ordinary JSON and read back to the same characters. The name with a NUL
  // needs its length of 5, or the string would end at the NUL. U+2028 and U+2029 are escaped
  // because older JavaScript treats them as line ends inside a string; other characters beyond
  // ASCII stay as raw UTF-8. The invalid byte becomes U+FFFD, so this one name does not read back
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a<b", R"(a\u003cb)"},
      {"it's", R"(it\u0027s)"},
      {"x>y&z=1", R"(x\u003ey\u0026z\u003d1)"},
      {"say \"hi\"", R"(say \"hi\")"},
      {"C:\\dir", R"(C:\\dir)"},
      {"tab\there", R"(tab\there)"},
      {"\b\f\n\r", R"(\b\f\n\r)"},
      {std::string("nul\0x", 5), R"(nul\u0000x)"},
      {"\x1f", R"(\u001f)"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", R"(line\u2028para\u2029)"},
      {"Temp \xC2\xB0" "C \xE6\xB8\xA9", "Temp \xC2\xB0" "C \xE6\xB8\xA9"},
      {"\x7f/", "\x7f/"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},  // not UTF-8: repaired, so the text stays readable JSON
  };
  for (const auto& [name, escaped] : rows) {
    GemHostModel model;
    model.addVID(name, 1, 2, 20);
    const std::string written = writeGemHostModelJSON(model);
    EXPECT_NE(written.find("\"name\": \"" + escaped + "\",\n"), std::string::npos) << escaped;
  }
}

TEST(GemModelJsonWriter, TheCurrentValueIsNeverWritten) {
  GemHostModel model;
  model.addVID("A", 1, 2, 20);
  // The copy is taken before the value is set, so the current value is the only difference between
  // the two models.
  GemHostModel withValue = model;
  withValue.getVID(1)->setCurrentValue(idItem(54, 99));
  EXPECT_EQ(writeGemHostModelJSON(model), writeGemHostModelJSON(withValue));
}

}  // namespace
}  // namespace corvane::gem
