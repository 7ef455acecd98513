/*
 * Builds and dismantles the composite logger of a tool's links, found in the multi-logger registry
 * by the tool's name and the link's side. compose completes the registered multi-logger, forget
 * drops both sides' registry entries, and release takes a controller's own loggers out again.
 * Since compose may meet a multi-logger that already has members, it looks for each built-in kind
 * before adding it.
 */
#include "engine/runtime/logging/link_loggers.h"

#include <algorithm>

#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/logging/log4j_logger.h"
#include "engine/runtime/logging/multi_logger.h"
#include "engine/runtime/logging/orvo_logger.h"

namespace corvane::runtime {

namespace {

// Both tests go by dynamic type and are false for a null logger.
bool isOrvo(const secs::LoggerPtr& logger) { return dynamic_cast<const ORVOLogger*>(logger.get()) != nullptr; }
bool isLog4j(const secs::LoggerPtr& logger) { return dynamic_cast<const Log4JLogger*>(logger.get()) != nullptr; }

}  // namespace

// compose and forget both build their registry key here; a different spelling in one of them would
// leave entries behind.
std::string LinkLoggers::name(const std::string& tool, LinkSide side) {
  return tool + (side == LinkSide::Active ? ".active" : ".passive");
}

secs::LoggerPtr LinkLoggers::compose(CorvaneController& controller, LinkSide side, const secs::LoggerPtr& current) {
  const std::string logName = name(controller.getControllerName(), side);
  const auto multi = MultiLogger::getMultiLogger(logName);
  const auto members = multi->getLoggers();
  if (std::none_of(members.begin(), members.end(), isOrvo)) multi->addLogger(ORVOLogger::getLogger(logName));
  if (std::none_of(members.begin(), members.end(), isLog4j)) {
    multi->addLogger(Log4JLogger::create(controller.weak_from_this()));
  }
  if (const auto currentMulti = std::dynamic_pointer_cast<MultiLogger>(current)) {
    for (const auto& member : currentMulti->getLoggers()) {
      // The other multi-logger's ORVO and Log4J loggers stay out because this link has its own. If
      // `current` is the active link's multi-logger, only the application's loggers go over to the
      // passive one.
      if (!isOrvo(member) && !isLog4j(member)) multi->addLogger(member);
    }
  } else {
    multi->addLogger(current);
  }
  const bool active = side == LinkSide::Active;
  multi->setDisplayMessages(true);
  multi->setDisplayBytes(active);
  multi->setDisplayEvents(active);
  return multi;
}

void LinkLoggers::forget(const std::string& tool) {
  for (const auto side : {LinkSide::Active, LinkSide::Passive}) {
    ORVOLogger::removeLogger(name(tool, side));
    MultiLogger::removeMultiLogger(name(tool, side));
  }
}

void LinkLoggers::release(const CorvaneController& controller, const secs::LoggerPtr& current) {
  const auto multi = std::dynamic_pointer_cast<MultiLogger>(current);
  if (!multi) return;
  for (const auto& member : multi->getLoggers()) {
    // Each member is unsubscribed, but only this controller's own Log4JLoggers leave the
    // multi-logger. A `current` that is not a multi-logger is left alone.
    secs::SecsEventHandler::defaultHandler().removeListener(member.get());
    const auto* own = dynamic_cast<const Log4JLogger*>(member.get());
    if (own && own->belongsTo(controller)) multi->removeLogger(own);
  }
}

}  // namespace corvane::runtime
