// Message beans on their own: item publishing, matching and decoding by the description,
// building, the item in-ports, the trigger edges of "sendMessage", the host ID bean's
// bad-quality values and the status of a received message.
#include <gtest/gtest.h>

#include <functional>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/bean_instances.h"
#include "engine/runtime/host_id_bean.h"
#include "engine/runtime/item_values.h"
#include "tests/broker/log_capture.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using dataflow::ValueObjectPtr;

// One number, one binary and one text item. Each default gives both the format a message is
// matched against and the value the field holds until a message is decoded, so SV starts as 0.
std::shared_ptr<BeanDescription> statusData() {
  return describe("StatusData", 1, 4, false, BeanDirection::In,
                  ItemField::list("S1F4", {ItemField::item("SV", u4(0)), ItemField::item("FLAGS", b(0)),
                                           ItemField::item("NAME", a(""))}));
}

// A null body makes a message that consists of its header only, which one of the failed matches
// below uses.
secs::SecsMsgPtr message(int stream, int function, secs::SecsFormatPtr body) {
  return secs::SecsMsg::make(stream, function, std::move(body));
}

std::string outputText(ORVOMessageBean& bean, const std::string& name) {
  return bean.getDataSource(name)->getStringValue();
}

TEST(BytesText, BreaksTheLineBeforeEveryTenthByte) {
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The break follows the separator after the tenth value, so the first line ends in a comma and a
  // space and 11 starts the second. Twelve bytes give lines of ten and two.
  EXPECT_EQ(bytesText(bytes), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \n11, 12");
  EXPECT_EQ(bytesText(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(bytesText(std::vector<std::uint8_t>{255}), "255");
}

TEST(ItemFromValue, RefusesValuesOutsideTheFormat) {
  const dataflow::LongValueObject big(int64_t{70000});
  // 70000 is above 65535, the largest U2, but fits a U4 below. The other refusals are a negative
  // number for an unsigned format and a text that is no number.
  EXPECT_THROW(itemFromValue(secs::FormatCode::U2, big), dataflow::ORVOUpdateFailedException);
  EXPECT_THROW(itemFromValue(secs::FormatCode::U4, dataflow::LongValueObject(int64_t{-1})),
               dataflow::ORVOUpdateFailedException);
  EXPECT_EQ(itemFromValue(secs::FormatCode::U4, big)->getLongValue(), 70000);
  EXPECT_THROW(itemFromValue(secs::FormatCode::I1, dataflow::StringValueObject("x")),
               dataflow::ORVOUpdateFailedException);
}

class DescribedBean : public ::testing::Test {
 protected:
  void SetUp() override {
    bean = makeDescribedBean("StatusData", statusData());
    // Beans with the same tool and name share one list in BeanInstances, so a tool name of its own
    // keeps this bean apart from those of other tests. It is set before start(), which enters the
    // bean in that list.
    bean->setControllerName(uniqueToolName());
    bean->start();
  }
  void TearDown() override { bean->stop(); }
  MessageBeanPtr bean;
};

TEST_F(DescribedBean, DecodesAMatchingMessageAndPublishesItsFields) {
  // FLAGS arrives with two bytes although its default has one: the match asks for the format, not
  // for the length or the value.
  const auto received = message(1, 4, l({u4(42), std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>{1, 2}), a("oven")}));
  ASSERT_TRUE(bean->publishData(received));
  EXPECT_EQ(bean->getDataSource("SV")->getLongValue(), 42);
  EXPECT_EQ(outputText(*bean, "FLAGS"), "1, 2");
  EXPECT_EQ(outputText(*bean, "NAME"), "oven");
  // Item names are found whatever their case: the description says SV.
  EXPECT_EQ(bean->getItem("sv")->getLongValue(), 42);
  // The fields appear in the order of the description, joined by a comma and a line break, inside
  // one pair of braces.
  EXPECT_EQ(bean->toJSONString(),
            "{\n" + ORVOMessageBean::toJSONString("SV", *u4(42)) + ",\n" +
                ORVOMessageBean::toJSONString("FLAGS", *bean->getItem("FLAGS")) + ",\n" +
                ORVOMessageBean::toJSONString("NAME", *a("oven")) + "\n}\n");
}

TEST_F(DescribedBean, AFailedMatchLeavesTheFieldsAsTheyWere) {
  struct Case {
    const char* what;
    secs::SecsMsgPtr message;
  };
  // Each message differs from the description in one respect. In the one with the missing item, SV
  // itself matches and carries 1, so the field may be set only after the whole body has matched.
  const Case cases[] = {
      {"other function", message(1, 6, l({u4(1), b(0), a("x")}))},
      {"item of another format", message(1, 4, l({a("1"), b(0), a("x")}))},
      {"missing item", message(1, 4, l({u4(1), b(0)}))},
      {"no body", message(1, 4, nullptr)},
  };
  for (const auto& c : cases) {
    // All cases share one bean, and publishing is asked for, so a value taken from any of them
    // would still show in the checks that follow.
    EXPECT_FALSE(bean->receiveMessage(c.message, {.publish = true})) << c.what;
    EXPECT_EQ(bean->getItem("SV")->getLongValue(), 0) << c.what;
  }
}

TEST(KeyItems, OnlyTheKeyedValueMatches) {
  // The event report is keyed to CEID 5, so the value of that item decides the match and not just
  // its format.
  const auto bean = makeDescribedBean("EventFive", eventReport("EventFive", 5));
  EXPECT_TRUE(bean->receiveMessage(message(6, 11, l({u4(1), u4(5), l({})})), {.publish = false}));
  EXPECT_FALSE(bean->receiveMessage(message(6, 11, l({u4(2), u4(6), l({})})), {.publish = false}));
  // The refused message had DATAID 2. The field still holds 1 from the first one, so a key
  // mismatch must not leave a half-decoded message behind.
  EXPECT_EQ(bean->getItem("DATAID")->getLongValue(), 1);
}

TEST(CreateMessage, BuildsTheBodyFromTheFieldsAndOnlyForSentBeans) {
  const auto out = makeDescribedBean(
      "StatusRequest", describe("StatusRequest", 1, 3, true, BeanDirection::Out,
                                ItemField::list("S1F3", {ItemField::item("SVID", u4(7))})));
  // Replaces the default 7 of the description; the body built below must carry the 9.
  out->setItem("SVID", u4(9));
  const auto built = out->createMessage();
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->getReplyBit());
  EXPECT_TRUE(built->getDataFormats()->equals(*l({u4(9)})));
  // StatusData is a received bean, so there is nothing to build and the result is null, not an
  // exception.
  EXPECT_EQ(makeDescribedBean("StatusData", statusData())->createMessage(), nullptr);
}

TEST(ItemInPorts, AWrittenValueReachesTheFieldAndIsCheckedAgainstItsFormat) {
  const auto bean = makeDescribedBean(
      "StatusRequest", describe("StatusRequest", 1, 3, true, BeanDirection::Out,
                                ItemField::list("S1F3", {ItemField::item("SVID", u4(7))})));
  bean->start();
  const auto source = dataflow::DataSource::Writable::create("source");
  // The in-port has the name of the item. A value written to the source passes through this
  // connector before setValueObject returns, which is why the field can be read on the next line.
  source->addConnector(dataflow::makeConnector(bean, "SVID"), false);
  source->setValueObject(std::make_shared<dataflow::LongValueObject>(int64_t{12}));
  EXPECT_EQ(bean->getItem("SVID")->getLongValue(), 12);
  // Formats are numbers whose digits are the octal SECS code: 54 is U4 and 52 is U2. The plain 12
  // was turned into the item's own format.
  EXPECT_EQ(bean->getItemFormat("SVID"), 54);

  const auto format = dataflow::DataSource::Writable::create("format");
  // Besides its value port each item has one called after it with "Format" appended, which changes
  // the format while the bean runs.
  format->addConnector(dataflow::makeConnector(bean, "SVIDFormat"), false);
  format->setValueObject(std::make_shared<dataflow::LongValueObject>(int64_t{52}));
  EXPECT_EQ(bean->getItemFormat("SVID"), 52);
  // The field is converted to the new format and keeps its value; 12 fits a U2 as well.
  EXPECT_EQ(bean->getItem("SVID")->getLongValue(), 12);
  EXPECT_THROW(bean->getItem("NOSUCH"), dataflow::BadParameterException);
}

// A bean without controller fails every send, so each send attempt is one update failure.
class TriggerEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    bean = makeDescribedBean("AreYouThere", describe("AreYouThere", 1, 1, true, BeanDirection::Out, std::nullopt));
    bean->setControllerName("NoSuchTool" + uniqueToolName());
    bean->start();
    trigger = dataflow::DataSource::Writable::create("trigger");
  }
  // Calls the trigger handler directly and tells by the exception whether it tried to send; no
  // exception means that the edge setting ignored the value. The text of the failure is checked so
  // that another update error is not taken for a send.
  bool sends(ValueObjectPtr value) {
    try {
      bean->sendMessageEvent(dataflow::ValueChangedEvent(trigger, std::move(value)));
    } catch (const dataflow::ORVOUpdateFailedException& failure) {
      EXPECT_NE(std::string(failure.what()).find("Message Not Sent : "), std::string::npos);
      return true;
    }
    return false;
  }
  static ValueObjectPtr flag(bool on, bool alwaysSend = false) {
    auto value = dataflow::LongValueObject::ofBoolean(on);
    value->setAlwaysSend(alwaysSend);
    return value;
  }
  MessageBeanPtr bean;
  std::shared_ptr<dataflow::DataSource::Writable> trigger;
};

