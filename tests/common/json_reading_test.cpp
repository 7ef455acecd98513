// Parsing outside JSON with its nesting counted while it is read: the limit holds for objects and
// arrays alike, the hook sees every container with its depth, and a text nested far past the
// limit ends in the nesting error, not in a stack overflow.
#include "engine/common/json_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::common {
namespace {

// Nests empty arrays: arrays(2) is "[[]]", so the number of levels is exactly the depth of the
// text.
std::string arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Nests objects around a number: objects(2) is {"a":{"a":1}}. The 1 is a scalar and adds no level.
std::string objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(levels, '}');
}

TEST(JsonReading, NestingIsCountedWhileParsing) {
  struct Row {
    std::string name;
    std::string text;
    bool accepted;
  };
  // The expected message below spells the limit as 64, so a change of the default has to change
  // that text too. The mixed row is one array around 64 objects, which makes 65 levels.
  const std::size_t limit = JsonLimits::kDefaultMaxDepth;
  const std::vector<Row> rows = {
      {"scalar", "12", true},
      {"arrays at the limit", arrays(limit), true},
      {"objects at the limit", objects(limit), true},
      {"arrays past the limit", arrays(limit + 1), false},
      {"objects past the limit", objects(limit + 1), false},
      {"mixed past the limit", "[" + objects(limit) + "]", false},
      {"far past the limit", arrays(200000), false},
      {"unclosed far past the limit", std::string(200000, '['), false},
  };
  for (const Row& row : rows) {
    // Just the nesting error is caught. For the unclosed row this means the limit must strike
    // while the text is being read, before its missing brackets could raise a syntax error.
    try {
      parseJson(row.text);
      EXPECT_TRUE(row.accepted) << row.name;
    } catch (const JsonNestingError& failure) {
      EXPECT_FALSE(row.accepted) << row.name;
      EXPECT_STREQ(failure.what(), "JSON nested deeper than 64 levels") << row.name;
    }
    // The variant without exceptions has to answer an empty optional for a nesting failure as
    // well, not let the error through.
    EXPECT_EQ(parseJsonIfValid(row.text).has_value(), row.accepted) << row.name;
  }
}

TEST(JsonReading, SyntaxErrorsStayTheParsersOwn) {
  EXPECT_THROW(parseJson("{\"a\":"), nlohmann::json::parse_error);
  EXPECT_THROW(parseJson(""), nlohmann::json::parse_error);
  EXPECT_FALSE(parseJsonIfValid("{} x"));
}

// The limit is shared by the whole process, so the last line restores the default; otherwise later
// tests would run with 500.
TEST(JsonReading, TheLimitIsASetting) {
  JsonLimits::setMaxDepth(2);
  EXPECT_NO_THROW(parseJson("[[1]]"));
  EXPECT_THROW(parseJson("[[[1]]]"), JsonNestingError);
  JsonLimits::setMaxDepth(500);
  EXPECT_NO_THROW(parseJson(arrays(500)));
  JsonLimits::setMaxDepth(JsonLimits::kDefaultMaxDepth);
}

TEST(JsonReading, TheHookSeesEveryContainerWithItsDepthAndMayEndTheParse) {
  std::vector<std::size_t> depths;
  // Depths count from 0 in the order the containers open: the outer object 0, the array of "a" 1,
  // its first object 2, the array of "b" 3, the empty object 2, the object of "c" 1.
  const auto value = parseJson(R"({"a":[{"b":[]},{}],"c":{}})", [&](std::size_t depth) { depths.push_back(depth); });
  EXPECT_EQ(value["a"].size(), 2u);
  EXPECT_EQ(depths, (std::vector<std::size_t>{0, 1, 2, 3, 2, 1}));
  // The hook's own exception must come out with its type unchanged; it is thrown at the first
  // inner array, after the outer one passed with depth 0.
  EXPECT_THROW(parseJson("[[],[]]", [](std::size_t depth) {
                 if (depth == 1) throw std::length_error("too many");
               }),
               std::length_error);
}

}  // namespace
}  // namespace corvane::common
