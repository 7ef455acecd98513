// LinkLoggers composes the wire logger a controller gives a link it makes, and takes it apart
// when the controller stops or is destroyed. A link's logger is the registered multi-logger
// "{tool}.active" (the link to the equipment) or "{tool}.passive" (the link an upstream host
// connects to), which holds the ORVO logger of that name when one is registered, one
// Log4JLogger for the controller, and the loggers the application gave the controller.
//
// Stateless: the multi-loggers live in their registry. Called by the controller under its
// connect lock (compose) and from its life cycle (forget, release).
#pragma once

#include <string>

#include "engine/secs/wire_logger.h"

namespace corvane::runtime {

class CorvaneController;

enum class LinkSide { Active, Passive };

class LinkLoggers {
 public:
  // The multi-logger for a new link of `controller`, completed from the controller's `current`
  // logger (a multi-logger gives its own members, another logger itself; null adds nothing):
  // messages displayed, and bytes and events too on the active link.
  static secs::LoggerPtr compose(CorvaneController& controller, LinkSide side, const secs::LoggerPtr& current);
  // At stop: forgets the registry entries of both links of `tool`, multi-loggers and ORVO loggers.
  static void forget(const std::string& tool);
  // At destroy: removes the controller's own Log4JLoggers from `current` (a multi-logger) and
  // unsubscribes every member of it from the SECS event bus.
  static void release(const CorvaneController& controller, const secs::LoggerPtr& current);

  static std::string name(const std::string& tool, LinkSide side);
};

}  // namespace corvane::runtime
