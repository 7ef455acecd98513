// The decoders of the replies to the host's own requests (S6F20, S1F4) and of trace reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/common/log_categories.h"
#include "engine/gem/individual_report_decoder.h"
#include "engine/gem/status_variable_decoder.h"
#include "engine/gem/trace_decoder.h"
#include "tests/broker/log_capture.h"
#include "tests/gem/recording_report_sink.h"
#include "tests/gem/report_items.h"

namespace corvane::gem {
namespace {

using secs::SecsFormatPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace test_support;

// Builds a fresh model, holder and sink for each test. Report 403 and trace 8 refer to variable
// 77, which does not exist; the model accepts that, and the fault shows only when a message is
// decoded.
class ReplyDecodersTest : public ::testing::Test {
 protected:
  ReplyDecodersTest() {
    GemHostModel model;
    model.addVID("ControlState", 12, 2, 51);
    model.addVID("Temp", 13, 2, 54);
    model.addReport("LotReport", 400, {12, 13}, false);
    model.addReport("EmptyReport", 402, {}, false);
    model.addReport("LostVariable", 403, {77}, false);
    // The trace lists 13 before 12, the reverse of the order in which the variables were added, so
    // a decoder that followed the variable list instead would fail the trace tests.
    model.addTRID("TempTrace", 7, {13, 12}, -1, -1, 10, 0.5);
    model.addTRID("LostTrace", 8, {77}, -1, -1, 10, 0.5);
    holder.install(std::move(model));
    // The data sources are taken from the installed model, because the local one has been moved
    // from.
    holder.read([this](const GemHostModel& installed) { sink.addDataSourcesOf(installed); });
  }

  // A reply linked to the primary it answers; the primary is kept alive by the test.
  secs::SecsMsgPtr reply(const std::string& primaryName, SecsFormatPtr primaryBody, const std::string& name,
                         SecsFormatPtr body) {
    // The fixture holds one primary, and the next call replaces it, so finish with one reply
    // before making another.
    primary = secs::SecsMsg::make(primaryName, std::move(primaryBody));
    auto message = secs::SecsMsg::make(name, std::move(body));
    message->setPrimaryMessage(primary);
    return message;
  }

  std::int64_t currentValue(std::int64_t vid) const {
    // The lookup and the use of the variable both happen inside read(), so the pointer never
    // leaves it. The id must exist in the model, as the result is dereferenced untested.
    return holder.read(
        [vid](const GemHostModel& model) { return model.getVID(vid)->getCurrentValue()->getLongValue(); });
  }

