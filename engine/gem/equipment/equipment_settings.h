// The timers and limits of one equipment. The defaults are the standard's; tests shorten the
// timers so they wait milliseconds. A plain value given to GemEquipment before the link is
// registered.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace corvane::gem::equipment {

struct EquipmentSettings {
  // How long one unit of "EstablishCommunicationsTimeout" (a number of seconds) lasts.
  std::chrono::milliseconds delayUnit{1000};
  // Beyond the link's T3, how long the establish-communications thread waits for the host's
  // S1F14 before it counts the attempt as failed.
  std::chrono::milliseconds replyWaitMargin{1000};
  // How long a stopped establish-communications thread is waited for.
  std::chrono::milliseconds threadJoinLimit{1000};

  // Spooling: the directory the equipment's spool lives in (below it, one folder per
  // equipment, named from the equipment's name with only safe characters), and the caps that
  // bound it whatever the host and the spool variables say.
  std::filesystem::path spoolDirectory = "spool";
  std::size_t maxSpoolMessages = 10'000;
  std::size_t maxSpoolBytes = 64u * 1024 * 1024;

  // Event messages held while a host request is open: whether they are held at all, the pause
  // before each held one goes out, and how often requests left unanswered are checked.
  bool eventSpooler = true;
  std::chrono::milliseconds despoolDelay{0};
  std::chrono::milliseconds despoolTimeoutCheckPeriod{10'000};

  // Traces: at most this many at once; the shortest sample period accepted.
  std::size_t maxTraces = 64;
  std::chrono::milliseconds minimumSamplePeriod{10};
};

}  // namespace corvane::gem::equipment