TEST_F(TriggerEdges, RisingEdgeSendsOnFalseToTrueAndOnValuesMarkedAlwaysSend) {
  bean->setTriggerEdge(ORVOMessageBean::RISING_EDGE);
  // The first true already counts as a rising edge, so a bean that has seen no value behaves as if
  // the last one had been false.
  EXPECT_TRUE(sends(flag(true)));
  EXPECT_FALSE(sends(flag(true)));
  EXPECT_FALSE(sends(flag(false)));
  EXPECT_TRUE(sends(flag(true)));
  // The last value was already true, so there is no edge here and only the mark makes it send. The
  // text "go" after it sends without an edge too.
  EXPECT_TRUE(sends(flag(true, true)));
  EXPECT_TRUE(sends(std::make_shared<dataflow::StringValueObject>("go")));
}

TEST_F(TriggerEdges, FallingEdgeAndAnyChange) {
  bean->setTriggerEdge(ORVOMessageBean::FALLING_EDGE);
  // The first value is true and must not send, but it is remembered: the false after it completes
  // the falling edge.
  EXPECT_FALSE(sends(flag(true)));
  EXPECT_TRUE(sends(flag(false)));
  bean->setTriggerEdge(ORVOMessageBean::ANY_CHANGE);
  // The last value was false too, so with this setting an equal value written again also counts as
  // a change.
  EXPECT_TRUE(sends(flag(false)));
}

