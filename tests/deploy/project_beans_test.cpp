// The GEMHost project's beans as the project registers them: made by class name, each with its
// name in the container, message, reply bit, default body and the items it registers, listed in
// the project's order; and the "Enable All Alarms" ALID that never carries a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deploy/GEMHost/project_names.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/class_registry.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::deploy::GEMHost {
namespace {

using runtime::BeanDirection;
using runtime::MessageBeanPtr;

// The registry knows a class by its package, a dot and its class name. That class name has
// underscores where the bean's own name has blanks, as in Enable_All_Alarms.
MessageBeanPtr makeBean(const std::string& className) {
  return runtime::ClassRegistry<runtime::ORVOMessageBean>::instance().create(std::string(kClassPackage) + "." +
                                                                             className);
}

// A missing item gets a text of its own, so messages without a body compare equal and a mismatch
// prints readably.
std::string sml(const secs::SecsFormatPtr& item) { return item ? secs::sml::writeItem(*item) : "(no body)"; }

// An item that was not registered is recognised by the exception getDataSource throws for its
// name. Other exceptions pass through and fail the test.
bool hasOutput(runtime::ORVOMessageBean& bean, const std::string& name) {
  try {
    bean.getDataSource(name);
    return true;
  } catch (const dataflow::BadParameterException&) {
    return false;
  }
}

bool hasInPort(const runtime::ORVOMessageBean& bean, const std::string& name) {
  const auto names = bean.getInPortNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

class ProjectBeans : public ::testing::Test {
 protected:
  // The property is shared by the whole process, so it is set before each test makes its beans.
  void SetUp() override { embedding::EngineProperties::global().set("corvane.deployOPC", "true"); }
};

// One row per bean. A field missing from registered must be out of reach, so the list states what
// is absent as well as what is present.
struct Expected {
  const char* className;
  const char* name;
  int stream;
  int function;
  bool replyBit;
  BeanDirection direction;
  // What an out-bean sends, or a body an in-bean takes; empty for no body.
  const char* body;
  std::vector<std::string> registered;
};

const std::vector<Expected>& expectedBeans() {
  using enum BeanDirection;
  // The order of the rows counts: the test of getAllMessages() compares the bean names with this
  // table from top to bottom. A new bean belongs at its place in the project's list.
  static const std::vector<Expected> table = {
      {"CEDIListReply", "CEDIListReply", 2, 24, false, In, "<L [1] <U4 7501>>", {"CEIDList"}},
      {"CEIDList", "CEIDList", 1, 23, true, Out, "<L [0]>", {}},
      {"ECIDChangeACK", "ECIDChangeACK", 2, 16, false, In, "<B 0x00>", {"EAC"}},
      {"ECIDRequest", "ECIDRequest", 2, 13, true, Out, "<L [1] <U4 2000>>", {"ECID"}},
      {"ECIDValueChange", "ECIDValueChange", 2, 15, true, Out, "<L [1] <L [2] <U4 2000> <F4 175.0>>>",
       {"ECID", "ECIDValue"}},
      {"ECIDValueResponse", "ECIDValueResponse", 2, 14, false, In, "<L [2] <U4 5> <A \"x\">>", {}},
      {"Enable_All_Alarms", "Enable All Alarms", 5, 3, true, Out, "<L [2] <B 0x80> <U4>>", {"aled", "ALID"}},
      {"EventReportRequest", "EventReportRequest", 6, 15, false, Out, "<U4 7501>", {"CEID"}},
      {"HostCommand", "HostCommand", 2, 41, true, Out, "<L [2] <A \"PP-SELECT\"> <L [0]>>", {}},
      {"IndividualReportData", "IndividualReportData", 6, 20, false, In, "<L [1] <U4 3>>", {}},
      {"OfflineAck", "OfflineAck", 1, 16, false, In, "<B 0x00>", {"OFLACK"}},
      {"OnLineAck", "OnLineAck", 1, 18, false, In, "<B 0x00>", {"ONLACK"}},
      {"Request_OffLine", "Request OffLine", 1, 15, true, Out, "", {}},
      {"Request_OnLine", "Request OnLine", 1, 17, true, Out, "", {}},
      {"RequestedEventMessage", "RequestedEventMessage", 6, 16, false, In,
       "<L [3] <U4 9> <U4 7502> <L [1] <L [2] <U4 100> <L [0]>>>>", {"DataId", "CEID"}},
      {"RequestIndividualReport", "RequestIndividualReport", 6, 19, true, Out, "<U4 100>", {"RPTID"}},
      {"RequestSVIDList", "RequestSVIDList", 1, 11, true, Out, "<L [0]>", {}},
      {"SVIDRequest", "SVIDRequest", 1, 3, true, Out, "<L [1] <U4 1510>>", {"SVID"}},
  };
  return table;
}

TEST_F(ProjectBeans, EachClassMakesItsBeanWithItsMessageBodyAndRegisteredItems) {
  for (const auto& expected : expectedBeans()) {
    SCOPED_TRACE(expected.className);
    const auto bean = makeBean(expected.className);
    ASSERT_TRUE(bean);
    EXPECT_EQ(bean->getName(), expected.name);
    EXPECT_EQ(bean->getClassName(), expected.className);
    EXPECT_EQ(bean->getStream(), expected.stream);
    EXPECT_EQ(bean->getFunction(), expected.function);
    ASSERT_TRUE(bean->description());
    EXPECT_EQ(bean->description()->direction, expected.direction);
    bean->init();
    bean->start();
    // Nothing named its tool, so it belongs to the project's.
    EXPECT_EQ(bean->getControllerName(), kDefaultToolName);
    EXPECT_EQ(bean->getControllerPort(), runtime::CorvaneController::ACTIVE_PORT);
    EXPECT_FALSE(bean->getPeepOnly());

    // An empty text stands for no body and becomes a null item, as for Request OffLine. Parsing
    // the others and writing them out again puts both sides in the writer's form, so spacing in
    // the table does not matter.
    const auto body = *expected.body ? secs::sml::parseItem(expected.body) : nullptr;
    if (expected.direction == BeanDirection::Out) {
      secs::SecsMsgPtr message;
      // An exception is turned into a failure of this row, so the remaining beans are still
      // checked. The message then stays null, which the test below allows for.
      try {
        message = bean->createMessage();
      } catch (const std::exception& error) {
        ADD_FAILURE() << "no message built: " << error.what();
      }
      if (message) {
        EXPECT_EQ(message->getReplyBit(), expected.replyBit);
        EXPECT_EQ(sml(message->getDataFormats()), sml(body));
      }
    } else {
      // An in-bean builds nothing to compare, so it is offered a message with the row's stream,
      // function and body and must accept it. Publishing and logging are switched off for this
      // call.
      EXPECT_TRUE(bean->receiveMessage(secs::SecsMsg::make(expected.stream, expected.function, body),
                                       {.publish = false, .logMatching = false}));
    }
    // Runs over every field the bean describes, not just the registered ones, so an item
    // registered by mistake is found too. HostCommand, with an empty list, must expose none of its
    // fields.
    for (const auto* field : bean->description()->fields()) {
      const bool registered = std::find(expected.registered.begin(), expected.registered.end(), field->name) !=
                              expected.registered.end();
      EXPECT_EQ(hasOutput(*bean, field->name), registered) << field->name;
      // In-ports are checked for out-beans alone, where a written value can change what is sent.
      if (expected.direction == BeanDirection::Out) {
        EXPECT_EQ(hasInPort(*bean, field->name), registered) << field->name;
      }
    }
    bean->stop();
  }
}

TEST_F(ProjectBeans, TheProjectClassListsTheBeansInTheProjectsOrderAndNoAutomaticAnswers) {
  const auto project = runtime::ClassRegistry<runtime::CorvaneController>::instance().create(
      std::string(kClassPackage) + ".EquipmentController");
  ASSERT_TRUE(project);
  std::vector<std::string> names;
  // Names are collected in the order the project returns them, since the comparison below covers
  // order and number as well as content.
  for (const auto& bean : project->getAllMessages()) names.push_back(bean->getName());
  std::vector<std::string> expected;
  for (const auto& row : expectedBeans()) expected.emplace_back(row.name);
  EXPECT_EQ(names, expected);
  // Later calls answer the same beans.
  EXPECT_EQ(project->getAllMessages().front(), project->getAllMessages().front());
  EXPECT_TRUE(project->getAutoResponseMessages().empty());
}

TEST_F(ProjectBeans, OnlyTheAlarmEnablingALIDIgnoresValuesWrittenToItsInPort) {
  struct Case {
    const char* className;
    const char* inPort;
    std::int64_t value;
    const char* sent;
  };
  // The last two beans show that a value normally replaces the default: 1510 becomes 1520 and 7501
  // becomes 7600. For the alarm bean the 7 leaves no trace and the ALID stays an empty U4.
  for (const auto& [className, inPort, value, sent] : std::vector<Case>{
           {"Enable_All_Alarms", "ALID", 7, "<L [2] <B 0x80> <U4>>"},
           {"SVIDRequest", "SVID", 1520, "<L [1] <U4 1520>>"},
           {"EventReportRequest", "CEID", 7600, "<U4 7600>"},
       }) {
    SCOPED_TRACE(className);
    const auto bean = makeBean(className);
    bean->init();
    const auto location = bean->getStaticLocationFor(inPort);
    ASSERT_TRUE(location);
    // The event goes straight to the bean at the port's location, so no topic or running tool is
    // needed.
    bean->valueChanged(*location, dataflow::ValueChangedEvent({}, std::make_shared<dataflow::LongValueObject>(value)));
    EXPECT_EQ(sml(bean->createMessage()->getDataFormats()), sml(secs::sml::parseItem(sent)));
  }
}

TEST_F(ProjectBeans, TheAlarmEnablingALIDTakesAWholeItemAndIsEmptiedAgainByAValue) {
  const auto bean = makeBean("Enable_All_Alarms");
  bean->init();
  // setItem puts in a whole SECS item instead of a value, and this way the 5 does reach the
  // message as <U4 5>.
  bean->setItem("ALID", std::make_shared<secs::SecsFormat54>(std::uint32_t{5}));
  EXPECT_EQ(sml(bean->createMessage()->getDataFormats()), sml(secs::sml::parseItem("<L [2] <B 0x80> <U4 5>>")));
  // Starts from an ALID that holds 5, which tells two behaviours apart: if the 9 were merely
  // ignored, the 5 would remain, but the item comes out empty.
  bean->valueChanged(*bean->getStaticLocationFor("ALID"),
                     dataflow::ValueChangedEvent({}, std::make_shared<dataflow::LongValueObject>(9)));
  EXPECT_EQ(sml(bean->createMessage()->getDataFormats()), sml(secs::sml::parseItem("<L [2] <B 0x80> <U4>>")));
}

}  // namespace
}  // namespace corvane::deploy::GEMHost
