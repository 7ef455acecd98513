// The bridge as a project uses it: components in first-level containers linked to topics of the
// process-wide broker, application writes reaching their in-ports, and the model item topics.
#include "engine/bridge/native_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/native_device_server.h"
#include "engine/broker/topic_broker.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_host_model.h"
#include "engine/runtime/host_id_bean.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_format_numeric.h"
#include "engine/secs/secs_format_text.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/broker/log_capture.h"
#include "tests/broker/recording_listener.h"

namespace corvane::bridge {
namespace {

using dataflow::ValueObjectPtr;
using test_support::eventually;
using test_support::RecordingComponent;
using test_support::RecordingSendBean;

// Chosen between the sizes of two malformed payloads below: the deeply nested one has 2011 bytes
// and must fail for its nesting, the oversized one has 4111 and must fail for its length.
constexpr std::size_t kMaxPayload = 4096;

// The bridge and the broker belong to the process, so topics and components outlive a test. Tests
// stay apart by using tool names of their own. The derived fixtures inherit the suite set-up, so
// getWrapper is called again for their suites.
class NativeWrapperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before getWrapper, so the limit is already there when the first call makes the bridge.
    embedding::EngineProperties::global().set("corvane.bridge.maxpayloadbytes", std::to_string(kMaxPayload));
    wrapper_ = NativeWrapper::getWrapper(nullptr, "GEMHost");
  }

  // A first-level container of its own for each test.
  static std::shared_ptr<dataflow::DataSourceContainer> toolContainer(const std::string& name) {
    const auto root = dataflow::DataSourceContainer::getRootContainer();
    try {
      // An unknown name is reported by an exception, which is taken as the sign to create the
      // container. A second call with the same name finds the first one, which lets a test put two
      // components under one tool.
      return root->getContainer(name);
    } catch (const std::exception&) {
      return root->createNewChildContainer(name);
    }
  }

  // Adds the component to its tool's container and walks that container, after which the topics
  // can be used. With a second component for the same tool, the walk also meets the first one,
  // linked already. Returns the component so that the test can read its recorder.
  template <class Component>
  static std::shared_ptr<Component> link(const std::string& tool, std::shared_ptr<Component> component) {
    auto container = toolContainer(tool);
    container->addComponent(component, component->getName());
    wrapper_->populateServer(container, "");
    return component;
  }

  static broker::TopicBroker& broker() { return broker::TopicBroker::getInstance(); }

  // Uses put(), which does not report a bad payload to the caller: the bridge logs it and drops it
  // later. Tests that expect a refusal call publish() instead, which throws TopicWriteRefused.
  static void publishText(const std::string& topic, const std::string& text) {
    broker().put(topic, std::make_shared<dataflow::StringValueObject>(text));
  }

  static std::vector<std::string> texts(const std::vector<ValueObjectPtr>& values) {
    std::vector<std::string> out;
    for (const auto& value : values) out.push_back(value->getStringValue());
    return out;
  }

  static inline std::shared_ptr<NativeWrapper> wrapper_;
};

TEST_F(NativeWrapperTest, ReadWriteTopicCarriesTheOutputAndWritesTheInPortOnce) {
  auto command = link("RwTool", RecordingComponent::create("HostCommand"));
  const std::string topic = "rwtool/hostcommand/command";
  // Linking publishes the output's present value, so the topic holds "IDLE" before anything is
  // written to it.
  EXPECT_EQ(broker().get(topic)->getStringValue(), "IDLE");

  auto seen = std::make_shared<broker::test_support::RecordingListener>();
  broker().subscribe(topic, seen);
  auto written = std::make_shared<dataflow::StringValueObject>("START");
  broker().put(topic, written);
  publishText(topic, "STOP");

  // The component passes each value on to its output; that publish must not come back in.
  ASSERT_TRUE(eventually([&] { return command->recorder.count("Command") == 2; }));
  // The component's echo of "START" may reach the topic after the application has already put
  // "STOP", so the final value is waited for and not read once.
  ASSERT_TRUE(eventually([&] { return broker().get(topic)->getStringValue() == "STOP"; }));
  EXPECT_EQ(texts(command->recorder.values("Command")), (std::vector<std::string>{"START", "STOP"}));

  // Subscribers see the echo, marked as the bridge's own; the broker's value was never marked.
  ASSERT_TRUE(eventually([&] {
    // The listener sees the application's unmarked "START" as well as the component's marked one,
    // so text and mark have to be found on the same delivery.
    const auto deliveries = seen->deliveries();
    return std::any_of(deliveries.begin(), deliveries.end(), [](const auto& delivery) {
      return delivery.value->getStringValue() == "START" && delivery.value->getProperty("doNotPublish");
    });
  }));
  EXPECT_FALSE(written->getProperty("doNotPublish").has_value());
  // Checked again now that a marked echo has been delivered: had it been written back to the
  // in-port, there would be a third value.
  EXPECT_EQ(texts(command->recorder.values("Command")), (std::vector<std::string>{"START", "STOP"}));
}

