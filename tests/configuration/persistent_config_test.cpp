// Opening a tool's persistent configuration: the first start writes the project's values, a
// setting change rewrites the file and moves the equipment link, a restart keeps the file but
// not its values unless "UsePropertiesXML" says so, and bad files or names change nothing that
// should not change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/dataflow/data_source.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/embedding/runtime.h"
#include "engine/configuration/local_gem_host_config.h"
#include "engine/configuration/persistent_config.h"
#include "tests/configuration/configuration_fixture.h"
#include "tests/runtime/scripted_equipment.h"

namespace corvane::runtime::test {
namespace {

using ::testing::HasSubstr;

// The exact bytes expected after a first start, compared as a whole, so the order of the 27
// entries and the element of each value matter as much as the numbers. T1 to T4 are written as
// double and T5 to T8 as int; a value that changes its element or its place breaks every
// comparison built on this text.
constexpr std::string_view kProjectFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<java version="1.4.0" class="java.beans.XMLDecoder">
 <object class="java.util.Hashtable">
  <void method="put">
    <string>passiveT1</string>
    <double>0.5</double>
  </void>
  <void method="put">
    <string>passiveT2</string>
    <double>10.0</double>
  </void>
  <void method="put">
    <string>passiveT3</string>
    <double>45.0</double>
  </void>
  <void method="put">
    <string>passiveT4</string>
    <double>45.0</double>
  </void>
  <void method="put">
    <string>passiveT5</string>
    <int>1</int>
  </void>
  <void method="put">
    <string>passiveT6</string>
    <int>5</int>
  </void>
  <void method="put">
    <string>passiveT7</string>
    <int>10</int>
  </void>
  <void method="put">
    <string>passiveT8</string>
    <int>5</int>
  </void>
  <void method="put">
    <string>baudRate</string>
    <int>19200</int>
  </void>
  <void method="put">
    <string>deviceId</string>
    <int>1</int>
  </void>
  <void method="put">
    <string>allDeviceIdsValid</string>
    <int>0</int>
  </void>
  <void method="put">
    <string>allowDuplicateSECSIMessages</string>
    <int>0</int>
  </void>
  <void method="put">
    <string>persistenceFileName</string>
    <string></string>
  </void>
  <void method="put">
    <string>linkTestInterval</string>
    <double>-1.0</double>
  </void>
  <void method="put">
    <string>activeConnectionRetryInterval</string>
    <double>5.0</double>
  </void>
  <void method="put">
    <string>passivePort</string>
    <int>-1</int>
  </void>
  <void method="put">
    <string>equipmentHostName</string>
    <string>localhost</string>
  </void>
  <void method="put">
    <string>activePort</string>
    <int>5010</int>
  </void>
  <void method="put">
    <string>activeT1</string>
    <double>0.5</double>
  </void>
  <void method="put">
    <string>activeT2</string>
    <double>10.0</double>
  </void>
  <void method="put">
    <string>activeT3</string>
    <double>45.0</double>
  </void>
  <void method="put">
    <string>activeT4</string>
    <double>45.0</double>
  </void>
  <void method="put">
    <string>activeT5</string>
    <int>1</int>
  </void>
  <void method="put">
    <string>activeT6</string>
    <int>5</int>
  </void>
  <void method="put">
    <string>activeT7</string>
    <int>10</int>
  </void>
  <void method="put">
    <string>activeT8</string>
    <int>5</int>
  </void>
  <void method="put">
    <string>modelFile</string>
    <string></string>
  </void>
 </object>
</java>
)";

// Adds to the settings directory fixture what the link tests need. GoogleTest builds a new fixture
// object for each test, so each one has its own listening equipment, and that equipment is gone
// when the test ends.
class PersistentConfigTest : public SettingsDirectory {
 protected:
  // Writes `value` to the in-port `inPort` of `config` as the topic bridge does: from a data
  // source through a connector.
  static void writeInPort(const std::shared_ptr<LocalGemHostConfig>& config, const std::string& inPort,
                          dataflow::ValueObjectPtr value) {
    // The connector is attached before the value is set, so the value has a path to the in-port.
    // The source is local to this helper, and callers check the controller right after it returns,
    // so the setting has to take effect within setValueObject.
    auto source = dataflow::DataSource::Writable::create("topic");
    source->addConnector(dataflow::makeConnector(config, inPort), false);
    source->setValueObject(std::move(value));
  }

