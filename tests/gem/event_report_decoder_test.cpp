/*
 * Checks how S6F11 event reports are decoded against a host model and what is then published. The
 * fixture installs a small model, registers its data sources with a recording sink and gives both
 * to the decoder. Tests build message bodies from nested items, pass them to check, describe or
 * publish, and compare the match, the log texts and the ordered lines the sink recorded. Tables
 * cover malformed bodies, models with dangling links, and changes made between a check and its
 * publication. Further tests cover learnt formats, concurrent use, events without a name and a
 * failing write.
 */
#include "engine/gem/event_report_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "engine/common/log_categories.h"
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

// The id is sent as U4, the format the model starts with; a test that needs another id format
// builds the list by hand.
SecsFormatPtr report(std::uint32_t rptid, std::vector<SecsFormatPtr> values) {
  return L({U4(rptid), L(std::move(values))});
}
// The event id comes as a ready item so that a test can choose its format, while the data id is
// fixed as a U2 of 1.
SecsFormatPtr event(SecsFormatPtr ceid, std::vector<SecsFormatPtr> reports) {
  return L({U2(1), std::move(ceid), L(std::move(reports))});
}

secs::SecsMsgPtr s6f11(SecsFormatPtr body) { return secs::SecsMsg::make("S6F11", std::move(body)); }

class EventReportDecoderTest : public ::testing::Test {
 protected:
  // The last number of a variable is its item format, which returns as "type" in the published
  // text: 51 for U1, 54 for U4, 44 for F4. Report 403 names variable 77 and event 302 names report
  // 999, neither of which is added, so that lookups fail on purpose. The order of the linked ids
  // matters, because received reports are matched in that order.
  EventReportDecoderTest() {
    GemHostModel model;
    model.addVID("ControlState", 12, 2, 51);
    model.addVID("Temp", 13, 2, 54);
    model.addVID("Pressure", 14, 2, 44);
    model.addReport("LotReport", 400, {12, 13}, false);
    model.addReport("PressureReport", 401, {14}, false);
    model.addReport("EmptyReport", 402, {}, false);
    model.addReport("LostVariable", 403, {77}, false);
    model.addReport("TempAgain", 404, {13}, false);
    model.addCeid("LotStarted", 300, {400, 401}, false);
    model.addCeid("WithEmptyReport", 301, {400, 402, 401}, false);
    model.addCeid("LinksUnknownReport", 302, {999}, false);
    model.addCeid("LinksLostVariable", 303, {403}, false);
    model.addCeid("TempTwice", 304, {400, 404}, false);
    // An id below 256 fits a U1 item, which the format learning test needs.
    model.addCeid("SmallId", 30, {400}, false);
    // The model is moved away here, so the data sources are taken from the installed one. An event
    // that has no data source would be decoded as unnamed.
    holder.install(std::move(model));
    holder.read([this](const GemHostModel& installed) { sink.addDataSourcesOf(installed); });
  }

  // Takes the getter as a member pointer, so one helper reads whichever learnt format a test asks
  // for, inside the holder's read.
  std::int32_t formatOf(std::int32_t (GemHostModel::*getter)() const noexcept) const {
    return holder.read([getter](const GemHostModel& model) { return (model.*getter)(); });
  }

  GemHostModelHolder holder;
  test_support::RecordingReportSink sink;
  // Declared last because it is constructed from the two members above, and members are
  // initialised in declaration order and destroyed in reverse.
  EventReportDecoder decoder{holder, sink};
};