// A plain bean with outputs to publish to.
class Outputs : public PublishBean {
 public:
  using PublishBean::ensureOutput;
};

TEST(PublishBean, PlainValuesAreWrappedByKindAndGetTheQualitySetting) {
  const auto bean = std::make_shared<Outputs>();
  struct Case {
    const char* name;
    std::function<void(PublishBean&)> publish;
    std::string text;
    char type;
  };
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // Every case calls publish with its own argument type, because the overload is chosen at compile
  // time. The literal matters most: C++ prefers turning a char pointer into a bool over building a
  // std::string, so without a fitting overload "idle" would come out as 1. The long is 2 to the
  // power of 40, which does not fit 32 bits.
  const Case cases[] = {
      {"byte", [](PublishBean& p) { p.publish("byte", std::int8_t{-3}); }, "-3", 'J'},
      {"short", [](PublishBean& p) { p.publish("short", std::int16_t{300}); }, "300", 'J'},
      {"int", [](PublishBean& p) { p.publish("int", 70000); }, "70000", 'J'},
      {"long", [](PublishBean& p) { p.publish("long", std::int64_t{1} << 40); }, "1099511627776", 'J'},
      {"bool", [](PublishBean& p) { p.publish("bool", true); }, "1", 'J'},
      {"float", [](PublishBean& p) { p.publish("float", 0.5F); }, "0.5", 'D'},
      {"double", [](PublishBean& p) { p.publish("double", 2.25); }, "2.25", 'D'},
      {"literal", [](PublishBean& p) { p.publish("literal", "idle"); }, "idle", 's'},
      {"text", [](PublishBean& p) { p.publish("text", std::string("run")); }, "run", 's'},
      {"bytes", [&bytes](PublishBean& p) { p.publish("bytes", std::span<const std::uint8_t>(bytes)); }, "1, 2, 3", 's'},
  };
  for (const auto& c : cases) {
    // The output has to exist first, since publishing to a missing one does nothing.
    bean->ensureOutput(c.name);
    c.publish(*bean);
    const auto value = bean->getDataSource(c.name)->getValueObject();
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(value->getStringValue(), c.text) << c.name;
    EXPECT_EQ(value->getType(), c.type) << c.name;
    EXPECT_EQ(value->getQuality(), 2200) << c.name;
  }
  // A worse quality than the setting is kept; publishing to a missing output changes nothing.
  auto bad = std::make_shared<dataflow::LongValueObject>(int64_t{1});
  // A higher number is a worse quality: 2000 plus 500 gives 2500, which is above the 2200 of the
  // setting and so survives publishing.
  bad->setQuality(dataflow::ValueObjectInterface::QUALITY_BAD + 500);
  bean->publish("int", bad);
  EXPECT_EQ(bean->getDataSource("int")->getValueObject()->getQuality(), 2500);
  // Neither throws nor creates the output, as the next line shows.
  bean->publish("missing", 1);
  EXPECT_THROW(bean->getDataSource("missing"), dataflow::BadParameterException);
}

