// The settings table of a tool and its file: where the file lives and which names are refused,
// the move of the former file name, whole-file writes that leave nothing half written, and
// files that cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/configuration/xml_property.h"
#include "tests/configuration/configuration_fixture.h"

namespace corvane::runtime::test {
namespace {

using ::testing::HasSubstr;

using XMLPropertyFile = SettingsDirectory;

// The name becomes part of a path, so blank names, the two dot names and anything with a separator
// or a NUL are refused. A backslash counts as a separator too. The length given for "a\0b" keeps
// the NUL in the string, which would otherwise end after "a".
TEST_F(XMLPropertyFile, NamesThatAreNoPlainFileNameAreRefused) {
  for (const std::string& name : std::vector<std::string>{"", "   ", ".", "..", "../x", "a/b", "a\\b", "/etc/x", std::string("a\0b", 3)}) {
    EXPECT_THROW(XMLProperty::getPropertyObject(name), InvalidToolName) << name;
  }
  try {
    XMLProperty::getPropertyObject("../escape");
  } catch (const InvalidToolName& error) {
    // The message has to quote the name and give the reason, because the name comes from a caller
    // who must be able to correct it.
    EXPECT_THAT(error.what(), HasSubstr("\"../escape\""));
    EXPECT_THAT(error.what(), HasSubstr("path separator"));
  }
  // Refused names leave nothing behind in the directory. Two dots inside a name are harmless, as
  // in "a..b", because the path stays within the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
  EXPECT_EQ(XMLProperty::getPropertyObject("a..b")->getFile(), dir / "a..bProperties.xml");
}

// Asking twice gives the same object, so users of one tool share their values. Asking does not
// create a file: until something is written, fileSaved is false and the date is 0.
TEST_F(XMLPropertyFile, OneTablePerNameInTheSettingsDirectory) {
  const auto table = XMLProperty::getPropertyObject(tool);
  EXPECT_EQ(table, XMLProperty::getPropertyObject(tool));
  EXPECT_EQ(table->getFile(), settingsFile());
  EXPECT_FALSE(table->fileSaved());
  EXPECT_EQ(table->getFileDate(), 0);

  embedding::EngineProperties::global().set("htmlroot.dir", (dir / "html").string());
  // A different name is used here because the table for `tool` already exists with its path. With
  // "htmlroot.dir" set, the new table's file lies in that directory.
  EXPECT_EQ(XMLProperty::getPropertyObject(tool + "Html")->getFile(), dir / "html" / (tool + "HtmlProperties.xml"));
}

// A new key returns nullopt and a replaced one its former value, here 1. setProperties merges into
// the table: activePort goes from 5010 to 5020 in its first place, and deviceId follows it.
TEST_F(XMLPropertyFile, EveryChangeWritesTheWholeFileAndLeavesNoTemporaryFile) {
  const auto table = XMLProperty::getPropertyObject(tool);
  EXPECT_EQ(table->setProperty("activePort", std::int32_t{5010}), std::nullopt);
  table->setProperties({{"deviceId", std::int32_t{1}}, {"activePort", std::int32_t{5020}}});
  const auto replaced = table->setProperty("deviceId", std::int32_t{2});
  ASSERT_TRUE(replaced);
  EXPECT_EQ(std::get<std::int32_t>(*replaced), 1);

  EXPECT_EQ(readFile(settingsFile()),
            encodeXMLProperties({{"activePort", std::int32_t{5020}}, {"deviceId", std::int32_t{2}}}));
  EXPECT_TRUE(table->fileSaved());
  EXPECT_GT(table->getFileDate(), 0);
  // Exactly one entry in the directory means that the settings file is there and that no temporary
  // file remains after three writes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The is-methods ask for the stored kind, so the int 300 is a number but not a double. Reading
// converts between numbers: 2.75 gives 2, and 300 as a byte wraps to 300 - 256 = 44. The text "7"
// is not parsed and gives 0, as does 1e300, which no int can hold.
TEST_F(XMLPropertyFile, TypedReadersConvertNumbersOnly) {
  const auto table = XMLProperty::getPropertyObject(tool);
  table->setProperties({{"i", std::int32_t{300}}, {"d", 2.75}, {"s", std::string("7")}, {"huge", 1e300}});
  EXPECT_TRUE(table->isInteger("i"));
  EXPECT_FALSE(table->isDouble("i"));
  EXPECT_TRUE(table->isDouble("d"));
  EXPECT_TRUE(table->isNumber("i"));
  EXPECT_FALSE(table->isNumber("s"));
  EXPECT_FALSE(table->isNumber("missing"));
  EXPECT_EQ(table->intValue("d"), 2);
  EXPECT_EQ(table->doubleValue("i"), 300.0);
  EXPECT_EQ(table->byteValue("i"), static_cast<std::int8_t>(300));
  EXPECT_EQ(table->longValue("s"), 0);
  EXPECT_EQ(table->intValue("huge"), 0);
}

// The move happens when the table is asked for, before init reads anything, so init finds the old
// values under the present name.
TEST_F(XMLPropertyFile, TheFormerFileNameIsMovedUnlessTheFileExists) {
  const std::string saved = encodeXMLProperties({{"activePort", std::int32_t{5020}}});
  writeFile(dir / (tool + ".xml.properties"), saved);
  const auto table = XMLProperty::getPropertyObject(tool);
  EXPECT_FALSE(fs::exists(dir / (tool + ".xml.properties")));
  ASSERT_TRUE(table->init());
  EXPECT_EQ(table->intValue("activePort"), 5020);

  // With both files present, the present name wins even though its table is empty, and the former
  // file is left as it was. Nothing the user has saved is overwritten.
  const std::string other = tool + "Both";
  writeFile(dir / (other + ".xml.properties"), saved);
  writeFile(dir / (other + "Properties.xml"), encodeXMLProperties({}));
  XMLProperty::getPropertyObject(other);
  EXPECT_EQ(readFile(dir / (other + ".xml.properties")), saved);
  EXPECT_EQ(readFile(dir / (other + "Properties.xml")), encodeXMLProperties({}));
}

TEST_F(XMLPropertyFile, AnUnreadableFileIsKeptAsideAndNoneOfItsValuesAreTaken) {
  const std::string whole = encodeXMLProperties({{"activePort", std::int32_t{5020}}, {"deviceId", std::int32_t{3}}});
  // The tail of a document is 19 bytes, so cutting 20 removes it and the line break before it.
  // Both entries are still complete in what remains, yet neither may be taken.
  for (const std::string& broken : {whole.substr(0, whole.size() - 20), std::string("not xml at all")}) {
    // The two texts differ in length, so each gets a name, a table and a file of its own.
    const std::string name = tool + std::to_string(broken.size());
    const fs::path file = dir / (name + "Properties.xml");
    writeFile(file, broken);
    const auto table = XMLProperty::getPropertyObject(name);
    EXPECT_FALSE(table->init());
    EXPECT_TRUE(table->getProperties().empty());
    EXPECT_EQ(readFile(fs::path(file.string() + ".unreadable")), broken);
  }
}

// Unknown keys keep their place, their kind and their text. activePort changes from 5010 to 5020
// where it stands, and deviceId, which was not in the file, is added at the end.
TEST_F(XMLPropertyFile, KeysTheLibraryDoesNotKnowStayInTheFileAsTheyWere) {
  writeFile(settingsFile(), encodeXMLProperties({{"operatorNote", std::string("keep <me>")},
                                                 {"activePort", std::int32_t{5010}},
                                                 {"colour", dataflow::Color{9, 8, 7}}}));
  const auto table = XMLProperty::getPropertyObject(tool);
  // The file is loaded before the change, so the whole-file write that follows carries the entries
  // just read.
  ASSERT_TRUE(table->init());
  table->setProperties({{"activePort", std::int32_t{5020}}, {"deviceId", std::int32_t{1}}});
  EXPECT_EQ(readFile(settingsFile()), encodeXMLProperties({{"operatorNote", std::string("keep <me>")},
                                                           {"activePort", std::int32_t{5020}},
                                                           {"colour", dataflow::Color{9, 8, 7}},
                                                           {"deviceId", std::int32_t{1}}}));
}

}  // namespace
}  // namespace corvane::runtime::test
