// Pass-through: the relaying of messages between an upstream host on the passive link and the
// equipment on the active link, with the books of the relayed primaries whose reply is due.
// One per voyeur, which it serves; it runs on the transport's threads, and every relay from
// any controller goes out one at a time.
#pragma once

#include <chrono>
#include <memory>

#include "engine/runtime/primary_books.h"
#include "engine/secs/session.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

class EquipmentLinkController;

class PassThroughRelay {
 public:
  explicit PassThroughRelay(EquipmentLinkController& voyeur) : voyeur_(voyeur) {}
  PassThroughRelay(const PassThroughRelay&) = delete;
  PassThroughRelay& operator=(const PassThroughRelay&) = delete;

  // The step before the dispatch, for a link shared through a tool target: true when the
  // dispatch ends there with `answer`.
  bool preStep(const secs::SecsMsgPtr& message, int port, bool& answer);
  // Relays what no bean finished to the other link, when its reply is due there or it is a primary.
  void forward(const secs::SecsMsgPtr& message, int port);
  // A relayed reply is due within this age; older entries are dropped.
  void setMaxAge(std::chrono::milliseconds age);

  std::size_t toActive() const { return sentToActive_.size(); }
  std::size_t toPassive() const { return sentToPassive_.size(); }

 private:
  // Re-sends `message` unchanged on the other link's session.
  void relay(const secs::SecsMsgPtr& message, int toPort);
  std::shared_ptr<secs::Session> sessionOf(int port) const;

  EquipmentLinkController& voyeur_;
  RelayBook sentToActive_{std::chrono::seconds(45)};
  RelayBook sentToPassive_{std::chrono::seconds(45)};
};

}  // namespace corvane::runtime
