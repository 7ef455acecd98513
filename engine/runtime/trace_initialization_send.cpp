/*
 * The bean builds the S2F23 message that starts or stops a trace on the equipment. The setters or
 * send store a trace and a stop flag, and createMessage turns them into the body fields, writing
 * the ids in the formats the host model holds. The trace's lock covers each store and each build,
 * while send also holds a second lock from storing to sending, so that concurrent sends cannot mix
 * their traces.
 */
#include "engine/runtime/trace_initialization_send.h"

#include <cmath>
#include <cstdio>
#include <tuple>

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
  // Makes a new item on each call, so the fields do not share one object. The U4 formats only fill
  // the description: createMessage replaces every field before a message is built.
  const auto u4 = [] { return std::make_shared<secs::SecsFormat54>(); };
  d->body = ItemField::list("S2F23", {ItemField::item("TRID", u4()),
                                      ItemField::item("DSPER", std::make_shared<secs::SecsFormat20>(std::string())),
                                      ItemField::item("TOTSMP", u4()), ItemField::item("REPGSZ", u4()),
                                      ItemField::item("SVIDS", std::make_shared<secs::SecsFormat00>())});
  return d;
}

}  // namespace

// Splits the period into two-digit hours, minutes and seconds, adding centiseconds only when there
// are some. 3661.5 s is 366150 centiseconds: 1 hour leaves 6150, 1 minute leaves 150, 1 second
// leaves 50, giving "01010150"; 3661 s gives "010101".
std::string dataSamplePeriod(double seconds) {
  constexpr double kCentisPerHour = 360000.0;
  constexpr double kCentisPerMinute = 6000.0;
  constexpr double kCentisPerSecond = 100.0;
  // Computed in floating point as the equipment's own tools do: 0.29 s is 28.999... centiseconds.
  double centis = seconds * kCentisPerSecond;
  const double hours = std::floor(centis / kCentisPerHour);
  // Hours have two digits, so from 100 hours (360000 s) on the period is held at the longest
  // six-digit value.
  if (hours >= 100) return "995959";
  centis -= hours * kCentisPerHour;
  const double minutes = std::floor(centis / kCentisPerMinute);
  centis -= minutes * kCentisPerMinute;
  const double wholeSeconds = std::floor(centis / kCentisPerSecond);
  // Fractions of a centisecond are cut off, not rounded, so 10.004 s has no centiseconds left and
  // gives "000010".
  centis = std::floor(centis - wholeSeconds * kCentisPerSecond);
  char text[16];
  if (centis != 0) {
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(wholeSeconds), static_cast<int>(centis));
  } else {
    std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(wholeSeconds));
  }
  return text;
}

TraceInitializationSend::TraceInitializationSend(gem::GemHostModelHolder& model)
    : ORVOOutMessageBean("TraceInitializationSend", traceDescription()), model_(model) {}

void TraceInitializationSend::setGemTraceVariable(gem::GemTraceVariable trace) {
  const std::lock_guard lock(traceMutex_);
  trace_ = std::move(trace);
}

// Set apart from the trace, so a message built between the two setters pairs the new trace with
// the old flag; send stores both under one lock.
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
  const std::lock_guard lock(traceMutex_);
  // The three formats are taken in a single read of the model, so they belong to the same state of
  // it.
  const auto [tridFormat, totsmpFormat, vidFormat] = model_.read([](const gem::GemHostModel& model) {
    return std::tuple(model.getTridSecsFormat(), model.getTotsmpSecsFormat(), model.getVidSecsFormat());
  });
  auto svids = std::make_shared<secs::SecsFormat00>();
  // A stop keeps the trace's id and period but sends an empty variable list and, below, a total of
  // 0 samples.
  if (!stop_) {
    for (const std::int64_t vid : trace_.getVids()) svids->add(gem::idItem(vidFormat, vid));
  }
  setItem("TRID", gem::idItem(tridFormat, trace_.getId()));
  setItem("DSPER", std::make_shared<secs::SecsFormat20>(dataSamplePeriod(trace_.getSampleInterval())));
  setItem("TOTSMP", gem::idItem(totsmpFormat, stop_ ? 0 : trace_.getTotalSamples()));
  // The group size is fixed at one sample and uses the same format as the total.
  setItem("REPGSZ", gem::idItem(totsmpFormat, 1));
  setItem("SVIDS", std::move(svids));
  // The base builds the message from the fields, so this must follow the last setItem; the trace's
  // lock is still held.
  return ORVOOutMessageBean::createMessage();
}

}  // namespace corvane::runtime