  GemHostModelHolder holder;
  RecordingReportSink sink;
  secs::SecsMsgPtr primary;
};

// S6F20 carries bare values. The report id comes from the primary, the variable ids from report
// 400 in the model, and the two are matched by position: 3 goes to 12 and 40 to 13.
TEST_F(ReplyDecodersTest, IndividualReportPublishesTheReportWithoutAnyEvent) {
  IndividualReportDecoder decoder(holder, sink);
  const auto message = reply("S6F19", U4(400), "S6F20", L({U1(3), U4(40)}));

  ASSERT_TRUE(decoder.check(*message, true));
  ASSERT_TRUE(decoder.publish(*message));

  // The order is part of the check: each value goes out before its variable's listeners are told,
  // and the report, database and text follow once all variables are done.
  EXPECT_THAT(sink.lines, ElementsAre("item VID.ControlState <U1 3>", "vid ControlState",
                                      "item VID.Temp <U4 40>", "vid Temp", "report LotReport",
                                      "database RPTID.LotReport.database", "text RPTID.LotReport"));
  // The host asked for this report itself, so the database entry must not name an event.
  EXPECT_FALSE(sink.databases["RPTID.LotReport.database"].event.has_value());
  // Publishing also stores the value in the shared model, not just in the sink.
  EXPECT_EQ(currentValue(13), 40);
}

// No variables and no values match in length, so the reply is taken. A true result means that the
// message was handled, not that something was published.
TEST_F(ReplyDecodersTest, IndividualReportWithoutVariablesIsTakenAndPublishesNothing) {
  IndividualReportDecoder decoder(holder, sink);
  const auto message = reply("S6F19", U4(402), "S6F20", L({}));

  EXPECT_TRUE(decoder.publish(*message));
  EXPECT_THAT(sink.lines, IsEmpty());
}

TEST_F(ReplyDecodersTest, DescriptionsNameEveryValueOfWhatDecodes) {
  IndividualReportDecoder report(holder, sink);
  StatusVariableDecoder status(holder, sink);
  TraceDecoder trace(holder, sink);

  EXPECT_EQ(report.describe(*reply("S6F19", U4(400), "S6F20", L({U1(3), U4(40)}))),
            "Individual Report Data\n  Report \"LotReport\" RPTID 400\n"
            "    VID 12 \"ControlState\" = <U1 3>\n    VID 13 \"Temp\" = <U4 40>\n");
  EXPECT_EQ(status.describe(*reply("S1F3", L({U4(13)}), "S1F4", L({U4(41)}))),
            "Selected Equipment Status Data\n  VID 13 \"Temp\" = <U4 41>\n");
  // The last two digits of STIME are hundredths of a second, so 04 becomes .040. A trace report
  // needs no primary, since it carries its TRID itself.
  EXPECT_EQ(trace.describe(*secs::SecsMsg::make("S6F1", L({U4(7), U4(1), A("2024030514070904"), L({U4(5), U1(2)})}))),
            "Trace Data \"TempTrace\" TRID 7 STIME 2024-03-05 14:07:09.040\n"
            "  VID 13 \"Temp\" = <U4 5>\n  VID 12 \"ControlState\" = <U1 2>\n");
  EXPECT_THAT(sink.lines, IsEmpty()) << "describing publishes nothing";
  // One variable was asked for and none came back, so there is no description at all rather than a
  // partial one.
  EXPECT_EQ(status.describe(*reply("S1F3", L({U4(13)}), "S1F4", L({}))), std::nullopt);
}

// One faulty reply. The reply's name also selects the decoder under test, and `logged` is the
// complete message expected in the log.
struct BadReply {
  std::string name;
  std::string primary;  // empty: no primary
  SecsFormatPtr primaryBody;
  std::string reply;
  SecsFormatPtr body;
  std::string logged;
};

class BadReplyTest : public ReplyDecodersTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(BadReplyTest, IsNotTakenIsLoggedAndChangesNothing) {
  const BadReply& bad = GetParam();
  const auto message = bad.primary.empty() ? secs::SecsMsg::make(bad.reply, bad.body)
                                           : reply(bad.primary, bad.primaryBody, bad.reply, bad.body);
  IndividualReportDecoder reports(holder, sink);
  StatusVariableDecoder status(holder, sink);
  const auto check = [&](bool log) {
    return bad.reply == "S6F20" ? reports.check(*message, log) : status.check(*message, log);
  };
  // The capture must exist before check() runs, or the message would be missed.
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_FALSE(check(true));
  EXPECT_THAT(log.messages(), ElementsAre(bad.logged));
  // publish() must refuse the message by itself, without relying on the caller to have run check()
  // first.
  EXPECT_FALSE(bad.reply == "S6F20" ? reports.publish(*message) : status.publish(*message));
  EXPECT_THAT(sink.lines, IsEmpty());
  // Nothing may be stored before the whole reply has proved good. In StatusUnknownVariable, 12
  // comes with a valid value ahead of the unknown 77, and it must still be empty afterwards.
  EXPECT_TRUE(holder.read(
      [](const GemHostModel& model) { return model.getVID(12)->getCurrentValue()->zeroLength(); }));
}

// The log texts are compared exactly, including the blank before the closing quote in some of
// them. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, BadReplyTest,
    ::testing::Values(
        BadReply{"ReportWithoutPrimary", "", nullptr, "S6F20", L({U1(1), U4(2)}),
                 "\"Individual Report Data\" missing primary"},
        BadReply{"ReportPrimaryAList", "S6F19", L({U4(400)}), "S6F20", L({U1(1), U4(2)}),
                 "\"Individual Report Data \" incorrect primary format"},
        BadReply{"UnknownReport", "S6F19", U4(999), "S6F20", L({U1(1), U4(2)}), "Unknown ReportID 999"},
        BadReply{"TooFewReportValues", "S6F19", U4(400), "S6F20", L({U1(1)}), "RPTID values length mismatch"},
        BadReply{"ReportValuesNotAList", "S6F19", U4(400), "S6F20", U1(1), "RPTID values length mismatch"},
        BadReply{"ReportUnknownVariable", "S6F19", U4(403), "S6F20", L({U1(1)}), "Unknown VID 77"},
        BadReply{"StatusWithoutPrimary", "", nullptr, "S1F4", L({U1(1)}),
                 "\"Selected Equipment Status Data\" missing primary"},
        BadReply{"StatusPrimaryNotAList", "S1F3", U4(12), "S1F4", L({U1(1)}),
                 "\"Selected Equipment Status Data \" incorrect primary format"},
        BadReply{"FewerStatusValuesThanAsked", "S1F3", L({U4(12), U4(13)}), "S1F4", L({U1(1)}),
                 "\"Selected Equipment Status Data \" requested data does not match received data"},
        BadReply{"StatusUnknownVariable", "S1F3", L({U4(12), U4(77)}), "S1F4", L({U1(1), U4(2)}),
                 "Unknown VID 77"}),
    [](const ::testing::TestParamInfo<BadReply>& info) { return info.param.name; });

// The request asks for 13 before 12, so the first value, 40, belongs to 13. Only the order in the
// primary tells which value is whose.
TEST_F(ReplyDecodersTest, StatusValuesArePublishedByThePositionOfTheirRequest) {
  StatusVariableDecoder decoder(holder, sink);
  const auto message = reply("S1F3", L({U4(13), U4(12)}), "S1F4", L({U4(40), U1(3)}));

  ASSERT_TRUE(decoder.publish(*message));

  EXPECT_THAT(sink.lines, ElementsAre("item VID.Temp <U4 40>", "vid Temp", "item VID.ControlState <U1 3>",
                                      "vid ControlState"));
  EXPECT_EQ(currentValue(12), 3);
}

TEST_F(ReplyDecodersTest, TracePublishesValuesListenersDatabaseAndTextTimedAtStime) {
  TraceDecoder decoder(holder, sink);
  const auto message =
      secs::SecsMsg::make("S6F1", L({U4(7), U4(1), A("2024030514070912"), L({U4(40), U1(3)})}));

  ASSERT_TRUE(decoder.check(*message, true));
  ASSERT_TRUE(decoder.publish(*message));

  EXPECT_THAT(sink.lines, ElementsAre("item VID.Temp <U4 40>", "vid Temp", "item VID.ControlState <U1 3>",
                                      "vid ControlState", "trace 7 with 2 values",
                                      "database TRID.TempTrace.database", "text TRID.TempTrace"));
  // Values are written as quoted strings whatever their format, and "type" holds the format
  // number: 54 for the U4 value, 51 for the U1 value. The hundredths 12 of STIME become .120.
  EXPECT_EQ(sink.texts["TRID.TempTrace"],
            " { \"TempTrace\": [ {\"Temp\":\"40\", \"type\":54 },{\"ControlState\":\"3\", \"type\":51 } ], "
            "\"trid\":7, "
            "\"timestamp\":\"2024-03-05 14:07:09.120\"}");
  EXPECT_EQ(currentValue(13), 40);
}

struct BadTrace {
  std::string name;
  SecsFormatPtr body;
  std::string logged;
};

class BadTraceTest : public ReplyDecodersTest, public ::testing::WithParamInterface<BadTrace> {};

// Covers the same promise as for replies: one exact log message, a refusal from check() and
// publish() alike, and an untouched sink.
TEST_P(BadTraceTest, IsNotTakenIsLoggedAndChangesNothing) {
  TraceDecoder decoder(holder, sink);
  const auto message = secs::SecsMsg::make("S6F1", GetParam().body);
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_FALSE(decoder.check(*message, true));
  EXPECT_THAT(log.messages(), ElementsAre(GetParam().logged));
  EXPECT_FALSE(decoder.publish(*message));
  EXPECT_THAT(sink.lines, IsEmpty());
}

// UnknownVariable sends one value because trace 8 lists one variable; the count is right and only
// the lookup of 77 fails. In NotAList the bare item holds a known trace id, yet it is refused
// because no list surrounds it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadTraceTest,
    ::testing::Values(BadTrace{"UnknownTrace", L({U4(9), U4(1), A("240305140709"), L({U4(40), U1(3)})}),
                               "Unknown Trace ID \"9\""},
                      BadTrace{"TooFewValues", L({U4(7), U4(1), A("240305140709"), L({U4(40)})}),
                               "No match at \"unnamed13\""},
                      BadTrace{"UnknownVariable", L({U4(8), U4(1), A("240305140709"), L({U4(40)})}),
                               "Unknown VID 77"},
                      BadTrace{"StimeNotATime", L({U4(7), U4(1), A("yesterday"), L({U4(40), U1(3)})}),
                               "No match at \"STIME\""},
                      BadTrace{"SmplnNotAnInteger", L({U4(7), A("1"), A("240305140709"), L({U4(40), U1(3)})}),
                               "No match at \"SMPLN\""},
                      BadTrace{"NotAList", U4(7), "No match at \"TRID\""}),
    [](const ::testing::TestParamInfo<BadTrace>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::gem
