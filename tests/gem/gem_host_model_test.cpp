// The model operations: which add operations replace and which append, how look-ups by id and
// by name match, what removing a variable does to reports, and the items' data-source names.
#include <gtest/gtest.h>

#include "engine/gem/gem_host_model.h"

namespace corvane::gem {
namespace {

// The short accessors, such as vids, tell whether a list exists, while getVids creates it when it
// is absent. Look-ups must not do so, or merely asking for an id would change the model. Adding an
// alarm creates the alarm list and leaves the others absent.
TEST(GemHostModel, ListsStayAbsentUntilFirstTouched) {
  GemHostModel model;
  EXPECT_FALSE(model.vids());
  EXPECT_FALSE(model.ceids());
  EXPECT_EQ(model.getVID(1), nullptr);  // a look-up creates nothing
  EXPECT_FALSE(model.vids());
  EXPECT_TRUE(model.getVids().empty());
  EXPECT_TRUE(model.vids());
  model.addAlarm("Door", 5);
  EXPECT_TRUE(model.alids());
  EXPECT_FALSE(model.trids());
}

// The two reports of id 400 are put straight into the list, because addReport would not let a
// duplicate stand. Adding 400 again must drop both: of the four items added, 401 and the new one
// remain.
TEST(GemHostModel, AddReportAndAddCeidReplaceEveryItemOfTheirId) {
  GemHostModel model;
  model.getRptids().emplace_back("Dup", 400, std::vector<std::int64_t>{1}, VariableType::RPTID, false);
  model.getRptids().emplace_back("Dup2", 400, std::vector<std::int64_t>{2}, VariableType::RPTID, false);
  model.addReport("Other", 401, {}, false);
  const GemReportVariable& report = model.addReport("New", 400, {7, 8}, true);
  EXPECT_EQ(report.getVariableType(), VariableType::RPTID);
  ASSERT_EQ(model.rptids()->size(), 2u);
  EXPECT_EQ(model.getRPTID(400)->getName(), "New");
  EXPECT_EQ(model.getRPTID(400)->getAssociatedIDs(), (std::vector<std::int64_t>{7, 8}));
  EXPECT_TRUE(model.getRPTID(400)->isConfigured());

  model.addCeid("Started", 300, {400}, false);
  model.addCeid("Restarted", 300, {401}, false);
  ASSERT_EQ(model.ceids()->size(), 1u);
  EXPECT_EQ(model.getCEID(300)->getName(), "Restarted");
  EXPECT_EQ(model.getCEID(300)->getVariableType(), VariableType::CEID);
}

// For these three kinds an add does not look for the id, so a second variable 12 is stored but
// stays hidden behind the first. Use a removal before the add when the new item is meant to
// replace the old.
TEST(GemHostModel, AddVidTridAndAlarmAppendDuplicatesAndLookUpsFindTheFirst) {
  GemHostModel model;
  model.addVID("First", 12, 2, 51);
  model.addVID("Second", 12, 3, 20);
  ASSERT_EQ(model.vids()->size(), 2u);
  EXPECT_EQ(model.getVID(12)->getName(), "First");

  model.addTRID("T1", 9, {}, -1, -1, 10, 1.0);
  model.addTRID("T2", 9, {12}, 300, 301, 20, 2.0);
  EXPECT_EQ(model.trids()->size(), 2u);
  EXPECT_EQ(model.getTRID(9)->getName(), "T1");
  EXPECT_TRUE(model.getTRID(9)->getVids().empty());

  // An added alarm is enabled, unlike a blank one, and starts out not set.
  const GemAlarmVariable& alarm = model.addAlarm("DoorOpen", 5);
  EXPECT_TRUE(alarm.isEnabled());
  EXPECT_FALSE(alarm.isSet());
  EXPECT_EQ(alarm.getAlcd(), 6);
  model.addAlarm("DoorOpenToo", 5);
  EXPECT_EQ(model.getALID(5)->getName(), "DoorOpen");
  // Both alarms of id 5 have to go; if only the first were removed, the look-up would now find
  // DoorOpenToo.
  model.removeAlarm(5);
  EXPECT_EQ(model.getALID(5), nullptr);
}

// All variables of the id are dropped, but each report loses just one mention: {12, 13, 12}
// becomes {13, 12}. The 12 that is left then refers to a variable that no longer exists.
TEST(GemHostModel, RemoveVidRemovesEveryVariableAndTheFirstOccurrenceInEachReport) {
  GemHostModel model;
  model.addVID("A", 12, 2, 54);
  model.addVID("B", 12, 2, 54);
  model.addVID("C", 13, 2, 54);
  model.addReport("R1", 400, {12, 13, 12}, false);
  model.addReport("R2", 401, {13}, false);
  model.addCeid("E", 300, {12}, false);  // an event's ids are RPTIDs: left alone

  model.removeVID(12);

  ASSERT_EQ(model.vids()->size(), 1u);
  EXPECT_EQ(model.getVID(12), nullptr);
  EXPECT_EQ(model.getRPTID(400)->getAssociatedIDs(), (std::vector<std::int64_t>{13, 12}));
  EXPECT_EQ(model.getRPTID(401)->getAssociatedIDs(), (std::vector<std::int64_t>{13}));
  EXPECT_EQ(model.getCEID(300)->getAssociatedIDs(), (std::vector<std::int64_t>{12}));
}

// Event 300 still lists report 400 after the report is gone. Callers that remove a report have to
// mend the events themselves, since the decoder publishes an event with an unknown report as
// unnamed.
TEST(GemHostModel, RemovingEventsAndReportsLeavesReferencesToThem) {
  GemHostModel model;
  model.addReport("R", 400, {12}, false);
  model.addCeid("E", 300, {400}, false);
  model.removeRPTID(400);
  EXPECT_EQ(model.getRPTID(400), nullptr);
  EXPECT_EQ(model.getCEID(300)->getAssociatedIDs(), (std::vector<std::int64_t>{400}));
  model.removeCEID(300);
  // The list is emptied but not made absent again, so it can still be dereferenced here.
  EXPECT_TRUE(model.ceids()->empty());
}

// Two variables differ only in case, which shows that order decides and not the closer spelling:
// "controlstate" finds 12, added first, and not 13, which matches exactly. The whole name must
// match, so "Control" finds nothing. An event is found only by its exact spelling.
TEST(GemHostModel, NameLookUpsIgnoreCaseExceptForEvents) {
  GemHostModel model;
  model.addVID("ControlState", 12, 2, 51);
  model.addVID("controlstate", 13, 2, 51);
  model.addTRID("Fast", 1, {}, -1, -1, 1000, 0.5);
  model.addCeid("LotStarted", 300, {}, false);

  ASSERT_NE(model.getVID("controlstate"), nullptr);
  EXPECT_EQ(model.getVID("controlstate")->getId(), 12);
  EXPECT_EQ(model.getVID("CONTROLSTATE")->getId(), 12);
  EXPECT_EQ(model.getVID("Control"), nullptr);
  EXPECT_EQ(model.getTRID("FAST")->getId(), 1);
  EXPECT_EQ(model.getCEID("LotStarted")->getId(), 300);
  EXPECT_EQ(model.getCEID("lotstarted"), nullptr);
}

// The pointer leads to the stored item, so a change made through it is a change to the model.
TEST(GemHostModel, LookUpsGiveTheLiveItem) {
  GemHostModel model;
  model.addVID("Temp", 12, 2, 54);
  model.getVID(12)->setValueType(44);
  EXPECT_EQ(model.getVids().front().getValueType(), 44);
}

// Ids and links start at -1. A blank variable has a null current value, so it must be tested
// before use; a variable added through addVID holds an item of zero length instead, as the event
// decoder tests rely on.
TEST(GemVariables, BlankItemsHaveTheirDefaults) {
  const GemValueVariable variable;
  EXPECT_EQ(variable.getName(), "");
  EXPECT_EQ(variable.getId(), -1);
  EXPECT_EQ(variable.getVidType(), -1);
  EXPECT_EQ(variable.getValueType(), 2);
  EXPECT_EQ(variable.getCurrentValue(), nullptr);
  const GemReportVariable report;
  EXPECT_EQ(report.getVariableType(), VariableType::UNKNOWN);
  EXPECT_FALSE(report.isConfigured());
  EXPECT_FALSE(report.isSort());
  EXPECT_TRUE(report.getAssociatedIDs().empty());
  const GemAlarmVariable alarm;
  EXPECT_FALSE(alarm.isEnabled());
  EXPECT_EQ(alarm.getAlcd(), 6);
  const GemLimitVariable limit;
  EXPECT_EQ(limit.getLowerDB(), -1.0);
  EXPECT_EQ(limit.getUpperDB(), -1.0);
  EXPECT_EQ(limit.getVariable(), -1);
  const GemTraceVariable trace;
  EXPECT_EQ(trace.getStartCeid(), -1);
  EXPECT_EQ(trace.getEndCeid(), -1);
  EXPECT_EQ(trace.getTotalSamples(), 1000);
  EXPECT_EQ(trace.getSampleInterval(), 0.5);
  EXPECT_TRUE(trace.getVids().empty());
}

// The prefix comes from the class, except that one class serves both events and reports: there the
// variable type decides, and any type tested other than CEID gives RPTID. Blanks in a name are
// kept, so the sink's data source must be spelled in just the same way.
TEST(GemVariables, DataSourceNamesKeepTheNameAsItStands) {
  GemReportVariable event("Lot Started", 300, {}, VariableType::CEID, false);
  GemReportVariable report("LotReport", 400, {}, VariableType::RPTID, false);
  GemReportVariable untyped("Odd", 500, {}, VariableType::UNKNOWN, false);
  GemLimitVariable limit;
  limit.setName("High");
  const std::vector<std::pair<std::string, std::string>> rows = {
      {GemValueVariable("ControlState", 12, 2, 51).getDataSourceName(), "VID.ControlState"},
      {event.getDataSourceName(), "CEID.Lot Started"},
      {report.getDataSourceName(), "RPTID.LotReport"},
      {untyped.getDataSourceName(), "RPTID.Odd"},
      {GemAlarmVariable("DoorOpen", 5, true).getDataSourceName(), "ALID.DoorOpen"},
      {limit.getDataSourceName(), "LIMITID.High"},
      {GemTraceVariable("Fast", 1, {}, -1, -1, 1000, 0.5).getDataSourceName(), "TRID.Fast"},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(name, expected);
}

// Types do not count: the first pair differs in both numbers and is still equal. Case does count,
// unlike in the variable look-up by name.
TEST(GemVariables, EqualWhenOfOneClassWithTheSameIdAndName) {
  EXPECT_EQ(GemValueVariable("A", 1, 2, 54), GemValueVariable("A", 1, 3, 20));
  EXPECT_FALSE(GemValueVariable("A", 1, 2, 54) == GemValueVariable("a", 1, 2, 54));
  EXPECT_FALSE(GemValueVariable("A", 1, 2, 54) == GemValueVariable("A", 2, 2, 54));
  // References to the base class make the comparison go through GemVariable, and they keep the
  // temporaries alive to the end of the test. Id and name agree, so the differing classes are what
  // makes the two unequal.
  const GemVariable& event = GemReportVariable("A", 1, {}, VariableType::CEID, false);
  const GemVariable& alarm = GemAlarmVariable("A", 1, true);
  EXPECT_FALSE(event == alarm);
}

// A new model has no lists yet, and an absent list is counted as 0.
TEST(GemHostModel, TextFormCountsTheLists) {
  GemHostModel model;
  EXPECT_EQ(model.toString(), "GEM Host Model VIDs:0 CEIDs:0 RPTIDs:0 ALIDs:0 TRIDs:0");
  model.addVID("A", 1, 2, 54);
  model.addVID("B", 2, 2, 54);
  model.addCeid("E", 3, {}, false);
  model.addAlarm("X", 4);
  EXPECT_EQ(model.toString(), "GEM Host Model VIDs:2 CEIDs:1 RPTIDs:0 ALIDs:1 TRIDs:0");
}

}  // namespace
}  // namespace corvane::gem
