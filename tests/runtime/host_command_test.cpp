// An equipment-side controller answering host commands on its passive link: a command a bean
// recognises gets the bean's automatic acknowledge, one that no bean takes gets the acknowledge
// that says why (HCACK 1 for an unknown command, HCACK 3 with the wrong parameters), and a
// verdict kept from an earlier command never answers a later message.
#include <gtest/gtest.h>

#include "engine/runtime/host_command_check.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

// The name is flagged true, as RCMD is below, and the value is not. So a name must be the expected
// one, while the value 0 only gives the format: the cases below send TEMP with 5 and still get
// HCACK 0, but SPEED in place of TIME is refused.
ItemField parameter(const std::string& index, const std::string& name) {
  return ItemField::list("P" + index, {ItemField::item("CPNAME" + index, a(name), true),
                                       ItemField::item("CPVAL" + index, u4(0))});
}

// The last argument names the bean that answers. It is looked up under the controller's class
// package, which is why the test registers it as "equipment.CommandAck".
std::shared_ptr<BeanDescription> startCommand() {
  return describe("StartCommand", 2, 41, true, BeanDirection::In,
                  ItemField::list("S2F41", {ItemField::item("RCMD", a("START"), true),
                                            ItemField::list("PARAMS", {parameter("1", "TEMP"), parameter("2", "TIME")})}),
                  "CommandAck");
}

// Stream and function equal those of StartCommand, so only the RCMD text in the body tells the two
// beans apart.
std::shared_ptr<BeanDescription> stopCommand() {
  return describe("StopCommand", 2, 41, true, BeanDirection::In,
                  ItemField::list("S2F41", {ItemField::item("RCMD", a("STOP"), true), ItemField::item("PARAMS", l({}))}),
                  "CommandAck");
}

// The default values are already the acknowledge for a recognised command, HCACK 0 with an empty
// list, so the test sets no item on it.
std::shared_ptr<BeanDescription> commandAck() {
  return describe("CommandAck", 2, 42, false, BeanDirection::Out,
                  ItemField::list("S2F42", {ItemField::item("HCACK", b(0)), ItemField::item("CPACKS", l({}))}));
}

// Serves both directions: a parameter with its value in a command, and a parameter with its error
// code in an acknowledge.
secs::SecsFormatPtr pair(secs::SecsFormatPtr name, secs::SecsFormatPtr value) { return l({std::move(name), std::move(value)}); }

// The equipment's side: a plain controller that listens for the host on its passive port.
class EquipmentTool : public CorvaneController {
 public:
  BeanList getAllMessages() override { return beans; }
  BeanList getAutoResponseMessages() override { return beans; }
  BeanList beans;
};

