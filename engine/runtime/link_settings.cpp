#include "engine/runtime/link_settings.h"

#include "engine/runtime/detail/tool_helpers.h"

namespace corvane::runtime {

namespace {

// A link with a T6 or T8 of zero would time out every select and every body that arrives in
// two reads, so an active timer left at 0 takes the passive one.
std::int32_t activeTimer(std::int32_t active, std::int32_t passive) { return active > 0 ? active : passive; }

}  // namespace

secs::hsms::HsmsTimers LinkSettings::passiveTimers(std::chrono::milliseconds unit) const {
  return {.t3 = detail::fromSeconds(passive.t3),
          .t5 = passive.t5 * unit,
          .t6 = passive.t6 * unit,
          .t7 = passive.t7 * unit,
          .t8 = passive.t8 * unit,
          .linkTestInterval = detail::fromSeconds(linkTestInterval)};
}

secs::hsms::HsmsTimers LinkSettings::activeTimers(std::chrono::milliseconds unit) const {
  return {.t3 = detail::fromSeconds(active.t3),
          .t5 = activeTimer(active.t5, passive.t5) * unit,
          .t6 = activeTimer(active.t6, passive.t6) * unit,
          .t7 = activeTimer(active.t7, passive.t7) * unit,
          .t8 = activeTimer(active.t8, passive.t8) * unit,
          .linkTestInterval = detail::fromSeconds(linkTestInterval)};
}

}  // namespace corvane::runtime
