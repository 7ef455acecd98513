#include "engine/gem/equipment/trace_sampler.h"

#include <log4cxx/logger.h>

#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/gem_equipment.h"
#include "engine/gem/id_formats.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_time_text.h"

namespace corvane::gem::equipment {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.TraceSampler");
  return instance;
}

struct Report {
  std::int64_t trid;
  std::int64_t sampleNumber;
  std::chrono::system_clock::time_point time;
  std::vector<secs::SecsFormatPtr> values;
};

}  // namespace

TraceSampler::TraceSampler(std::weak_ptr<GemEquipment> owner, EquipmentSettings settings)
    : owner_(std::move(owner)), settings_(std::move(settings)) {}

TraceSampler::~TraceSampler() { stop(); }

std::optional<std::chrono::milliseconds> TraceSampler::parsePeriod(std::string_view dsper) {
  if (dsper.size() != 6 && dsper.size() != 8) return std::nullopt;
  int fields[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < dsper.size(); ++i) {
    if (dsper[i] < '0' || dsper[i] > '9') return std::nullopt;
    fields[i / 2] = fields[i / 2] * 10 + (dsper[i] - '0');
  }
  if (fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return std::chrono::hours(fields[0]) + std::chrono::minutes(fields[1]) + std::chrono::seconds(fields[2]) +
         std::chrono::milliseconds(fields[3] * 10);
}

std::uint8_t TraceSampler::start(std::int64_t trid, std::string_view dsper, std::int64_t totsmp, std::int64_t repgsz,
                                 std::vector<std::int64_t> svids) {
  const auto owner = owner_.lock();
  if (!owner) return 2;
  if (totsmp == 0) {
    {
      const std::lock_guard lock(mutex_);
      traces_.erase(trid);
      ++generation_;
    }
    changed_.notify_all();
    owner->notifyNotice("Trace " + std::to_string(trid) + " stopped by the host");
    return 0;
  }
  const auto period = parsePeriod(dsper);
  if (!period || *period < settings_.minimumSamplePeriod) return 3;
  for (const auto svid : svids) {
    if (!owner->model().variable(svid)) return 5;
  }
  if (totsmp < 0 || repgsz < 1 || repgsz > totsmp) return 5;
  {
    const std::lock_guard lock(mutex_);
    if (!traces_.contains(trid) && traces_.size() >= settings_.maxTraces) return 2;
    Trace trace;
    trace.trid = trid;
    trace.period = *period;
    trace.total = totsmp;
    trace.groupSize = repgsz;
    trace.svids = std::move(svids);
    trace.due = Clock::now() + *period;
    traces_[trid] = std::move(trace);
    ++generation_;
    if (!running_) {
      running_ = true;
      thread_.start("Trace Sampler", [weak = weak_from_this()](std::stop_token token) {
        if (const auto self = weak.lock()) self->run(token);
      });
    }
  }
  changed_.notify_all();
  owner->notifyNotice("Trace " + std::to_string(trid) + " started by the host: " + std::to_string(totsmp) +
                      " samples every " + std::string(dsper));
  return 0;
}

void TraceSampler::stop() {
  {
    const std::lock_guard lock(mutex_);
    traces_.clear();
  }
  thread_.stop();
  const std::lock_guard lock(mutex_);
  running_ = false;
}

std::size_t TraceSampler::traces() const {
  const std::lock_guard lock(mutex_);
  return traces_.size();
}

void TraceSampler::run(std::stop_token token) {
  while (!token.stop_requested()) {
    std::vector<Report> reports;
    {
      std::unique_lock lock(mutex_);
      if (traces_.empty()) {
        changed_.wait(lock, token, [this] { return !traces_.empty(); });
        continue;
      }
      auto next = Clock::time_point::max();
      for (const auto& [trid, trace] : traces_) next = std::min(next, trace.due);
      if (Clock::now() < next) {
        const auto seen = generation_;
        changed_.wait_until(lock, token, next, [&] { return generation_ != seen; });
        continue;
      }
      const auto owner = owner_.lock();
      if (!owner) return;
      const auto now = Clock::now();
      for (auto it = traces_.begin(); it != traces_.end();) {
        auto& trace = it->second;
        if (trace.due > now) {
          ++it;
          continue;
        }
        if (trace.group.empty()) trace.groupTime = owner->messageServer().now();
        for (const auto svid : trace.svids) {
          auto value = owner->model().value(svid);
          trace.group.push_back(value ? value : detail::list());
        }
        ++trace.taken;
        // The next sample keeps to the period's grid; one that fell behind is taken at once.
        trace.due = std::max(trace.due + trace.period, now);
        const bool last = trace.taken >= trace.total;
        if (last || static_cast<std::int64_t>(trace.group.size()) >= trace.groupSize * static_cast<std::int64_t>(trace.svids.size())) {
          reports.push_back({trace.trid, trace.taken, trace.groupTime, std::move(trace.group)});
          trace.group.clear();
        }
        it = last ? traces_.erase(it) : std::next(it);
      }
    }
    const auto owner = owner_.lock();
    if (!owner) return;
    const auto formats = owner->model().idFormats();
    for (auto& report : reports) {
      auto body = detail::list({idItem(formats.trid, report.trid),
                                std::make_shared<secs::SecsFormat54>(static_cast<std::uint32_t>(report.sampleNumber)),
                                detail::ascii(secs::detail::timeText(report.time, false)),
                                detail::list(std::move(report.values))});
      auto message = secs::SecsMsg::make(6, 1, body);
      message->setReplyBit(true);
      const auto result = owner->sendPrimary(message);
      if (!result) LOG4CXX_INFO(logger(), "Trace report not sent: " << result.detail);
    }
  }
}

}  // namespace corvane::gem::equipment
