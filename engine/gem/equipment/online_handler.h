// The equipment's control state machine: off line (equipment or host), attempting on line, on
// line local or remote. It sends the six control-state collection events on each change, answers
// the host's S1F15 and S1F17, follows the operator inputs given through the state variables
// "OnlineOfflineState", "LocalRemoteState" and "ControlState", and filters messages by state:
// each state has a table of incoming and one of outgoing messages ("S2F41") with verifiers.
// It is a system handler of the link, seeing every message after the communication machine.
// Owned by its GemEquipment, shared with the link's sessions; any thread; state changes are
// serialised on its lock, event sends and listeners run outside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/equipment/equipment_states.h"
#include "engine/gem/equipment/state_change_notifier.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem::equipment {

class GemEquipment;

class OnlineHandler final : public secs::MessageHandler,
                            public secs::SystemHandlerInterface,
                            public std::enable_shared_from_this<OnlineHandler> {
 public:
  // A verifier objects to a message by answering true.
  using MessageVerifier = std::function<bool(const secs::SecsMsg&)>;

  explicit OnlineHandler(std::weak_ptr<GemEquipment> owner);

  const secs::MessageHandlerTable& operations() const override { return table_; }
  secs::SystemHandlerInterface* systemHandler() override { return this; }
  std::string name() const override { return "OnlineHandler"; }

  // Ignores a target equal to the current state; otherwise offers it to the notifiers, sends
  // the state's event reports (under the state being left, whose filters they pass), stores it,
  // writes "ControlState" and "LastControlState" and tells the listeners. Entering
  // ATTEMPT_ONLINE sends S1F1, whose outcome moves on. False when a notifier refused.
  bool changeState(ControlState state);
  ControlState getCurrentState() const;
  // On line: LOCAL_ONLINE or REMOTE_ONLINE.
  bool getOnline() const;
  // The operator's switch: true attempts on line from EQUIPMENT_OFFLINE, false goes to
  // EQUIPMENT_OFFLINE from any state.
  void setOnline(bool online);
  // The operator's local/remote switch: the default on-line state, and a move between the two
  // on-line states (HOST_OFFLINE moves too).
  void setLocal();
  void setRemote();
  // From EQUIPMENT_OFFLINE: S1F1 and its answer decide. Throws std::runtime_error with
  // "Failed to enter ONLINE:  ..." when the host does not answer.
  void attemptOnlineAndWait();

  // An operator input written to one of the state variables (by name, without "VID.").
  void operatorInput(std::string_view variable, const secs::SecsFormatPtr& value);
  // The communication machine changed state (spooling and the reconnection rule follow it).
  void communicationStateChanged(CommunicationState from, CommunicationState to);

  // The outgoing filter of the current state (or of `under`, the state a held event was made
  // under): empty when the message may go out.
  std::string outgoingError(const secs::SecsMsg& message, std::optional<ControlState> under = std::nullopt) const;
  bool verifyMessage(const secs::SecsMsgPtr& message) override;
  // An incoming message while communicating: true when consumed (answered or refused).
  bool processMessage(const secs::SecsMsgPtr& message);

  // Enters a message ("S" stream "F" function) in a state's table.
  void registerIncomingMsg(ControlState state, std::string key, MessageVerifier verifier = {});
  void registerOutgoingMsg(ControlState state, std::string key, MessageVerifier verifier = {});

  // Plain flags of the program (never read from properties or topics): any direct change of
  // "ControlState" is allowed; the same for every change the model forbids; return to the
  // default on-line state whenever communication is established again.
  void setAllowUnsafeGEMControlStateChanges(bool allow);
  void allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel(bool allow);
  void setAllowOnlineOnReconnection(bool allow);

  void addStateChangeNotifier(StateChangeNotifierPtr<ControlState> notifier);
  void removeStateChangeNotifier(const StateChangeNotifier<ControlState>* notifier);

  // The first of the six control-state events (ControlStateChanged), when the model gives
  // "ControlState" an event; the others follow it.
  std::optional<std::int64_t> controlStateEventBase() const;

 private:
  struct Table {
    std::map<std::string, MessageVerifier, std::less<>> entries;
    bool present = false;
    bool admits(const secs::SecsMsg& message) const;
    bool lists(const secs::SecsMsg& message) const;
  };

  bool changeStateTo(ControlState state, bool attemptOnline);
  bool handleS1F15(const secs::SecsMsgPtr& message);
  bool handleS1F17(const secs::SecsMsgPtr& message);
  void sendStateEvents(ControlState to);
  void attemptOnline();
  void onAttemptReply(secs::TransactionStatus status);
  bool unsafe() const;
  ControlState defaultOnline() const;
  // Refuses an incoming primary the state's table does not admit; true when it did.
  bool refuseIncoming(const secs::SecsMsgPtr& message, ControlState state);
  void storeSwitch(std::string_view variable, bool on);

  class AttemptReply;

  std::weak_ptr<GemEquipment> owner_;
  secs::MessageHandlerTable table_;

  mutable std::mutex mutex_;
  ControlState state_ = ControlState::EQUIPMENT_OFFLINE;
  bool remote_ = true;
  // Local on line refuses what its table lists rather than admitting only what it lists, so
  // that it can refuse the host's commands and serve everything else.
  bool permissiveLocal_ = true;
  std::atomic<bool> allowUnsafeChanges_ = false;
  std::atomic<bool> allowViolations_ = false;
  bool onlineOnReconnection_ = false;
  std::map<ControlState, Table> incoming_;
  std::map<ControlState, Table> outgoing_;
  std::vector<StateChangeNotifierPtr<ControlState>> notifiers_;
};

}  // namespace corvane::gem::equipment