// The application's callback for a value a link publishes asks another thread to link and waits
// for it: that must not wait for a lock the first link still holds.
class LinkingFromAnotherThread : public broker::TopicListener {
 public:
  explicit LinkingFromAnotherThread(std::function<void()> link) : link_(std::move(link)) {}
  void topicValueChanged(const std::string&, const ValueObjectPtr&) override {
    // Lets only the first delivery start a link. Later deliveries return at once, so other_ is
    // assigned a single time.
    if (asked_.exchange(true)) return;
    // launch::async forces a thread of its own. A deferred task would not run until someone waited
    // for it without a time limit, and wait_for would never report it ready.
    other_ = std::async(std::launch::async, link_);
    // The callback blocks the publishing link while it waits. If that link still held its lock,
    // the other thread could not finish; the five seconds turn the deadlock into a false result.
    linkedMeanwhile_ = other_.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }
  // Waits for the other link to end, even a late one, so that its topics can be looked up
  // afterwards. Returns false if the callback never ran.
  bool linkedMeanwhile() {
    if (other_.valid()) other_.wait();
    return linkedMeanwhile_;
  }

 private:
  std::function<void()> link_;
  std::atomic<bool> asked_{false};
  std::future<void> other_;
  bool linkedMeanwhile_ = false;
};

TEST_F(NativeWrapperTest, CallbacksOfValuesALinkPublishesRunWithoutTheLinkLock) {
  const auto other = toolContainer("OtherLockTool");
  other->addComponent(RecordingComponent::create("HostCommand"), "HostCommand");
  // Subscribed before "LockTool" is linked, because the value that triggers the callback is the
  // "IDLE" published during that link.
  const auto callback = std::make_shared<LinkingFromAnotherThread>([other] { wrapper_->populateServer(other, ""); });
  broker().subscribe("locktool/hostcommand/command", callback);
  link("LockTool", RecordingComponent::create("HostCommand"));
  EXPECT_TRUE(callback->linkedMeanwhile());
  EXPECT_TRUE(broker().get("otherlocktool/hostcommand/command"));
  // The broker outlives the test and would otherwise keep calling this listener.
  broker().removeListener("locktool/hostcommand/command", callback);
}

TEST_F(NativeWrapperTest, WritesToOneTopicArriveInOrder) {
  auto command = link("OrderTool", RecordingComponent::create("HostCommand"));
  constexpr int kWrites = 200;
  // The writes are queued without waiting for any to arrive, so they pile up and a reordering or a
  // lost value would show: the value at position i must be the text of i.
  for (int i = 0; i < kWrites; ++i) publishText("ordertool/hostcommand/command", std::to_string(i));
  ASSERT_TRUE(eventually([&] { return command->recorder.count("Command") == kWrites; }));
  const auto values = texts(command->recorder.values("Command"));
  for (int i = 0; i < kWrites; ++i) EXPECT_EQ(values[static_cast<size_t>(i)], std::to_string(i));
}

TEST_F(NativeWrapperTest, PeriodicComponentsArePublishedButNeverWritten) {
  auto clock = RecordingComponent::create("Clock");
  // The class name makes the difference here. The same component without it, as in "RwTool", gets
  // a topic that can also be written.
  clock->className = "com.quintara.secs.gem.GemCLOCK";
  link("ClockTool", clock);
  EXPECT_EQ(broker().get("clocktool/clock/command")->getStringValue(), "IDLE");
  // The bridge keeps its own components in this container, named after their topic with a suffix
  // for the direction. The missing "_subscribe" entry shows that nothing listens for writes,
  // without having to wait for a write that never arrives.
  const auto names = toolContainer(std::string(NativeWrapper::CONTAINER_NAME))->getAllNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "clocktool/clock/command_publish"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "clocktool/clock/command_subscribe"), names.end());
}

