// TraceInitializationSend is the host bean "TraceInitializationSend" (S2F23 W) that starts a
// trace definition of the GEM model on the equipment, or stops it: TRID, DSPER, TOTSMP, REPGSZ
// and the SVIDs, each id in the model's format as the message is built. The controller's trace
// control sends it from the thread that decoded the starting or ending event, without waiting
// for the S2F24. It refers to the controller's model holder, which outlives it; a start or stop
// and the message it builds are serialised, so two threads never mix their traces.
#pragma once

#include <mutex>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/runtime/orvo_message_bean.h"

namespace corvane::runtime {

// DSPER for a sample period in seconds, rounded to the nearest centisecond: hhmmsscc, or hhmmss
// when the centiseconds are 0; "995959" from 100 hours on.
std::string dataSamplePeriod(double seconds);

class TraceInitializationSend final : public ORVOOutMessageBean {
 public:
  explicit TraceInitializationSend(gem::GemHostModelHolder& model);

  void setGemTraceVariable(gem::GemTraceVariable trace);
  // Stopping sends TOTSMP 0 and no SVIDs.
  void setStopTrace(bool stop);
  // Sets both and sends, without waiting for the reply.
  void send(gem::GemTraceVariable trace, bool stop);

  // The trace set last, with the model's TRID, TOTSMP and VID formats.
  secs::SecsMsgPtr createMessage() override;

 private:
  gem::GemHostModelHolder& model_;
  // Keeps a start or stop and its send together.
  std::mutex sendSerial_;
  std::mutex traceMutex_;
  gem::GemTraceVariable trace_;
  bool stop_ = false;
};

}  // namespace corvane::runtime
