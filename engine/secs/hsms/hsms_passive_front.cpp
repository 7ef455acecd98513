/*
 * Connects one front to the shared listener of its port. The front keeps its own handlers, limit,
 * address and timers, and initializeConnection pushes them to the listener before opening it. From
 * then until disconnect, listener_ is set, and handler and limit changes are passed on to it;
 * frontMutex_ guards that pointer. Sessions are not stored here: they are looked up through the
 * connection registry by listening port, both for callers and to decide whether a bus event
 * concerns this front.
 */
#include "engine/secs/hsms/hsms_passive_front.h"

#include "engine/secs/hsms/connection_registry.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/message_settings.h"

namespace corvane::secs::hsms {

std::shared_ptr<HsmsPassiveFront> HsmsPassiveFront::create(std::uint16_t port, std::uint16_t deviceId,
                                                           bool allDevices) {
  std::shared_ptr<HsmsPassiveFront> front(new HsmsPassiveFront(port, deviceId, allDevices));
  auto& bus = SecsEventHandler::defaultHandler();
  // Registered here rather than in the constructor, because the bus needs a shared_ptr and none
  // exists until construction is over.
  bus.addListenerForId(front, SecsEvent::SESSION_CREATED);
  bus.addListenerForId(front, SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE);
  bus.addListenerForId(front, SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST);
  return front;
}

HsmsPassiveFront::HsmsPassiveFront(std::uint16_t port, std::uint16_t deviceId, bool allDevices)
    : HsmsFront(deviceId), port_(port), allDevices_(allDevices) {
  MessageSettings::instance().setIgnoreAllTimeouts(false);
  // Only ever switched on: a front made without allDevices leaves the process-wide value as
  // another front set it.
  if (allDevices_) HsmsSettings::instance().setAllIDsValid(true);
}

HsmsPassiveFront::~HsmsPassiveFront() { SecsEventHandler::defaultHandler().removeListener(this); }

void HsmsPassiveFront::setConnectionLimit(int limit) {
  const std::lock_guard lock(frontMutex_);
  connectionLimit_ = limit;
  if (listener_) listener_->setConnectionLimit(limit);
}

std::uint16_t HsmsPassiveFront::listeningPort() const {
  const std::lock_guard lock(frontMutex_);
  return listener_ ? listener_->localPort() : 0;
}

void HsmsPassiveFront::addMessageHandler(const MessageHandlerPtr& handler) {
  HsmsFront::addMessageHandler(handler);
  const std::lock_guard lock(frontMutex_);
  if (listener_) listener_->handlerTable()->addDeviceId(getDeviceId(), handler);
}

void HsmsPassiveFront::removeMessageHandler(const MessageHandler* handler) {
  HsmsFront::removeMessageHandler(handler);
  const std::lock_guard lock(frontMutex_);
  if (listener_) listener_->handlerTable()->removeDeviceId(getDeviceId(), handler);
}

void HsmsPassiveFront::setAddress(std::string address) {
  const std::lock_guard lock(frontMutex_);
  address_ = std::move(address);
}

void HsmsPassiveFront::initializeConnection() {
  auto listener = HsmsListener::forPort(port_);
  for (const auto& handler : handlers()) listener->handlerTable()->addDeviceId(getDeviceId(), handler);
  {
    const std::lock_guard lock(frontMutex_);
    listener_ = listener;
    listener->setConnectionLimit(connectionLimit_);
    listener->setAddress(address_);
  }
  // The front's timers reach each connection before its read thread starts, so T7 holds from
  // the first byte on.
  listener->setTimers(timers());
  listener->setLogger(logger());
  // In simulation the listener stays configured and held but unopened, so listeningPort() gives 0
  // and session lookups return null.
  if (HsmsSettings::instance().simulation()) return;
  listener->open();
}

void HsmsPassiveFront::disconnect() {
  stopLinkTest();
  std::shared_ptr<HsmsListener> listener;
  {
    const std::lock_guard lock(frontMutex_);
    // The move empties listener_, so a second disconnect closes nothing. close() then runs without
    // frontMutex_, which secsEvent also takes through listeningPort().
    listener = std::move(listener_);
  }
  if (listener) listener->close();
}

void HsmsPassiveFront::destroy() {
  SecsEventHandler::defaultHandler().removeListener(this);
  HsmsFront::destroy();
}

std::shared_ptr<HsmsSession> HsmsPassiveFront::getSessionManager(std::uint16_t deviceId) const {
  // The real port is asked for, since port_ may be 0 for an ephemeral one.
  const auto port = listeningPort();
  if (port == 0) return nullptr;
  for (const auto& connection : ConnectionRegistry::instance().passiveConnections(port)) {
    for (const auto& session : connection->getSessionManagers()) {
      // Invalid sessions are passed over, so an ended one cannot hide a live one with the same
      // device id.
      if (session->getDeviceId() == deviceId && session->isValid()) return session;
    }
  }
  return nullptr;
}

std::shared_ptr<HsmsSession> HsmsPassiveFront::findSession(const void* source) const {
  const auto port = listeningPort();
  if (port == 0) return nullptr;
  for (const auto& connection : ConnectionRegistry::instance().passiveConnections(port)) {
    for (const auto& session : connection->getSessionManagers()) {
      // Compares addresses only; source is never dereferenced, so an event from another kind of
      // object simply finds nothing.
      if (session.get() == source) return session;
    }
  }
  return nullptr;
}

void HsmsPassiveFront::secsEvent(const SecsEvent& event) {
  const auto session = findSession(event.source);
  // The bus is process-wide, so events from sessions on other ports arrive here too and are
  // dropped.
  if (!session) return;
  if (event.id == SecsEvent::SESSION_CREATED) {
    session->setReplyTimeout(timers().t3);
    return;
  }
  if (const auto connection = session->getConnectionManager()) restartLinkTest(*connection);
}

}  // namespace corvane::secs::hsms