// Follows one good message through all its outputs: the returned publication, the sink's lines,
// the JSON texts, the database record, the reports handed over with the event, and the values
// stored in the model.
TEST_F(EventReportDecoderTest, DecodedEventStoresValuesThenPublishesEachReportAndTheEvent) {
  const auto message = s6f11(event(U2(300), {report(400, {U1(7), U4(20)}), report(401, {F4(1.5F)})}));

  ASSERT_EQ(decoder.check(*message, true), EventReportMatch::DECODED);
  const EventPublication publication = decoder.publish(*message);

  EXPECT_EQ(publication.match, EventReportMatch::DECODED);
  EXPECT_EQ(publication.ceid, 300);
  EXPECT_EQ(publication.eventName, "LotStarted");
  EXPECT_EQ(publication.json, sink.texts["CEID.LotStarted"]);
  // The order is part of the contract: a report's variables come before the report itself, then
  // its database record and text, and the event follows only after both reports are out.
  EXPECT_THAT(
      sink.lines,
      ElementsAre("item VID.ControlState <U1 7>", "vid ControlState", "item VID.Temp <U4 20>", "vid Temp",
                  "report LotReport", "database RPTID.LotReport.database", "text RPTID.LotReport",
                  "item VID.Pressure <F4 1.50000>", "vid Pressure", "report PressureReport",
                  "database RPTID.PressureReport.database", "text RPTID.PressureReport",
                  "event LotStarted with 2 reports", "text CEID.LotStarted"));
  // The values and types are matched exactly, but the timestamp only by its shape, since it
  // changes with each run.
  const std::regex reportText(
      R"( \{ "LotReport": \[ \{"ControlState":"7", "type":51 \},\{"Temp":"20", "type":54 \} \], "rptid":400, )"
      R"("timestamp":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}"\})");
  EXPECT_TRUE(std::regex_match(sink.texts["RPTID.LotReport"], reportText)) << sink.texts["RPTID.LotReport"];
  // The event text nests the report texts, and its own id and timestamp come after them.
  EXPECT_THAT(sink.texts["CEID.LotStarted"],
              ::testing::StartsWith(" { \"LotStarted\": [  { \"LotReport\": [ "));
  EXPECT_THAT(sink.texts["CEID.LotStarted"], ::testing::HasSubstr("\"ceid\":300, \"timestamp\":"));

  const ReportDatabase& database = sink.databases["RPTID.LotReport.database"];
  EXPECT_EQ(database.reportName, "LotReport");
  ASSERT_EQ(database.values.size(), 2U);
  EXPECT_EQ(database.values[0].first, "ControlState");
  EXPECT_EQ(database.values[1].second->getLongValue(), 20);
  // The record carries the event it arrived with, so a report can be traced back to CEID 300 from
  // the database side.
  ASSERT_TRUE(database.event.has_value());
  EXPECT_EQ(database.event->ceid, 300);
  EXPECT_EQ(database.event->eventName, "LotStarted");

  ASSERT_EQ(sink.eventReports.size(), 2U);
  EXPECT_EQ(sink.eventReports[0].rptid, 400);
  ASSERT_EQ(sink.eventReports[0].vidValues.size(), 2U);
  EXPECT_EQ(sink.eventReports[0].vidValues[1].getCurrentValue()->getLongValue(), 20);

  // Publishing also writes the received values into the installed model, where later readers find
  // them.
  holder.read([](const GemHostModel& model) {
    EXPECT_EQ(model.getVID(12)->getCurrentValue()->getLongValue(), 7);
    EXPECT_FLOAT_EQ(model.getVID(14)->getCurrentValue()->getFloatValue(), 1.5F);
  });
}

TEST_F(EventReportDecoderTest, DescriptionNamesEveryValueAndChangesNothing) {
  const auto message = s6f11(event(U2(300), {report(400, {U1(7), U4(20)}), report(401, {F4(1.5F)})}));

  EXPECT_EQ(decoder.describe(*message),
            "Event \"LotStarted\" CEID 300\n"
            "  Report \"LotReport\" RPTID 400\n"
            "    VID 12 \"ControlState\" = <U1 7>\n"
            "    VID 13 \"Temp\" = <U4 20>\n"
            "  Report \"PressureReport\" RPTID 401\n"
            "    VID 14 \"Pressure\" = <F4 1.50000>\n");
  // No sink lines and a variable that still has zero length show that describing neither publishes
  // nor stores.
  EXPECT_THAT(sink.lines, IsEmpty());
  holder.read([](const GemHostModel& model) { EXPECT_TRUE(model.getVID(12)->getCurrentValue()->zeroLength()); });
  // An event the model cannot read is not described: the log shows its text form instead.
  EXPECT_EQ(decoder.describe(*s6f11(event(U2(999), {}))), std::nullopt);
}

TEST_F(EventReportDecoderTest, FormatsAreLearntFromACompleteReport) {
  // Event 44 is not in the model. Had its U2 data id been learnt, the format would now be 52
  // instead of the initial 54.
  decoder.publish(*s6f11(L({U2(1), U1(44), L({})})));  // a fallback teaches nothing
  EXPECT_EQ(formatOf(&GemHostModel::getDataIdSecsFormat), 54);

  // Built by hand to give each id a different format from the initial 54: U2 for the data id, U1
  // for the event id and U2 for the report id, hence 52, 51 and 52 below.
  decoder.publish(*s6f11(L({U2(1), U1(30), L({L({U2(400), L({U1(7), U4(20)})})})})));

  EXPECT_EQ(formatOf(&GemHostModel::getDataIdSecsFormat), 52);
  EXPECT_EQ(formatOf(&GemHostModel::getCeidSecsFormat), 51);
  EXPECT_EQ(formatOf(&GemHostModel::getRptidSecsFormat), 52);
}

