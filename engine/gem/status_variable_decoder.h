// StatusVariableDecoder reads the reply to a status variable request (S1F4 to S1F3): the i-th
// value belongs to the i-th SVID the request asked for. A decoded reply stores each value in
// the model and publishes it ("VID." + name and the VID listeners) through a ReportSink. The
// decoder refers to the model holder and the sink it is given, which must outlive it; it keeps
// no state, so any thread may use it.
#pragma once

#include <optional>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem {

class StatusVariableDecoder {
 public:
  StatusVariableDecoder(GemHostModelHolder& model, ReportSink& sink) : model_(model), sink_(sink) {}

  // Whether the reply decodes completely; when `log` is set the reason it does not is logged.
  [[nodiscard]] bool check(secs::SecsMsg& reply, bool log) const;
  // The decoded reply in words for the wire log; absent when it does not decode.
  std::optional<std::string> describe(secs::SecsMsg& reply) const;
  // Stores and publishes the values; false (nothing changes) when the reply does not decode.
  [[nodiscard]] bool publish(secs::SecsMsg& reply);

 private:
  GemHostModelHolder& model_;
  ReportSink& sink_;
};

}  // namespace corvane::gem