TEST(HostCommands, EachCommandGetsTheAcknowledgeThatSaysWhy) {
  ORVOMessageBean::resetAutoResponseTable();
  ClassRegistry<ORVOMessageBean>::instance().add(
      "equipment.CommandAck", [] { return makeDescribedBean("CommandAck", commandAck()); });
  const auto tool = std::make_shared<EquipmentTool>();
  tool->setClassPackage("equipment");
  tool->setControllerName(uniqueToolName());
  tool->beans = {makeDescribedBean("StartCommand", startCommand()), makeDescribedBean("StopCommand", stopCommand())};
  tool->init();
  for (const auto& bean : tool->beans) bean->setControllerPort(CorvaneController::PASSIVE_PORT);
  tool->start();
  tool->setDeviceId(1);
  const std::uint16_t port = [] {
    ScriptedEquipment scratch;
    return scratch.port();
  }();
  tool->setPort(port);
  ASSERT_TRUE(tool->passiveLink());
  ScriptedEquipment host(port);
  ASSERT_TRUE(host.waitSelected());

  struct Case {
    const char* what;
    int stream, function;
    secs::SecsFormatPtr body;
    // Null: no acknowledge is due.
    secs::SecsFormatPtr acknowledge;
  };
  const Case cases[] = {
      {"a recognised command", 2, 41, l({a("START"), l({pair(a("TEMP"), u4(5)), pair(a("TIME"), u4(6))})}),
       l({b(0), l({})})},
      {"the second bean's command", 2, 41, l({a("STOP"), l({})}), l({b(0), l({})})},
      // The first bean judged the STOP command it did not take; that verdict answers nothing more.
      {"a primary no bean knows", 1, 1, nullptr, nullptr},
      {"an unknown command", 2, 41, l({a("ABORT"), l({})}), l({b(1), l({})})},
      {"a wrong parameter", 2, 41, l({a("START"), l({pair(a("TEMP"), u4(5)), pair(a("SPEED"), u4(1))})}),
       l({b(3), l({pair(a("SPEED"), b(1)), pair(a("TIME"), b(4))})})},
      {"a recognised command after the errors", 2, 41,
       l({a("START"), l({pair(a("TEMP"), u4(1)), pair(a("TIME"), u4(2))})}), l({b(0), l({})})},
  };
  for (const auto& c : cases) {
    const auto sent = host.send(c.stream, c.function, true, c.body);
    if (!c.acknowledge) continue;
    const auto acknowledge = host.take(2, 42);
    ASSERT_TRUE(acknowledge) << c.what;
    EXPECT_EQ(acknowledge->header.systemBytes, sent) << c.what;
    EXPECT_TRUE(acknowledge->body->equals(*c.acknowledge)) << c.what << ": " << acknowledge->body->toString();
  }
  tool->stop();
  tool->destroy();
  ClassRegistry<ORVOMessageBean>::instance().remove("equipment.CommandAck");
}

TEST(HostCommands, OnlyRemoteCommandBeansJudgeCommands) {
  const auto command = makeDescribedBean("StartCommand", startCommand());
  const auto other = makeDescribedBean("CommandAck", commandAck());
  command->init();
  other->init();
  EXPECT_TRUE(command->getHandleAsHostMessage());
  EXPECT_FALSE(other->getHandleAsHostMessage());
}

// In this form RCMD is the third element of the body and the parameters are the fourth, where
// S2F41 has them first and second.
TEST(HostCommands, TheEnhancedFormIsJudgedAtItsCommandAndAnsweredWithUnsignedCodes) {
  const auto expected = l({u4(1), a("OBJ"), a("START"), l({pair(a("TEMP"), u4(0))})});
  const auto unknown = checkHostCommand(49, *expected, l({u4(1), a("OBJ"), a("STOP"), l({})}));
  EXPECT_EQ(unknown.hcack, 1);
  EXPECT_TRUE(unknown.errors.empty());
  // A body that is no list at all names no command.
  EXPECT_EQ(checkHostCommand(49, *expected, a("START")).hcack, 1);

  // TIME was sent but is not expected, and TEMP is expected but was not sent. The reply lists the
  // sent parameter first, then the missing one.
  const auto wrong = checkHostCommand(49, *expected, l({u4(1), a("OBJ"), a("START"), l({pair(a("TIME"), u4(3))})}));
  ASSERT_EQ(wrong.hcack, 3);
  const auto primary = secs::SecsMsg::make(2, 49, l({}));
  // The reply bit is set on the primary so that the check below shows the reply does not take it
  // over.
  primary->setReplyBit(true);
  const auto reply = buildHostCommandReply(wrong, primary);
  EXPECT_EQ(reply->getFunction(), 50);
  EXPECT_FALSE(reply->getReplyBit());
  // HCACK stays a binary item; only the codes beside the parameter names become unsigned one-byte
  // items.
  const auto u1 = [](std::uint8_t v) { return std::make_shared<secs::SecsFormat51>(v); };
  EXPECT_TRUE(reply->getDataFormats()->equals(*l({b(3), l({pair(a("TIME"), u1(1)), pair(a("TEMP"), u1(4))})})))
      << reply->getDataFormats()->toString();
}

}  // namespace
}  // namespace corvane::runtime::test