TEST_F(EventReportDecoderTest,
       LinkedReportWithoutVariablesConsumesNoReceivedReportAndExtraReportsAreIgnored) {
  // Event 301 links reports 400, 402 and 401, but the message carries 400, 401 and 405. Report 402
  // has no variables and is passed over, so 401 still meets its partner, and 405 is left over at
  // the end.
  const auto message =
      s6f11(event(U2(301), {report(400, {U1(1), U4(2)}), report(401, {F4(3)}), report(405, {U1(9)})}));

  EXPECT_EQ(decoder.publish(*message).match, EventReportMatch::DECODED);

  EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "vid ControlState"), 1);
  EXPECT_EQ(sink.lines.back(), "text CEID.WithEmptyReport");
  EXPECT_FALSE(sink.texts.contains("RPTID.EmptyReport"));
}

TEST_F(EventReportDecoderTest, VariableInTwoReportsShowsTheLaterValueInTheEventText) {
  // Temp is 20 in report 400 and 21 in report 404. The text of the first report is written before
  // the second value arrives, while the event text is made after both, so it shows 21 even inside
  // LotReport.
  decoder.publish(*s6f11(event(U2(304), {report(400, {U1(1), U4(20)}), report(404, {U4(21)})})));

  EXPECT_THAT(sink.texts["RPTID.LotReport"], ::testing::HasSubstr("{\"Temp\":\"20\""));
  const std::string& eventText = sink.texts["CEID.TempTwice"];
  EXPECT_THAT(eventText, ::testing::Not(::testing::HasSubstr("\"20\"")));
  EXPECT_THAT(eventText, ::testing::HasSubstr("{\"ControlState\":\"1\", \"type\":51 },{\"Temp\":\"21\""));
  ASSERT_EQ(sink.eventReports.size(), 2U);
  // The reports handed over with the event keep the value each one was received with, unaffected
  // by the later 21.
  EXPECT_EQ(sink.eventReports[0].vidValues[1].getCurrentValue()->getLongValue(), 20);
}

// One malformed body with the match both calls must return and the single text the check must log.
// The body may be null, for a message without one.
struct BadReport {
  std::string name;
  SecsFormatPtr body;
  EventReportMatch match;
  std::string logged;
};

class EventReportDecoderBadInputTest : public EventReportDecoderTest,
                                       public ::testing::WithParamInterface<BadReport> {};

TEST_P(EventReportDecoderBadInputTest, IsLoggedAndPublishesNothingButAnUnnamedEvent) {
  const BadReport& bad = GetParam();
  const auto message = s6f11(bad.body);
  {
    // Each call has its own capture in its own scope, so a text logged by publish cannot be
    // mistaken for one from check.
    broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));
    EXPECT_EQ(decoder.check(*message, true), bad.match);
    EXPECT_THAT(log.messages(), ElementsAre(bad.logged));
  }
  {
    broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));
    EXPECT_EQ(decoder.publish(*message).match, bad.match);
    EXPECT_THAT(log.messages(), IsEmpty()) << "the check texts belong to the check";
  }

  // UNNAMED means the data id, event id and report list were readable, so the event is still
  // announced by number with no reports. With NONE there is nothing to announce.
  if (bad.match == EventReportMatch::UNNAMED) {
    EXPECT_THAT(sink.lines, ElementsAre("event Unnamed CEID 300 with 0 reports"));
  } else {
    EXPECT_THAT(sink.lines, IsEmpty());
  }
  // The bodies mostly send U2 ids, yet the formats stay at 54: a body that fails to decode teaches
  // no formats and stores no values, even if part of it was readable.
  holder.read([](const GemHostModel& model) {
    EXPECT_EQ(model.getDataIdSecsFormat(), 54);
    EXPECT_EQ(model.getCeidSecsFormat(), 54);
    EXPECT_EQ(model.getRptidSecsFormat(), 54);
    EXPECT_TRUE(model.getVID(12)->getCurrentValue()->zeroLength());
  });
}

