// What the event, individual-report, status and trace decoders share once a message has been
// read against the model: the decoded values (copies of the model's variables with the items
// received for them), storing them in the model, and publishing them through a ReportSink in
// the order every decoder follows. Used on the decoding thread; the model's lock is taken only
// to read and to store, never while the sink runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataflow/ntp_date.h"
#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/json_encode_decode.h"

namespace corvane::gem::detail {

struct DecodedValue {
  GemValueVariable variable;  // a copy of the model's variable, holding the received item
  secs::SecsFormatPtr item;
};

struct DecodedReport {
  GemReportVariable report;  // a copy of the model's report
  std::int32_t rptidFormat = kDefaultIdFormat;
  std::vector<DecodedValue> values;
};

// Pairs each VID with the value at its position; the failure text ("Unknown VID {id}") when the
// model lacks one. The caller has checked that the counts agree.
[[nodiscard]] std::optional<std::string> decodeValues(const GemHostModel& model, const std::vector<std::int64_t>& vids,
                                        const std::vector<secs::SecsFormatPtr>& items,
                                        std::vector<DecodedValue>& out);

// Makes each item the current value of its variable, in the model and in the copy.
void storeValues(GemHostModel& model, std::vector<DecodedValue>& values);

secs::JsonVariable jsonVariable(const GemValueVariable& variable, secs::SecsFormatPtr value);

class ReportPublisher {
 public:
  // `timestamp` is the receive time's text, written in the JSON texts.
  ReportPublisher(ReportSink& sink, dataflow::Date receiveTime, std::string timestamp)
      : sink_(sink), receiveTime_(receiveTime), timestamp_(std::move(timestamp)) {}

  const std::string& timestamp() const noexcept { return timestamp_; }

  // Each value's data source ("VID." + name) and its VID listeners.
  void publishValues(const std::vector<DecodedValue>& values);
  // The values, the report listeners, the ".database" value (naming `event` when given) and
  // the report's JSON text; answers what the report listeners got.
  ReportValues publishReport(const DecodedReport& report, const std::optional<ReportEvent>& event);

 private:
  ReportSink& sink_;
  dataflow::Date receiveTime_;
  std::string timestamp_;
};

}  // namespace corvane::gem::detail
