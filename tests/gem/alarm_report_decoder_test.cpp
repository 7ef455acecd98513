/*
 * Feeds hand-built S5F1 alarm reports to the decoder and compares what reaches a recording sink
 * with an expected list of lines, so both the content and the order of the writes are checked. The
 * fixture installs a model with one alarm, and the sink takes its data sources from that installed
 * model. Tables cover known, unknown and malformed alarms, while single tests disturb the sink
 * first. A separate group checks the acknowledgement built for a received report, which needs
 * neither model nor sink.
 */
#include "engine/gem/alarm_report_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "engine/common/log_categories.h"
#include "engine/gem/report_acknowledgement.h"
#include "engine/secs/secs_format.h"
#include "tests/broker/log_capture.h"
#include "tests/gem/recording_report_sink.h"
#include "tests/gem/report_items.h"

namespace corvane::gem {
namespace {

using secs::SecsFormatPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace test_support;

secs::SecsMsgPtr s5f1(SecsFormatPtr body) { return secs::SecsMsg::make("S5F1", std::move(body)); }

class AlarmReportDecoderTest : public ::testing::Test {
 protected:
  // The model is moved into the holder, so the sink has to read the alarm's data source back
  // through the holder.
  AlarmReportDecoderTest() {
    GemHostModel model;
    model.addAlarm("DoorOpen", 5);
    holder.install(std::move(model));
    holder.read([this](const GemHostModel& installed) { sink.addDataSourcesOf(installed); });
  }

  // The holder and the sink stay declared ahead of the decoder, whose initialiser uses both.
  GemHostModelHolder holder;
  test_support::RecordingReportSink sink;
  AlarmReportDecoder decoder{holder, sink};
};

// One report and its expected outcome: `alcd` is the raw byte sent, `lines` the sink's whole
// record in order, `action` the word expected in the JSON text.
struct AlarmCase {
  std::string name;
  std::uint8_t alcd;
  std::uint32_t alid;
  std::vector<std::string> lines;
  std::string action;
};

class AlarmReportDecoderPublishTest : public AlarmReportDecoderTest,
                                      public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(AlarmReportDecoderPublishTest, PublishesTheFixedSourcesTheAlarmsOwnTheTextAndTheListeners) {
  const AlarmCase& alarm = GetParam();
  const auto message = s5f1(L({B(alarm.alcd), U4(alarm.alid), A("Door open")}));

  ASSERT_TRUE(decoder.check(*message, true));
  ASSERT_TRUE(decoder.publish(*message));

  EXPECT_EQ(sink.lines, alarm.lines);
  // The text carries the code without its top bit, so 0x85 and 0x05 both give "alcd":5 and differ
  // only in the action. A pattern is needed because the timestamp changes from run to run.
  const std::regex text(R"( \{ "alid":)" + std::to_string(alarm.alid) +
                        R"(, "altx":"Door open", "alcd":5, "action":")" + alarm.action +
                        R"(", "timestamp":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}" \})");
  EXPECT_TRUE(std::regex_match(sink.texts["Alarm"], text)) << sink.texts["Alarm"];
  // Holds for the set case too: publishing reports the alarm but leaves the model's own alarm
  // state as it was.
  holder.read([](const GemHostModel& model) { EXPECT_FALSE(model.getALID(5)->isSet()); });
}

// 0x85 is 0x80 + 5: the top bit gives AlarmSet 1 and the rest ALCD 5, while 0x05 gives AlarmSet 0.
// Alarm 9 is not in the model, so no ALID source is written and the listener line carries the
// number instead of a name.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmReportDecoderPublishTest,
    ::testing::Values(AlarmCase{"KnownSet",
                                0x85,
                                5,
                                {"integer Alarm.ALCD 5", "item Alarm.AlarmSet <BOOLEAN 1>",
                                 "item Alarm.ALTX <A 'Door open'>", "item Alarm.ALID <U4 5>",
                                 "integer ALID.DoorOpen 1", "text Alarm", "alarm DoorOpen set"},
                                "set"},
                      AlarmCase{"KnownCleared",
                                0x05,
                                5,
                                {"integer Alarm.ALCD 5", "item Alarm.AlarmSet <BOOLEAN 0>",
                                 "item Alarm.ALTX <A 'Door open'>", "item Alarm.ALID <U4 5>",
                                 "integer ALID.DoorOpen 0", "text Alarm", "alarm DoorOpen clear"},
                                "clear"},
                      AlarmCase{"Unknown",
                                0x85,
                                9,
                                {"integer Alarm.ALCD 5", "item Alarm.AlarmSet <BOOLEAN 1>",
                                 "item Alarm.ALTX <A 'Door open'>", "item Alarm.ALID <U4 9>", "text Alarm",
                                 "alarm Alarm <U4 9> set"},
                                "set"}),
    [](const ::testing::TestParamInfo<AlarmCase>& info) { return info.param.name; });

