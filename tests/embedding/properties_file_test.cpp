// The properties text format, and applying a file to the engine properties.
#include "engine/embedding/properties_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/embedding/engine_properties.h"

namespace corvane::embedding {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Each row pairs a text with the entries it must give, in file order. A continued line drops the
// blanks that open the next line but keeps those before the backslash, so "one \" and "two" join
// as "one two" while "con\" and "tinued" join as "continued". The byte 0xE9 is read as one Latin-1
// character and comes out as the two UTF-8 bytes C3 A9.
TEST(PropertiesText, ReadsKeysValuesCommentsContinuationsAndEscapes) {
  const std::vector<std::pair<std::string, Entries>> table = {
      {"a=1\nb = 2\nc:3\nd 4\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {"# comment\n! also\n\n   \nkey=value", {{"key", "value"}}},
      {"  ! indented comment\nb : two words\nc\tthree\r\n", {{"b", "two words"}, {"c", "three"}}},
      {"long = one \\\n      two\r\nnext=x", {{"long", "one two"}, {"next", "x"}}},
      {"d = con\\\n     tinued\n", {{"d", "continued"}}},
      {"path=C:\\\\dir\\tend", {{"path", "C:\\dir\tend"}}},
      {"with\\ blank=x\\u0041\\=", {{"with blank", "xA="}}},
      {"empty=\nflag", {{"empty", ""}, {"flag", ""}}},
      {"caf\xe9=\xe9", {{"caf\xc3\xa9", "\xc3\xa9"}}},
      {"a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
  };
  for (const auto& [text, entries] : table) EXPECT_EQ(parsePropertiesText(text), entries) << text;
  EXPECT_THROW(parsePropertiesText("bad=\\u12"), std::invalid_argument);
  EXPECT_THROW(parsePropertiesText("bad=\\u12zz"), std::invalid_argument);
}

class PropertiesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/corvane-properties-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
  // statement, so the file is complete before a test reads it.
  void write(const std::string& text) { std::ofstream(dir / "test.properties", std::ios::binary) << text; }
  fs::path dir;
};

// The properties are one global object and keep what is set here after the test ends, hence the
// keys of their own.
TEST_F(PropertiesFile, ReplacesOnlyWhenAskedAndPassesOverAMissingFile) {
  auto& properties = EngineProperties::global();
  properties.set("corvane.test.kept", "before");
  write("corvane.test.kept=file\ncorvane.test.added=file\n");
  EXPECT_TRUE(applyPropertiesFile(dir / "test.properties", false));
  EXPECT_EQ(properties.get("corvane.test.kept"), "before");
  EXPECT_EQ(properties.get("corvane.test.added"), "file");
  EXPECT_TRUE(applyPropertiesFile(dir / "test.properties", true));
  EXPECT_EQ(properties.get("corvane.test.kept"), "file");
  EXPECT_FALSE(applyPropertiesFile(dir / "missing.properties", true));
}

// The good first line must stay unset, so the whole text is parsed before anything is applied. The
// parser's std::invalid_argument is not a std::runtime_error, so the caller has to turn it into
// one that carries the file name.
TEST_F(PropertiesFile, AMalformedOrHugeFileSetsNothingAndNamesTheFile) {
  auto& properties = EngineProperties::global();
  write("corvane.test.first=1\nbad=\\u12\n");
  try {
    applyPropertiesFile(dir / "test.properties", true);
    FAIL() << "a malformed file was read";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("test.properties"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(properties.get("corvane.test.first"));
  // One byte over 1 MiB (1048577). Read as text it would be a single comment line, so the size
  // alone causes the throw.
  write(std::string((1u << 20) + 1, '#'));
  EXPECT_THROW(applyPropertiesFile(dir / "test.properties", true), std::runtime_error);
}

}  // namespace
}  // namespace corvane::embedding
