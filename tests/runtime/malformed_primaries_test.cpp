// Malformed reports from the equipment, sent as raw bytes on the HSMS link of a running GEM host:
// each is answered (S9F7 quoting its header when the host cannot read it, a non-zero ACKC5 or
// ACKC6 when it can read it but not use it) and none puts a value anywhere.
#include <gtest/gtest.h>

#include <map>

#include "tests/runtime/gem_host_fixture.h"

namespace corvane::runtime::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds alarm 5 and trace 7 to the event model, the same IDs the cases below send. The host knows
// them, so a refusal comes from the shape of the message and not from an unknown ID.
gem::GemHostModel reportModel() {
  gem::GemHostModel model = eventModel();
  model.addAlarm("DoorOpen", 5);
  model.addTRID("Trace1", 7, {100}, 300, 300, 25, 0.5);
  return model;
}

Bytes encoded(const secs::SecsFormatPtr& item) { return item->getFormattedBytes(); }

// Puts encoded items behind hand-written list headers, which allows a list to announce another
// number of items than really follows.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Precondition: dropped is not larger than the size, since the unsigned subtraction would wrap.
// The lengths inside stay as they were: cut(kEvent, 2) leaves a text that announces four
// characters and has only "ID".
Bytes cut(Bytes bytes, std::size_t dropped) {
  bytes.resize(bytes.size() - dropped);
  return bytes;
}

// `depth` lists, each holding the next, around a U4.
Bytes nested(std::size_t depth) {
  Bytes bytes;
  // 0x01 is a list with one length byte and the second 0x01 its count, so each level costs two
  // bytes. A depth of 70 gives 140 bytes plus the six of the U4.
  for (std::size_t i = 0; i < depth; ++i) bytes.insert(bytes.end(), {0x01, 0x01});
  return joined({bytes, encoded(u4(1))});
}

secs::SecsFormatPtr u2(std::uint16_t v) { return std::make_shared<secs::SecsFormat52>(v); }
secs::SecsFormatPtr emptyU4() {
  // The item is built with a value first and then emptied, so it keeps the U4 format while
  // carrying no number. A reader finds a valid item there but nothing to use as an ID.
  auto item = std::make_shared<secs::SecsFormat54>(std::uint32_t{0});
  item->setLength(0);
  return item;
}
secs::SecsFormatPtr emptyBinary() { return std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>{}); }

// The well-formed event that the cases damage: DATAID 7, CEID 300 and report 200 with the values
// 23 and "IDLE". It is also sent unchanged at the end, which shows that the damage alone caused
// the refusals.
const Bytes kEvent = encoded(l({u2(7), u2(300), l({l({u4(200), l({u4(23), a("IDLE")})})})}));
const Bytes kAlarm = encoded(l({b(0x85), u4(5), a("door")}));

// What every data source of the host holds, by name: its value, time and quality.
using Snapshot = std::map<std::string, std::string>;

class MalformedPrimaries : public GemHostTest {
 protected:
  // Keys are "bean>output". The time is part of each entry, so writing an equal value again still
  // shows as a change when its time differs. Each output must already hold a value object, because
  // it is read without a check.
  Snapshot snapshot() {
    Snapshot values;
    // The casts give the beans one common pointer type, which the braced list needs for its
    // element type to be deduced.
    for (const auto& bean : {std::static_pointer_cast<dataflow::SimpleDataSource>(tool->getHostIDBean()),
                             std::static_pointer_cast<dataflow::SimpleDataSource>(tool->getMessageBean("EventMessage")),
                             std::static_pointer_cast<dataflow::SimpleDataSource>(tool->getMessageBean("Alarm")),
                             std::static_pointer_cast<dataflow::SimpleDataSource>(tool->getMessageBean("TraceData"))}) {
      for (const auto& name : bean->getOutPortNames()) {
        const auto value = bean->getDataSource(name)->getValueObject();
        values[bean->getName() + ">" + name] = value->getStringValue() + " at " + std::to_string(value->getTime()) +
                                               " quality " + std::to_string(value->getQuality());
      }
    }
    return values;
  }
};

// One object listens for events, alarms and traces and records them in a single list, so one check
// for emptiness covers all three kinds.
class Heard : public EventListener, public AlarmListener, public TraceListener {
 public:
  void eventReceived(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>&) override {
    heard.add("event " + event.getName());
  }
  void alarmReceived(const gem::AlarmValues& alarm) override { heard.add("alarm " + alarm.alarmName); }
  void traceReceived(std::int64_t trid, const std::vector<gem::GemValueVariable>&) override {
    heard.add("trace " + std::to_string(trid));
  }
  Recorded<std::string> heard;
};

