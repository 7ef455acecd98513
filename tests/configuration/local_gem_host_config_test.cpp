// The configuration object of a GEM host tool: its in-ports and outputs as the topic bridge
// sees them, settings out of range, the connection status outputs, and the model operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/gem/gem_model_json.h"
#include "engine/configuration/local_gem_host_config.h"
#include "engine/configuration/model_file.h"
#include "tests/configuration/configuration_fixture.h"
#include "tests/runtime/scripted_equipment.h"

namespace corvane::runtime::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Gives each test a configuration object wired to a registered but unstarted controller, so a
// setting can be followed from the object to the controller and on to the settings file. The
// equipment supplies a real port for the controller to name.
class ConfigurationObject : public SettingsDirectory {
 protected:
  // The order matters: the base picks the directory and the tool name, the controller takes that
  // name, and the persistence and the configuration object are then obtained by it.
  void SetUp() override {
    SettingsDirectory::SetUp();
    controller = projectController("127.0.0.1", equipment.port());
    persistence = NativePersistentConfig::getPersistentConfig(tool);
    config = LocalGemHostConfig::make(persistence, tool);
  }

  // Follows one output of the object.
  std::shared_ptr<Recorder> follow(const std::string& output) {
    // The recorder keeps every value delivered after it is connected, so a test should follow an
    // output before it causes the change it wants to see.
    auto recorder = std::make_shared<Recorder>();
    config->addConnector(output, dataflow::makeConnector(recorder, "record"));
    return recorder;
  }

  static dataflow::ValueChangedEvent eventOf(dataflow::ValueObjectPtr value) {
    return dataflow::ValueChangedEvent({}, std::move(value));
  }

  // Gives the display texts of an array value in their order. The value must not be null; one that
  // is no array makes the cast throw, which fails the test.
  static std::vector<std::string> texts(const dataflow::ValueObjectPtr& value) {
    std::vector<std::string> out;
    for (const auto& element : dynamic_cast<const dataflow::ArrayValueObject&>(*value).getList()) {
      out.push_back(element->getStringValue());
    }
    return out;
  }

  // Takes one side of a split output, whose value is an array of two arrays: part 0 holds the
  // items that are not linked, part 1 the linked ones. Any other part makes at() throw.
  static std::vector<std::string> half(const std::shared_ptr<dataflow::DataSource>& split, std::size_t part) {
    const auto value = split->getValueObject();
    return texts(dynamic_cast<const dataflow::ArrayValueObject&>(*value).getList().at(part));
  }

  // Variables A 1, B 2, C 3; report R10 of C and A, report R11 of B; event E 100 linked to R11;
  // alarm Al 7.
  static gem::GemHostModel smallModel() {
    gem::GemHostModel model;
    model.addVID("A", 1, 2, 20);
    model.addVID("B", 2, 2, 54);
    model.addVID("C", 3, 2, 54);
    // The report lists 3 before 1, so a test can tell the order of the links from the order of the
    // ids.
    model.addReport("R10", 10, {3, 1}, false);
    model.addReport("R11", 11, {2}, false);
    model.addCeid("E", 100, {11}, false);
    model.addAlarm("Al", 7);
    return model;
  }

  // Constructed together with the fixture, so its port is already known when SetUp builds the
  // controller.
  ScriptedEquipment equipment;
  std::shared_ptr<CorvaneGEMController> controller;
  std::shared_ptr<NativePersistentConfig> persistence;
  std::shared_ptr<LocalGemHostConfig> config;
};

