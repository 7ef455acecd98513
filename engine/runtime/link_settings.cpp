/*
 * Maps one LinkSettings value to what each transport takes: HsmsTimers for an HSMS link,
 * Secs1Settings and a reply time-out for a serial one. applyTimeouts picks the mapping by the
 * link's actual type, and makeSerialLink uses the same serial mapping for a new link, so new and
 * running links are set alike. An active timer left at zero is filled in from the passive set
 * during the mapping; the stored settings do not change.
 */
#include "engine/runtime/link_settings.h"

#include "engine/runtime/detail/tool_helpers.h"

#include "engine/embedding/engine_properties.h"
#include "engine/secs/hsms/hsms_front.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs1/secs1_front.h"
#include "engine/secs/secs1/serial_port.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_settings.h"

namespace corvane::runtime {

namespace {

// A link with a T6 or T8 of zero would time out every select and every body that arrives in
// two reads, so an active timer left at 0 takes the passive one.
std::int32_t activeTimer(std::int32_t active, std::int32_t passive) { return active > 0 ? active : passive; }
// Overload for T1, T2 and T4, which are kept as fractions of a second; the integer one serves T5
// to T8.
double activeTimer(double active, double passive) { return active > 0.0 ? active : passive; }

}  // namespace

// Only T5 to T8 are scaled by `unit`; T3 and the link test interval are in seconds whatever the
// unit. With the default T5 of 10, a unit of 1000 ms gives 10 s and a unit of 10 ms gives 100 ms,
// while T3 stays at 45 s.
secs::hsms::HsmsTimers LinkSettings::passiveTimers(std::chrono::milliseconds unit) const {
  return {.t3 = detail::fromSeconds(passive.t3),
          .t5 = passive.t5 * unit,
          .t6 = passive.t6 * unit,
          .t7 = passive.t7 * unit,
          .t8 = passive.t8 * unit,
          .linkTestInterval = detail::fromSeconds(linkTestInterval)};
}

// The fallback works on the bare counts before they are scaled, so active and passive values must
// share one unit.
secs::hsms::HsmsTimers LinkSettings::activeTimers(std::chrono::milliseconds unit) const {
  return {.t3 = detail::fromSeconds(active.t3),
          .t5 = activeTimer(active.t5, passive.t5) * unit,
          .t6 = activeTimer(active.t6, passive.t6) * unit,
          .t7 = activeTimer(active.t7, passive.t7) * unit,
          .t8 = activeTimer(active.t8, passive.t8) * unit,
          .linkTestInterval = detail::fromSeconds(linkTestInterval)};
}

// For the passive role `own` is the passive set itself, so the fallback changes nothing there. For
// the active role a T2 of 0 with a passive T2 of 10.0 gives 10 s.
secs::secs1::Secs1Settings LinkSettings::serialSettings(LinkRole role) const {
  const bool host = role == LinkRole::Active;
  const LinkTimeouts& own = host ? active : passive;
  secs::secs1::Secs1Settings line;
  line.t1 = detail::fromSeconds(activeTimer(own.t1, passive.t1));
  line.t2 = detail::fromSeconds(activeTimer(own.t2, passive.t2));
  line.t4 = detail::fromSeconds(activeTimer(own.t4, passive.t4));
  // Older equipment expects what the compatibility mode keeps: one try and repeated messages.
  const bool legacy = secs::SecsSettings::instance().legacyCompatibility();
  line.retryLimit = legacy ? 1 : 3;
  line.allowDuplicateMessages = allowDuplicateSECSIMessages || legacy;
  line.isHost = host;
  // The length limit comes from the HSMS settings, so one setting bounds messages on both
  // transports.
  line.maxMessageLength = secs::hsms::HsmsSettings::instance().maxMessageLength();
  return line;
}

std::chrono::milliseconds LinkSettings::replyTimeout(LinkRole role) const {
  return detail::fromSeconds(role == LinkRole::Active ? active.t3 : passive.t3);
}

// A link of neither type is left as it is. `unit` matters to HSMS only, since the serial timers
// are all in seconds.
void LinkSettings::applyTimeouts(secs::SecsLink& link, LinkRole role, std::chrono::milliseconds unit) const {
  if (auto* hsms = dynamic_cast<secs::hsms::HsmsFront*>(&link)) {
    hsms->setTimers(role == LinkRole::Active ? activeTimers(unit) : passiveTimers(unit));
  } else if (auto* serial = dynamic_cast<secs::secs1::Secs1Front*>(&link)) {
    // T3 goes in by its own call because serialSettings does not carry it.
    serial->setReplyTimeout(replyTimeout(role));
    serial->setSettings(serialSettings(role));
  }
}

// A negative port is turned away before the cast to size_t, which would make it a huge index. A
// property that is set but empty counts as not set, and an index past the end of the list gives an
// empty text: port 2 with two devices listed names none.
std::string serialDevice(std::int32_t port) {
  if (port < 0) return "";
  if (const auto named = embedding::EngineProperties::global().get("serial" + std::to_string(port))) {
    if (!named->empty()) return *named;
  }
  const auto listed = secs::secs1::SerialPort::portNames();
  return static_cast<std::size_t>(port) < listed.size() ? listed[static_cast<std::size_t>(port)] : "";
}

std::shared_ptr<secs::SecsLink> makeSerialLink(const LinkSettings& settings, LinkRole role, std::int32_t port) {
  const auto device = serialDevice(port);
  if (device.empty()) {
    throw secs::SecsException("No serial device for port " + std::to_string(port) + ": set \"serial" +
                              std::to_string(port) + "\" to its device name. Possible Ports Are:" +
                              secs::secs1::SerialPort::listPorts());
  }
  auto link = std::make_shared<secs::secs1::Secs1Front>(device, settings.baudRate,
                                                         static_cast<std::uint16_t>(settings.deviceId),
                                                         settings.serialSettings(role));
  // The constructor is given the line settings without T3, so the reply time-out is set before the
  // link is handed out.
  link->setReplyTimeout(settings.replyTimeout(role));
  return link;
}

}  // namespace corvane::runtime
