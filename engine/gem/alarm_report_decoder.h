// AlarmReportDecoder reads alarm reports (S5F1: ALCD, ALID, ALTX) and publishes them: the five
// fixed alarm data sources, the alarm's own data source ("ALID." + name, 1 when set, 0 when
// cleared) when the model holds the alarm, the alarm's JSON text ("Alarm") and the alarm
// listeners, all through a ReportSink. The model is only read; the alarm's `set` flag stays as
// it is. The decoder refers to the model holder and the sink it is given, which must outlive
// it; it keeps no state, so any thread may use it.
#pragma once

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem {

class AlarmReportDecoder {
 public:
  AlarmReportDecoder(GemHostModelHolder& model, ReportSink& sink) : model_(model), sink_(sink) {}

  // Whether the body is an alarm report; when `log` is set the element that does not fit is
  // logged ("No match at \"alcd\"", "altx" or "alid").
  [[nodiscard]] bool check(secs::SecsMsg& message, bool log) const;

  // Publishes the alarm; false (nothing published) when the message is no alarm report.
  [[nodiscard]] bool publish(secs::SecsMsg& message);

 private:
  const GemHostModelHolder& model_;
  ReportSink& sink_;
};

}  // namespace corvane::gem