TEST_F(ConfigurationObject, InPortsAreTheDeployedSettingsReadAndWrittenThroughThePropertyTable) {
  EXPECT_THAT(config->getInPortNames(),
              ElementsAre("ActivePort", "EquipmentHostName", "DeviceId", "ActiveT1", "ActiveT2", "ActiveT3",
                          "ActiveT4", "ActiveT5", "ActiveT6", "ActiveT7", "ActiveT8", "BaudRate"));
  const auto& table = config->getPropertyTable();
  // Each in-port needs an entry that is a setting and not an operation, and that has a call
  // through which a connector can write it.
  for (const auto& name : config->getInPortNames()) {
    const auto* entry = table.find(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_FALSE(entry->isOperation()) << name;
    EXPECT_TRUE(entry->call) << name;
  }
  // The name is given in small letters, as a topic spells it, and still finds ActivePort. The type
  // taken from the variant is part of the check: T3 reads as a double, T5 as a whole number, and
  // std::get throws on the wrong one.
  EXPECT_EQ(std::get<std::int64_t>(*table.read(*config, "activeport")), equipment.port());
  EXPECT_EQ(std::get<std::string>(*table.read(*config, "EquipmentHostName")), "127.0.0.1");
  EXPECT_EQ(std::get<double>(*table.read(*config, "ActiveT3")), 45.0);
  EXPECT_EQ(std::get<std::int64_t>(*table.read(*config, "ActiveT5")), 1);
  EXPECT_EQ(std::get<std::int64_t>(*table.read(*config, "DeviceId")), 1);
}

TEST_F(ConfigurationObject, WhileRelayingTheInPortsAlsoHoldThePassiveLinkSettings) {
  // The mode is set before the second object is made, so that object is built for a relaying
  // controller; it is switched off again before the fixture destroys the controller.
  controller->setPassThroughMode(true);
  const auto relaying = LocalGemHostConfig::make(persistence, tool);
  const auto names = relaying->getInPortNames();
  // The 12 settings of the active link come first and 10 more follow. The assertion ends the test
  // on a shorter list, where begin() + 12 would run past the end.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_THAT(std::vector<std::string>(names.begin() + 12, names.end()),
              ElementsAre("Port", "PassiveT1", "PassiveT2", "PassiveT3", "PassiveT4", "PassiveT5", "PassiveT6",
                          "PassiveT7", "PassiveT8", "PersistenceFileName"));
  controller->setPassThroughMode(false);
}

TEST_F(ConfigurationObject, OutputsStartWithTheInitialQualityAndThereIsNoOwnValue) {
  EXPECT_THAT(config->getOutPortNames(),
              ElementsAre("vids", "leftrightvids", "ceids", "alids", "rptids", "leftrightrptids",
                          "connectionstatuscomment", "connectionstatus"));
  // The initial value reads as 0, and 0 is also the number of OPERATIONAL. Only the quality tells
  // "nothing reported yet" from "operational", so a reader of the status has to look at both.
  for (const auto& output : config->getDataSources()) {
    EXPECT_EQ(output->getValueObject()->getQuality(), dataflow::ValueObjectInterface::QUALITY_INITIAL);
    EXPECT_EQ(output->getValueObject()->getLongValue(), 0);
  }
  // Connecting to an output that has just its initial value delivers nothing; otherwise a new
  // follower would take that 0 for a status.
  const auto recorder = follow("ConnectionStatus");
  EXPECT_EQ(recorder->count(), 0u);
}