TEST(HostIDBean, BadQualityValuesFollowTheFormat) {
  // The properties are global, so this value stays in force for the tests that run later in the
  // same process.
  embedding::EngineProperties::global().set("corvane.deployOPC", "true");
  const auto bean = std::make_shared<HostIDBean>();
  struct Case {
    int format;
    std::string text;
    char type;
  };
  // The format picks the kind of the placeholder: a float gets a double 0, the text formats an
  // empty string, integers and booleans a long 0, and a list, format 0, an empty array. All of
  // them carry the bad quality 2000.
  const Case cases[] = {{44, "0", 'D'}, {21, "", 's'}, {20, "", 's'}, {54, "0", 'J'}, {11, "0", 'J'}, {0, "[]", 'a'}};
  for (const auto& c : cases) {
    const std::string name = "v" + std::to_string(c.format);
    bean->registerBadQuality(name, c.format);
    const auto value = bean->getDataSource(name)->getValueObject();
    EXPECT_EQ(value->getStringValue(), c.text) << c.format;
    EXPECT_EQ(value->getType(), c.type) << c.format;
    EXPECT_EQ(value->getQuality(), 2000) << c.format;
  }
}

// The decoders publish what the equipment has been answered for: a value the bean cannot take
// must show in the host's log, not only in the bean's.
TEST(HostIDBean, AValueItCannotTakeIsLoggedAsAnErrorOfTheHost) {
  const broker::test_support::LogCapture host("CorvaneGEMController");
  const auto bean = std::make_shared<HostIDBean>();
  // Registering creates the output for the value. "VID.Unknown" is left out on purpose, so the
  // second publish below has nowhere to go.
  bean->registerBadQuality("VID.Temperature", 54);
  bean->publishValue("VID.Temperature", std::make_shared<dataflow::LongValueObject>(int64_t{21}));
  bean->publishValue("VID.Unknown", std::make_shared<dataflow::LongValueObject>(int64_t{22}));
  EXPECT_EQ(bean->getDataSource("VID.Temperature")->getValueObject()->getStringValue(), "21");
  // The whole list is compared, so the value that was taken must not have logged anything, and the
  // refused one exactly one message.
  EXPECT_EQ(host.messages(), std::vector<std::string>{"The value of \"VID.Unknown\" was not published"});
}

