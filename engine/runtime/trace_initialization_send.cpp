/*
 * Builds the S2F23 message that starts or stops a trace. send stores the trace and the stop flag
 * together and then calls sendMessage, whose build step reaches createMessage; that reads both,
 * fills the items in the model's formats and attaches a readable description. Locks are taken in
 * one order, sendSerial_ first and traceMutex_ last, and traceMutex_ is released before sending
 * because createMessage takes it again.
 */
#include "engine/runtime/trace_initialization_send.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/gem/id_formats.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

std::shared_ptr<const BeanDescription> traceDescription() {
  auto d = std::make_shared<BeanDescription>();
  d->name = "TraceInitializationSend";
  d->stream = 2;
  d->function = 23;
  d->replyBit = true;
  d->direction = BeanDirection::Out;
  // A new item per call, so TRID, TOTSMP and REPGSZ do not share one object. These formats are
  // only initial: createMessage sets all five items before it builds.
  const auto u4 = [] { return std::make_shared<secs::SecsFormat54>(); };
  d->body = ItemField::list("S2F23", {ItemField::item("TRID", u4()),
                                      ItemField::item("DSPER", std::make_shared<secs::SecsFormat20>(std::string())),
                                      ItemField::item("TOTSMP", u4()), ItemField::item("REPGSZ", u4()),
                                      ItemField::item("SVIDS", std::make_shared<secs::SecsFormat00>())});
  return d;
}

// `field` must lie in 0 to 99, as larger values would give characters beyond '9'; 7 becomes "07".
void appendTwoDigits(std::string& text, long long field) {
  text += static_cast<char>('0' + field / 10);
  text += static_cast<char>('0' + field % 10);
}

}  // namespace

// Peels off hours, minutes and seconds by division: 3661.5 s is 366150 centiseconds, which leaves
// 6150 after 1 hour, 150 after 1 minute and 50 after 1 second, so "01010150".
std::string dataSamplePeriod(double seconds) {
  constexpr long long kCentisPerHour = 360000;
  constexpr long long kCentisPerMinute = 6000;
  constexpr long long kCentisPerSecond = 100;
  constexpr double kLongest = 100.0 * kCentisPerHour;  // from 100 hours on, the longest period is sent
  // Rounded to the nearest centisecond: 0.29 s is 28.999... centiseconds in floating point.
  const double exact = seconds * kCentisPerSecond;
  // The half keeps values that would round up to 100 hours from reaching a three-digit hour:
  // 359999.996 s is capped here. The negated comparison also catches NaN, so llround gets only
  // finite values in range.
  if (!(exact < kLongest - 0.5)) return "995959";
  // Zero and negative periods become "000000", and so does a positive one below half a
  // centisecond.
  long long centis = exact > 0 ? std::llround(exact) : 0;
  const long long hours = centis / kCentisPerHour;
  centis %= kCentisPerHour;
  const long long minutes = centis / kCentisPerMinute;
  centis %= kCentisPerMinute;
  const long long wholeSeconds = centis / kCentisPerSecond;
  centis %= kCentisPerSecond;
  std::string text;
  for (const long long field : {hours, minutes, wholeSeconds}) appendTwoDigits(text, field);
  // Whole seconds keep the six-character form: 1 s gives "000001", 1.5 s gives "00000150".
  if (centis != 0) appendTwoDigits(text, centis);
  return text;
}

TraceInitializationSend::TraceInitializationSend(gem::GemHostModelHolder& model)
    : ORVOOutMessageBean("TraceInitializationSend", traceDescription()), model_(model) {}

// Stores only. A build that falls between this and setStopTrace sees the new trace with the old
// flag; send avoids that by setting both under one lock.
void TraceInitializationSend::setGemTraceVariable(gem::GemTraceVariable trace) {
  const std::lock_guard lock(traceMutex_);
  trace_ = std::move(trace);
}

void TraceInitializationSend::setStopTrace(bool stop) {
  const std::lock_guard lock(traceMutex_);
  stop_ = stop;
}

void TraceInitializationSend::send(gem::GemTraceVariable trace, bool stop) {
  // Not under the trace's lock: the send takes the bean's own lock and then builds, which
  // takes the trace's.
  const std::lock_guard serial(sendSerial_);
  {
    const std::lock_guard lock(traceMutex_);
    trace_ = std::move(trace);
    stop_ = stop;
  }
  sendMessage();
}

secs::SecsMsgPtr TraceInitializationSend::createMessage() {
  // Held for the whole build, so the period, ids and description come from the same trace.
  const std::lock_guard lock(traceMutex_);
  const std::string period = dataSamplePeriod(trace_.getSampleInterval());
  const std::int64_t totalSamples = stop_ ? 0 : trace_.getTotalSamples();
  std::string description = (stop_ ? "Stop Trace \"" : "Initialize Trace \"") + trace_.getName() + "\" TRID " +
                            std::to_string(trace_.getId()) + " DSPER " + period + " TOTSMP " +
                            std::to_string(totalSamples) + " REPGSZ 1\n";
  auto svids = std::make_shared<secs::SecsFormat00>();
  // Formats and variable names are read within one callback, and the variable pointer is not kept
  // beyond it.
  const auto [tridFormat, totsmpFormat] = model_.read([&](const gem::GemHostModel& model) {
    const std::int32_t vidFormat = model.getVidSecsFormat();
    // When stopping, the loop runs over an empty vector, so SVIDS stays an empty list and the
    // description names no VIDs.
    for (const std::int64_t vid : stop_ ? std::vector<std::int64_t>{} : trace_.getVids()) {
      svids->add(gem::idItem(vidFormat, vid));
      // A VID the model does not know is still sent; only its name is left out of the description.
      const gem::GemValueVariable* variable = model.getVID(vid);
      description += "  VID " + std::to_string(vid) + (variable ? " \"" + variable->getName() + "\"" : "") + "\n";
    }
    return std::pair(model.getTridSecsFormat(), model.getTotsmpSecsFormat());
  });
  setItem("TRID", gem::idItem(tridFormat, trace_.getId()));
  setItem("DSPER", std::make_shared<secs::SecsFormat20>(period));
  setItem("TOTSMP", gem::idItem(totsmpFormat, totalSamples));
  // REPGSZ has no format of its own in the model and uses that of TOTSMP; the group size is fixed
  // at 1.
  setItem("REPGSZ", gem::idItem(totsmpFormat, 1));
  setItem("SVIDS", std::move(svids));
  secs::SecsMsgPtr message = ORVOOutMessageBean::createMessage();
  // A null message from the base class goes back to the caller as it is.
  if (message) message->setDetailedDescription(std::move(description));
  return message;
}

}  // namespace corvane::runtime