TEST_F(NativeWrapperTest, TriggerSendsEveryTimeWithItsDataAsProperties) {
  auto event = link("TrigTool", RecordingComponent::create("CEID.LotStart", false));
  const std::string topic = "trigtool/ceids/lotstart/trigger";
  EXPECT_EQ(broker().get(topic)->getStringValue(), "");

  // The data in its full form and as one flat object.
  const std::string payload = R"({"values":[{"dvid":"A","dvval":"1"}]})";
  // The same payload is sent twice on purpose: a trigger is an event, so an unchanged value must
  // not be suppressed. Four writes in two forms have to give four triggers.
  publishText(topic, payload);
  publishText(topic, payload);
  publishText(topic, R"({"A":"1"})");
  publishText(topic, R"({"A":"1"})");
  ASSERT_TRUE(eventually([&] { return event->recorder.count("trigger") == 4; }));
  for (const auto& value : event->recorder.values("trigger")) {
    // The in-port receives the number 1 and not the payload text. Both
    // {"values":[{"dvid":"A","dvval":"1"}]} and {"A":"1"} end up as a property "A" with the text
    // "1".
    EXPECT_EQ(value->getType(), 'I');
    EXPECT_EQ(value->getLongValue(), 1);
    ASSERT_TRUE(value->getProperty("A").has_value());
    EXPECT_EQ(value->getProperty("A")->toString(), "1");
  }
}

TEST_F(NativeWrapperTest, MessageTopicSetsKnownParametersAndSendsOncePerWrite) {
  broker::test_support::LogCapture log("NativeLogger");
  auto bean = link("MsgTool", RecordingSendBean::create("SendSvid"));
  const std::string topic = "msgtool/sendsvid/sendmessage";
  EXPECT_FALSE(broker().get(topic)->getBoolValue());
  // The reply status is a topic; the good and error status outputs are not.
  EXPECT_NE(broker().get("msgtool/sendsvid/responsestatus")->getQuality(), 2003);
  // get() returns a value object for a name without a topic too, so a missing topic is recognised
  // by its quality and not by a null pointer.
  EXPECT_EQ(broker().get("msgtool/sendsvid/goodstatus")->getQuality(), 2003);
  EXPECT_EQ(broker().get("msgtool/sendsvid/errorstatus")->getQuality(), 2003);

  // The unknown "Bogus" does not spoil the write: it is named in the log, and the message still
  // goes out with SVID set to 7.
  publishText(topic, R"({"SVID":{"value":"7","type":54},"Bogus":{"value":"1"}})");
  publishText(topic, R"({"SVID":{"value":"8","type":54}})");
  ASSERT_TRUE(eventually([&] { return bean->recorder.count("sendMessage") == 2; }));
  // SVID is recorded at each send, so "7" then "8" shows that the parameters of a write are set
  // before its own message is sent and are not overtaken by the next write.
  EXPECT_EQ(texts(bean->recorder.values("sendMessage")), (std::vector<std::string>{"7", "8"}));
  const auto lines = log.messages();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("\"Bogus\"") != std::string::npos;
  }));
}

// A bad payload is logged and writes nothing; the good one after it still arrives.
struct BadPayload {
  std::string name;
  std::string payload;
};

class MalformedPayloads : public NativeWrapperTest, public ::testing::WithParamInterface<BadPayload> {
 protected:
  // Writes the bad payload, then a good one to the same topic. As writes to a topic arrive in
  // order, the arrival of the good one proves that the bad one has been dealt with; a count of
  // exactly one then shows that it wrote nothing.
  static void expectOnlyTheGoodWrite(const std::string& topic, const std::string& good,
                                     const test_support::Recorder& recorder, const std::string& port) {
    broker::test_support::LogCapture log("NativeLogger");
    publishText(topic, GetParam().payload);
    publishText(topic, good);
    ASSERT_TRUE(eventually([&] { return recorder.count(port) >= 1; }));
    EXPECT_EQ(recorder.count(port), 1u);
    const auto lines = log.messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      // Both parts must be in the same line, so that the log tells which topic's payload was
      // dropped.
      return line.find("\"" + topic + "\"") != std::string::npos && line.find("ignored") != std::string::npos;
    })) << GetParam().name;
  }

  // Puts the row's name into the tool's name, because the broker is shared by the rows: "ListTool"
  // with "Syntax" gives the topic "listtoolsyntax/recipe/list".
  static std::string tool(const std::string& kind) { return kind + GetParam().name; }
};

