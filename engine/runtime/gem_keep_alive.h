// The keep-alive of a GEM host controller's operational link, and the proof a start-up asks of an
// idle one. Once per period the connection thread sends the bean that "corvane.periodicmessage"
// names, else an HSMS link test (on a serial line, which has none, the bean "AreYouThereFromHost")
// on the session the last completed start-up ran on: only that
// session counts as operational, since a link that was lost, or reconnected by itself, carries no
// start-up. Owned by the controller, whose links and beans it uses and which outlives it; the
// connection thread sends and proves, the start-up records its session, any thread may ask.
#pragma once

#include <memory>
#include <mutex>

#include "engine/runtime/orvo_message_bean.h"
#include "engine/secs/secs_session.h"
#include "engine/secs/session.h"

namespace corvane::runtime {

class CorvaneController;

class GemKeepAlive {
 public:
  explicit GemKeepAlive(CorvaneController& controller) : controller_(controller) {}

  // At init, once the project's beans exist: the bean "corvane.periodicmessage" names, if any.
  // A name that matches no bean is logged and the link test is used.
  void choosePeriodicBean();
  // The start-up that just completed ran on `session`.
  void configuredOn(const std::shared_ptr<secs::SecsSession>& session);
  // Whether the active link still carries the session the last completed start-up ran on.
  bool activeLinkConfigured() const { return configuredActiveSession() != nullptr; }
  // One keep-alive. False when the active link no longer carries the configured session, or a
  // serial equipment no longer answers, so the tool is not operational any more; an HSMS send
  // that fails is logged and changes nothing.
  bool send();
  // A start-up that failed may leave its link open with a silent equipment behind it, which no
  // keep-alive probes while the tool is not operational: before the next start-up uses such a
  // link, a link test (bounded by T6) must be answered, else the link is closed and the start-up
  // connects afresh.
  void proveIdleLink();

 private:
  std::shared_ptr<secs::Session> configuredActiveSession() const;
  // Sends S1F1 and waits: true when the equipment answered.
  bool equipmentAnswers();

  CorvaneController& controller_;
  mutable std::mutex mutex_;
  MessageBeanPtr periodicBean_;
  std::weak_ptr<secs::SecsSession> configuredSession_;
};

}  // namespace corvane::runtime