// Well-formed reports for event 300, shared by the rows so that a row spells out only the part
// that is wrong. The pointers are shared too, so a test must not alter the items.
const SecsFormatPtr kLotReport = report(400, {U1(7), U4(20)});
const SecsFormatPtr kPressureReport = report(401, {F4(1)});

// Failures inside the reports give UNNAMED, and failures in the outer list, data id, event id or
// report list give NONE. In the swapped case the model expects 400 first but meets 401, so the
// text names the received id. The value count must equal the two linked variables exactly: one or
// three values both fail.
INSTANTIATE_TEST_SUITE_P(
    Table, EventReportDecoderBadInputTest,
    ::testing::Values(
        BadReport{"ReportsInTheOtherOrder", event(U2(300), {kPressureReport, kLotReport}),
                  EventReportMatch::UNNAMED, "RPTID mismatch at 401"},
        BadReport{"TooFewValues", event(U2(300), {report(400, {U1(7)}), kPressureReport}),
                  EventReportMatch::UNNAMED, "RPTID values length mismatch at 400"},
        BadReport{"TooManyValues", event(U2(300), {report(400, {U1(7), U4(1), U4(2)}), kPressureReport}),
                  EventReportMatch::UNNAMED, "RPTID values length mismatch at 400"},
        BadReport{"MissingReport", event(U2(300), {kLotReport}), EventReportMatch::UNNAMED,
                  "No match at \"ReportData\""},
        BadReport{"ReportNotAList", event(U2(300), {U4(400), kPressureReport}), EventReportMatch::UNNAMED,
                  "No match at \"ReportData\""},
        BadReport{"RptidNotAnInteger", event(U2(300), {L({A("400"), L({U1(7), U4(20)})}), kPressureReport}),
                  EventReportMatch::UNNAMED, "No match at \"RPTID\""},
        BadReport{"ValuesNotAList", event(U2(300), {L({U4(400), U1(7)}), kPressureReport}),
                  EventReportMatch::UNNAMED, "RPTID values length mismatch at 400"},
        BadReport{"DataIdNotAnInteger", L({A("1"), U2(300), L({kLotReport, kPressureReport})}),
                  EventReportMatch::NONE, "No match at \"DataID\""},
        BadReport{"DataIdArray",
                  L({std::make_shared<secs::SecsFormat54>(std::vector<std::uint32_t>{1, 2}), U2(300), L({})}),
                  EventReportMatch::NONE, "No match at \"DataID\""},
        BadReport{"CeidNotAnInteger", L({U2(1), L({U2(300)}), L({})}), EventReportMatch::NONE,
                  "No match at \"CEID\""},
        BadReport{"ReportsNotAList", L({U2(1), U2(300), U4(400)}), EventReportMatch::NONE,
                  "No match at \"unnamed11\""},
        BadReport{"BodyNotAList", U4(300), EventReportMatch::NONE, "No match at \"DataID\""},
        BadReport{"NoBody", nullptr, EventReportMatch::NONE, "No match at \"DataID\""}),
    [](const ::testing::TestParamInfo<BadReport>& info) { return info.param.name; });

// The message of such a case agrees with the links in the model, so the failure comes from what
// the model lacks and not from the body.
struct BadModelCase {
  std::string name;
  std::uint16_t ceid;
  std::vector<SecsFormatPtr> reports;
  std::string logged;
};

class EventReportDecoderBadModelTest : public EventReportDecoderTest,
                                       public ::testing::WithParamInterface<BadModelCase> {};

TEST_P(EventReportDecoderBadModelTest, ModelThatCannotDecodeTheEventGivesAnUnnamedEvent) {
  const BadModelCase& bad = GetParam();
  const auto message = s6f11(event(U2(bad.ceid), bad.reports));
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_EQ(decoder.check(*message, true), EventReportMatch::UNNAMED);
  // Compared before publish runs, so the expected text is the check's own.
  EXPECT_THAT(log.messages(), ElementsAre(bad.logged));
  decoder.publish(*message);
  EXPECT_THAT(sink.lines, ElementsAre("event Unnamed CEID " + std::to_string(bad.ceid) + " with 0 reports"));
}

// Event 302 fails at the report, since 999 is linked but not held. Event 303 gets one step
// further: report 403 is held, but its variable 77 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, EventReportDecoderBadModelTest,
    ::testing::Values(BadModelCase{"UnknownRptid", 302, {report(999, {U1(1)})}, "Unknown RPTID 999"},
                      BadModelCase{"UnknownVid", 303, {report(403, {U1(1)})}, "Unknown VID 77"}),
    [](const ::testing::TestParamInfo<BadModelCase>& info) { return info.param.name; });

