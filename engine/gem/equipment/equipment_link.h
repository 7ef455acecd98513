// The link an equipment serves (HSMS or SECS-I), as the equipment needs it: the session of the moment to
// send its own primaries on, the link's reply time-out, and whether a link event (posted on the
// process-wide SECS event bus) concerns this link rather than another link of the process.
// Made by GemEquipment when a program registers its link; any thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/message_interfaces.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_link.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/transaction.h"

namespace corvane::gem::equipment {

// The front of an equipment that connects to its host itself: an HSMS active front that tries
// again every `retry` while it has no session. Such fronts are made for hosts and switch the
// process's S9F9 reports off; an equipment sends them, so they are switched on again.
std::shared_ptr<secs::hsms::HsmsActiveFront> connectingFront(std::string host, std::uint16_t port,
                                                             std::uint16_t deviceId, std::chrono::milliseconds retry);

// SESSION_CREATED and the events of a successful select: a session that can now carry messages.
bool announcesSession(std::int32_t eventId);

class EquipmentLink {
 public:
  explicit EquipmentLink(secs::SecsLinkPtr front);

  const secs::SecsLinkPtr& front() const { return front_; }
  // The open (for HSMS: selected) session to send on, null when the link has none.
  std::shared_ptr<secs::Session> session() const;
  // The session's T3; 0 without a session, when nothing can be sent to wait for.
  std::chrono::milliseconds replyTimeout() const;

  // Sends a primary on the current session. Throws secs::SecsException when there is none or
  // the session cannot send it; a message a system handler dropped ends with CANNOT_SEND, so
  // the listener always hears of the outcome.
  secs::TransactionPtr send(const secs::SecsMsgPtr& message,
                            std::shared_ptr<secs::MessageResponseInterface> listener = nullptr);

  // Remembers the session (and its connection) as this link's; events of other links are ignored.
  void adopt(const std::shared_ptr<secs::Session>& session);
  // Whether the event's source is this link's session, its connection or the front itself.
  // An event that announces a new or newly selected session adopts it when it belongs to the front.
  bool concerns(const secs::SecsEvent& event);

 private:
  secs::SecsLinkPtr front_;
  mutable std::mutex mutex_;
  const void* session_ = nullptr;
  const void* connection_ = nullptr;
};

}  // namespace corvane::gem::equipment
