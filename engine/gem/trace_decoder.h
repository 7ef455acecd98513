// TraceDecoder reads trace reports (S6F1: TRID, SMPLN, STIME and the sampled values) against
// the trace definitions of the GEM host model: the values are matched by position to the
// trace's VIDs, stored in the model and published through a ReportSink ("VID." + name and the
// VID listeners), then the trace listeners, the trace's ".database" value and its JSON text
// ("TRID." + name), which is timed at STIME. The decoder refers to the model holder and the
// sink it is given, which must outlive it; it keeps no state, so any thread may use it.
#pragma once

#include <optional>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem {

class TraceDecoder {
 public:
  TraceDecoder(GemHostModelHolder& model, ReportSink& sink) : model_(model), sink_(sink) {}

  // Whether the message decodes completely; when `log` is set the reason it does not is logged.
  [[nodiscard]] bool check(secs::SecsMsg& message, bool log) const;
  // The decoded message in words for the wire log; absent when it does not decode.
  std::optional<std::string> describe(secs::SecsMsg& message) const;
  // Stores and publishes the trace report; false (nothing changes) when it does not decode.
  [[nodiscard]] bool publish(secs::SecsMsg& message);

 private:
  GemHostModelHolder& model_;
  ReportSink& sink_;
};

}  // namespace corvane::gem