// The check's reading of a body is kept for its publication, but only while the model and the
// event's data source stay as they were read: whatever changes in between, the publication
// follows the model it meets.
struct ChangeBetweenCheckAndPublish {
  std::string name;
  // Receives both the model holder and the sink, because either one can make an earlier reading
  // out of date.
  std::function<void(GemHostModelHolder&, test_support::RecordingReportSink&)> change;
  std::vector<std::string> published;
};

class EventReportDecoderChangeTest : public EventReportDecoderTest,
                                     public ::testing::WithParamInterface<ChangeBetweenCheckAndPublish> {};

TEST_P(EventReportDecoderChangeTest, PublicationFollowsTheModelItMeets) {
  const auto message = s6f11(event(U2(300), {report(400, {U1(7), U4(20)}), report(401, {F4(1.5F)})}));
  // The check must succeed first, so that there is a reading which the change can make stale.
  ASSERT_EQ(decoder.check(*message, false), EventReportMatch::DECODED);
  GetParam().change(holder, sink);
  // Cleared after the change, leaving only what the publication writes.
  sink.lines.clear();
  decoder.publish(*message);
  EXPECT_THAT(sink.lines, ::testing::ElementsAreArray(GetParam().published));
}

// The full sequence for event 300 with the values 7, 20 and 1.5, in the order the sink must see
// it.
const std::vector<std::string> kLotStartedPublished{
    "item VID.ControlState <U1 7>", "vid ControlState", "item VID.Temp <U4 20>", "vid Temp", "report LotReport",
    "database RPTID.LotReport.database", "text RPTID.LotReport", "item VID.Pressure <F4 1.50000>", "vid Pressure",
    "report PressureReport", "database RPTID.PressureReport.database", "text RPTID.PressureReport",
    "event LotStarted with 2 reports", "text CEID.LotStarted"};

// With an empty model, event 300 is unknown and its text goes out under the number, as CEID.300.
// In the other two changes the model still holds the event, so only the unnamed event line appears
// and no text is written.
INSTANTIATE_TEST_SUITE_P(
    Table, EventReportDecoderChangeTest,
    ::testing::Values(
        ChangeBetweenCheckAndPublish{"Nothing", [](auto&, auto&) {}, kLotStartedPublished},
        ChangeBetweenCheckAndPublish{"ModelReplaced",
                                     [](GemHostModelHolder& holder, auto&) { holder.install(GemHostModel{}); },
                                     {"event Unnamed CEID 300 with 0 reports", "text CEID.300"}},
        ChangeBetweenCheckAndPublish{
            "EventRelinkedInPlace",
            [](GemHostModelHolder& holder, auto&) {
              // Changes the links without installing a new model, so noticing a replaced model is
              // not enough. Report 401 is now expected first, the message still begins with 400,
              // and the match fails.
              holder.update([](GemHostModel& model) { model.getCEID(300)->setAssociatedIDs({401}); });
            },
            {"event Unnamed CEID 300 with 0 reports"}},
        ChangeBetweenCheckAndPublish{
            "DataSourceGone",
            [](auto&, test_support::RecordingReportSink& sink) { sink.dataSources.erase("CEID.LotStarted"); },
            {"event Unnamed CEID 300 with 0 reports"}}),
    [](const ::testing::TestParamInfo<ChangeBetweenCheckAndPublish>& info) { return info.param.name; });

// There is no new check before the second publication, which must still give the complete sequence
// and not depend on a reading already used.
TEST_F(EventReportDecoderTest, SameMessagePublishedTwiceIsReadTwice) {
  const auto message = s6f11(event(U2(300), {report(400, {U1(7), U4(20)}), report(401, {F4(1.5F)})}));
  ASSERT_EQ(decoder.check(*message, false), EventReportMatch::DECODED);
  decoder.publish(*message);
  sink.lines.clear();
  decoder.publish(*message);
  EXPECT_THAT(sink.lines, ::testing::ElementsAreArray(kLotStartedPublished));
}

