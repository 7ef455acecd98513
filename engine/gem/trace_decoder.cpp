/*
 * Checks a trace report item by item, looks up its trace in the model and turns the samples into
 * values that are stored and sent out in several forms. check, describe and publish share one
 * decode, whose result is either a complete trace or the reason for refusing it. publish first
 * updates the model, then publishes the single values, and only then hands the whole trace to the
 * sink as a listener call, a database record and JSON text. Two times run through it: the sample
 * time from the message and the time of receipt.
 */
#include "engine/gem/trace_decoder.h"

#include <variant>

#include "engine/gem/detail/decoded_text.h"
#include "engine/gem/detail/received_items.h"
#include "engine/gem/detail/report_publisher.h"
#include "engine/secs/secs_time_text.h"

namespace corvane::gem {
namespace {

using detail::DecodedValue;

// Holds its own copy of the trace because the result is used after the read callback has returned,
// when the model may change.
struct DecodedTrace {
  GemTraceVariable trace;  // a copy of the model's trace
  dataflow::Date sampleTime;
  std::vector<DecodedValue> values;
};

// The decoded trace, or why the message is none.
using Decoded = std::variant<DecodedTrace, std::string>;

Decoded decode(secs::SecsMsg& message, const GemHostModelHolder& holder) {
  const auto elements = detail::listElements(detail::bodyOf(message));
  // Gives null both for a body that is not a list and for an index past the end, so the checks
  // below need no length test. A message with two valid ids and nothing more fails at STIME.
  const auto element = [&elements](std::size_t index) -> secs::SecsFormatPtr {
    return elements && index < elements->size() ? (*elements)[index] : nullptr;
  };
  const secs::SecsFormatPtr trid = element(0);
  if (!detail::isIdItem(trid)) return detail::noMatchAt("TRID");
  if (!detail::isIdItem(element(1))) return detail::noMatchAt("SMPLN");
  const secs::SecsFormatPtr stime = element(2);
  // Only an ASCII item is parsed; another format counts as a missing time.
  const auto sampleTime = stime != nullptr && stime->formatCode() == secs::FormatCode::Ascii
                              ? secs::detail::parseTimeText(stime->getStringValue())
                              : std::nullopt;
  if (!sampleTime) return detail::noMatchAt("STIME");
  const auto values = detail::listElements(element(3));
  return holder.read([&](const GemHostModel& model) -> Decoded {
    // The pointer is used only inside this callback, while the model is held for reading.
    const GemTraceVariable* trace = model.getTRID(trid->getLongValue());
    if (trace == nullptr) return "Unknown Trace ID \"" + trid->getStringValue() + "\"";
    // The expected count is known only once the trace is found, so an unknown trace id is reported
    // ahead of a bad value list. A trace of four VIDs with three values is refused.
    if (!values || values->size() != trace->getVids().size()) return detail::noMatchAt("unnamed13");
    // Finer fractions are cut towards the earlier time: 12.3456 seconds becomes 12.345.
    DecodedTrace decoded{*trace, std::chrono::floor<std::chrono::milliseconds>(*sampleTime), {}};
    if (auto failure = detail::decodeValues(model, trace->getVids(), *values, decoded.values))
      return std::move(*failure);
    return decoded;
  });
}

}  // namespace

bool TraceDecoder::check(secs::SecsMsg& message, bool log) const {
  const Decoded decoded = decode(message, model_);
  if (log && std::holds_alternative<std::string>(decoded))
    LOG4CXX_INFO(detail::beanLogger(), std::get<std::string>(decoded));
  return std::holds_alternative<DecodedTrace>(decoded);
}

std::optional<std::string> TraceDecoder::describe(secs::SecsMsg& message) const {
  const Decoded decoded = decode(message, model_);
  const auto* trace = std::get_if<DecodedTrace>(&decoded);
  if (trace == nullptr) return std::nullopt;
  std::string text = "Trace Data \"" + trace->trace.getName() + "\" TRID " + std::to_string(trace->trace.getId()) +
                     " STIME " + dataflow::NTPDate::toString(trace->sampleTime) + "\n";
  detail::appendValues(text, trace->values, "  ");
  return text;
}

bool TraceDecoder::publish(secs::SecsMsg& message) {
  const dataflow::Date receiveTime = dataflow::NTPDate::now();
  Decoded decoded = decode(message, model_);
  auto* trace = std::get_if<DecodedTrace>(&decoded);
  if (trace == nullptr) return false;
  model_.update([trace](GemHostModel& model) { detail::storeValues(model, trace->values); });

  // The timestamp text comes from the sample time, while the publisher and the database record
  // also receive the time of receipt.
  const std::string timestamp = dataflow::NTPDate::toString(trace->sampleTime);
  detail::ReportPublisher(sink_, receiveTime, timestamp).publishValues(trace->values);
  std::vector<GemValueVariable> variables;
  ReportDatabase database{trace->trace.getName(), {}, std::nullopt, receiveTime};
  secs::JsonTrace json{trace->trace.getName(), std::to_string(trace->trace.getId()), {}};
  // One pass fills all three forms, so they list the same variables in the same order.
  for (const DecodedValue& value : trace->values) {
    variables.push_back(value.variable);
    database.values.emplace_back(value.variable.getName(), value.item);
    json.variables.push_back(detail::jsonVariable(value.variable, value.item));
  }
  detail::attempt("trace listeners", [&] { sink_.traceReceived(trace->trace.getId(), variables); });
  // One name serves two outputs: the record goes to the name with ".database" added, the JSON text
  // to the plain name.
  const std::string dataSource = trace->trace.getDataSourceName();
  detail::attempt(dataSource + ".database", [&] { sink_.writeDatabase(dataSource + ".database", database); });
  const std::string text = secs::JSONEncodeDecode::traceToJSON(json, timestamp);
  detail::attempt(dataSource, [&] { sink_.writeText(dataSource, text); });
  return true;
}

}  // namespace corvane::gem
