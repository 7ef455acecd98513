// The traces the host starts with S2F23: each samples its status variables at its period and
// sends them as S6F1 reports, REPGSZ samples to a report, until TOTSMP samples were taken or the
// host stops it (TOTSMP 0). One thread ("Trace Sampler") serves every trace of an equipment; the
// number of traces and the shortest period are bounded by the settings. Owned by its
// GemEquipment; any thread; reports are sent outside its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "engine/gem/equipment/equipment_settings.h"
#include "engine/secs/secs_format_interface.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::gem::equipment {

class GemEquipment;

class TraceSampler : public std::enable_shared_from_this<TraceSampler> {
 public:
  TraceSampler(std::weak_ptr<GemEquipment> owner, EquipmentSettings settings);
  ~TraceSampler();

  // S2F23: starts (or replaces) the trace, or stops it for TOTSMP 0. Answers TIAACK: 0 done,
  // 2 no more traces allowed, 3 invalid period, 5 an unknown SVID or an invalid REPGSZ.
  std::uint8_t start(std::int64_t trid, std::string_view dsper, std::int64_t totsmp, std::int64_t repgsz,
                     std::vector<std::int64_t> svids);
  // Ends every trace and the thread.
  void stop();
  std::size_t traces() const;

  // DSPER, hhmmss or hhmmsscc, as a period; nothing for any other text.
  static std::optional<std::chrono::milliseconds> parsePeriod(std::string_view dsper);

 private:
  using Clock = std::chrono::steady_clock;
  struct Trace {
    std::int64_t trid = 0;
    std::chrono::milliseconds period{};
    std::int64_t total = 0;
    std::int64_t groupSize = 1;
    std::vector<std::int64_t> svids;
    std::int64_t taken = 0;
    Clock::time_point due;
    std::vector<secs::SecsFormatPtr> group;
    std::chrono::system_clock::time_point groupTime;
  };

  void run(std::stop_token token);

  std::weak_ptr<GemEquipment> owner_;
  const EquipmentSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::int64_t, Trace> traces_;
  // Counts the changes of traces_, so a wait for the next sample notices a new trace.
  std::uint64_t generation_ = 0;
  secs::StoppableThread thread_;
  bool running_ = false;
};

}  // namespace corvane::gem::equipment
