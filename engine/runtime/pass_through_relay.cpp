#include "engine/runtime/pass_through_relay.h"

#include <algorithm>
#include <mutex>

#include <log4cxx/logger.h>

#include "engine/runtime/equipment_link_controller.h"

namespace corvane::runtime {

namespace {

// Pass-through logs as the voyeur it is part of.
log4cxx::LoggerPtr voyeurLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("CorvaneVoyeur");
  return instance;
}

// Relays from every controller go out one at a time.
std::mutex& relayMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void PassThroughRelay::setMaxAge(std::chrono::milliseconds age) {
  sentToActive_.setMaxAge(age);
  sentToPassive_.setMaxAge(age);
}

std::shared_ptr<secs::Session> PassThroughRelay::sessionOf(int port) const {
  const auto link = voyeur_.linkOn(port);
  auto session = link ? link->getSessionManager() : nullptr;
  return session && session->isValid() ? session : nullptr;
}

void PassThroughRelay::relay(const secs::SecsMsgPtr& message, int toPort) {
  const std::lock_guard lock(relayMutex());
  const auto session = sessionOf(toPort);
  if (!session) return;
  if (voyeur_.getDeviceId() == -1) {
    voyeur_.changeSettings([&](LinkSettings& s) { s.deviceId = message->getDeviceId(); });
  }
  try {
    message->setSession(session);
    // Written without a transaction: the reply comes back as a message of its own and is
    // relayed in turn, so no reply time-out applies here.
    session->writeDataMessage(message, nullptr);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(voyeurLog(), sfText(*message) << " not passed through: " << error.what());
  }
}

bool PassThroughRelay::preStep(const secs::SecsMsgPtr& message, int port, bool& answer) {
  if (!sessionOf(CorvaneController::PASSIVE_PORT) || !sessionOf(CorvaneController::ACTIVE_PORT)) return false;
  const auto systemBytes = message->getSystemBytes();
  if (port == CorvaneController::ACTIVE_PORT && !voyeur_.getActiveToolTarget().empty()) {
    answer = false;
    if (message->isReply() && sentToActive_.take(systemBytes)) {
      relay(message, CorvaneController::PASSIVE_PORT);
      answer = true;
    }
    return true;
  }
  if (port == CorvaneController::PASSIVE_PORT && !voyeur_.getPassiveToolTarget().empty()) {
    if (message->isReply() && sentToPassive_.take(systemBytes)) {
      LOG4CXX_INFO(voyeurLog(), sfText(*message) << " Passed Through - Complete.");
      relay(message, CorvaneController::ACTIVE_PORT);
      return false;
    }
    answer = false;
    return true;
  }
  return false;
}

void PassThroughRelay::forward(const secs::SecsMsgPtr& message, int port) {
  const std::string name = sfText(*message);
  const auto systemBytes = message->getSystemBytes();
  const bool primary = !message->isReply();
  if (port == CorvaneController::PASSIVE_PORT) {
    if (!sessionOf(CorvaneController::ACTIVE_PORT)) return;
    if (primary || sentToPassive_.contains(systemBytes)) {
      sentToPassive_.take(systemBytes);
      if (primary && message->getReplyBit()) sentToActive_.add(message);
      LOG4CXX_INFO(voyeurLog(), name << " Pass Through to Active Session - Complete.");
      relay(message, CorvaneController::ACTIVE_PORT);
    } else {
      LOG4CXX_INFO(voyeurLog(), name << " with no waiting primary. Ignored. - Complete.");
    }
    return;
  }
  if (!sessionOf(CorvaneController::PASSIVE_PORT)) return;
  if (primary || sentToActive_.contains(systemBytes)) {
    sentToActive_.take(systemBytes);
    if (primary && message->getReplyBit()) sentToPassive_.add(message);
    LOG4CXX_INFO(voyeurLog(), name << " Pass Through to Passive Session - Complete.");
    relay(message, CorvaneController::PASSIVE_PORT);
  } else if (message->getPrimaryMessage()) {
    LOG4CXX_INFO(voyeurLog(), name << " Originated here, not passed to Passive Session - Complete.");
  } else {
    LOG4CXX_INFO(voyeurLog(), name << " with no waiting primary. Ignored. - Complete.");
  }
}

}  // namespace corvane::runtime
