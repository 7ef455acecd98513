// HostReportSink is where the GEM decoders of one host controller deliver: values go to the
// controller's host ID bean ("VID." items as SecsFormatValueObject, texts, integers and the
// ".database" values), notifications to the controller's listener services (and, for events,
// its trace control). Owned by the controller and refers to it, which outlives it; called on
// the thread that decodes, and keeps no state of its own.
#pragma once

#include "engine/gem/report_writes.h"

namespace corvane::runtime {

class CorvaneGEMController;

class HostReportSink : public gem::ReportSink {
 public:
  explicit HostReportSink(CorvaneGEMController& controller) : controller_(controller) {}

  bool hasDataSource(const std::string& name) const override;
  void writeItem(const std::string& name, const secs::SecsFormatPtr& item) override;
  // An event the model lacks gets its "CEID." + id data source here, so its text is not lost.
  void writeText(const std::string& name, const std::string& text) override;
  void writeInteger(const std::string& name, std::int64_t value) override;
  // A text holding the name whose "MAP" property lists, in report order, each value as a plain
  // value object named by its "NAME" property (a map would lose the order), then "CEID" and
  // "EventName" when the report came with an event; every value is timed at the receive time.
  void writeDatabase(const std::string& name, const gem::ReportDatabase& database) override;

  void vidUpdated(const gem::GemValueVariable& variable) override;
  void reportUpdated(const gem::ReportValues& report) override;
  void eventReceived(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports) override;
  void alarmReceived(const gem::AlarmValues& alarm) override;
  void traceReceived(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables) override;

 private:
  CorvaneGEMController& controller_;
};

}  // namespace corvane::runtime
