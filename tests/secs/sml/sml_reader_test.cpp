// The SML reader: the freedoms of hand-written SML read to the same items as the writer's form,
// and every malformed text is refused with the line, column and expectation of its SmlError.
#include "engine/secs/sml/sml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/secs/secs_format.h"
#include "engine/secs/secs_settings.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::secs::sml {
namespace {

// One row of the table: the text is read, each item found is written back, and the result is
// compared with the expected form. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct Accepted {
  std::string name;
  std::string text;
  // Left empty, this selects the fixed three-item expectation in the test body, so a row with one
  // item has to fill it.
  std::string written;  // the writer's form of what was read
};

// The expected forms show what the writer normalizes: 0xFFFF, 0x0a and +3 come back as 65535, 10
// and 3, and a binary 0Xa as 0x0A. A byte length is kept, because <I2 [1 BYTES] 255> holds one raw
// byte whose value is written unsigned, not as -1. A character outside ASCII in <A> becomes its
// UTF-8 bytes, so é turns into \xC3\xA9, which holds only while this source is compiled as UTF-8.
std::vector<Accepted> acceptedTexts() {
  return {
      {"FormatNamesInAnyCase", "<u4 1 2><boolean true False><f8 1.5>", ""},
      {"CompactListWithoutBlanks", "<L[2]<A\"a\"><B 0x1>>", "<L [2]\n  <A \"a\">\n  <B 0x01>\n>"},
      {"LineBreaksAndCommentsBetweenTokens",
       "// the body\r\n<L /* count */ [ 2 ]\n  <U2\n 7 // seven\n >\n<A\n\"x\"/**/>\n>",
       "<L [2]\n  <U2 7>\n  <A \"x\">\n>"},
      {"CountsOnEveryKind", "<L [1] <A [3] \"abc\">>", "<L [1]\n  <A \"abc\">\n>"},
      {"NumberCountsCountValues", "<U4 [2] 1 2>", "<U4 1 2>"},
      {"HexadecimalAndSignedDecimals", "<U2 0xFFFF 0x0a +3>", "<U2 65535 10 3>"},
      {"NegativeZeroIntegers", "<I1 -0>", "<I1 0>"},
      {"BinaryTakesDecimalBytes", "<B 255 0 0Xa>", "<B 0xFF 0x00 0x0A>"},
      {"EmptyTextWithoutQuotes", "<A>", "<A \"\">"},
      {"EmptyListWithoutCount", "<L>", "<L [0]>"},
      {"TextEscapes", R"(<A "\x41\x62\t\\">)", R"(<A "Ab\t\\">)"},
      {"FloatForms", "<F4 1e3 .5 -2.50E-1 infinity -INF nan>", "<F4 1000 0.5 -0.25 Inf -Inf NaN>"},
      {"TwoByteTextWithTheDefaultCode", "<W 2 \"x\">", "<W \"x\">"},
      {"JisEightKatakanaAndEscapes", "<J \"\\xB1\" 'ｲ'>", "<J \"ｱｲ\">"},
      {"ByteLengthOfOneValue", "<I2 [1 BYTES] 255>", "<I2 [1 bytes] 255>"},
      {"NonAsciiInsideAsciiTextKeepsItsBytes", "<A \"é\">", R"(<A "\xC3\xA9">)"},
      {"TwoTextsAreJoined", "<A \"x\" \"y\">", "<A \"xy\">"},
  };
}

class SmlReaderAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(SmlReaderAccepts, TheWritersFormOfHandWrittenText) {
  const Accepted& c = GetParam();
  SmlReader reader(c.text);
  std::string written;
  // A null pointer marks the end of the text and stops the loop. Malformed text throws instead,
  // and since nothing here catches the SmlError, the row fails.
  while (const SecsFormatPtr item = reader.readItem()) {
    // The bar makes item boundaries visible in the comparison. The parentheses matter: + binds
    // tighter than ?:, so without them the first item would be dropped, written would stay empty,
    // and every later item would be dropped too.
    written += (written.empty() ? "" : "|") + writeItem(*item);
  }
  // The row that leaves its expectation empty holds three items in one text, so this branch also
  // checks that one reader delivers consecutive items in order.
  if (c.written.empty()) {
    EXPECT_EQ(written, "<U4 1 2>|<BOOLEAN TRUE FALSE>|<F8 1.5>");
  } else {
    EXPECT_EQ(written, c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(HandWritten, SmlReaderAccepts, ::testing::ValuesIn(acceptedTexts()),
                         [](const auto& info) { return info.param.name; });

// Texts as engineers' logs write them, each with the canonical form that must give the same
// bytes on the wire.
struct LogStyle {
  // Also the suffix of the generated test name, so it must be unique in the table and a valid part
  // of an identifier.
  std::string name;
  std::string logged;
  std::string canonical;
};

// The number after a comma is a count, while a bare number after W is a character-set code. So in
// <W,2 "日本"> the 2 counts two characters, and in the canonical <W 2 "日本"> it names the code. A
// count covers the joined texts: <J,3 "ｱ" "BC"> is 1 + 2 characters. In <J> the yen sign and the
// overline stand for the bytes that ASCII gives to backslash and tilde.
std::vector<LogStyle> logStyleTexts() {
  return {
      {"CountInBrackets", "<L [2] <U1 1> <A \"x\">>", "<L <U1 1> <A \"x\">>"},
      {"CountAfterAComma", "<L,2\n  <U1 1>\n  <A,1 \"x\">\n>", "<L [2] <U1 1> <A \"x\">>"},
      {"EmptyListAfterAComma", "<L,0>", "<L>"},
      {"NumbersCountedAfterAComma", "<U4,2 1 2>", "<U4 1 2>"},
      {"SplitTextJoined", "<A \"LOT\" \"-\" \"42\">", "<A \"LOT-42\">"},
      {"SingleQuotedText", "<A 'say \"hi\"'>", "<A \"say \\\"hi\\\"\">"},
      {"SingleAndDoubleQuotesJoined", "<A 'it' \"'s\">", "<A \"it's\">"},
      {"BooleanLetters", "<BOOLEAN T F t>", "<BOOLEAN TRUE FALSE TRUE>"},
      {"BooleanWords", "<BOOLEAN TRUE>", "<BOOLEAN true>"},
      {"JisEightKatakana", "<J 'ｱｲｳ'>", "<J \"\\xB1\\xB2\\xB3\">"},
      {"JisEightYenSignAndOverline", "<J \"¥‾\">", "<J \"\\\\~\">"},
      {"JisEightSplitText", "<J,3 \"ｱ\" \"BC\">", "<J \"ｱBC\">"},
      {"TwoByteTextCountedAfterAComma", "<W,2 \"日本\">", "<W 2 \"日本\">"},
  };
}

class SmlLogStyle : public ::testing::TestWithParam<LogStyle> {};

TEST_P(SmlLogStyle, ParsesToTheBytesOfTheCanonicalForm) {
  const LogStyle& c = GetParam();
  // Wire bytes are compared, not written text, so the check does not depend on how the writer
  // spells an item. Both sides go through the same parser, so a mistake that affects both
  // spellings alike would not show here.
  EXPECT_EQ(parseItem(c.logged)->getFormattedBytes(), parseItem(c.canonical)->getFormattedBytes());
}

INSTANTIATE_TEST_SUITE_P(Logs, SmlLogStyle, ::testing::ValuesIn(logStyleTexts()),
                         [](const auto& info) { return info.param.name; });

// One refused text with the complete message it must produce. Changing the wording or the position
// of a reader error means changing the rows that quote it.
struct Malformed {
  std::string name;
  std::string text;
  std::string message;
  // True only in rows where the text runs out before the item or comment is complete. Rows that
  // leave it out expect false, even if the message is worded the same.
  bool atEndOfText = false;
};

// Appended to the messages about a missing or unknown format name, hence the leading semicolon.
// The order of the names is part of the comparison, so a format added to the reader's message has
// to be added here at the same place.
const std::string kFormats = "; the formats are L, B, BOOLEAN, A, J, W, I1, I2, I4, I8, U1, U2, U4, U8, F4, F8";

// Positions are 1-based and point at the start of the offending token: in <U1 1 256> the 256
// starts at column 7. A bad escape is reported at its backslash. A count that does not match is
// reported at the closing '>', where the number of elements is known, so <A [4] "abc"> fails at
// column 13. A byte length that is too small or too large is reported at the number itself, before
// any value is read.
std::vector<Malformed> malformedTexts() {
  return {
      {"EmptyText", "  // nothing\n",
       "line 2, column 1: expected '<' to open an item, found the end of the text", true},
      {"TextBeforeTheItem", "U4 1", "line 1, column 1: expected '<' to open an item, found 'U'"},
      {"UnclosedList", "<L [2]\n  <U4 1>\n",
       "line 3, column 1: expected '<' to open an item or '>' to close <L>, found the end of the text", true},
      {"ValueInAList", "<L\n  5>",
       "line 2, column 3: expected '<' to open an item or '>' to close <L>, found '5'"},
      {"MissingFormatName", "<>", "line 1, column 2: expected a format name after '<', found '>'" + kFormats},
      {"UnknownFormat", "< X 1>", "line 1, column 3: unknown format 'X'" + kFormats},
      {"JisEightHasNoItem", "<J8 \"x\">", "line 1, column 2: unknown format 'J8'" + kFormats},
      {"UnsignedTooLarge", "<U1 1 256>", "line 1, column 7: value 256 out of range for U1 (0 to 255)"},
      {"UnsignedNegative", "<U4 -1>", "line 1, column 5: value -1 out of range for U4 (0 to 4294967295)"},
      {"SignedTooSmall", "<I1 -129>", "line 1, column 5: value -129 out of range for I1 (-128 to 127)"},
      {"I8BeyondItsRange", "<I8 -9223372036854775809>",
       "line 1, column 5: value -9223372036854775809 out of range for I8 (-9223372036854775808 to "
       "9223372036854775807)"},
      {"U8BeyondSixtyFourBits", "<U8 18446744073709551616>",
       "line 1, column 5: value 18446744073709551616 out of range for U8 (0 to 18446744073709551615)"},
      {"HexadecimalTooLarge", "<B 0x100>", "line 1, column 4: value 0x100 out of range for B (0 to 255)"},
      {"SignedHexadecimal", "<I2 -0x5>", "line 1, column 5: expected a number for I2, found '-0x5'"},
      {"NotANumber", "<U4 12x>", "line 1, column 5: expected a number for U4, found '12x'"},
      {"FractionForAnInteger", "<I4 1.5>", "line 1, column 5: expected a number for I4, found '1.5'"},
      {"FloatOutOfRange", "<F4 1e39>", "line 1, column 5: value 1e39 out of range for F4"},
      {"FloatWithTwoSigns", "<F8 +-1>", "line 1, column 5: expected a number for F8, found '+-1'"},
      {"SignedNaN", "<F8 -NaN>", "line 1, column 5: expected a number for F8, found '-NaN'"},
      {"NaNPatternThatIsNoNaN", "<F8 NaN(0x1)>",
       "line 1, column 5: 'NaN(0x1)' is not the bit pattern of a NaN for F8"},
      {"NaNPatternTooWide", "<F4 NaN(0x7FF8000000000000)>",
       "line 1, column 5: 'NaN(0x7FF8000000000000)' is not the bit pattern of a NaN for F4"},
      {"BooleanWord", "<BOOLEAN TRUE yes>",
       "line 1, column 15: expected TRUE or FALSE for BOOLEAN, found 'yes'"},
      {"SeparatorBetweenValues", "<U4 1, 2>",
       "line 1, column 6: expected a value or '>' to close <U4>, found ','"},
      {"UnclosedValues", "<U4 1",
       "line 1, column 6: expected a value or '>' to close <U4>, found the end of the text", true},
      {"UnclosedTextAtTheEnd", "<A \"abc", "line 1, column 8: expected '\"' to close the text", true},
      {"TextAcrossLines", "<A \"ab\ncd\">", "line 1, column 7: expected '\"' to close the text"},
      {"UnknownEscape", "<A \"a\\q\">",
       "line 1, column 6: unknown escape in text; expected \\\", \\\\, \\n, \\r, \\t or \\xHH"},
      {"ShortHexEscape", "<A \"\\x4\">", "line 1, column 5: expected two hexadecimal digits after '\\x'"},
      {"TextAfterTheTexts", "<A \"x\" \"y\" 3>", "line 1, column 12: expected '>' to close <A>, found '3'"},
      {"UnquotedText", "<A abc>", "line 1, column 4: expected a quoted text or '>' to close <A>, found 'a'"},
      {"TextCountMismatch", "<A [4] \"abc\">",
       "line 1, column 13: expected 4 characters in <A [4]>, found 3"},
      {"TwoByteTextCountsCharacters", "<W [2] \"日本語\">",
       "line 1, column 13: expected 2 characters in <W [2]>, found 3"},
      {"JisEightCountsBytes", "<J [2] \"ｱｲｳ\">",
       "line 1, column 13: expected 2 characters in <J [2]>, found 3"},
      {"KanjiInJisEight", "<J \"ｱ日\">",
       "line 1, column 4: no JIS-8 character for '日' in <J>; two-byte text goes in <W>"},
      {"ListCountMismatch", "<L [3]\n<U4 1>\n>", "line 3, column 1: expected 3 elements in <L [3]>, found 1"},
      {"HugeDeclaredCount", "<L [16777215]>",
       "line 1, column 14: expected 16777215 elements in <L [16777215]>, found 0"},
      {"ValueCountMismatch", "<U4 [2] 1>", "line 1, column 10: expected 2 values in <U4 [2]>, found 1"},
      {"CountBeyondAnyItem", "<B [16777216]>", "line 1, column 5: count 16777216 is larger than 16777215"},
      {"CountNotANumber", "<L [x]>", "line 1, column 5: expected a count after '[', found 'x'"},
      {"UnclosedCount", "<L [2 <U1 1>", "line 1, column 7: expected ']' to close the count, found '<'"},
      {"ByteLengthOnAList", "<L [2 bytes]>",
       "line 1, column 7: expected ']' to close the count, found 'bytes'"},
      {"ByteLengthWithTwoValues", "<I4 [2 bytes] 1 2>",
       "line 1, column 18: expected exactly one value in <I4 [2 bytes]>, found 2"},
      {"ZeroByteLength", "<I4 [0 bytes] 1>", "line 1, column 6: expected a byte length of at least 1"},
      // A few bytes of text must not ask for an item of megabytes.
      {"ByteLengthWiderThanTheFormat", "<U4 [16777215 bytes] 1>",
       "line 1, column 6: expected a byte length of at most 4 for U4, found 16777215"},
      {"ByteLengthOneOverTheFormat", "<I2 [3 bytes] 1>",
       "line 1, column 6: expected a byte length of at most 2 for I2, found 3"},
      {"CharacterSetCodeTooLarge", "<W 70000 \"x\">",
       "line 1, column 4: expected a character-set code (0 to 65535) for W, found '70000'"},
      {"UnknownCharacterSetCode", "<W 99 \"x\">", "line 1, column 4: unknown character-set code 99 for W"},
      {"TwoItems", "<U4 1>\n<U4 2>",
       "line 2, column 1: expected the end of the text after the item, found '<'"},
      {"UnclosedComment", "<U4 1> /* note", "line 1, column 15: expected '*/' to close the comment", true},
      {"ControlCharacter", "<U4 1>\x01",
       "line 1, column 7: expected the end of the text after the item, found a character that is not "
       "printable ASCII"},
  };
}

class SmlReaderRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(SmlReaderRefuses, WithLineColumnAndWhatWasExpected) {
  const Malformed& c = GetParam();
  try {
    // The result is dropped because returning at all is the failure; the next line then reports
    // the text that was wrongly read.
    parseItem(c.text);
    FAIL() << "read without error: " << c.text;
  } catch (const SmlError& error) {
    // The whole message is compared, including the line and column prefix, so a right description
    // at a wrong position still fails.
    EXPECT_EQ(std::string(error.what()), c.message);
    // The message alone does not carry this: an unclosed text gives the same words whether the
    // input ends or a line break cuts it, but only the first case sets the flag.
    EXPECT_EQ(error.atEndOfText(), c.atEndOfText);
  }
}

INSTANTIATE_TEST_SUITE_P(MalformedText, SmlReaderRefuses, ::testing::ValuesIn(malformedTexts()),
                         [](const auto& info) { return info.param.name; });

TEST(SmlReader, ErrorNamesLineAndColumnSeparately) {
  try {
    parseItem("<L\n  <Q>\n>");
    FAIL();
  } catch (const SmlError& error) {
    EXPECT_EQ(error.line(), 2U);
    EXPECT_EQ(error.column(), 4U);
    EXPECT_EQ(error.description(), "unknown format 'Q'" + kFormats);
  }
}

TEST(SmlReader, ColumnsCountCharactersNotBytes) {
  try {
    // Each of the two characters takes three bytes in UTF-8. Counted in characters the stray x is
    // at column 9; counted in bytes it would be at column 13.
    parseItem("<W \"日本\" x>");
    FAIL();
  } catch (const SmlError& error) {
    EXPECT_EQ(error.column(), 9U);
  }
}

// The reader of received items reads no JIS-8 item; what the SML reader makes of one is sent as
// format 21 all the same.
TEST(SmlReader, JisEightTextIsFormat21OnTheWire) {
  // The header byte 0x45 is octal 21 (0x11) shifted left by two, giving 0x44, plus 1 for a single
  // length byte. The SML holds an escaped backslash, so three data bytes follow: 0xB1, 'B' and
  // 0x5C. The parentheses around the vector keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(parseItem("<J \"ｱB\\\\\">")->getFormattedBytes(),
            (std::vector<std::uint8_t>{0x45, 0x03, 0xB1, 'B', 0x5C}));
  // An empty item still carries its length byte, with the value 0.
  EXPECT_EQ(parseItem("<J>")->getFormattedBytes(), (std::vector<std::uint8_t>{0x45, 0x00}));
}

class SmlNesting : public ::testing::Test {
 protected:
  // The settings are one object shared by the whole process. The reset runs even when FAIL()
  // leaves the test early, so a depth limit of 2 cannot reach tests that run later in the same
  // process.
  void TearDown() override { SecsSettings::instance().reset(); }
};

TEST_F(SmlNesting, AcceptsTheItemReadersDepthAndRefusesOneMore) {
  // Builds lists nested to the given depth, without blanks or counts: 3 gives <L<L<L>>>.
  const auto lists = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<L";
    return text + std::string(depth, '>');
  };
  const SecsFormatPtr deepest = parseItem(lists(64));
  // The bytes are read by the item reader as well, so this also fails if that reader accepts less
  // depth than the SML reader.
  EXPECT_EQ(readItem(deepest->getFormattedBytes())->getFormattedBytes(), deepest->getFormattedBytes());
  try {
    // The depth is far beyond the limit on purpose: the reader has to stop at the first list too
    // many instead of descending through all of them.
    parseItem(lists(100000));
    FAIL();
  } catch (const SmlError& error) {
    // Every opening takes two characters, so the 65th list starts at column 2 * 64 + 1 = 129. The
    // conversion to std::string is needed because comparing what() with a literal directly would
    // compare pointers.
    EXPECT_EQ(std::string(error.what()), "line 1, column 129: lists nested deeper than 64 levels");
  }
  // The limit is set after the earlier parses and must apply to the next one, so the reader cannot
  // rely on a value remembered from its first use. Depth 3 is then refused and depth 2, exactly at
  // the limit, is accepted.
  SecsSettings::instance().setMaxListDepth(2);
  EXPECT_THROW(parseItem(lists(3)), SmlError);
  EXPECT_NO_THROW(parseItem(lists(2)));
}

TEST(SmlReader, ReadsConsecutiveItemsAndThenReportsTheEnd) {
  SmlReader reader("<U1 1>\n<L [0]> // done\n");
  EXPECT_EQ(writeItem(*reader.readItem()), "<U1 1>");
  EXPECT_EQ(writeItem(*reader.readItem()), "<L [0]>");
  // The blank, the comment and the line break after the second item do not count as remaining
  // text.
  EXPECT_TRUE(reader.atEnd());
  // Reading on at the end gives null rather than an error, unlike parseItem, which needs one item
  // and refuses a text that holds none.
  EXPECT_EQ(reader.readItem(), nullptr);
}

}  // namespace
}  // namespace corvane::secs::sml
