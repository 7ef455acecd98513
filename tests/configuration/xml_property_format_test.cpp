// The settings file's text: the exact bytes written for every kind of value, and what the
// reader takes back, passes over or refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/configuration/xml_property_format.h"

namespace corvane::runtime {
namespace {

using ::testing::HasSubstr;

// Head and tail are spelled out here rather than taken from the encoder, so a change in layout
// shows up as a failure. The first line must stay the XML declaration alone, because the entity
// test cuts it off at the first line break.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<java version=\"1.4.0\" class=\"java.beans.XMLDecoder\">\n"
    " <object class=\"java.util.Hashtable\">\n";
constexpr std::string_view kTail = " </object>\n</java>\n";

std::string document(std::string_view entries) { return std::string(kHead) + std::string(entries) + std::string(kTail); }

// Builds one entry in the expected layout from a key that is already escaped and a value that fits
// on one line. A colour takes several lines and is therefore written out where it is needed.
std::string put(std::string_view key, std::string_view valueLine) {
  return "  <void method=\"put\">\n    <string>" + std::string(key) + "</string>\n    " + std::string(valueLine) +
         "\n  </void>\n";
}

// Two cases are not plain: a value without content (monostate) is written as an empty string
// element, and a colour given with three parts is written with four, the last being 255. A table
// without entries still gives a complete document.
TEST(XMLPropertyFormat, WritesEveryKindOfValueInTheFixedLayout) {
  const XMLPropertyEntries entries = {
      {"activePort", std::int32_t{5010}},
      {"activeT3", 45.0},
      {"equipmentHostName", std::string("localhost")},
      {"persistenceFileName", std::monostate{}},
      {"flag", true},
      {"small", std::int8_t{-3}},
      {"colour", dataflow::Color{1, 2, 3}},
  };
  EXPECT_EQ(encodeXMLProperties(entries),
            document(put("activePort", "<int>5010</int>") + put("activeT3", "<double>45.0</double>") +
                     put("equipmentHostName", "<string>localhost</string>") +
                     put("persistenceFileName", "<string></string>") + put("flag", "<boolean>true</boolean>") +
                     put("small", "<byte>-3</byte>") +
                     "  <void method=\"put\">\n    <string>colour</string>\n    <object class=\"Color\">\n"
                     "     <int>1</int>\n     <int>2</int>\n     <int>3</int>\n     <int>255</int>\n"
                     "    </object>\n  </void>\n"));
  EXPECT_EQ(encodeXMLProperties({}), document(""));
}

TEST(XMLPropertyFormat, DoublesAreShortestWithAFractionAndExponentsOutsideTheMiddleRange) {
  const std::vector<std::pair<double, std::string>> table = {
      {45.0, "45.0"}, {0.5, "0.5"}, {-1.0, "-1.0"}, {1.0e7, "1.0E7"}, {1.0e-4, "1.0E-4"}, {0.001, "0.001"},
      {9999999.5, "9999999.5"}, {0.1, "0.1"},
  };
  for (const auto& [value, text] : table) {
    EXPECT_EQ(encodeXMLProperties({{"d", value}}), document(put("d", "<double>" + text + "</double>"))) << text;
    // The short form may not lose anything, so the value read back is compared for exact equality
    // and not within a tolerance.
    const auto back = decodeXMLProperties(encodeXMLProperties({{"d", value}}));
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(std::get<double>(back.entries[0].value), value) << text;
  }
}

// Keys need the same escaping as values, since both are string elements. The value made of a
// single blank must come back as it was: the reader does not trim texts.
TEST(XMLPropertyFormat, TextsAndKeysAreEscapedAndReadBackUnchanged) {
  const std::string nasty = "a&b<c>d'e\"f";
  const std::string text = encodeXMLProperties({{"key&<", nasty}, {"blank", std::string(" ")}});
  EXPECT_THAT(text, HasSubstr("<string>a&amp;b&lt;c&gt;d&apos;e&quot;f</string>"));
  EXPECT_THAT(text, HasSubstr("<string>key&amp;&lt;</string>"));
  const auto back = decodeXMLProperties(text);
  ASSERT_TRUE(back.wellFormed);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].key, "key&<");
  EXPECT_EQ(std::get<std::string>(back.entries[0].value), nasty);
  EXPECT_EQ(std::get<std::string>(back.entries[1].value), " ");
}

