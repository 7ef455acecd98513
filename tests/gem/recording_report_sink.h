// Test helper: a ReportSink that records every write and notification as one line, in order,
// and answers for the data sources a model's items give (or any set a test chooses).
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gem/gem_host_model.h"
#include "engine/gem/report_writes.h"

namespace corvane::gem::test_support {

// Keeps what a decoder sends out so that a test can compare the exact sequence. The write and
// notification methods build a line and pass it to record, which stores the line and then throws
// if it starts with the failing prefix. Methods that also keep a value do so after record returns,
// so a refused write leaves its line but no value. hasDataSource answers from a set that stays
// empty until a test fills it.
class RecordingReportSink : public ReportSink {
 public:
  // The data sources an installed model registers on the host ID bean.
  void addDataSourcesOf(const GemHostModel& model) {
    for (const auto& variable : *model.vids()) dataSources.insert(variable.getDataSourceName());
    for (const auto& event : *model.ceids()) dataSources.insert(event.getDataSourceName());
    for (const auto& report : *model.rptids()) dataSources.insert(report.getDataSourceName());
    for (const auto& alarm : *model.alids()) dataSources.insert(alarm.getDataSourceName());
    for (const auto& trace : *model.trids()) dataSources.insert(trace.getDataSourceName());
  }

  bool hasDataSource(const std::string& name) const override { return dataSources.contains(name); }

  void writeItem(const std::string& name, const secs::SecsFormatPtr& item) override {
    record("item " + name + " " + item->toString());
    items[name] = item;
  }
  void writeText(const std::string& name, const std::string& text) override {
    // The line leaves out the text itself; a test that cares about the content looks it up in
    // texts.
    record("text " + name);
    texts[name] = text;
  }
  void writeInteger(const std::string& name, std::int64_t value) override {
    record("integer " + name + " " + std::to_string(value));
  }
  void writeDatabase(const std::string& name, const ReportDatabase& database) override {
    record("database " + name);
    databases[name] = database;
  }
  void vidUpdated(const GemValueVariable& variable) override { record("vid " + variable.getName()); }
  void reportUpdated(const ReportValues& report) override { record("report " + report.reportName); }
  void eventReceived(const GemReportVariable& event, const std::vector<ReportValues>& reports) override {
    record("event " + event.getName() + " with " + std::to_string(reports.size()) + " reports");
    // Replaced at each event, so only the reports of the last accepted one remain.
    eventReports = reports;
  }
  void alarmReceived(const AlarmValues& alarm) override {
    record("alarm " + alarm.alarmName + (alarm.isSet() ? " set" : " clear"));
  }
  void traceReceived(std::int64_t trid, const std::vector<GemValueVariable>& variables) override {
    record("trace " + std::to_string(trid) + " with " + std::to_string(variables.size()) + " values");
  }

  std::set<std::string> dataSources;
  // A write or notification whose line starts with this fails.
  std::string failing = "\x01";

  std::vector<std::string> lines;
  std::map<std::string, secs::SecsFormatPtr> items;
  std::map<std::string, std::string> texts;
  std::map<std::string, ReportDatabase> databases;
  std::vector<ReportValues> eventReports;

 private:
  // With failing set to "item VID.Temp", the line "item VID.Temp <U4 40>" throws while "vid Temp"
  // passes. It is a plain prefix match, so "item VID.Temperature <U4 1>" would throw too.
  void record(std::string line) {
    // Worked out before the move below, which leaves line without a dependable content.
    const bool fails = line.starts_with(failing);
    // Stored before the throw, so a test can see the refused attempt.
    lines.push_back(std::move(line));
    if (fails) throw std::runtime_error("refused");
  }
};

}  // namespace corvane::gem::test_support
