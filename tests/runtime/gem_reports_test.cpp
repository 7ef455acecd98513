// The GEM host controller's report path over HSMS against a scripted equipment: every report is
// acknowledged before anything of it is published, then lands in the host ID bean's data
// sources, the event bean's outputs and the listeners; events and unclaimed reports the model
// cannot decode are still acknowledged; alarms, traces and multi-block inquiries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/secs_format_value_object.h"
#include "engine/runtime/trace_initialization_send.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "tests/runtime/gem_host_fixture.h"

namespace corvane::runtime::test {
namespace {

using dataflow::ValueObjectPtr;

// Ids sent with this are what make the tests expect 52 as the learned id format; `u4` serves where
// an item should differ from that.
secs::SecsFormatPtr u2(std::uint16_t v) { return std::make_shared<secs::SecsFormat52>(v); }

gem::GemHostModel reportModel() {
  gem::GemHostModel model = eventModel();
  model.addCeid("Event2", 301, {}, true);
  model.addAlarm("DoorOpen", 5);
  model.addTRID("Trace1", 7, {100}, 300, 301, 25, 0.5);
  return model;
}

// S6F11 of Event1 with its one report.
secs::SecsFormatPtr event1(std::uint32_t temp, std::string state) {
  // The values carry no ids of their own and are matched by position with the report's variables:
  // with 23 and "IDLE", Temp becomes 23 and State becomes "IDLE". The data id and event id are U2,
  // the report id is U4.
  return l({u2(7), u2(300), l({l({u4(200), l({u4(temp), a(std::move(state))})})})});
}

// Comparing encoded bytes checks the format and length as well as the value. A null item gives an
// empty vector, so a message without a body fails the comparison instead of being dereferenced.
std::vector<std::uint8_t> bytes(const secs::SecsFormatPtr& item) {
  return item ? item->getFormattedBytes() : std::vector<std::uint8_t>{};
}

// The tests expect this same body in the replies to events, traces and alarms and in the
// multi-block grants.
const std::vector<std::uint8_t> kAccepted = bytes(b(0));

// Runs `onEvent` before it records the event, so whoever sees the entry in `events` can also rely
// on what the hook did.
class EventLog : public EventListener {
 public:
  void eventReceived(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports) override {
    if (onEvent) onEvent();
    events.add({event.getName(), reports.size()});
  }
  // Optional, and read without a lock on the delivering thread, so set it before the listener is
  // registered.
  std::function<void()> onEvent;
  Recorded<std::pair<std::string, std::size_t>> events;
};

class GemReports : public GemHostTest {
 protected:
  // Every message before it was handled completely once its S6F14 comes back: one link's
  // messages are handled one at a time, in order.
  void settle() {
    equipment.send(6, 13, true, l({}));
    // Taking the reply also removes it from the equipment's received messages. A failed assertion
    // here returns from settle only, and the calling test goes on.
    ASSERT_TRUE(equipment.take(6, 14));
  }
  // The data source must exist, since the result is dereferenced unchecked; a test of a name that
  // may be absent asks hasDataSource first.
  ValueObjectPtr valueOf(const std::string& name) {
    return tool->getHostIDBean()->getDataSource(name)->getValueObject();
  }
};

TEST_F(GemReports, AnEventIsAcknowledgedFirstThenLandsInTheHostIdBeanAndTheEventBean) {
  startOperational(reportModel());
  // Called on the receiving thread while the event is published: its S6F12 is out already.
  const auto listener = std::make_shared<EventLog>();
  std::optional<ReceivedMessage> ackSeenDuringPublish;
  listener->onEvent = [&] { ackSeenDuringPublish = equipment.take(6, 12); };
  tool->listeners().setGlobalEventListener(listener);
  const auto ofEvent1 = std::make_shared<EventLog>();
  tool->listeners().addEventListener(300, ofEvent1);
  // The bean's JSON value is the last thing an event writes, once.
  const auto json = std::make_shared<ValueWatch>();
  json->follow(tool->getMessageBean("EventMessage")->getDataSource("JSON"), json);

  equipment.send(6, 11, true, event1(23, "IDLE"));

  ASSERT_EQ(json->values.waitFor(1).size(), 1u);
  ASSERT_TRUE(ackSeenDuringPublish);
  EXPECT_EQ(bytes(ackSeenDuringPublish->body), kAccepted);
  EXPECT_EQ(listener->events.values(), (std::vector<std::pair<std::string, std::size_t>>{{"Event1", 1}}));
  EXPECT_EQ(ofEvent1->events.waitFor(1), (std::vector<std::pair<std::string, std::size_t>>{{"Event1", 1}}));

  const auto temp = std::dynamic_pointer_cast<SecsFormatValueObject>(valueOf("VID.Temp"));
  ASSERT_TRUE(temp) << "a variable's data source carries the received item";
  EXPECT_EQ(temp->getSecsFormat()->formatCode(), secs::FormatCode::U4);
  EXPECT_EQ(temp->getLongValue(), 23);
  EXPECT_EQ(temp->getQuality(), dataflow::ValueObjectInterface::QUALITY_GOOD);
  EXPECT_EQ(valueOf("VID.State")->getStringValue(), "IDLE");
  EXPECT_EQ(valueOf("VID.State")->getType(), dataflow::ValueObjectInterface::STRINGTYPE);

  const auto report = nlohmann::json::parse(valueOf("RPTID.Report1")->getStringValue());
  EXPECT_EQ(report["rptid"], 200);
  EXPECT_TRUE(report.contains("Report1"));
  const auto event = nlohmann::json::parse(valueOf("CEID.Event1")->getStringValue());
  EXPECT_EQ(event["ceid"], 300);
  EXPECT_TRUE(event.contains("Event1"));

  const auto database = valueOf("RPTID.Report1.database");
  EXPECT_EQ(database->getStringValue(), "Report1");
  const auto map = database->getProperty("MAP");
  ASSERT_TRUE(map);
  const auto* entries = map->getIf<dataflow::ValueObjectList>();
  ASSERT_TRUE(entries);
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& entry : *entries) {
    named.emplace_back(entry->getProperty(std::string(dataflow::ValueObjectInterface::NAME))->toString(),
                       entry->getStringValue());
  }
  EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{
                       {"Temp", "23"}, {"State", "IDLE"}, {"CEID", "300"}, {"EventName", "Event1"}}));

  const auto bean = tool->getMessageBean("EventMessage");
  EXPECT_EQ(bean->getDataSource("LastEvent")->getLongValue(), 300);
  EXPECT_EQ(bean->getDataSource("LastEventName")->getStringValue(), "Event1");
  EXPECT_EQ(bean->getDataSource("JSON")->getStringValue(), valueOf("CEID.Event1")->getStringValue());
  EXPECT_EQ(json->values.waitFor(2, 100ms).size(), 1u) << "the event's JSON text is published once";
  // The formats the equipment used are the ones the next start-up sends.
  EXPECT_EQ(tool->modelKeeper().getDataIdSecsFormat(), 52);
  EXPECT_EQ(tool->modelKeeper().getCeidSecsFormat(), 52);
}

