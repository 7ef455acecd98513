/*
 * Ties an equipment to the session its link has at the moment and recognises the link's events
 * among those of the whole process. Sending asks the front for its session each time, so a
 * reconnect needs no extra step here. Event matching instead compares addresses remembered by
 * adopt, which the mutex guards.
 */
#include "engine/gem/equipment/equipment_link.h"

#include "engine/secs/message_settings.h"
#include "engine/secs/secs_exception.h"

namespace corvane::gem::equipment {
namespace {

// Hears the end of a transaction the session refused to start, so the sender's listener is
// told like any other outcome.
void tellRefused(const std::shared_ptr<secs::MessageResponseInterface>& listener,
                 const secs::SecsMsgPtr& message) {
  if (listener) (void)listener->responseReceived(secs::TransactionStatus::CANNOT_SEND, message, nullptr);
}

}  // namespace

std::shared_ptr<secs::hsms::HsmsActiveFront> connectingFront(std::string host, std::uint16_t port,
                                                             std::uint16_t deviceId, std::chrono::milliseconds retry) {
  auto front = std::make_shared<secs::hsms::HsmsActiveFront>(std::move(host), port, deviceId);
  front->setRetryInterval(retry);
  // Must come after the front is constructed, since making it switches the reports off. The
  // setting is shared by the whole process.
  secs::MessageSettings::instance().setIgnoreAllTimeouts(false);
  return front;
}

bool announcesSession(std::int32_t id) {
  return id == secs::SecsEvent::SESSION_CREATED || id == secs::SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST ||
         id == secs::SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE || id == secs::SecsEvent::HSMS_GS_INFO_VALID_SELECT_REQUEST ||
         id == secs::SecsEvent::HSMS_GS_VALID_SELECT_RESPONSE;
}

EquipmentLink::EquipmentLink(secs::SecsLinkPtr front) : front_(std::move(front)) {}

std::shared_ptr<secs::Session> EquipmentLink::session() const {
  auto session = front_->getSessionManager();
  return session && session->isOpen() ? session : nullptr;
}

std::chrono::milliseconds EquipmentLink::replyTimeout() const {
  if (const auto current = front_->getSessionManager()) return current->getReplyTimeout();
  return std::chrono::milliseconds(0);
}

// Both refusals tell the listener before throwing, so a caller that passes a listener may hear of
// the same failure twice, by callback and by exception.
secs::TransactionPtr EquipmentLink::send(const secs::SecsMsgPtr& message,
                                         std::shared_ptr<secs::MessageResponseInterface> listener) {
  const auto current = session();
  if (!current) {
    tellRefused(listener, message);
    throw secs::SecsException("No session: the host is not connected");
  }
  // The device id belongs to the session in use, so it is filled in just before sending.
  message->setDeviceId(current->getDeviceId());
  auto transaction = current->sendMessage(message, listener);
  if (!transaction) {
    tellRefused(listener, message);
    throw secs::SecsException("The message " + message->className() + " was refused for sending");
  }
  return transaction;
}

void EquipmentLink::adopt(const std::shared_ptr<secs::Session>& session) {
  if (!session) return;
  const void* connection = session->connectionSource();
  const std::lock_guard lock(mutex_);
  // Both pointers serve as identities to compare with an event's source and are not dereferenced,
  // so they do not keep the session alive.
  session_ = session.get();
  connection_ = connection;
}

bool EquipmentLink::concerns(const secs::SecsEvent& event) {
  if (event.source == front_.get()) return true;
  if (announcesSession(event.id)) {
    // Handled before the lock below, because adopt takes the same mutex.
    const auto current = front_->getSessionManager();
    if (current && current.get() == event.source) {
      adopt(current);
      return true;
    }
    return false;
  }
  const std::lock_guard lock(mutex_);
  // Both remembered pointers start as null, so without the null test an event without a source
  // would match before any session was adopted.
  return event.source != nullptr && (event.source == session_ || event.source == connection_);
}

}  // namespace corvane::gem::equipment
