// IndividualReportDecoder reads the reply to an individual report request (S6F20 to S6F19):
// the values of the report the request named, matched by position to the report's VIDs. A
// decoded reply stores each value in the model and publishes the values, the report listeners,
// the report's ".database" value and its JSON text through a ReportSink, without any event.
// The decoder refers to the model holder and the sink it is given, which must outlive it; it
// keeps no state, so any thread may use it.
#pragma once

#include <optional>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem {

class IndividualReportDecoder {
 public:
  IndividualReportDecoder(GemHostModelHolder& model, ReportSink& sink) : model_(model), sink_(sink) {}

  // Whether the reply decodes completely; when `log` is set the reason it does not is logged.
  [[nodiscard]] bool check(secs::SecsMsg& reply, bool log) const;
  // The decoded reply in words for the wire log; absent when it does not decode.
  std::optional<std::string> describe(secs::SecsMsg& reply) const;
  // Stores and publishes the reply; false (nothing changes) when it does not decode. A report
  // without variables is taken and publishes nothing.
  [[nodiscard]] bool publish(secs::SecsMsg& reply);

 private:
  GemHostModelHolder& model_;
  ReportSink& sink_;
};

}  // namespace corvane::gem
