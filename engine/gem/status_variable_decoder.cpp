/*
 * Pairs the values of a status reply with the SVIDs of the request that caused it and delivers
 * them as named values. check, describe and publish each run the same decode from scratch, which
 * yields either the whole list of values or one text that says why there is none. Decoding only
 * reads the model; publish asks for the update afterwards, as a separate step, and tells the sink
 * last.
 */
#include "engine/gem/status_variable_decoder.h"

#include <variant>

#include "engine/gem/detail/decoded_text.h"
#include "engine/gem/detail/received_items.h"
#include "engine/gem/detail/report_publisher.h"

namespace corvane::gem {
namespace {

using detail::DecodedValue;

constexpr std::string_view kName = "\"Selected Equipment Status Data\"";
constexpr std::string_view kNameWithSpace = "\"Selected Equipment Status Data \"";

// The decoded values, or why the reply is none.
using Decoded = std::variant<std::vector<DecodedValue>, std::string>;

Decoded decode(secs::SecsMsg& reply, const GemHostModelHolder& holder) {
  // The reply carries values without ids, so the ids have to come from the request it answers.
  const secs::SecsMsgPtr primary = reply.getPrimaryMessage();
  if (primary == nullptr) return std::string(kName) + " missing primary";
  const auto svids = detail::listElements(detail::bodyOf(*primary));
  if (!svids) return std::string(kNameWithSpace) + " incorrect primary format";
  const auto values = detail::listElements(detail::bodyOf(reply));
  // Pairing is by position, so the counts must agree: three SVIDs asked and two values received is
  // refused as a whole.
  if (!values || values->size() != svids->size()) {
    return std::string(kNameWithSpace) + " requested data does not match received data";
  }
  std::vector<std::int64_t> ids;
  for (const secs::SecsFormatPtr& svid : *svids) ids.push_back(svid->getLongValue());
  return holder.read([&](const GemHostModel& model) -> Decoded {
    std::vector<DecodedValue> decoded;
    // One value that fails discards those already decoded.
    if (auto failure = detail::decodeValues(model, ids, *values, decoded)) return std::move(*failure);
    return decoded;
  });
}

}  // namespace

bool StatusVariableDecoder::check(secs::SecsMsg& reply, bool log) const {
  const Decoded decoded = decode(reply, model_);
  if (log && std::holds_alternative<std::string>(decoded))
    LOG4CXX_INFO(detail::beanLogger(), std::get<std::string>(decoded));
  return std::holds_alternative<std::vector<DecodedValue>>(decoded);
}

std::optional<std::string> StatusVariableDecoder::describe(secs::SecsMsg& reply) const {
  const Decoded decoded = decode(reply, model_);
  const auto* values = std::get_if<std::vector<DecodedValue>>(&decoded);
  if (values == nullptr) return std::nullopt;
  std::string text = "Selected Equipment Status Data\n";
  detail::appendValues(text, *values, "  ");
  return text;
}

bool StatusVariableDecoder::publish(secs::SecsMsg& reply) {
  // Taken before decoding, so that time spent decoding does not shift it.
  const dataflow::Date receiveTime = dataflow::NTPDate::now();
  Decoded decoded = decode(reply, model_);
  auto* values = std::get_if<std::vector<DecodedValue>>(&decoded);
  if (values == nullptr) return false;
  model_.update([values](GemHostModel& model) { detail::storeValues(model, *values); });
  // The reply has no time item that is read here, so the receive time also serves as the timestamp
  // text.
  detail::ReportPublisher(sink_, receiveTime, dataflow::NTPDate::toString(receiveTime))
      .publishValues(*values);
  return true;
}

}  // namespace corvane::gem