TEST_P(MalformedPayloads, ListTopicWritesNothing) {
  auto component = link(tool("ListTool"), RecordingComponent::create("Recipe", false));
  const std::string topic = common::javaLowerCase(tool("ListTool")) + "/recipe/list";
  expectOnlyTheGoodWrite(topic, R"({"values":["a","b"]})", component->recorder, "List");
  // The in-port gets a decoded SECS list and not the JSON text, hence the casts; "a" and "b" make
  // its two items.
  const auto list = std::dynamic_pointer_cast<runtime::SecsFormatValueObject>(component->recorder.values("List")[0]);
  ASSERT_TRUE(list);
  EXPECT_EQ(std::dynamic_pointer_cast<secs::SecsFormat00>(list->getSecsFormat())->size(), 2u);
}

TEST_P(MalformedPayloads, TriggerTopicTriggersNothing) {
  auto component = link(tool("TrTool"), RecordingComponent::create("CEID.Go", false));
  // The good write is an empty payload: a trigger needs no data, so blank text is valid here
  // although a list topic refuses it.
  expectOnlyTheGoodWrite(common::javaLowerCase(tool("TrTool")) + "/ceids/go/trigger", "", component->recorder,
                         "trigger");
}

TEST_P(MalformedPayloads, MessageTopicSendsNothing) {
  auto bean = link(tool("MsTool"), RecordingSendBean::create("Send"));
  expectOnlyTheGoodWrite(common::javaLowerCase(tool("MsTool")) + "/send/sendmessage",
                         R"({"SVID":{"value":"1","type":54}})", bean->recorder, "sendMessage");
}

// Each row has to be wrong for all three kinds of topic, since every test runs with every row. The
// names become part of the test names and of the topics, so they are plain letters without blanks
// or dots.
INSTANTIATE_TEST_SUITE_P(Payloads, MalformedPayloads,
                         ::testing::Values(BadPayload{"Syntax", "{\"values\":["},
                                           BadPayload{"NestedMember", "{\"A\":{\"B\":\"1\"}}"},
                                           BadPayload{"WrongKind", "[1, 2]"},
                                           BadPayload{"WrongMember", "{\"values\":5}"},
                                           BadPayload{"DeepNesting", "{\"values\":" + std::string(1000, '[') +
                                                                         std::string(1000, ']') + "}"},
                                           BadPayload{"TooLarge", "{\"values\":[\"" + std::string(kMaxPayload, 'x') + "\"]}"}),
                         [](const auto& info) { return info.param.name; });

// The application's publishes are checked before the topic stores them: what a list or message
// topic could never decode is refused to the caller and reaches nothing.
TEST_F(NativeWrapperTest, PublishesThatCanNeverDecodeAreRefusedToTheCaller) {
  struct Row {
    std::string name;
    std::string topic;
    std::string payload;
    std::string reason;
  };
  auto component = link("CheckTool", RecordingComponent::create("Recipe", false));
  auto bean = link("CheckTool", RecordingSendBean::create("Send"));
  const std::vector<Row> rows = {
      {"blank list", "checktool/recipe/list", " \t ", "the payload is blank, not the JSON text of a list"},
      {"list of another kind", "checktool/recipe/list", "[1]", "the payload is not a JSON list"},
      {"list text not ASCII", "checktool/recipe/list", "{\"values\":[\"\xEF\xBF\xBD\"]}",
       "Text for an ASCII item is not ASCII (byte 0xEF at offset 0)"},
      {"list too large", "checktool/recipe/list", "{\"values\":[\"" + std::string(kMaxPayload, 'x') + "\"]}",
       "exceeds the limit of 4096 bytes"},
      {"message syntax", "checktool/send/sendmessage", "{\"SVID\":", "the payload is not message parameters"},
      {"message text not ASCII", "checktool/send/sendmessage", R"({"SVID":{"value":"caf\u00e9"}})",
       "Text for an ASCII item is not ASCII (byte 0xC3 at offset 3)"},
  };
  for (const Row& row : rows) {
    try {
      broker().publish(row.topic, row.payload);
      ADD_FAILURE() << row.name << " was taken";
    } catch (const broker::TopicWriteRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(row.reason), std::string::npos) << row.name << ": " << refusal.what();
    }
  }
  // The good writes after them are the only ones that arrive; a blank message payload sends
  // the message again with the parameters it last had.
  broker().publish("checktool/recipe/list", std::string(R"({"values":["a"]})"));
  broker().publish("checktool/send/sendmessage", std::string(R"({"SVID":{"value":"7","type":54}})"));
  broker().publish("checktool/send/sendmessage", std::string(""));
  ASSERT_TRUE(eventually([&] { return bean->recorder.count("sendMessage") == 2; }));
  ASSERT_TRUE(eventually([&] { return component->recorder.count("List") == 1; }));
  // The second "7" comes from the blank payload, which changed no parameter but still sent the
  // message.
  EXPECT_EQ(texts(bean->recorder.values("sendMessage")), (std::vector<std::string>{"7", "7"}));
}

