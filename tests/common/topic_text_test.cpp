/*
 * Checks the two text steps that resemble Java's toLowerCase and trim, working directly on UTF-8
 * bytes. Each group is a table of named cases, and a single parameterized test compares the output
 * with the expected bytes.
 */
#include "engine/common/topic_text.h"

#include <gtest/gtest.h>

namespace corvane::common {
namespace {

// The name becomes the suffix of the generated test name, so it must be unique within its table
// and consist of letters, digits or underscores.
struct LowerCaseCase {
  const char* name;
  std::string_view text;
  std::string_view lowered;
};

class JavaLowerCaseTest : public testing::TestWithParam<LowerCaseCase> {};

TEST_P(JavaLowerCaseTest, LowersAsTheEngineAlwaysHas) {
  EXPECT_EQ(javaLowerCase(GetParam().text), GetParam().lowered);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JavaLowerCaseTest,
    testing::Values(
        LowerCaseCase{"Ascii", "GEMHost/Variables/VID/Temp_1", "gemhost/variables/vid/temp_1"},
        LowerCaseCase{"Empty", "", ""},
        LowerCaseCase{"Latin1", "\xC3\x84PFEL/\xC3\x9F", "\xC3\xA4pfel/\xC3\x9F"},
        LowerCaseCase{"LatinExtendedPairs", "\xC4\x80\xC4\x81\xC5\xB8", "\xC4\x81\xC4\x81\xC3\xBF"},
        LowerCaseCase{"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},
        LowerCaseCase{"TitleCaseDigraph", "\xC7\x85", "\xC7\x86"},
        LowerCaseCase{"KelvinSignBecomesAscii", "\xE2\x84\xAA", "k"},
        LowerCaseCase{"FourByteDeseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        LowerCaseCase{"DottedCapitalIGrowsToTwoCharacters", "\xC4\xB0X", "i\xCC\x87x"},
        LowerCaseCase{"SigmaEndingAWord", "\xCE\x9F\xCE\xA3/\xCE\x9F\xCE\xA3",
                      "\xCE\xBF\xCF\x82/\xCE\xBF\xCF\x82"},
        LowerCaseCase{"SigmaInsideAWord", "\xCE\xA3\xCE\x91\xCE\xA3\xCE\x91",
                      "\xCF\x83\xCE\xB1\xCF\x83\xCE\xB1"},
        LowerCaseCase{"SigmaAlone", "\xCE\xA3", "\xCF\x83"},
        LowerCaseCase{"SigmaAfterIgnorableMark", "\xCE\x91\xCC\x81\xCE\xA3",
                      "\xCE\xB1\xCC\x81\xCF\x82"},
        LowerCaseCase{"InvalidBytesKept",
                      "A\xFF"
                      "B\xC3",
                      "a\xFF"
                      "b\xC3"}),
    [](const auto& info) { return info.param.name; });

struct TrimCase {
  const char* name;
  std::string_view text;
  std::string_view trimmed;
};

class JavaTrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(JavaTrimTest, StripsControlCharactersAndBlanksAtBothEnds) {
  EXPECT_EQ(javaTrim(GetParam().text), GetParam().trimmed);
}

// The no-break space survives because only characters up to the ordinary blank are stripped.
INSTANTIATE_TEST_SUITE_P(Texts, JavaTrimTest,
                         testing::Values(TrimCase{"BlanksAndTabs", " \ttool/status \r\n",
                                                  "tool/status"},
                                         TrimCase{"ControlCharacters",
                                                  std::string_view("\x00\x01"
                                                                   "a b\x1F",
                                                                   5),
                                                  "a b"},
                                         TrimCase{"NoBreakSpaceIsKept",
                                                  "\xC2\xA0"
                                                  "a",
                                                  "\xC2\xA0"
                                                  "a"},
                                         TrimCase{"AllBlank", "  \t ", ""}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::common
