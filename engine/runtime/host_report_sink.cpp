/*
 * Passes what the GEM decoders read on to the controller. The write methods put values on the data
 * sources of its host ID bean, and the remaining callbacks notify listeners. Each write fetches
 * the bean anew and drops the value when there is none. Only writeText asks for a new data source,
 * and only for an event name the bean does not know.
 */
#include "engine/runtime/host_report_sink.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/item_values.h"
#include "engine/runtime/secs_format_value_object.h"

namespace corvane::runtime {
namespace {

using dataflow::ValueObjectPtr;

constexpr std::string_view kEventPrefix = "CEID.";

// "CEID." + a decimal id: the name the decoders give an event the model does not hold.
bool isUnknownEventName(const std::string& name) {
  // A name that is the bare prefix must end here, because front() below needs at least one
  // character.
  if (!name.starts_with(kEventPrefix) || name.size() == kEventPrefix.size()) return false;
  const std::string_view id = std::string_view(name).substr(kEventPrefix.size());
  const std::string_view digits = id.front() == '-' ? id.substr(1) : id;
  // "CEID.42" and "CEID.-3" pass; "CEID.-" and "CEID.4a" do not. The cast is needed because
  // isdigit is undefined for negative char values.
  return !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Marks the very object it is given, not a copy, so the value must not be in use elsewhere.
ValueObjectPtr named(ValueObjectPtr value, const std::string& name, dataflow::Date time) {
  value->setProperty(std::string(dataflow::ValueObjectInterface::NAME), name);
  value->setDate(time);
  return value;
}

}  // namespace

bool HostReportSink::hasDataSource(const std::string& name) const {
  const auto bean = controller_.getHostIDBean();
  return bean && bean->hasDataSource(name);
}

void HostReportSink::writeItem(const std::string& name, const secs::SecsFormatPtr& item) {
  if (const auto bean = controller_.getHostIDBean()) {
    bean->publishValue(name, std::make_shared<SecsFormatValueObject>(item));
  }
}

void HostReportSink::writeText(const std::string& name, const std::string& text) {
  const auto bean = controller_.getHostIDBean();
  if (!bean) return;
  auto value = std::make_shared<dataflow::StringValueObject>(text);
  // An unknown event's first text is handed over twice. addRunTimeValue makes the data source and
  // tells the listener, but sets the value only in deployment mode; publishValue then sets it in
  // every mode, after the listener has run. Later texts find the data source and skip the first
  // step.
  if (!bean->hasDataSource(name) && isUnknownEventName(name)) bean->addRunTimeValue(name, value);
  bean->publishValue(name, std::move(value));
}

void HostReportSink::writeInteger(const std::string& name, std::int64_t value) {
  if (const auto bean = controller_.getHostIDBean()) {
    bean->publishValue(name, std::make_shared<dataflow::LongValueObject>(value));
  }
}

void HostReportSink::writeDatabase(const std::string& name, const gem::ReportDatabase& database) {
  const auto bean = controller_.getHostIDBean();
  if (!bean) return;
  dataflow::ValueObjectList map;
  for (const auto& [variable, item] : database.values) {
    // The item is dereferenced unchecked, so the database must hold no null items.
    map.push_back(named(convertSecsFormat(*item), variable, database.receiveTime));
  }
  // A report of two variables gives four entries when it came with an event, and two when it did
  // not.
  if (database.event) {
    map.push_back(named(std::make_shared<dataflow::LongValueObject>(database.event->ceid), "CEID",
                        database.receiveTime));
    map.push_back(named(std::make_shared<dataflow::StringValueObject>(database.event->eventName), "EventName",
                        database.receiveTime));
  }
  auto value = std::make_shared<dataflow::StringValueObject>(database.reportName);
  value->setProperty("MAP", std::move(map));
  value->setDate(database.receiveTime);
  // Published last, so readers get the report name together with its complete list and time.
  bean->publishValue(name, std::move(value));
}

void HostReportSink::vidUpdated(const gem::GemValueVariable& variable) {
  controller_.listeners().updateVidListeners(variable);
}
void HostReportSink::reportUpdated(const gem::ReportValues& report) {
  controller_.listeners().updateReportListeners(report);
}
void HostReportSink::eventReceived(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports) {
  // Events go through the controller instead of straight to its listener services, because its
  // trace control needs them too.
  controller_.updateEventListeners(event, reports);
}
void HostReportSink::alarmReceived(const gem::AlarmValues& alarm) {
  controller_.listeners().updateAlarmListeners(alarm);
}
void HostReportSink::traceReceived(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables) {
  controller_.listeners().updateTraceListeners(trid, variables);
}

}  // namespace corvane::runtime
