// The timers of an HSMS link, handed as one value to each layer that keeps them: the fronts,
// the listener of a passive port and each connection.
#pragma once

#include <chrono>

namespace corvane::secs::hsms {

struct HsmsTimers {
  // Reply time-out of the data transactions of a session.
  std::chrono::milliseconds t3{45'000};
  // Kept for configuration; nothing times on it.
  std::chrono::milliseconds t5{10'000};
  // Control transactions: Select, Linktest, Deselect.
  std::chrono::milliseconds t6{5'000};
  // A connection not selected within T7 is closed.
  std::chrono::milliseconds t7{10'000};
  // Between the bytes of one message, in either direction.
  std::chrono::milliseconds t8{10'000};
  // Spacing of the link test; 0 or less: no link test.
  std::chrono::milliseconds linkTestInterval{-1};

  // A copy with one timer changed.
  HsmsTimers with(std::chrono::milliseconds HsmsTimers::*timer, std::chrono::milliseconds value) const {
    HsmsTimers changed = *this;
    changed.*timer = value;
    return changed;
  }
  bool operator==(const HsmsTimers&) const = default;
};

}  // namespace corvane::secs::hsms