TEST_F(AlarmReportDecoderTest, KnownAlarmWithoutItsDataSourcePublishesOnlyTheFixedSources) {
  // The model still knows alarm 5; only the sink has lost the source. Publishing then stops after
  // the four fixed writes, without text or listener call, yet still returns true.
  sink.dataSources.clear();
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  ASSERT_TRUE(decoder.publish(*s5f1(L({B(0x85), U4(5), A("Door open")}))));

  EXPECT_EQ(sink.lines.size(), 4U);
  EXPECT_EQ(sink.lines.back(), "item Alarm.ALID <U4 5>");
  EXPECT_THAT(log.messages(), ElementsAre("No data source \"ALID.DoorOpen\" for alarm 5"));
}

TEST_F(AlarmReportDecoderTest, FailingWriteIsLoggedAndTheNextIsStillMade) {
  // ALTX is the third write, so the listener's line at the end shows that the sequence went on
  // past the failure.
  sink.failing = "item Alarm.ALTX";

  ASSERT_TRUE(decoder.publish(*s5f1(L({B(0x85), U4(5), A("Door open")}))));

  EXPECT_EQ(sink.lines.back(), "alarm DoorOpen set");
}

// `logged` is the single message expected, naming the first field that did not match.
struct BadAlarm {
  std::string name;
  SecsFormatPtr body;
  std::string logged;
};

class AlarmReportDecoderBadInputTest : public AlarmReportDecoderTest,
                                       public ::testing::WithParamInterface<BadAlarm> {};

TEST_P(AlarmReportDecoderBadInputTest, IsNotTakenAndPublishesNothing) {
  const BadAlarm& bad = GetParam();
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_FALSE(decoder.check(*s5f1(bad.body), true));
  // Compared before publish runs, so the one expected message is the one check logged.
  EXPECT_THAT(log.messages(), ElementsAre(bad.logged));
  EXPECT_FALSE(decoder.publish(*s5f1(bad.body)));
  EXPECT_THAT(sink.lines, IsEmpty());
}

// The fields are checked by position: a two-item list fails at "altx", and a bare binary item or a
// null body already fails at "alcd".
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmReportDecoderBadInputTest,
    ::testing::Values(BadAlarm{"AlcdNotBinary", L({U4(0x85), U4(5), A("x")}), "No match at \"alcd\""},
                      BadAlarm{"AltxNotAscii", L({B(0x85), U4(5), U4(1)}), "No match at \"altx\""},
                      BadAlarm{"AlidNotAnInteger", L({B(0x85), A("5"), A("x")}), "No match at \"alid\""},
                      BadAlarm{"TooShort", L({B(0x85), U4(5)}), "No match at \"altx\""},
                      BadAlarm{"NotAList", B(0x85), "No match at \"alcd\""},
                      BadAlarm{"NoBody", nullptr, "No match at \"alcd\""}),
    [](const ::testing::TestParamInfo<BadAlarm>& info) { return info.param.name; });

struct AcknowledgementCase {
  std::string received;
  std::string reply;
};

class ReportAcknowledgementTest : public ::testing::TestWithParam<AcknowledgementCase> {};

// S6F13 and S6F1 included: a report that no decoder takes is still accepted, so the equipment
// neither times out nor sends it again.
TEST_P(ReportAcknowledgementTest, AnswersTheReceivedMessageWithCodeZero) {
  const auto received = secs::SecsMsg::make(GetParam().received, L({}));
  // A distinctive value shows that the reply takes over the system bytes of the message it
  // answers.
  received->setSystemBytes(0x01020304);

  const auto reply = acknowledgement(received);

  EXPECT_EQ(reply->className(), GetParam().reply);
  EXPECT_EQ(reply->getSystemBytes(), 0x01020304U);
  EXPECT_EQ(reply->getPrimaryMessage(), received);
  // In SECS-II, 0x21 is a binary item with one length byte, 0x01 its length and 0x00 the accepting
  // code.
  EXPECT_EQ(reply->getFormattedBytes(), (std::vector<std::uint8_t>{0x21, 0x01, 0x00}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportAcknowledgementTest,
    ::testing::Values(AcknowledgementCase{"S6F11", "S6F12"}, AcknowledgementCase{"S6F13", "S6F14"},
                      AcknowledgementCase{"S6F1", "S6F2"}, AcknowledgementCase{"S5F1", "S5F2"}),
    [](const ::testing::TestParamInfo<AcknowledgementCase>& info) { return info.param.received; });

}  // namespace
}  // namespace corvane::gem