TEST(OwnValue, OnlyBeansThatReceiveShowItAsJSONStartingEmptyAndBad) {
  const auto sent = makeDescribedBean(
      "StatusRequest", describe("StatusRequest", 1, 3, true, BeanDirection::Out, std::nullopt));
  EXPECT_THROW(sent->getDataSource("JSON"), dataflow::BadParameterException);
  EXPECT_THROW(sent->getDataSource("PrimaryOutPort"), dataflow::BadParameterException);
  EXPECT_THROW(std::make_shared<HostIDBean>()->getDataSource("PrimaryOutPort"), dataflow::BadParameterException);

  const auto received = makeDescribedBean("StatusData", statusData());
  EXPECT_THROW(received->getDataSource("PrimaryOutPort"), dataflow::BadParameterException);
  const auto own = received->getDataSource("json");
  // The lookup ignores case and the data source keeps the spelling "JSON", while the list of port
  // names gives it in lower case.
  EXPECT_EQ(own->getDataSourceName(), "JSON");
  EXPECT_EQ(received->getOutPortNames().front(), "json");
  const auto value = own->getValueObject();
  ASSERT_TRUE(value);
  // Until a message arrives the value is an empty object of bad quality, so a reader can tell it
  // from received data.
  EXPECT_EQ(value->getStringValue(), "{}");
  EXPECT_EQ(value->getQuality(), dataflow::ValueObjectInterface::QUALITY_BAD);
}

TEST(BeanInstances, BeansEqualByToolAndNameShareOneListInTheOrderTheyStarted) {
  const std::string tool = uniqueToolName();
  const auto first = makeDescribedBean("StatusData", statusData());
  const auto second = makeDescribedBean("StatusData", statusData());
  const auto elsewhere = makeDescribedBean("StatusData", statusData());
  first->setControllerName(tool);
  second->setControllerName(tool);
  elsewhere->setControllerName(uniqueToolName());
  // The second start of the same bean must neither add it again nor move it, so the list of the
  // tool stays second, first. The bean of the other tool has a list of its own.
  for (const auto& bean : {second, first, elsewhere, second}) bean->start();
  EXPECT_EQ(BeanInstances::instance().of(*first), (std::vector<MessageBeanPtr>{second, first}));
  EXPECT_EQ(BeanInstances::instance().of(*elsewhere), std::vector<MessageBeanPtr>{elsewhere});
  // Removes all beans of this tool at once and leaves those of other tools registered.
  BeanInstances::instance().removeController(tool);
  EXPECT_TRUE(BeanInstances::instance().of(*first).empty());
  EXPECT_TRUE(BeanInstances::instance().has(*elsewhere));
}

TEST(NotifyReceive, APrimaryLeavesUnsolicitedAndAReplyLeavesNoError) {
  const auto primary = makeDescribedBean("EventFive", eventReport("EventFive", 5));
  const auto reply = makeDescribedBean("StatusData", statusData());
  primary->start();
  reply->start();
  primary->notifyReceive();
  reply->notifyReceive();
  // S6F11 is a primary that nobody asked for, so both status outputs become -1. S1F4 is a reply,
  // and its response status becomes 0 for no error.
  EXPECT_EQ(primary->getDataSource("responseStatus")->getIntValue(), -1);
  EXPECT_EQ(primary->getDataSource("goodStatus")->getIntValue(), -1);
  EXPECT_EQ(reply->getDataSource("responseStatus")->getIntValue(), 0);
  // The string value of a receiving bean is its JSON text, so both calls must agree.
  EXPECT_EQ(primary->getStringValue(), primary->toJSONString());
}

}  // namespace
}  // namespace corvane::runtime::test