TEST_F(ConfigurationObject, SettingsOutOfRangeFailTheWriteAndChangeNothing) {
  const std::string fileBefore = readFile(settingsFile());
  // Every ordered comparison with NaN is false, so a range check that merely asks whether the
  // value is below 0 would let it pass.
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<std::string, dataflow::ValueObjectPtr>> table = {
      {"ActivePort", dataflow::LongValueObject::ofInt(70000)},
      {"ActivePort", std::make_shared<dataflow::LongValueObject>(std::int64_t{5'000'000'000})},
      // Whole 64-bit values: 2^32 + 1 must not pass as port 1.
      {"ActivePort", std::make_shared<dataflow::LongValueObject>(std::int64_t{4'294'967'297})},
      {"ActivePort", dataflow::LongValueObject::ofInt(-1)},
      {"EquipmentHostName", std::make_shared<dataflow::StringValueObject>("")},
      {"EquipmentHostName", std::make_shared<dataflow::StringValueObject>(" \t ")},
      {"DeviceId", dataflow::LongValueObject::ofInt(-1)},
      {"DeviceId", dataflow::LongValueObject::ofInt(32768)},
      {"ActiveT3", std::make_shared<dataflow::DoubleValueObject>(-1.0)},
      {"ActiveT3", std::make_shared<dataflow::DoubleValueObject>(nan)},
      {"ActiveT5", dataflow::LongValueObject::ofInt(-1)},
      {"BaudRate", dataflow::LongValueObject::ofInt(-9600)},
  };
  // Each value goes two ways, through the check alone and through a connector that writes the
  // in-port, and both must refuse it. If they disagreed, a topic write could be accepted and then
  // fail in the setter.
  for (const auto& [inPort, value] : table) {
    // The check made before a topic write refuses what the setter refuses.
    EXPECT_THROW(config->checkSetting(inPort, *value), dataflow::ORVOUpdateFailedException) << inPort;
    const auto connector = dataflow::makeConnector(config, inPort);
    // Caught by hand because the status and the message are checked too: the text has to name the
    // in-port and say that the value is out of range.
    try {
      connector->valueChanged(std::make_shared<dataflow::ValueChangedEvent>(eventOf(value)));
      ADD_FAILURE() << inPort << " took " << value->getStringValue();
    } catch (const dataflow::ORVOUpdateFailedException& failure) {
      EXPECT_EQ(failure.getStatus(), dataflow::Connector::UPDATE_FAILED);
      EXPECT_THAT(failure.what(), ::testing::HasSubstr(inPort)) << inPort;
      EXPECT_THAT(failure.what(), ::testing::HasSubstr("out of range")) << inPort;
    }
  }
  // A text that is no number cannot become a device id either.
  EXPECT_THROW(dataflow::makeConnector(config, "DeviceId")
                   ->valueChanged(std::make_shared<dataflow::ValueChangedEvent>(
                       eventOf(std::make_shared<dataflow::StringValueObject>("one")))),
               dataflow::ORVOUpdateFailedException);
  // The setters refuse on their own, without a connector in front. For Port, -2 is refused while
  // -1 is accepted, the value the controller holds here before any port is set; 65536 is one past
  // the highest port.
  EXPECT_THROW(config->setPort(-2), dataflow::ORVOUpdateFailedException);
  EXPECT_THROW(config->setPort(65536), dataflow::ORVOUpdateFailedException);
  // Below 128 a port is the index of a serial line, which the controller opens.
  for (const std::int32_t serial : {0, 127}) {
    EXPECT_NO_THROW(config->checkSetting("ActivePort", *dataflow::LongValueObject::ofInt(serial))) << serial;
    EXPECT_NO_THROW(config->checkSetting("Port", *dataflow::LongValueObject::ofInt(serial))) << serial;
  }
  EXPECT_THROW(config->setPassiveT2(-0.5), dataflow::ORVOUpdateFailedException);
  // After all refusals the controller still holds the fixture's values, no link was opened, and
  // the file has the same content, so a refused write leaves no partial change behind.
  EXPECT_EQ(controller->getActivePort(), equipment.port());
  EXPECT_EQ(controller->getDeviceId(), 1);
  EXPECT_EQ(controller->getActiveT3(), 45.0);
  EXPECT_EQ(controller->getActiveT5(), 1);
  EXPECT_EQ(controller->getBaudRate(), 19200);
  EXPECT_EQ(controller->getPort(), -1);
  EXPECT_EQ(controller->getEquipmentHostName(), "127.0.0.1");
  EXPECT_EQ(controller->activeLink(), nullptr);
  EXPECT_EQ(readFile(settingsFile()), fileBefore);
}

TEST_F(ConfigurationObject, TheCheckBeforeAWriteTakesValuesInRangeAndChangesNothing) {
  const std::string fileBefore = readFile(settingsFile());
  const std::vector<std::pair<std::string, dataflow::ValueObjectPtr>> table = {
      {"activeport", dataflow::LongValueObject::ofInt(128)},
      {"ActivePort", dataflow::LongValueObject::ofInt(65535)},
      {"ActivePort", std::make_shared<dataflow::StringValueObject>("5020")},
      {"EquipmentHostName", std::make_shared<dataflow::StringValueObject>("tool-7.fab")},
      {"DeviceId", dataflow::LongValueObject::ofInt(0)},
      {"Port", dataflow::LongValueObject::ofInt(-1)},
      {"ActiveT3", std::make_shared<dataflow::DoubleValueObject>(0.0)},
      {"PersistenceFileName", std::make_shared<dataflow::StringValueObject>("")},
      // An in-port without a range takes anything.
      {"NoSuchSetting", dataflow::LongValueObject::ofInt(-1)},
  };
  // These values sit at the edges: 65535 is the last port, device id 0 and a T3 of 0.0 are
  // allowed, and the text "5020" counts as a number. An empty persistence file name passes
  // although an empty host name does not. Since an unknown name passes as well, a silent check
  // doesn't prove that the in-port exists.
  for (const auto& [inPort, value] : table) {
    EXPECT_NO_THROW(config->checkSetting(inPort, *value)) << inPort;
  }
  EXPECT_EQ(controller->getActivePort(), equipment.port());
  EXPECT_EQ(controller->getEquipmentHostName(), "127.0.0.1");
  EXPECT_EQ(readFile(settingsFile()), fileBefore);
}

TEST_F(ConfigurationObject, SettingsInRangeReachTheControllerAndTheFile) {
  config->setDeviceId(7);
  config->setActiveT3(0.25);
  // The passive link's timers have no prefix in the controller, so PassiveT8 is read back with
  // getT8.
  config->setPassiveT8(3);
  config->setPort(-1);
  EXPECT_EQ(controller->getDeviceId(), 7);
  EXPECT_EQ(controller->getActiveT3(), 0.25);
  EXPECT_EQ(controller->getT8(), 3);
  const auto table = persistence->getTable();
  // The table has to be initialised before its values are read. Its keys are the setting names
  // with a small first letter, so DeviceId is found as deviceId.
  ASSERT_TRUE(table->init());
  EXPECT_EQ(table->intValue("deviceId"), 7);
  EXPECT_EQ(table->doubleValue("activeT3"), 0.25);
  EXPECT_EQ(table->intValue("passiveT8"), 3);
}

TEST_F(ConfigurationObject, TheConnectionStatusFollowsEveryStatusChange) {
  const auto status = follow("ConnectionStatus");
  const auto comment = follow("ConnectionStatusComment");
  controller->listeners().updateConnectionStatusListeners(ConnectionStates::CONNECT_FAILED, "Cannot connect");
  controller->listeners().updateConnectionStatusListeners(ConnectionStates::OPERATIONAL, "Tool is up");
  // Waits for the newer status first. The recorder searches everything it was given, so the older
  // -10 can still be found afterwards, whereas the output itself shows just the latest value, 0.
  ASSERT_TRUE(status->waitFor([](const auto& v) { return v.getLongValue() == 0; }));
  ASSERT_TRUE(comment->waitFor([](const auto& v) { return v.getStringValue() == "Tool is up"; }));
  EXPECT_TRUE(status->waitFor([](const auto& v) { return v.getLongValue() == -10; }));
  EXPECT_TRUE(comment->waitFor([](const auto& v) { return v.getStringValue() == "Cannot connect"; }));
  EXPECT_EQ(config->getDataSource("ConnectionStatus")->getIntValue(), 0);
  EXPECT_EQ(config->getDataSource("ConnectionStatusComment")->getStringValue(), "Tool is up");
}

TEST_F(ConfigurationObject, AToolThatIsOperationalAlreadyShowsItAtOnce) {
  controller->setGemCompliant(false);  // the connection thread idles
  controller->init();
  controller->start();
  // With the flag set the running controller counts as operational, although no equipment was
  // contacted.
  controller->setInitializationFlag(true);
  const auto late = LocalGemHostConfig::make(persistence, tool);
  // Read right after make and without waiting, so make itself has to take over the current state;
  // a good quality shows that the 0 was really reported.
  EXPECT_EQ(late->getDataSource("ConnectionStatus")->getValueObject()->getQuality(),
            dataflow::ValueObjectInterface::QUALITY_GOOD);
  EXPECT_EQ(late->getDataSource("ConnectionStatus")->getIntValue(), 0);
  controller->stop();
  // A stopped tool counts as operational but is not reported so.
  const auto stopped = LocalGemHostConfig::make(persistence, tool);
  EXPECT_EQ(stopped->getDataSource("ConnectionStatus")->getValueObject()->getQuality(),
            dataflow::ValueObjectInterface::QUALITY_INITIAL);
}

// Setting a model does three things that are checked in turn: it writes the model file, hands the
// model to the controller and refills the list outputs.
TEST_F(ConfigurationObject, ANewModelIsWrittenAppliedAndListed) {
  config->setGemHostModel(smallModel());
  const std::string written = readFile(dir / (tool + "Model.json"));
  EXPECT_EQ(written, compactJSON(gem::writeGemHostModelJSON(smallModel())));
  // No name in the small model has a blank, so any blank or line break in the file would come from
  // its layout.
  EXPECT_EQ(written.find_first_of(" \n"), std::string::npos);
  EXPECT_EQ(controller->getGemHostModel().getVids().size(), 3u);

  const auto vids = config->getDataSource("VIDs")->getValueObject();
  EXPECT_THAT(texts(vids), ElementsAre("A-1", "B-2", "C-3"));
  // The text is for display; the id travels beside it as a whole number in the property "ID",
  // which the editor operations use to tell which item is meant.
  EXPECT_EQ(dynamic_cast<const dataflow::ArrayValueObject&>(*vids).getList()[2]->getProperty("ID"),
            dataflow::ObjectValue(std::int64_t{3}));
  EXPECT_THAT(texts(config->getDataSource("RPTIDs")->getValueObject()), ElementsAre("R10-10", "R11-11"));
  EXPECT_THAT(texts(config->getDataSource("CEIDs")->getValueObject()), ElementsAre("E-100"));
  EXPECT_THAT(texts(config->getDataSource("ALIDs")->getValueObject()), ElementsAre("Al-7"));
  // The first event and the first report are split when none was asked about.
  EXPECT_THAT(half(config->getDataSource("LeftRightRPTIDs"), 0), ElementsAre("R10-10"));
  // Event E is linked to R11 alone, so R11 stands right and R10 left. Likewise report R10 has C
  // and A on the right, in the report's order and not by id, which leaves B on the left.
  EXPECT_THAT(half(config->getDataSource("LeftRightRPTIDs"), 1), ElementsAre("R11-11"));
  EXPECT_THAT(half(config->getDataSource("LeftRightVIDs"), 0), ElementsAre("B-2"));
  EXPECT_THAT(half(config->getDataSource("LeftRightVIDs"), 1), ElementsAre("C-3", "A-1"));

  // The lists are read again after a trigger. The texts turn from "A-1" to "1-A", and the items
  // keep their order.
  config->setIdFirst(true);
  config->trigger(eventOf(dataflow::LongValueObject::ofInt(1)));
  EXPECT_THAT(texts(config->getDataSource("VIDs")->getValueObject()), ElementsAre("1-A", "2-B", "3-C"));
}

TEST_F(ConfigurationObject, EditorOperationsSplitAndRelinkTheModel) {
  config->setGemHostModel(smallModel());
  auto named = std::make_shared<dataflow::StringValueObject>("R11-11");
  named->setProperty("ID", std::int64_t{11});
  // Chooses the report that later variable updates apply to. R11 holds B alone, so the split now
  // has A and C on the left and B on the right.
  config->triggerReportVIDs(eventOf(named));
  EXPECT_THAT(half(config->getDataSource("LeftRightVIDs"), 0), ElementsAre("A-1", "C-3"));
  EXPECT_THAT(half(config->getDataSource("LeftRightVIDs"), 1), ElementsAre("B-2"));

  // The right part of a split names the report's new variables.
  const auto splitValue = config->getDataSource("LeftRightVIDs")->getValueObject();
  const auto& split = dynamic_cast<const dataflow::ArrayValueObject&>(*splitValue);
  auto chosen = std::make_shared<dataflow::StringValueObject>("C-3");
  chosen->setProperty("ID", std::int64_t{3});
  // The update carries no report id; it goes to report 11 because that one was triggered last. The
  // left part is passed along as it was, and the right part replaces the links: B goes and C
  // comes.
  config->reportVIDUpdate(eventOf(std::make_shared<dataflow::ArrayValueObject>(dataflow::ValueObjectList{
      split.getList()[0], std::make_shared<dataflow::ArrayValueObject>(dataflow::ValueObjectList{chosen})})));
  // A copy of the model taken after the update. The report pointer below points into this copy, so
  // the copy must outlive it.
  const auto relinked = controller->getGemHostModel();
  const auto* report = relinked.getRPTID(11);
  ASSERT_NE(report, nullptr);
  // The update doesn't keep the old name: R11 becomes RPTID11, made from the id.
  EXPECT_EQ(report->getName(), "RPTID11");
  EXPECT_THAT(report->getAssociatedIDs(), ElementsAre(3));

  // Here the event is chosen by a plain number instead of a text with an "ID" property; both forms
  // are understood.
  config->triggerCeidReportIDs(eventOf(dataflow::LongValueObject::ofInt(100)));
  auto r10 = std::make_shared<dataflow::StringValueObject>("R10-10");
  r10->setProperty("ID", std::int64_t{10});
  // This value is a flat list of the chosen reports and not a split in two parts. It replaces the
  // links of event 100, so 11 gives way to 10.
  config->ceidRPTIDUpdate(eventOf(std::make_shared<dataflow::ArrayValueObject>(dataflow::ValueObjectList{r10})));
  const auto linked = controller->getGemHostModel();
  ASSERT_NE(linked.getCEID(100), nullptr);
  EXPECT_THAT(linked.getCEID(100)->getAssociatedIDs(), ElementsAre(10));
}

TEST_F(ConfigurationObject, StartAppliesTheModelFileWithoutWritingIt) {
  writeModelFile(config->getModelFile(), smallModel());
  // Taken after the test has written the file itself, so any later time would come from start.
  const auto before = fs::last_write_time(config->getModelFile());
  config->start();
  EXPECT_EQ(controller->getGemHostModel().getVids().size(), 3u);
  EXPECT_EQ(fs::last_write_time(config->getModelFile()), before);
  EXPECT_THAT(texts(config->getDataSource("ALIDs")->getValueObject()), ElementsAre("Al-7"));

  // The same object answers a new path once the property changes, so the path is worked out at
  // each call. The property is process-wide, but the fixture sets it anew before each test.
  embedding::EngineProperties::global().set("htmlroot.dir", (dir / "html").string());
  EXPECT_EQ(config->getModelFile(), dir / "html" / "kelm" / (tool + "Model.json"));
}

}  // namespace
}  // namespace corvane::runtime::test
