// What decoding an event, report or alarm message does outside the model: the data-source
// writes of the host ID bean and the listener notifications, handed in order to a ReportSink
// that the runtime implements. The payloads are plain values: the variables are copies of the
// model's items taken when the message was decoded, each holding the value just received, so a
// listener running later on another thread never sees a later message's values. A sink is
// called on the thread that decodes, never while the model's lock is held; it may throw, which
// the decoders log before going on with the next step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataflow/ntp_date.h"
#include "engine/gem/gem_variables.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::gem {

// One report as the report and event listeners receive it.
struct ReportValues {
  std::int64_t rptid = -1;
  std::string reportName;
  std::vector<GemValueVariable> vidValues;
};

// One alarm report as the alarm listeners receive it.
struct AlarmValues {
  std::int64_t alid = -1;
  std::uint8_t alcd = 0;  // as received, set bit included
  std::string altx;
  std::string alarmName;

  bool isSet() const noexcept { return (alcd & 0x80) != 0; }
};

// The event a report arrived with, for the report's ".database" value.
struct ReportEvent {
  std::int64_t ceid = -1;
  std::string eventName;
};

// The value of a report's (or trace's) ".database" data source: a text holding the name whose "MAP"
// property holds each variable's value by name, in report order, followed by "CEID" and
// "EventName" when the report came with an event. Every value is timed at `receiveTime`. The
// sink makes each item a plain value object: integers and one-byte binary items (unsigned) 64-bit
// integers, F4 and F8 doubles, ASCII texts, booleans 64-bit integers, lists arrays of their
// converted elements, other binary items binary values, anything else its string value.
struct ReportDatabase {
  std::string reportName;
  std::vector<std::pair<std::string, secs::SecsFormatPtr>> values;
  std::optional<ReportEvent> event;
  dataflow::Date receiveTime;
};

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // Whether the host ID bean holds the data source of that name (matched ignoring case).
  virtual bool hasDataSource(const std::string& name) const = 0;

  // A received item, published as it came ("VID." + name, "Alarm.ALTX", "Alarm.ALID",
  // "Alarm.AlarmSet").
  virtual void writeItem(const std::string& name, const secs::SecsFormatPtr& item) = 0;
  // A JSON text ("RPTID." + name, "CEID." + name, "TRID." + name, "Alarm"). For an event the
  // model does not hold the name is "CEID." + the CEID in decimal, which the sink makes.
  virtual void writeText(const std::string& name, const std::string& text) = 0;
  // A 64-bit integer ("Alarm.ALCD", "ALID." + name).
  virtual void writeInteger(const std::string& name, std::int64_t value) = 0;
  // A report's or trace's ".database" value ("RPTID." + name + ".database", "TRID." + ...).
  virtual void writeDatabase(const std::string& name, const ReportDatabase& database) = 0;

  virtual void vidUpdated(const GemValueVariable& variable) = 0;
  virtual void reportUpdated(const ReportValues& report) = 0;
  virtual void eventReceived(const GemReportVariable& event, const std::vector<ReportValues>& reports) = 0;
  virtual void alarmReceived(const AlarmValues& alarm) = 0;
  virtual void traceReceived(std::int64_t trid, const std::vector<GemValueVariable>& variables) = 0;
};

}  // namespace corvane::gem
