// Holds the equipment's event messages (S6F11, S6F13, S16F7, S16F9) back while a host primary
// that expects a reply is open, so that the host reads the answer to its request before the
// events the request caused (the state change of an S1F15 or S1F17, for example). Held events
// go out in order, one at a time, each once the previous one ended; a request the equipment
// never answers stops holding them when the link's reply time-out has passed, which the
// "Despool Timeout Thread" checks at the settings' period. That thread also sends the held
// events, after the settings' despool delay. A held event goes out under the control state it
// was made in, whose filters admitted it: so the events of an S1F15's move off line still leave
// once the S1F16 is out.
//
// Made by GemEquipment when a link is registered (the first system handler of the link, so it
// sees every host primary before the machines answer it); stopped when the link goes. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "engine/gem/equipment/equipment_settings.h"
#include "engine/gem/equipment/equipment_states.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/transaction.h"

namespace corvane::gem::equipment {

class GemEquipment;

class EventSpooler final : public secs::MessageHandler,
                           public secs::SystemHandlerInterface,
                           public std::enable_shared_from_this<EventSpooler> {
 public:
  using Clock = std::chrono::steady_clock;

  static std::shared_ptr<EventSpooler> start(std::weak_ptr<GemEquipment> owner, const EquipmentSettings& settings);
  ~EventSpooler() override;
  EventSpooler(const EventSpooler&) = delete;
  EventSpooler& operator=(const EventSpooler&) = delete;

  const secs::MessageHandlerTable& operations() const override { return table_; }
  secs::SystemHandlerInterface* systemHandler() override { return this; }
  std::string name() const override { return "EventSpooler"; }

  static bool isEventMessage(const secs::SecsMsg& message);

  // Takes the event, made in the control state `made`, when it has to wait; the transaction
  // returned ends (its listener hears) once the event was sent and answered, or could not be
  // sent. Null when it may go out now.
  secs::TransactionPtr hold(const secs::SecsMsgPtr& message, std::shared_ptr<secs::MessageResponseInterface> listener,
                            ControlState made);
  // The control state the held event being sent now was made in.
  std::optional<ControlState> releasedUnder(const secs::SecsMsg& message) const;
  // Requests are no longer answered once communication is lost: stop waiting for them.
  void communicationChanged(CommunicationState to);
  // Ends the thread; events still held end with CANNOT_SEND.
  void stop();
  // Waits until no event is held or on its way; false when the deadline came first. For a
  // program (or a test) that wants every event out before it goes on.
  bool waitUntilIdle(Clock::time_point deadline);

  // Called once an answer handed to a session is on the wire (see detail::sendAnswer): the
  // request it answers no longer holds the events back.
  void answerWritten(const secs::SecsMsg& answer);

  // Outgoing: an answer to an open request ends it. Never refuses a message.
  bool verifyMessage(const secs::SecsMsgPtr& message) override;

 private:
  struct Request {
    std::uint32_t systemBytes;
    int stream;
    int function;
    Clock::time_point deadline;
    // Set when its answer was handed to the session: the answer is then written within
    // moments, and the events follow it after a short margin unless told it is written.
    std::optional<Clock::time_point> answeredAt;
  };
  struct Held {
    secs::SecsMsgPtr message;
    secs::TransactionPtr transaction;
    ControlState under;
  };
  class Forward;

  EventSpooler(std::weak_ptr<GemEquipment> owner, const EquipmentSettings& settings);
  bool requestArrived(const secs::SecsMsgPtr& message);
  void run(std::stop_token token);
  void sendHeld(const Held& held);
  void ended();
  bool releasable() const;
  // Drops the requests answered or timed out; the time the next one will be, if any.
  std::optional<Clock::time_point> closeRequests(Clock::time_point now);
  bool endRequest(const secs::SecsMsg& answer, bool written);

  std::weak_ptr<GemEquipment> owner_;
  const std::chrono::milliseconds despoolDelay_;
  const std::chrono::milliseconds timeoutCheckPeriod_;
  secs::MessageHandlerTable table_;

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable_any idle_;
  std::vector<Request> open_;
  std::deque<Held> held_;
  std::optional<Held> inFlight_;
  bool stopped_ = false;
  // Set when a request ended, for the thread to look again.
  bool changed_ = false;
  secs::StoppableThread thread_;
};

}  // namespace corvane::gem::equipment