TEST_F(GemReports, TheReplyToAnEventReportRequestIsDecodedByTheEventReportDataBean) {
  // The S6F16 reply has the same structure as an S6F11, so event1 serves as its body; 77 and
  // "DONE" tell its values from those of other tests.
  equipment.answer(6, 15, CannedReply::reply(event1(77, "DONE")));
  startOperational(reportModel());
  const auto request = tool->getMessageBean("EventReportRequest");
  request->setItem("CEID", u2(300));

  // Returns the bean that decoded the reply, not the request bean it is called on. The values are
  // already published when it returns, so they are checked without waiting.
  const auto decodedBy = request->sendMessageAndWait();

  const auto sent = equipment.take(6, 15);
  ASSERT_TRUE(sent);
  EXPECT_EQ(bytes(sent->body), bytes(u2(300)));
  ASSERT_TRUE(decodedBy);
  EXPECT_EQ(decodedBy->getName(), "EventReportData");
  EXPECT_EQ(valueOf("VID.Temp")->getLongValue(), 77);
  EXPECT_EQ(valueOf("VID.State")->getStringValue(), "DONE");
}

TEST_F(GemReports, AnEventTheModelLacksIsAcknowledgedAndPublishedUnderItsId) {
  startOperational(reportModel());
  const auto listener = std::make_shared<EventLog>();
  tool->listeners().setGlobalEventListener(listener);

  equipment.send(6, 11, true, l({u2(7), u2(999), l({})}));

  const auto ack = equipment.take(6, 12);
  ASSERT_TRUE(ack);
  EXPECT_EQ(bytes(ack->body), kAccepted);
  settle();
  EXPECT_EQ(listener->events.values(), (std::vector<std::pair<std::string, std::size_t>>{{"Unnamed CEID 999", 0}}));
  ASSERT_TRUE(tool->getHostIDBean()->hasDataSource("CEID.999"));
  EXPECT_EQ(nlohmann::json::parse(valueOf("CEID.999")->getStringValue())["ceid"], 999);
  // Nothing of the model's variables was written for it.
  EXPECT_FALSE(std::dynamic_pointer_cast<SecsFormatValueObject>(valueOf("VID.Temp")));
}