// The receiving thread publishes while another thread checks and describes other messages with
// the same decoder: each publication reads its own body, whichever reading the other kept.
TEST_F(EventReportDecoderTest, ConcurrentChecksNeverLendTheirReadingToAPublication) {
  constexpr std::uint32_t kEvents = 300;
  std::atomic<bool> done{false};
  std::thread checker([&] {
    // Uses the same event but different values, 999999 and 9.5, so a reading lent to the wrong
    // message would show up in the published lines.
    const auto other = s6f11(event(U2(300), {report(400, {U1(1), U4(999999)}), report(401, {F4(9.5F)})}));
    while (!done.load()) {
      EXPECT_EQ(decoder.check(*other, false), EventReportMatch::DECODED);
      EXPECT_TRUE(decoder.describe(*other).has_value());
    }
  });
  for (std::uint32_t n = 0; n < kEvents; ++n) {
    // The loop counter is the Temp value, which ties each published line to its own message.
    const auto message = s6f11(event(U2(300), {report(400, {U1(7), U4(n)}), report(401, {F4(1.5F)})}));
    // The gap between this check and the publication is where the other thread can replace the
    // kept reading.
    ASSERT_EQ(decoder.check(*message, false), EventReportMatch::DECODED);
    decoder.publish(*message);
  }
  // The flag ends the checker's loop and the join waits for it, since the thread uses the decoder
  // and the flag by reference and must not outlive them.
  done.store(true);
  checker.join();

  std::vector<std::string> temps;
  for (const auto& line : sink.lines) {
    if (line.starts_with("item VID.Temp ")) temps.push_back(line);
  }
  // The count is asserted before the loop indexes the list, which also rules out lost or doubled
  // publications.
  ASSERT_EQ(temps.size(), kEvents);
  for (std::uint32_t n = 0; n < kEvents; ++n) EXPECT_EQ(temps[n], "item VID.Temp <U4 " + std::to_string(n) + ">");
}

// The model still holds event 300 with all its links, but without a data source it cannot be
// published by name. Unlike an event the model does not hold, it gets no text under its number
// either.
TEST_F(EventReportDecoderTest, EventWithoutDataSourceIsTakenAsUnnamed) {
  sink.dataSources.erase("CEID.LotStarted");
  const auto message = s6f11(event(U2(300), {kLotReport, kPressureReport}));
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_EQ(decoder.check(*message, true), EventReportMatch::UNNAMED);
  EXPECT_THAT(log.messages(), ElementsAre("No match at \"CEID\""));
  decoder.publish(*message);
  EXPECT_THAT(sink.lines, ElementsAre("event Unnamed CEID 300 with 0 reports"));
}

TEST_F(EventReportDecoderTest, EventTheModelDoesNotHoldIsStillPublishedUnderItsId) {
  // The id is above 2147483647, the largest signed 32-bit value, so it would turn negative if it
  // were narrowed anywhere on its way to the log, the sink or the JSON.
  const auto message = s6f11(event(U4(4000000000U), {report(400, {U1(7), U4(20)})}));
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  EXPECT_EQ(decoder.check(*message, true), EventReportMatch::UNNAMED);
  EXPECT_THAT(log.messages(), ElementsAre("Unknown CEID 4000000000"));
  const EventPublication publication = decoder.publish(*message);

  EXPECT_THAT(sink.lines,
              ElementsAre("event Unnamed CEID 4000000000 with 0 reports", "text CEID.4000000000"));
  // The number takes the place of the name, and the report list is empty although the message
  // carried a report.
  const std::regex eventText(
      R"( \{ "Unnamed CEID 4000000000": \[  \], "ceid":4000000000, "timestamp":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}"\})");
  EXPECT_TRUE(std::regex_match(sink.texts["CEID.4000000000"], eventText)) << sink.texts["CEID.4000000000"];
  EXPECT_EQ(publication.json, sink.texts["CEID.4000000000"]);
  EXPECT_EQ(formatOf(&GemHostModel::getCeidSecsFormat), 54);
}

TEST_F(EventReportDecoderTest, FailingWriteIsLoggedAndTheRestIsStillPublished) {
  // Makes the sink refuse the text of the first report, which leaves the second report and the
  // event still to be written.
  sink.failing = "text RPTID.LotReport";
  broker::test_support::LogCapture log(std::string(logcat::kMessageBeanInfo));

  decoder.publish(*s6f11(event(U2(300), {kLotReport, kPressureReport})));

  // The event text is the last write of a full publication, so finding it here shows that the
  // refusal did not end the sequence.
  EXPECT_EQ(sink.lines.back(), "text CEID.LotStarted");
  EXPECT_THAT(log.messages(), ElementsAre("Failed to publish RPTID.LotReport: refused"));
}

}  // namespace
}  // namespace corvane::gem