// A message bean's item fields are topics too; a text its item cannot hold is refused by the
// publish and the item keeps its value.
TEST_F(NativeWrapperTest, ItemTopicsRefuseTextsTheirItemCannotHold) {
  auto description = std::make_shared<runtime::BeanDescription>();
  description->name = "Command";
  description->stream = 2;
  description->function = 41;
  description->replyBit = true;
  description->direction = runtime::BeanDirection::Out;
  // Three kinds of field in one body: a number, an ASCII text that starts as "START", and an empty
  // list that is written as JSON text. The rows below try the text and the list.
  description->body = runtime::ItemField::list(
      "Body", {runtime::ItemField::item("SVID", std::make_shared<secs::SecsFormat54>()),
               runtime::ItemField::item("Text", std::make_shared<secs::SecsFormat20>("START")),
               runtime::ItemField::item("Params", std::make_shared<secs::SecsFormat00>())});
  // The description is moved into the bean, so the local pointer is empty from here on.
  auto bean = runtime::makeMessageBean<RecordingSendBean>("Command", std::move(description));
  bean->init();
  bean->start();
  link("FieldTool", bean);
  struct Row {
    std::string topic;
    std::string text;
    std::string reason;
  };
  // In the first row "PP" takes bytes 0 and 1, so the first byte outside ASCII is at offset 2.
  // Unlike a message topic, a field's topic takes the bare text, without JSON around it.
  const std::vector<Row> rows = {
      {"fieldtool/command/text", "PP\xEF\xBF\xBD", "is not ASCII (byte 0xEF at offset 2)"},
      {"fieldtool/command/text", "caf\xC3\xA9", "is not ASCII (byte 0xC3 at offset 3)"},
      {"fieldtool/command/params", "  ", "is blank, not the JSON text of a list"},
  };
  for (const Row& row : rows) {
    try {
      broker().publish(row.topic, row.text);
      ADD_FAILURE() << row.topic << " took " << row.text;
    } catch (const broker::TopicWriteRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(row.reason), std::string::npos) << refusal.what();
    }
  }
  // Read from the bean itself, since a refusal must leave the item untouched and not just the
  // topic. The good write that follows is waited for, because it reaches the item later than
  // publish() returns.
  EXPECT_EQ(bean->getItem("Text")->getStringValue(), "START");
  broker().publish("fieldtool/command/text", std::string("STOP"));
  ASSERT_TRUE(eventually([&] { return bean->getItem("Text")->getStringValue() == "STOP"; }));
}

class ModelChange : public NativeWrapperTest {
 protected:
  // Prepares the bean as a controller would, with the four alarm sources that a model change
  // expects even if the model names no alarm. The bean is only added to the container here; the
  // links are made when a test installs a model or walks the tool.
  void SetUp() override {
    bean_ = std::make_shared<runtime::HostIDBean>();
    bean_->setControllerName("GEMHost");
    for (const char* name : {"Alarm.ALCD", "Alarm.AlarmSet", "Alarm.ALTX", "Alarm.ALID"}) {
      provide(name, dataflow::ValueObject::getValueObject(std::string("0")));
    }
    bean_->init();
    bean_->start();
    toolContainer("GEMHost")->addComponent(bean_, bean_->getName());
  }
  // Takes the bean out again so that the next test can add a new one under the same name to the
  // shared container.
  void TearDown() override { toolContainer("GEMHost")->removeComponent(bean_->getName()); }

