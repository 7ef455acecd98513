// The connection settings of a tool's links as one value: the passive link (on which an
// upstream host connects) with what both links share, and the active link to the equipment.
// The controller keeps one under its settings lock and hands out copies; the HSMS timers of
// each link are mapped from it here and nowhere else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/secs/hsms/hsms_timers.h"
#include "engine/secs/secs1/secs1_link.h"
#include "engine/secs/secs_link.h"

namespace corvane::runtime {

// Which of a tool's links a setting is for.
enum class LinkRole { Passive, Active };

// The time-outs of one link. T1, T2 and T4 serve SECS-I only; T5 to T8 count in the
// controller's timer unit, a second.
struct LinkTimeouts {
  double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0;
  std::int32_t t5 = 0, t6 = 0, t7 = 0, t8 = 0;
};

struct LinkSettings {
  std::int32_t port = -1;
  std::int32_t deviceId = -1;
  LinkTimeouts passive{0.5, 10.0, 45.0, 45.0, 10, 5, 10, 5};
  std::int32_t baudRate = 0;
  double linkTestInterval = -1.0;
  double activeConnectionRetryInterval = -1.0;
  bool allowDuplicateSECSIMessages = false;
  std::optional<std::string> persistenceFileName;
  std::string passiveToolTarget;
  // The address the passive link listens on; empty: every interface for a host's link,
  // 127.0.0.1 for a tool that plays the equipment (see equipment_role.h).
  std::string passiveAddress;
  // A tool playing the equipment with a host named here connects to that host on `port` (an
  // active HSMS front, tried again while it has no session) instead of listening.
  std::string hostToConnect;
  bool gemCompliant = false;
  bool autoconnect = false;

  std::optional<std::string> equipmentHostName;
  std::int32_t activePort = 0;
  // An active T5 to T8 never set (0) is the passive one.
  LinkTimeouts active;
  std::string activeToolTarget;

  secs::hsms::HsmsTimers passiveTimers(std::chrono::milliseconds unit) const;
  secs::hsms::HsmsTimers activeTimers(std::chrono::milliseconds unit) const;
  // A SECS-I line's timers, retry limit and duplicate rule; the active link is the host, the
  // passive one the equipment. An active T1, T2 or T4 never set (0) is the passive one.
  secs::secs1::Secs1Settings serialSettings(LinkRole role) const;
  // T3 of the link in that role.
  std::chrono::milliseconds replyTimeout(LinkRole role) const;
  // Hands the role's time-outs to a link of either transport.
  void applyTimeouts(secs::SecsLink& link, LinkRole role, std::chrono::milliseconds unit) const;
};

// Ports below this number are serial port indexes, not TCP ports.
inline constexpr std::int32_t kFirstTcpPort = 128;

// The device a serial port index names: the engine property "serial{port}" when it is set (for
// example serial0=/dev/ttyUSB0), else the port-th serial device the system lists, counting from 0.
// Empty when neither names one.
std::string serialDevice(std::int32_t port);

// A SECS-I link in the role on the serial port `port`; throws SecsException when no device is
// named for the port.
std::shared_ptr<secs::SecsLink> makeSerialLink(const LinkSettings& settings, LinkRole role, std::int32_t port);

}  // namespace corvane::runtime