  // The project's file with another equipment address.
  static std::string projectFileFor(std::string_view host, int port) {
    // The searched texts include their tags, and each occurs once in kProjectFile, so no other
    // entry can be hit. If the project text loses one of them, find gives npos and replace throws
    // std::out_of_range, which stops the test instead of comparing with an unchanged text.
    std::string text(kProjectFile);
    const auto replace = [&](const std::string& from, const std::string& to) {
      text.replace(text.find(from), from.size(), to);
    };
    replace("<string>localhost</string>", "<string>" + std::string(host) + "</string>");
    replace("<int>5010</int>", "<int>" + std::to_string(port) + "</int>");
    return text;
  }

  // An equipment that accepts the links the setters make.
  ScriptedEquipment equipment;
};

// The controller is made before the configuration is opened, because opening looks up a registered
// controller by name. The blanks around the name are trimmed: the configuration reports the plain
// tool name and finds the same controller.
TEST_F(PersistentConfigTest, TheFirstStartWritesTheProjectValues) {
  const auto controller = projectController();
  const auto config = NativePersistentConfig::getPersistentConfig("  " + tool + " ");
  EXPECT_EQ(config->getControllerName(), tool);
  EXPECT_EQ(config->getController(), controller);
  EXPECT_EQ(readFile(settingsFile()), kProjectFile);
  // Opening it switched autoconnect on, yet created no link.
  EXPECT_EQ(controller->activeLink(), nullptr);
}

// Without a controller there are no values to write, so the caller still gets a configuration
// object, but one with a null table, and no file appears. Code that uses getTable has to allow for
// null.
TEST_F(PersistentConfigTest, NothingHappensWithoutARegisteredController) {
  const auto config = NativePersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(config->getTable(), nullptr);
  EXPECT_FALSE(fs::exists(settingsFile()));
}

// Follows one value from an in-port through the configuration to the controller, the link and the
// file. The controller starts on port 5010, and the in-port then moves it to the port on which the
// second equipment listens.
TEST_F(PersistentConfigTest, ASettingChangeRewritesTheFileAndMovesTheLink) {
  ScriptedEquipment moved;
  const auto controller = projectController("127.0.0.1", 5010);
  const auto persistence = NativePersistentConfig::getPersistentConfig(tool);
  const auto config = LocalGemHostConfig::make(persistence, tool);

  writeInPort(config, "ActivePort", dataflow::LongValueObject::ofInt(moved.port()));
  EXPECT_EQ(controller->getActivePort(), moved.port());
  // The connection is accepted on the equipment's side, so the test waits for it rather than
  // expecting it at once. The link's description then shows that the active link is the one to the
  // new port.
  EXPECT_TRUE(moved.waitForConnections(1));
  EXPECT_EQ(CorvaneController::getWrapperDescription(controller->activeLink()),
            "HSMS://127.0.0.1:" + std::to_string(moved.port()));
  EXPECT_EQ(readFile(settingsFile()), projectFileFor("127.0.0.1", moved.port()));
}

// Two runs of the same tool share one settings file. The first saves the port of `moved`, while
// the second is created with the project's port again, so the port in effect tells which source
// won.
TEST_F(PersistentConfigTest, ARestartKeepsTheFileButAppliesItOnlyWithUsePropertiesXML) {
  ScriptedEquipment first;
  ScriptedEquipment moved;
  {
    const auto controller = projectController("127.0.0.1", first.port());
    const auto config = LocalGemHostConfig::make(NativePersistentConfig::getPersistentConfig(tool), tool);
    // This both rewrites the file and links to `moved`. The controller is then destroyed, so the
    // second run registers a new one under the same name.
    config->setActivePort(moved.port());
    controller->destroy();
  }
  const std::string saved = readFile(settingsFile());
  // An ASSERT, because the later comparisons with `saved` would prove nothing if the moved port
  // had never reached the file.
  ASSERT_THAT(saved, HasSubstr("<int>" + std::to_string(moved.port()) + "</int>"));

  const auto restarted = projectController("127.0.0.1", first.port());
  const auto persistence = NativePersistentConfig::getPersistentConfig(tool);
  // Without the switch, file and controller disagree on purpose: the file still names the port of
  // `moved`, the controller keeps the port of `first`, and opening does not overwrite the file
  // with the values in effect.
  LocalGemHostConfig::make(persistence, tool);
  EXPECT_EQ(restarted->getActivePort(), first.port());
  EXPECT_EQ(readFile(settingsFile()), saved);

  // The switch is read without regard to case: "True" works here and "true" in other tests. It
  // takes effect on the next make, even with a persistence object opened before it was set.
  embedding::EngineProperties::global().set("UsePropertiesXML", "True");
  LocalGemHostConfig::make(persistence, tool);
  EXPECT_EQ(restarted->getActivePort(), moved.port());
  // The setter in the first run already made one connection to `moved`. Waiting for two keeps that
  // earlier one from passing for the link of the restarted controller.
  EXPECT_TRUE(moved.waitForConnections(2));
  EXPECT_EQ(readFile(settingsFile()), saved);
}

// Each saved value is judged alone, so one bad entry does not cost its neighbours. Port 70000
// exceeds 65535, the device id and activeT3 are negative, activeT5 is a double where an int is
// expected, and baudRate is a text. passiveT2 is a proper double and arrives as 12.5.
TEST_F(PersistentConfigTest, SavedValuesOfTheWrongTypeOrOutOfRangeAreNotApplied) {
  const auto controller = projectController("127.0.0.1", equipment.port());
  writeFile(settingsFile(), encodeXMLProperties({{"activePort", std::int32_t{70000}},
                                                 {"deviceId", std::int32_t{-5}},
                                                 {"activeT3", -1.0},
                                                 {"activeT5", 2.0},
                                                 {"baudRate", std::string("fast")},
                                                 {"passiveT2", 12.5},
                                                 {"equipmentHostName", std::string("127.0.0.1")}}));
  // Opened through PersistentConfig, the file's values are applied without "UsePropertiesXML"
  // being set, unlike with NativePersistentConfig.
  PersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(controller->getActivePort(), equipment.port());
  EXPECT_EQ(controller->getDeviceId(), 1);
  EXPECT_EQ(controller->getActiveT3(), 45.0);
  EXPECT_EQ(controller->getActiveT5(), 1);
  EXPECT_EQ(controller->getBaudRate(), 19200);
  EXPECT_EQ(controller->getT2(), 12.5);
}

// A blank host is passed over and the controller keeps the one it has, while the port from the
// same file is taken. The range check for ports therefore must not refuse small numbers such as 5.
TEST_F(PersistentConfigTest, ASavedBlankHostNameIsNotAppliedAndASavedSerialPortIs) {
  const auto controller = projectController("127.0.0.1", equipment.port());
  writeFile(settingsFile(), encodeXMLProperties({{"equipmentHostName", std::string()}, {"activePort", std::int32_t{5}}}));
  embedding::EngineProperties::global().set("UsePropertiesXML", "true");
  PersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(controller->getEquipmentHostName(), "127.0.0.1");
  // Below 128 a port is the index of a serial line.
  EXPECT_EQ(controller->getActivePort(), 5);
}

TEST_F(PersistentConfigTest, AnUnreadableFileLeavesTheValuesInEffectAndIsWrittenAnew) {
  const auto controller = projectController();
  // The cut falls near the middle of the text, so the root element is never closed and the
  // document cannot be well formed.
  const std::string truncated = projectFileFor("localhost", 6000).substr(0, kProjectFile.size() / 2);
  writeFile(settingsFile(), truncated);
  embedding::EngineProperties::global().set("UsePropertiesXML", "true");
  PersistentConfig::getPersistentConfig(tool);
  // Even with the switch on, nothing of a broken file is applied. The file is then written from
  // the controller's values, which are still the project's, and so equals kProjectFile.
  EXPECT_EQ(controller->getActivePort(), 5010);
  EXPECT_EQ(readFile(settingsFile()), kProjectFile);
  // The broken text is kept byte for byte under the added suffix, so a user's settings can still
  // be recovered by hand after the rewrite.
  EXPECT_EQ(readFile(settingsFile().string() + ".unreadable"), truncated);
}

// The file starts with one key the library does not know. Opening and then storing must both carry
// it along, and its text must come through each escape and unescape unchanged.
TEST_F(PersistentConfigTest, UnknownKeysSurviveEveryRewrite) {
  const auto controller = projectController();
  writeFile(settingsFile(), encodeXMLProperties({{"operatorNote", std::string("a & b < c")}}));
  const auto persistence = NativePersistentConfig::getPersistentConfig(tool);
  persistence->storeCurrentValues(*controller);
  const auto back = decodeXMLProperties(readFile(settingsFile()));
  ASSERT_TRUE(back.wellFormed);
  ASSERT_FALSE(back.entries.empty());
  // The foreign key keeps its first place and the 27 project values follow it, which makes 28
  // entries. A new project setting changes this count as well as kProjectFile.
  EXPECT_EQ(back.entries.front().key, "operatorNote");
  EXPECT_EQ(std::get<std::string>(back.entries.front().value), "a & b < c");
  EXPECT_EQ(back.entries.size(), 28u);
}

// Takes the persistence file name through the file and back twice, once with characters that XML
// reserves and once with no name at all.
TEST_F(PersistentConfigTest, TextsAreEscapedAndTheEmptyTextReadsBackAsTheEmptyText) {
  const auto controller = projectController("127.0.0.1", equipment.port());
  controller->setPersistenceFileName(std::string("gem & <state>.dat"));
  NativePersistentConfig::getPersistentConfig(tool);
  EXPECT_THAT(readFile(settingsFile()), HasSubstr("<string>gem &amp; &lt;state&gt;.dat</string>"));
  // Clearing the name in the controller first makes sure that the value read afterwards comes from
  // the file and is not simply left over.
  controller->setPersistenceFileName(std::nullopt);
  const auto restored = PersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(controller->getPersistenceFileName(), "gem & <state>.dat");
  // The file has no form for a missing text, so nullopt is stored as an empty string element. On
  // reading it comes back as an empty text and not as nullopt; setting "other" in between shows
  // that the empty text is really applied.
  controller->setPersistenceFileName(std::nullopt);
  restored->storeCurrentValues(*controller);
  EXPECT_THAT(readFile(settingsFile()), HasSubstr("<string>persistenceFileName</string>\n    <string></string>"));
  controller->setPersistenceFileName(std::string("other"));
  PersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(controller->getPersistenceFileName(), "");
}

// The model's path is trimmed at its ends, but the blank inside "saved model.json" belongs to the
// name and stays. Both getModelFile and the next store give the trimmed path.
TEST_F(PersistentConfigTest, ASavedModelFileIsAppliedAndRememberedAndABadOneIsNot) {
  const auto controller = projectController("127.0.0.1", equipment.port());
  const fs::path model = dir / "saved model.json";
  writeFile(model, R"({"vids":[{"vidType":2,"valueType":54,"name":"Temp","id":1001}]})");
  writeFile(settingsFile(), encodeXMLProperties({{"modelFile", " " + model.string() + " "}}));
  const auto restored = PersistentConfig::getPersistentConfig(tool);
  const auto applied = controller->getGemHostModel();
  ASSERT_NE(applied.getVID(1001), nullptr);
  EXPECT_EQ(restored->getModelFile(), model.string());
  restored->storeCurrentValues(*controller);
  EXPECT_THAT(readFile(settingsFile()), HasSubstr("<string>" + model.string() + "</string>"));

  // The path is unchanged, but `vids` is now a text instead of a list, so loading fails. The new
  // configuration then remembers no model file, and the controller keeps the model it had, with
  // VID 1001 still in it.
  writeFile(model, R"({"vids":"not a list"})");
  const auto refused = PersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(refused->getModelFile(), "");
  EXPECT_NE(controller->getGemHostModel().getVID(1001), nullptr);
}

// The project's build time as the resource holds it: eight bytes, most significant first.
std::string creationDate(std::chrono::system_clock::time_point when) {
  auto millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
  std::string bytes(8, '\0');
  // The lowest byte goes into the last place and each step shifts the next one down. For 258,
  // which is 0x0102, byte 7 becomes 2, byte 6 becomes 1 and the others stay 0.
  for (int i = 7; i >= 0; --i, millis >>= 8) bytes[static_cast<size_t>(i)] = static_cast<char>(millis & 0xFF);
  return bytes;
}

TEST_F(PersistentConfigTest, AFileOlderThanTheProjectGivesWayToTheProjectDefaults) {
  const fs::path resources = dir / "resources";
  // `tool` is reassigned in the loop below, so the plain name is kept for the last case.
  const std::string plain = tool;
  embedding::Runtime::create({"-Djava.class.path=" + resources.string()}, false);
  // The settings files are written during the test, so a project date one day ahead is surely
  // newer than any of them, whatever the resolution of the file times.
  const auto tomorrow = std::chrono::system_clock::now() + std::chrono::hours(24);
  // Neither port 6001 nor `projectKey` occurs in the saved file or in the controller's values, so
  // finding exactly this text shows that the defaults were copied whole and not merged.
  const auto defaults = encodeXMLProperties({{"activePort", std::int32_t{6001}}, {"projectKey", std::string("x")}});
  // A plain name and a dotted one, whose points stand for folders.
  for (const auto& [name, dateResource] : std::vector<std::pair<std::string, fs::path>>{
           {tool, fs::path("deploy") / tool / "EquipmentControllerCreationDate"},
           {"site.line." + tool, fs::path("site") / "line" / "EquipmentControllerCreationDate"}}) {
    // The fixture's helpers work from `tool`, so it is set before any path is asked for. The list
    // in the loop head was built before the first round, so this assignment does not alter the
    // second name.
    this->tool = name;
    fs::create_directories((resources / dateResource).parent_path());
    writeFile(resources / dateResource, creationDate(tomorrow));
    // The date resource lies under "deploy" for a plain name and under the leading name parts for
    // a dotted one, but the defaults lie at the root under the full name, points included.
    writeFile(resources / (name + "Properties.xml"), defaults);
    writeFile(settingsFile(), encodeXMLProperties({{"activePort", std::int32_t{5020}}}));
    const auto controller = projectController();
    NativePersistentConfig::getPersistentConfig(name);
    EXPECT_EQ(readFile(settingsFile()), defaults) << name;
    // The defaults replace the file but are not applied: the controller stays on 5010, neither the
    // file's 5020 nor the defaults' 6001.
    EXPECT_EQ(controller->getActivePort(), 5010);
    controller->destroy();
  }
  // A project built before the file was written leaves the file's values.
  tool = plain + "Older";
  // The suffix gives this case a name of its own, so it shares no settings file and no resources
  // with the rounds above.
  fs::create_directories(resources / "deploy" / tool);
  writeFile(resources / "deploy" / tool / "EquipmentControllerCreationDate",
            creationDate(std::chrono::system_clock::now() - std::chrono::hours(24)));
  writeFile(resources / (tool + "Properties.xml"), defaults);
  const auto saved = encodeXMLProperties({{"activePort", std::int32_t{5020}}});
  writeFile(settingsFile(), saved);
  projectController();
  NativePersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(readFile(settingsFile()), saved);
}

// XMLProperty throws for such a name, but opening a configuration does not let that through: the
// caller gets an object with a null table. The name would lead out of the settings directory, so
// both its parent and the directory itself are checked for files.
TEST_F(PersistentConfigTest, AToolNameThatIsNoFileNameWritesNothing) {
  tool = "../outside";
  const auto controller = projectController();
  const auto config = NativePersistentConfig::getPersistentConfig(tool);
  EXPECT_EQ(config->getTable(), nullptr);
  EXPECT_FALSE(fs::exists(dir.parent_path() / "outsideProperties.xml"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace corvane::runtime::test
