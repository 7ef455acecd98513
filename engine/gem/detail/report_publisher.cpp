#include "engine/gem/detail/report_publisher.h"

#include <algorithm>

#include "engine/gem/detail/received_items.h"

namespace corvane::gem::detail {

std::optional<std::string> decodeValues(const GemHostModel& model, const std::vector<std::int64_t>& vids,
                                        const std::vector<secs::SecsFormatPtr>& items,
                                        std::vector<DecodedValue>& out) {
  out.reserve(out.size() + std::min(vids.size(), items.size()));
  for (std::size_t i = 0; i < vids.size() && i < items.size(); ++i) {
    const GemValueVariable* variable = model.getVID(vids[i]);
    if (variable == nullptr) return "Unknown VID " + std::to_string(vids[i]);
    out.push_back(DecodedValue{*variable, items[i]});
  }
  return std::nullopt;
}

void storeValues(GemHostModel& model, std::vector<DecodedValue>& values) {
  for (DecodedValue& value : values) {
    // The copy is updated even when the model no longer has the variable. Listeners are handed
    // this copy, so store before publishing if they are to see the new value.
    value.variable.setCurrentValue(value.item);
    if (GemValueVariable* variable = model.getVID(value.variable.getId()))
      variable->setCurrentValue(value.item);
  }
}

// Takes the value apart from the variable, so the text shows the item passed in, whatever the
// variable holds as current.
secs::JsonVariable jsonVariable(const GemValueVariable& variable, secs::SecsFormatPtr value) {
  return secs::JsonVariable{variable.getName(), std::move(value), variable.getValueType()};
}

void ReportPublisher::publishValues(const std::vector<DecodedValue>& values) {
  for (const DecodedValue& value : values) {
    const std::string dataSource = value.variable.getDataSourceName();
    attempt(dataSource, [&] { sink_.writeItem(dataSource, value.item); });
    attempt("VID listeners", [&] { sink_.vidUpdated(value.variable); });
  }
}

ReportValues ReportPublisher::publishReport(const DecodedReport& report,
                                            const std::optional<ReportEvent>& event) {
  // The single values go out before the report that contains them.
  publishValues(report.values);
  ReportValues values{report.report.getId(), report.report.getName(), {}};
  for (const DecodedValue& value : report.values) values.vidValues.push_back(value.variable);
  attempt("report listeners", [&] { sink_.reportUpdated(values); });

  const std::string dataSource = report.report.getDataSourceName();
  // The event and the receive time go into the database value only; the JSON text carries the
  // timestamp text instead.
  ReportDatabase database{report.report.getName(), {}, event, receiveTime_};
  secs::JsonReport json{report.report.getName(), std::to_string(report.report.getId()), {}};
  // One pass fills both forms, so they list the values in the same order.
  for (const DecodedValue& value : report.values) {
    database.values.emplace_back(value.variable.getName(), value.item);
    json.variables.push_back(jsonVariable(value.variable, value.item));
  }
  attempt(dataSource + ".database", [&] { sink_.writeDatabase(dataSource + ".database", database); });
  const std::string text = secs::JSONEncodeDecode::reportToJSON(json, timestamp_);
  attempt(dataSource, [&] { sink_.writeText(dataSource, text); });
  return values;
}

}  // namespace corvane::gem::detail
