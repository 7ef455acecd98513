// The equipment's communication state machine: DISABLED until GEM is switched on, then
// NOT_COMMUNICATING until the host's S1F13 is answered or the equipment's own S1F13 is
// accepted. It sees every message of the link first (it is a system handler): incoming ones it
// consumes unanswered while not communicating, outgoing ones it blocks (or hands to the spool)
// unless they may go out before communication is established. With a delay above 0 in
// "EstablishCommunicationsTimeout" it runs the "Establish Communications Thread", which sends
// S1F13 and repeats it after the delay until the host accepts. Owned by its GemEquipment and
// shared with the link's sessions; any thread may call it; state changes are serialised on its
// lock, listeners and notifiers run outside it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gem/equipment/equipment_states.h"
#include "engine/gem/equipment/state_change_notifier.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_event_handler.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::gem::equipment {

class GemEquipment;

class CommunicationsHandler final : public secs::MessageHandler,
                                    public secs::SystemHandlerInterface,
                                    public secs::SecsEventListener,
                                    public std::enable_shared_from_this<CommunicationsHandler> {
 public:
  explicit CommunicationsHandler(std::weak_ptr<GemEquipment> owner);
  ~CommunicationsHandler() override;

  const secs::MessageHandlerTable& operations() const override { return table_; }
  secs::SystemHandlerInterface* systemHandler() override { return this; }
  std::string name() const override { return "CommunicationsHandler"; }

  // Offers the change to the notifiers, stores it, writes "VID.CommunicationsState" and tells
  // the listeners. False when a notifier refused it; a change to the current state does nothing.
  bool changeState(CommunicationState state);
  CommunicationState getCurrentState() const;
  bool isCommunicating() const { return getCurrentState() == CommunicationState::COMMUNICATING; }
  // True moves DISABLED to NOT_COMMUNICATING; false moves any state to DISABLED.
  void setEnabled(bool enabled);
  bool isEnabled() const { return getCurrentState() != CommunicationState::DISABLED; }

  // The outgoing filter: empty when the message may go out in the current state, else the text
  // its send fails with (and the SECS event is posted).
  std::string outgoingError(const secs::SecsMsg& message) const;
  // SystemHandlerInterface, for messages sent by other handlers: false drops the message.
  bool verifyMessage(const secs::SecsMsgPtr& message) override;
  // An incoming message: true when this machine consumed it (answered or not).
  bool processMessage(const secs::SecsMsgPtr& message);

  void addStateChangeNotifier(StateChangeNotifierPtr<CommunicationState> notifier);
  void removeStateChangeNotifier(const StateChangeNotifier<CommunicationState>* notifier);

  // Link events of the registered link: a lost connection returns to NOT_COMMUNICATING, a new
  // session wakes the establish-communications thread.
  void secsEvent(const secs::SecsEvent& event) override;
  // The value of "EstablishCommunicationsTimeout" changed: above 0 starts the thread (while not
  // communicating), 0 or less stops it.
  void establishCommunicationsDelayChanged(std::int64_t seconds);
  // Stops the thread and waits for it (bounded).
  void stop();

 private:
  void handleHostS1F13(const secs::SecsMsgPtr& message);
  void startThreadIfDue();
  void establishCommunications(std::stop_token token);
  // One S1F13 of the thread; true when it went out on a session.
  bool sendEstablishRequest();
  void onEstablishReply(secs::TransactionStatus status, const secs::SecsMsgPtr& reply);
  void wakeThread();
  // Waits up to `limit` for `done`, a wake-up or a stop; true when `done` holds.
  template <class Done>
  bool waitFor(std::stop_token token, std::chrono::milliseconds limit, Done done);

  class EstablishReply;

  std::weak_ptr<GemEquipment> owner_;
  secs::MessageHandlerTable table_;

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::uint64_t wakeups_ = 0;
  CommunicationState state_ = CommunicationState::DISABLED;
  std::int64_t delaySeconds_ = 0;
  std::vector<StateChangeNotifierPtr<CommunicationState>> notifiers_;
  // Serialises the host's S1F13 and the thread's send step.
  std::mutex establishMutex_;
  // Serialises starting and stopping the thread.
  std::mutex threadMutex_;
  secs::StoppableThread thread_;
  // Under mutex_: the thread runs and serves every later loss of communication; it ends only
  // when asked to or when the delay drops to 0 or less.
  bool threadActive_ = false;
};

}  // namespace corvane::gem::equipment