  // A data source of the bean holding `value`, as the controller makes them for its model.
  void provide(const std::string& name, ValueObjectPtr value) {
    // Registered before it is published, so that the named source exists when the value is set.
    bean_->registerValue(name, value);
    bean_->publishValue(name, value);
  }

  // Calls the bridge's handler directly with a copy of the model, so no controller is needed and
  // an exception from the handler reaches the test.
  void install(const gem::GemHostModel& model) {
    wrapper_->gemModelChanged(gem::GemModelChangedEvent(std::make_shared<const gem::GemHostModel>(model)));
  }

  std::shared_ptr<runtime::HostIDBean> bean_;
};

TEST_F(ModelChange, OldTopicsKeepTheirValuesAndNewItemsArePublished) {
  gem::GemHostModel first;
  first.addVID("Temp", 1, 2, 54);
  first.addCeid("Lot Start", 10, {}, false);
  // The sources have to be there before install(), which links them and publishes the values they
  // hold at that moment: the topic starts with 21 without a further publish.
  provide("VID.Temp", dataflow::ValueObject::getValueObject(int64_t{21}));
  provide("CEID.Lot Start", dataflow::ValueObject::getValueObject(std::string("{}")));
  install(first);
  EXPECT_EQ(broker().get("gemhost/variables/vid/temp")->getLongValue(), 21);
  // Model item topics are only lower-cased: blanks stay.
  EXPECT_EQ(broker().get("gemhost/variables/ceid/lot start")->getStringValue(), "{}");
  EXPECT_EQ(broker().get("gemhost/variables/vid/alcd")->getStringValue(), "0");

  // "Temp" is absent from the second model, which is what ends its link. Its source stays in the
  // bean, so it can still be given a value below.
  gem::GemHostModel second;
  second.addVID("Pressure", 2, 2, 54);
  provide("VID.Pressure", dataflow::ValueObject::getValueObject(int64_t{5}));
  install(second);
  EXPECT_EQ(broker().get("gemhost/variables/vid/pressure")->getLongValue(), 5);

  // The old variable's topic keeps its last value and is no longer fed.
  bean_->publishValue("VID.Temp", dataflow::ValueObject::getValueObject(int64_t{99}));
  bean_->publishValue("VID.Pressure", dataflow::ValueObject::getValueObject(int64_t{6}));
  // Temp was set to 99 and Pressure to 6 through the same bean. The 6 shows that publishing still
  // works, so the 21 that remains means that the old link is gone.
  EXPECT_EQ(broker().get("gemhost/variables/vid/temp")->getLongValue(), 21);
  EXPECT_EQ(broker().get("gemhost/variables/vid/pressure")->getLongValue(), 6);
}

TEST_F(ModelChange, AModelInstalledBeforeTheToolIsWalkedKeepsItsTopicsAsTheyAre) {
  // A settings file's model is installed while the project starts, before the bridge walks the
  // tool's components: the walk meets the model's data sources linked already.
  gem::GemHostModel model;
  model.addVID("Flow", 3, 2, 54);
  provide("VID.Flow", dataflow::ValueObject::getValueObject(int64_t{7}));
  install(model);
  // Begins after install(), so the captured lines come from the walk alone.
  const broker::test_support::LogCapture log("NativeWrapper");
  wrapper_->populateServer(toolContainer("GEMHost"), "");
  for (const auto& line : log.messages()) EXPECT_EQ(line.find("Duplicate Name"), std::string::npos) << line;
  bean_->publishValue("VID.Flow", dataflow::ValueObject::getValueObject(int64_t{8}));
  // The link made by install() still feeds the topic after the walk: 7 was there before, and the 8
  // published now gets through.
  EXPECT_EQ(broker().get("gemhost/variables/vid/flow")->getLongValue(), 8);
}

TEST_F(ModelChange, MissingAlarmItemIsReportedToTheCaller) {
  // One of the four sources from SetUp is taken away. The model installed next is empty, so the
  // exception is due to the alarm item and not to anything the model lists.
  bean_->removeDataSource("Alarm.ALTX");
  EXPECT_THROW(install(gem::GemHostModel()), std::exception);
}

}  // namespace
}  // namespace corvane::bridge