// The values are compared as variants, so the kind must match too: a byte 12 that came back as an
// int 12 would fail. A value without content is left out because it reads back as an empty text
// and so would not be equal.
TEST(XMLPropertyFormat, ReadsEveryKindBackInFileOrder) {
  const XMLPropertyEntries entries = {
      {"i", std::int32_t{-7}}, {"d", 2.5}, {"s", std::string("x")}, {"b", false},
      {"y", std::int8_t{12}}, {"c", dataflow::Color{10, 20, 30}},
  };
  const auto back = decodeXMLProperties(encodeXMLProperties(entries));
  ASSERT_TRUE(back.wellFormed);
  EXPECT_TRUE(back.problems.empty());
  ASSERT_EQ(back.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back.entries[i].key, entries[i].key);
    EXPECT_EQ(back.entries[i].value, entries[i].value) << entries[i].key;
  }
}

// Six puts give four entries. The blank key is dropped, and the second "twice" changes the value
// from 1 to 3 in its old place, ahead of "later". In the last put, which has three values, "a" is
// ignored.
TEST(XMLPropertyFormat, EmptyTextsAndOddPutsFollowTheTableRules) {
  const auto back = decodeXMLProperties(document(
      put("persistenceFileName", "<string></string>") +            // one value: key with ""
      put("  ", "<int>1</int>") +                                  // blank key: passed over
      put("twice", "<int>1</int>") + put("later", "<int>2</int>") +
      put("twice", "<int>3</int>") +                               // replaces, keeps its place
      "  <void method=\"put\">\n    <string>a</string>\n    <string>k</string>\n    <int>9</int>\n  </void>\n"));
  ASSERT_TRUE(back.wellFormed);
  ASSERT_EQ(back.entries.size(), 4u);
  EXPECT_EQ(back.entries[0].key, "persistenceFileName");
  EXPECT_EQ(std::get<std::string>(back.entries[0].value), "");
  EXPECT_EQ(back.entries[1].key, "twice");
  EXPECT_EQ(std::get<std::int32_t>(back.entries[1].value), 3);
  EXPECT_EQ(back.entries[2].key, "later");
  // The last two values of a put are its key and value.
  EXPECT_EQ(back.entries[3].key, "k");
  EXPECT_EQ(std::get<std::int32_t>(back.entries[3].value), 9);
}

// A value the reader cannot take costs its own entry and no more: the document still counts as
// well formed and "kept" is read. Numbers must be whole and fit their type: "12x" has a trailing
// letter, 99999999999 exceeds 2147483647, and 300 is beyond a byte's 127.
TEST(XMLPropertyFormat, WhatTheFormatLacksIsPassedOverWithAProblemAndTheRestIsRead) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"<long>5</long>", "<long>"},
      {"<object class=\"java.io.File\"><string>/etc</string></object>", "java.io.File"},
      {"<int>12x</int>", "12x"},
      {"<int>99999999999</int>", "99999999999"},
      {"<byte>300</byte>", "300"},
  };
  for (const auto& [element, named] : table) {
    const auto back = decodeXMLProperties(document(put("odd", element) + put("kept", "<int>1</int>")));
    ASSERT_TRUE(back.wellFormed) << element;
    ASSERT_EQ(back.entries.size(), 1u) << element;
    EXPECT_EQ(back.entries[0].key, "kept");
    // One problem for each refused value, and it names the element, class or text at fault, so a
    // user can find the place in the file.
    ASSERT_EQ(back.problems.size(), 1u) << element;
    EXPECT_THAT(back.problems[0], HasSubstr(named));
  }
}

// The declarations are accepted but have no effect, and the references stay in the value as
// literal text. Expanding them would bring a local file's content or repeated text into a setting.
TEST(XMLPropertyFormat, DeclaredEntitiesAreNeverExpanded) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE java [<!ENTITY secret SYSTEM \"file:///etc/passwd\">"
      "<!ENTITY big \"xxxxxxxxxxxxxxxx\">]>\n" +
      document(put("a", "<string>&secret;&big;</string>")).substr(kHead.find('\n') + 1);
  const auto back = decodeXMLProperties(text);
  ASSERT_TRUE(back.wellFormed);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(std::get<std::string>(back.entries[0].value), "&secret;&big;");
}

// Covers no text at all, text without markup, a document cut in half and one whose elements are
// never closed. Each must also report a problem, so a caller has something to log besides the
// flag.
TEST(XMLPropertyFormat, TextsThatAreNoDocumentAreNotWellFormed) {
  const std::string whole = encodeXMLProperties({{"activePort", std::int32_t{5010}}, {"deviceId", std::int32_t{1}}});
  const std::vector<std::string> table = {"", "activePort=5010", whole.substr(0, whole.size() / 2),
                                          "<java><object class=\"java.util.Hashtable\">"};
  for (const auto& text : table) {
    const auto back = decodeXMLProperties(text);
    EXPECT_FALSE(back.wellFormed) << text;
    EXPECT_FALSE(back.problems.empty()) << text;
  }
}

}  // namespace
}  // namespace corvane::runtime