TEST_F(MalformedPrimaries, AreAnsweredAndPublishNothing) {
  startOperational(reportModel());
  const auto heard = std::make_shared<Heard>();
  tool->listeners().setGlobalEventListener(heard);
  tool->listeners().addAlarmListener(heard);
  tool->listeners().addTraceListener(heard);

  struct Answer {
    int stream;
    int function;  // 9/7 quotes the header; otherwise the one-byte code must not be 0
  };
  // S9F7 is the answer to a body that cannot be read, whichever primary carried it. The other
  // three are the normal replies, whose function is one above that of the primary: 6/11 gets 6/12,
  // 5/1 gets 5/2 and 6/1 gets 6/2.
  constexpr Answer kIllegalData{9, 7};
  constexpr Answer kEventRefused{6, 12};
  constexpr Answer kAlarmRefused{5, 2};
  constexpr Answer kTraceRefused{6, 2};
  struct Case {
    const char* what;
    int stream;
    int function;
    Bytes body;
    Answer answer;
  };
  // The same defect can get a different answer in another message: a CEID sent as text is refused
  // in S6F12, while an ALID sent as text gets S9F7. An ID of zero length is refused by the normal
  // reply in events, alarms and traces alike. In the hand-written bytes the counts are the point:
  // A9 C8 announces 200 bytes of U2 where two follow, and 01 0C announces 12 values where nine
  // follow.
  const std::vector<Case> cases{
      {"an event cut inside an item", 6, 11, cut(kEvent, 2), kIllegalData},
      {"an event cut inside a length", 6, 11, Bytes(kEvent.begin(), kEvent.begin() + 1), kIllegalData},
      {"a DATAID that is a list", 6, 11, encoded(l({l({}), u2(300), l({})})), kIllegalData},
      {"lists nested 70 deep", 6, 11, nested(70), kIllegalData},
      {"lists nested 5,000 deep", 6, 11, nested(5000), kIllegalData},
      {"a list announcing 3 items with 2 present", 6, 11, Bytes{0x01, 0x03, 0xA9, 0x02, 0x00, 0x07, 0xA9, 0x02, 0x01, 0x2C},
       kIllegalData},
      {"a report announcing 12 values of 9", 6, 11,
       joined({Bytes{0x01, 0x03}, encoded(u2(7)), encoded(u2(300)), Bytes{0x01, 0x01, 0x01, 0x02}, encoded(u4(200)),
               Bytes{0x01, 0x0C}, encoded(u4(1)), encoded(u4(2)), encoded(u4(3)), encoded(u4(4)), encoded(u4(5)),
               encoded(u4(6)), encoded(u4(7)), encoded(u4(8)), encoded(u4(9))}),
       kIllegalData},
      {"a list counting 0xFFFFFF items", 6, 11, joined({Bytes{0x03, 0xFF, 0xFF, 0xFF}, encoded(u2(7))}), kIllegalData},
      {"a format byte without length bytes", 6, 11, joined({Bytes{0x01, 0x03}, encoded(u2(7)), Bytes{0xA8}}),
       kIllegalData},
      {"a length past the end", 6, 11, joined({Bytes{0x01, 0x03}, encoded(u2(7)), Bytes{0xA9, 0xC8, 0x01, 0x2C}}),
       kIllegalData},
      {"a U4 of 5 bytes", 6, 11,
       joined({Bytes{0x01, 0x03}, encoded(u2(7)), Bytes{0xB1, 0x05, 0, 0, 1, 0x2C, 0}, encoded(l({}))}), kIllegalData},
      {"a format without an item class", 6, 11, joined({Bytes{0x01, 0x03}, encoded(u2(7)), Bytes{0x45, 0x01, 0x41}, encoded(l({}))}),
       kIllegalData},
      {"an event without body", 6, 11, Bytes{}, kIllegalData},
      {"an item after the body", 6, 11, joined({kEvent, encoded(u4(1))}), kIllegalData},
      {"a stray byte after the body", 6, 11, joined({kEvent, Bytes{0x00}}), kIllegalData},
      {"a CEID as text", 6, 11, encoded(l({u2(7), a("300"), l({})})), kEventRefused},
      {"a zero-length CEID", 6, 11, encoded(l({u2(7), emptyU4(), l({})})), kEventRefused},
      {"a zero-length DATAID", 6, 11, encoded(l({emptyU4(), u2(300), l({})})), kEventRefused},
      {"an alarm cut inside an item", 5, 1, cut(kAlarm, 1), kIllegalData},
      {"an alarm without body", 5, 1, Bytes{}, kIllegalData},
      {"an alarm that is no list", 5, 1, encoded(b(0x85)), kIllegalData},
      {"an ALCD that is a U1", 5, 1, encoded(l({std::make_shared<secs::SecsFormat51>(std::uint8_t{5}), u4(5), a("door")})),
       kIllegalData},
      {"an ALID as text", 5, 1, encoded(l({b(0x85), a("5"), a("door")})), kIllegalData},
      {"an ALTX that is a U4", 5, 1, encoded(l({b(0x85), u4(5), u4(1)})), kIllegalData},
      {"an alarm nested too deep", 5, 1, nested(70), kIllegalData},
      {"a zero-length ALID", 5, 1, encoded(l({b(0x85), emptyU4(), a("door")})), kAlarmRefused},
      // A list shorter than its structure still reads; it lacks what the host needs.
      {"an alarm without its text", 5, 1, encoded(l({b(0x85), u4(5)})), kAlarmRefused},
      {"a zero-length ALCD", 5, 1, encoded(l({emptyBinary(), u4(5), a("door")})), kAlarmRefused},
      {"a trace cut inside an item", 6, 1, cut(encoded(l({u4(7), u4(1), a("2024030514070912"), l({u4(42)})})), 3),
       kIllegalData},
      {"a zero-length TRID", 6, 1, encoded(l({emptyU4(), u4(1), a("2024030514070912"), l({u4(42)})})), kTraceRefused},
  };

  // The zero timeout takes only what has already arrived, so the loop ends as soon as the queue is
  // empty.
  while (equipment.next(0ms)) {
    // What the start-up sent is not the answer to anything here.
  }
  const Snapshot before = snapshot();
  for (const auto& c : cases) {
    // The returned header bytes are kept because both kinds of answer are checked against them:
    // S9F7 repeats them whole, a normal reply shares their system bytes.
    const auto header = equipment.sendRaw(c.stream, c.function, true, c.body);
    // Takes the next message whatever it is, so an unexpected one fails the comparison below
    // instead of being skipped.
    const auto answer = equipment.next();
    ASSERT_TRUE(answer) << c.what << ": no answer";
    ASSERT_EQ(std::pair(answer->header.stream(), answer->header.function()),
              std::pair(c.answer.stream, c.answer.function))
        << c.what;
    ASSERT_TRUE(answer->body) << c.what;
    const Bytes code = answer->body->getFormattedBytes();
    if (c.answer.stream == 9) {
      EXPECT_EQ(answer->body->formatCode(), secs::FormatCode::Binary) << c.what;
      // The first two bytes are the item's own format byte and length byte. What follows must be
      // the header exactly as it was sent.
      EXPECT_EQ(Bytes(code.begin() + 2, code.end()), Bytes(header.begin(), header.end())) << c.what;
    } else {
      // The reply goes with the primary's system bytes.
      EXPECT_EQ(answer->header.systemBytes, secs::hsms::HsmsHeader::decode(header).systemBytes) << c.what;
      // A one-byte binary item encodes to three bytes: 21 for the format with one length byte, 01
      // for the length, then the code. The assertion stops the test before code[2] could be read
      // from a shorter body.
      ASSERT_EQ(code.size(), 3u) << c.what;
      EXPECT_EQ(code[0], 0x21) << c.what;
      EXPECT_NE(code[2], 0) << c.what;
    }
  }
  // The link handles one message at a time: once the annotated report is acknowledged, every
  // row before it was handled completely.
  equipment.sendRaw(6, 13, true, encoded(l({})));
  ASSERT_TRUE(equipment.take(6, 14));
  // Comparing the maps covers their keys too, so an output that a malformed report had added would
  // also be noticed.
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(heard->heard.values().empty());

  // A well-formed event after them all is still decoded, and the snapshot sees what it writes.
  const auto json = std::make_shared<ValueWatch>();
  // The watch is attached before the event goes out, so its JSON value cannot be missed.
  json->follow(tool->getMessageBean("EventMessage")->getDataSource("JSON"), json);
  equipment.sendRaw(6, 11, true, kEvent);
  const auto ack = equipment.take(6, 12);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->body->getFormattedBytes(), encoded(b(0)));
  // The acknowledge alone does not show that the values are out, so the test waits for the JSON
  // before it reads the listener and the snapshot.
  ASSERT_EQ(json->values.waitFor(1).size(), 1u);
  EXPECT_EQ(heard->heard.values(), std::vector<std::string>{"event Event1"});
  const Snapshot after = snapshot();
  std::vector<std::string> written;
  for (const auto& [name, value] : after) {
    // at() throws for a name that the first snapshot lacks, so the event may change outputs but
    // not add any.
    if (before.at(name) != value) written.push_back(name);
  }
  // The map hands out its names sorted, so this list has to be in alphabetical order. It must be
  // complete as well: a changed alarm or trace output would appear here and fail the test.
  EXPECT_EQ(written, (std::vector<std::string>{"EventMessage>goodstatus", "EventMessage>json",
                                               "EventMessage>lastevent", "EventMessage>lasteventname",
                                               "EventMessage>responsestatus", "Variables>ceid.event1",
                                               "Variables>rptid.report1", "Variables>rptid.report1.database",
                                               "Variables>vid.state", "Variables>vid.temp"}));
}

}  // namespace
}  // namespace corvane::runtime::test
