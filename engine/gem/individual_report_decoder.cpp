/*
 * Matches the reply's values to the VIDs of the report its primary message asked for. The public
 * methods each run the same decode afresh and differ in what they do with the result: answer yes
 * or no, render text, or store and publish.
 */
#include "engine/gem/individual_report_decoder.h"

#include <variant>

#include "engine/gem/detail/decoded_text.h"
#include "engine/gem/detail/received_items.h"
#include "engine/gem/detail/report_publisher.h"

namespace corvane::gem {
namespace {

using detail::DecodedReport;

constexpr std::string_view kName = "\"Individual Report Data\"";
constexpr std::string_view kNameWithSpace = "\"Individual Report Data \"";

// The decoded report, or why the reply is none.
using Decoded = std::variant<DecodedReport, std::string>;

Decoded decode(secs::SecsMsg& reply, const GemHostModelHolder& holder, const ReportSink& sink) {
  const secs::SecsMsgPtr primary = reply.getPrimaryMessage();
  if (primary == nullptr) return std::string(kName) + " missing primary";
  const secs::SecsFormatPtr rptidItem = detail::bodyOf(*primary);
  // The primary must carry one bare id, so a list is refused before its value is read as a number.
  if (rptidItem == nullptr || detail::listElements(rptidItem))
    return std::string(kNameWithSpace) + " incorrect primary format";
  const std::int64_t rptid = rptidItem->getLongValue();
  const secs::SecsFormatPtr body = detail::bodyOf(reply);
  Decoded decoded = holder.read([&](const GemHostModel& model) -> Decoded {
    const GemReportVariable* report = model.getRPTID(rptid);
    if (report == nullptr) return "Unknown ReportID " + std::to_string(rptid);
    DecodedReport out{*report, kDefaultIdFormat, {}};
    const std::vector<std::int64_t>& vids = report->getAssociatedIDs();
    // A report without VIDs succeeds before the reply body is looked at, whatever that body holds.
    if (vids.empty()) return out;
    const auto values = detail::listElements(body);
    // Values carry no ids of their own and pair with VIDs by position, so three VIDs against two
    // values is refused rather than paired in part.
    if (!values || values->size() != vids.size()) return std::string("RPTID values length mismatch");
    if (auto failure = detail::decodeValues(model, vids, *values, out.values)) return std::move(*failure);
    return out;
  });
  // The sink is asked only after the model read has returned, keeping its call outside the model's
  // lock. A report the model knows but the sink has no data source for fails with the same text as
  // an unknown id.
  if (const auto* report = std::get_if<DecodedReport>(&decoded);
      report != nullptr && !sink.hasDataSource(report->report.getDataSourceName())) {
    return "Unknown ReportID " + std::to_string(rptid);
  }
  return decoded;
}

}  // namespace

bool IndividualReportDecoder::check(secs::SecsMsg& reply, bool log) const {
  const Decoded decoded = decode(reply, model_, sink_);
  if (log && std::holds_alternative<std::string>(decoded))
    LOG4CXX_INFO(detail::beanLogger(), std::get<std::string>(decoded));
  return std::holds_alternative<DecodedReport>(decoded);
}

std::optional<std::string> IndividualReportDecoder::describe(secs::SecsMsg& reply) const {
  const Decoded decoded = decode(reply, model_, sink_);
  const auto* report = std::get_if<DecodedReport>(&decoded);
  if (report == nullptr) return std::nullopt;
  std::string text = "Individual Report Data\n";
  detail::appendReport(text, *report, "  ");
  return text;
}

bool IndividualReportDecoder::publish(secs::SecsMsg& reply) {
  // Taken before decoding, so one receive time serves everything published from this reply.
  const dataflow::Date receiveTime = dataflow::NTPDate::now();
  Decoded decoded = decode(reply, model_, sink_);
  auto* report = std::get_if<DecodedReport>(&decoded);
  if (report == nullptr) return false;
  if (report->values.empty()) return true;
  // The values enter the model first, and the update has finished before the publisher calls the
  // sink.
  model_.update([report](GemHostModel& model) { detail::storeValues(model, report->values); });
  detail::ReportPublisher(sink_, receiveTime, dataflow::NTPDate::toString(receiveTime))
      .publishReport(*report, std::nullopt);
  return true;
}

}  // namespace corvane::gem