TEST_F(GemReports, ReportsNoDecoderTakesAreStillAcknowledged) {
  startOperational(reportModel());
  struct Unclaimed {
    const char* what;
    int function;
    secs::SecsFormatPtr body;
    std::uint8_t ackc6;
  };
  for (const auto& [what, function, body, ackc6] : std::vector<Unclaimed>{
           {"annotated event report", 13, l({u2(1), u2(300), l({})}), 0},
           // Read but of no use: not accepted.
           {"trace of a TRID the model lacks", 1, l({u4(99), u4(1), a("240305140709"), l({u4(1)})}), 1}}) {
    equipment.send(6, function, true, body);
    const auto ack = equipment.take(6, function + 1);
    ASSERT_TRUE(ack) << what;
    EXPECT_EQ(bytes(ack->body), bytes(b(ackc6))) << what;
  }
}

// Keeps a copy of the whole alarm, so the test can look at it after the callback has returned.
class AlarmLog : public AlarmListener {
 public:
  void alarmReceived(const gem::AlarmValues& alarm) override { alarms.add(alarm); }
  Recorded<gem::AlarmValues> alarms;
};

TEST_F(GemReports, AlarmsSetAndClearTheirDataSourceAndReachTheListeners) {
  startOperational(reportModel());
  const auto listener = std::make_shared<AlarmLog>();
  tool->listeners().addAlarmListener(listener);
  struct Case {
    std::uint8_t alcd;
    std::uint32_t alid;
    std::string name;
    std::int64_t alarmSource;  // "ALID.DoorOpen" afterwards
    std::string action;
  };
  const std::vector<Case> cases{{0x85, 5, "DoorOpen", 1, "set"},
                                {0x05, 5, "DoorOpen", 0, "clear"},
                                {0x81, 77, "Alarm <U4 77>", 0, "set"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    equipment.send(5, 1, true, l({b(c.alcd), u4(c.alid), a("door")}));
    const auto ack = equipment.take(5, 2);
    ASSERT_TRUE(ack) << c.name;
    EXPECT_EQ(bytes(ack->body), kAccepted);
    const auto heard = listener->alarms.waitFor(i + 1);
    ASSERT_EQ(heard.size(), i + 1);
    EXPECT_EQ(heard.back().alarmName, c.name);
    EXPECT_EQ(heard.back().isSet(), c.action == "set");
    EXPECT_EQ(valueOf("ALID.DoorOpen")->getLongValue(), c.alarmSource) << c.name;
    EXPECT_EQ(valueOf("Alarm.ALCD")->getLongValue(), c.alcd & 0x7F);
    EXPECT_EQ(valueOf("Alarm.AlarmSet")->getBoolValue(), c.action == "set");
    EXPECT_EQ(valueOf("Alarm.ALID")->getLongValue(), c.alid);
    EXPECT_EQ(nlohmann::json::parse(valueOf("Alarm")->getStringValue())["action"], c.action);
  }
}

// Records the trace id and how many variables came with it; the sampled value itself is checked
// through VID.Temp.
class TraceLog : public TraceListener {
 public:
  void traceReceived(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables) override {
    traces.add({trid, variables.size()});
  }
  Recorded<std::pair<std::int64_t, std::size_t>> traces;
};

TEST_F(GemReports, TheStartAndEndEventsOfATraceStartAndStopItAndItsDataIsPublished) {
  equipment.answer(2, 23, CannedReply::reply(b(0)));
  startOperational(reportModel());
  const auto listener = std::make_shared<TraceLog>();
  tool->listeners().addTraceListener(listener);

  equipment.send(6, 11, true, event1(1, "RUN"));
  const auto started = equipment.take(2, 23);
  ASSERT_TRUE(started);
  EXPECT_EQ(bytes(started->body), bytes(l({u4(7), a("00000050"), u4(25), u4(1), l({u4(100)})})));

  equipment.send(6, 1, true, l({u4(7), u4(1), a("2024030514070912"), l({u4(42)})}));
  const auto ack = equipment.take(6, 2);
  ASSERT_TRUE(ack);
  EXPECT_EQ(bytes(ack->body), kAccepted);
  EXPECT_EQ(listener->traces.waitFor(1), (std::vector<std::pair<std::int64_t, std::size_t>>{{7, 1}}));
  settle();
  EXPECT_EQ(valueOf("VID.Temp")->getLongValue(), 42);
  EXPECT_NE(valueOf("TRID.Trace1")->getStringValue().find("2024-03-05 14:07:09.120"), std::string::npos);

  equipment.send(6, 11, true, l({u2(8), u2(301), l({})}));
  const auto stopped = equipment.take(2, 23);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(bytes(stopped->body), bytes(l({u4(7), a("00000050"), u4(0), u4(1), l({})})));
}

TEST(DataSamplePeriod, IsRoundedToTheNearestCentisecondInTwoDigitFields) {
  // 0.29 and 0.57 are a hair below their centiseconds in floating point; 0.999 rounds up a second.
  const std::vector<std::pair<double, std::string>> cases{
      {0.5, "00000050"},     {1.0, "000001"},        {90.0, "000130"},  {0.29, "00000029"},
      {0.57, "00000057"},    {0.999, "000001"},      {3600.25, "01000025"}, {359999.99, "99595999"},
      {359999.996, "995959"}, {400000.0, "995959"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(dataSamplePeriod(seconds), text) << seconds;
}

TEST_F(GemReports, EveryMultiBlockInquiryIsGrantedOnlyWhatTheMessageLimitAccepts) {
  // 1024 bytes in all: a body of 1014 bytes and its header fit, one more byte does not.
  struct Limit {
    Limit() { secs::hsms::HsmsSettings::instance().setMaxMessageLength(1024); }
    ~Limit() { secs::hsms::HsmsSettings::instance().setMaxMessageLength(secs::hsms::HsmsSettings::kDefaultMaxMessageLength); }
  } limit;
  startOperational(reportModel());
  struct Case {
    int stream, function;
    // The members before the announced length.
    std::vector<secs::SecsFormatPtr> leading;
  };
  const auto dataId = [] { return u4(1); };
  const std::vector<Case> cases{
      {2, 39, {dataId()}},           {3, 15, {dataId()}},  {4, 25, {dataId()}},
      {6, 5, {dataId()}},            {7, 1, {a("RECIPE")}}, {13, 11, {dataId(), a("OBJ")}},
      {14, 23, {dataId()}},          {15, 1, {dataId(), a("RCP")}}, {16, 1, {dataId()}},
      {19, 19, {dataId()}},
  };
  const std::vector<std::pair<secs::SecsFormatPtr, std::uint8_t>> lengths{
      {u4(1014), 0}, {u4(1015), 2}, {std::make_shared<secs::SecsFormat50>(std::uint64_t{1} << 63), 2}};
  for (const auto& c : cases) {
    for (const auto& [length, code] : lengths) {
      auto members = c.leading;
      members.push_back(length);
      const auto sent = equipment.send(c.stream, c.function, true, l(members));
      const auto grant = equipment.take(c.stream, c.function + 1);
      ASSERT_TRUE(grant) << c.stream << "/" << c.function;
      EXPECT_EQ(grant->header.systemBytes, sent);
      EXPECT_EQ(bytes(grant->body), bytes(b(code))) << c.stream << "/" << c.function << " " << length->toString();
    }
    // An inquiry that announces no length is granted as before.
    equipment.send(c.stream, c.function, true, l({}));
    const auto grant = equipment.take(c.stream, c.function + 1);
    ASSERT_TRUE(grant) << c.stream << "/" << c.function;
    EXPECT_EQ(bytes(grant->body), kAccepted);
  }
}

TEST_F(GemReports, NoGrantIsSentWhenTheEnginePropertySaysNo) {
  // The leading space and capital letter check that the value is read regardless of both. It must
  // be set before the tool starts.
  embedding::EngineProperties::global().set("corvane.noautomultiblock", " True");
  startOperational(reportModel());
  // The properties are shared by the whole process, so the value must not stay for later tests.
  // The inquiry is sent after this, so the expected silence rests on what was read during
  // start-up.
  embedding::EngineProperties::global().set("corvane.noautomultiblock", "");
  equipment.send(6, 5, true, l({u4(1), u4(100)}));
  settle();
  // No waiting is needed: settle has shown that the S6F5 was handled, so a grant would already
  // have arrived.
  EXPECT_FALSE(equipment.take(6, 6, 0ms));
  // With the property set the inquiry's bean is not there at all, and asking for it by name
  // throws.
  EXPECT_THROW(tool->getMessageBean("MultiblockRequestS6F5"), dataflow::BadParameterException);
}

}  // namespace
}  // namespace corvane::runtime::test
