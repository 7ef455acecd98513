/*
 * Keeps the equipment's control state and decides from it which messages may come in and go out.
 * The entry points (operator inputs, the host's S1F15 and S1F17, the answer to an S1F1, a
 * re-established communication) all end in changeStateTo, which asks the notifiers, writes the
 * model's variables, sends the collection events, stores the state and tells the owner, in that
 * order. Incoming primaries pass processMessage and refuseIncoming, outgoing ones verifyMessage
 * and outgoingError; both sides consult per-state tables. State, tables, notifiers and the
 * local/remote default share one non-recursive mutex, which is released before events, notifiers
 * or answers run, because those paths can come back here and lock it again.
 */
#include "engine/gem/equipment/online_handler.h"

#include <log4cxx/logger.h>

#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/message_catalogue.h"
#include "engine/secs/secs_event.h"

namespace corvane::gem::equipment {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.OnlineHandler");
  return instance;
}

// Offsets of the six control-state events from ControlStateChanged.
enum EventOffset : std::int64_t {
  kControlStateChanged = 0,
  kEquipmentOffline = 1,
  kEquipmentOnline = 2,
  kControlStateLocal = 3,
  kControlStateRemote = 4,
  kAttemptOnline = 5,
};

// Indexed by EventOffset: sendStateEvents registers id base + i under kEventNames[i], and
// controlStateEventBase looks up the base by entry 0. Reordering one list without the other would
// attach names to the wrong ids.
constexpr const char* kEventNames[] = {"ControlStateChanged", "EquipmentOffline", "EquipmentOnline",
                                       "ControlStateLocal", "ControlStateRemote", "AttemptOnline"};

// The offsets are sent in the order given here. With a base id of 100, LOCAL_ONLINE yields 100,
// 102 and 103, while either off-line state yields 101 and then 100.
std::vector<std::int64_t> eventsFor(ControlState target) {
  switch (target) {
    case ControlState::EQUIPMENT_OFFLINE:
    case ControlState::HOST_OFFLINE: return {kEquipmentOffline, kControlStateChanged};
    case ControlState::ATTEMPT_ONLINE: return {kControlStateChanged, kAttemptOnline};
    case ControlState::LOCAL_ONLINE: return {kControlStateChanged, kEquipmentOnline, kControlStateLocal};
    case ControlState::REMOTE_ONLINE: return {kControlStateChanged, kEquipmentOnline, kControlStateRemote};
  }
  return {};
}

struct EngineEvent {
  std::int32_t id;
  const char* text;
};

EngineEvent engineEventFor(ControlState target) {
  switch (target) {
    case ControlState::EQUIPMENT_OFFLINE:
      return {secs::SecsEvent::CONTROL_STATE_EQUIPMENT_OFFLINE, "Changing into State EQUIPMENT_OFFLINE"};
    case ControlState::HOST_OFFLINE:
      return {secs::SecsEvent::CONTROL_STATE_HOST_OFFLINE, "Changing into State HOST_OFFLINE"};
    case ControlState::ATTEMPT_ONLINE:
      return {secs::SecsEvent::CONTROL_STATE_ATTEMPT_ONLINE, "Changing into State ATTEMPT_ONLINE"};
    case ControlState::LOCAL_ONLINE:
      return {secs::SecsEvent::CONTROL_STATE_LOCAL_ONLINE, "Changing into State LOCAL_ONLINE"};
    case ControlState::REMOTE_ONLINE:
      return {secs::SecsEvent::CONTROL_STATE_REMOTE_ONLINE, "Changing into State REMOTE_ONLINE"};
  }
  // Reached only by a value outside the enumeration, since every named state returns above.
  return {secs::SecsEvent::WARNING, "Changing into an unknown state"};
}

const char* stateName(ControlState state) {
  switch (state) {
    case ControlState::EQUIPMENT_OFFLINE: return "EQUIPMENT_OFFLINE";
    case ControlState::ATTEMPT_ONLINE: return "ATTEMPT_ONLINE";
    case ControlState::HOST_OFFLINE: return "HOST_OFFLINE";
    case ControlState::LOCAL_ONLINE: return "LOCAL_ONLINE";
    case ControlState::REMOTE_ONLINE: return "REMOTE_ONLINE";
  }
  return "UNDEFINED";
}

bool isOnline(ControlState state) {
  return state == ControlState::LOCAL_ONLINE || state == ControlState::REMOTE_ONLINE;
}

// Checked before any state table, so these pass even in EQUIPMENT_OFFLINE: aborts (function 0),
// stream 9 errors, and the messages that establish communications or answer a request to go on
// line. S1F18 has to be here because handleS1F17 also answers while off line.
bool alwaysSent(const secs::SecsMsg& message) {
  const int s = message.getStream();
  const int f = message.getFunction();
  return f == 0 || s == 9 || (s == 1 && (f == 1 || f == 13 || f == 14 || f == 18));
}

// Consulted for HOST_OFFLINE and ATTEMPT_ONLINE only. S1F16 matters most: handleS1F15 has already
// moved to HOST_OFFLINE when it answers, so without this entry the filter would reject the
// acknowledge.
bool sentOffline(const secs::SecsMsg& message) {
  const int s = message.getStream();
  const int f = message.getFunction();
  return s == 1 && (f == 1 || f == 13 || f == 16 || f == 17);
}

// Reads an operator switch without ever throwing: null, an empty item, a list (format 00) or a
// value that cannot be converted counts as off. A boolean is taken as it is, and a number is on
// when it is not 0, so 2 means on.
bool switchValue(const secs::SecsFormatPtr& value) {
  if (!value || value->zeroLength() || dynamic_cast<const secs::SecsFormat00*>(value.get())) return false;
  try {
    if (dynamic_cast<const secs::SecsFormat11*>(value.get())) return value->getBoolValue();
    return value->getLongValue() != 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Carries the outcome of the S1F1 sent by attemptOnline back to the handler. It holds only a weak
// reference, so a transaction still waiting does not keep the handler alive, and an outcome
// arriving after the handler is gone is dropped.
class OnlineHandler::AttemptReply final : public secs::MessageResponseInterface {
 public:
  explicit AttemptReply(std::weak_ptr<OnlineHandler> handler) : handler_(std::move(handler)) {}
  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr&, const secs::SecsMsgPtr&) override {
    if (const auto handler = handler_.lock()) handler->onAttemptReply(status);
    return true;
  }

 private:
  std::weak_ptr<OnlineHandler> handler_;
};

// True when the message is listed and its verifier, if there is one, does not object. An empty
// verifier admits every message with that key.
bool OnlineHandler::Table::admits(const secs::SecsMsg& message) const {
  const auto found = entries.find(detail::keyOf(message));
  return found != entries.end() && !(found->second && found->second(message));
}

// Ignores the verifier. The permissive local mode needs this to tell an unlisted message from a
// listed one whose verifier objects, since admits answers false to both.
bool OnlineHandler::Table::lists(const secs::SecsMsg& message) const {
  return entries.contains(detail::keyOf(message));
}

// Fills the default tables. REMOTE_ONLINE deliberately has none here: a missing table admits
// everything on line, whereas off line it refuses every incoming primary.
OnlineHandler::OnlineHandler(std::weak_ptr<GemEquipment> owner) : owner_(std::move(owner)) {
  table_.onAnyMessage([this](const secs::SecsMsgPtr& message) { return processMessage(message); });
  for (const auto state : {ControlState::EQUIPMENT_OFFLINE, ControlState::HOST_OFFLINE, ControlState::ATTEMPT_ONLINE}) {
    // Off line the host may only establish communications and ask to go on line.
    incoming_[state].present = true;
    incoming_[state].entries.emplace("S1F13", MessageVerifier{});
    // Listed for EQUIPMENT_OFFLINE as well, so that the request gets past refuseIncoming and
    // handleS1F17 can answer it with a denial instead of an abort.
    incoming_[state].entries.emplace("S1F17", MessageVerifier{});
    outgoing_[state].present = true;
  }
  // Attempting on line, the control-state events announce it.
  outgoing_[ControlState::ATTEMPT_ONLINE].entries.emplace("S6F11", MessageVerifier{});
  outgoing_[ControlState::ATTEMPT_ONLINE].entries.emplace("S6F13", MessageVerifier{});
  // Local on line the host may watch but not command.
  incoming_[ControlState::LOCAL_ONLINE].present = true;
  // In the permissive local mode an incoming entry means refusal, the reverse of the off-line
  // tables above: S2F41 and S2F49 are turned away and unlisted messages pass.
  incoming_[ControlState::LOCAL_ONLINE].entries.emplace("S2F41", MessageVerifier{});
  incoming_[ControlState::LOCAL_ONLINE].entries.emplace("S2F49", MessageVerifier{});
  outgoing_[ControlState::LOCAL_ONLINE].present = true;
}

ControlState OnlineHandler::getCurrentState() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

bool OnlineHandler::getOnline() const { return isOnline(getCurrentState()); }

// Needs no lock because both flags are atomic. Either one is enough to lift the direction rule for
// direct "ControlState" inputs in operatorInput.
bool OnlineHandler::unsafe() const { return allowUnsafeChanges_ || allowViolations_; }

ControlState OnlineHandler::defaultOnline() const {
  const std::lock_guard lock(mutex_);
  return remote_ ? ControlState::REMOTE_ONLINE : ControlState::LOCAL_ONLINE;
}

// Empty when the owner is gone or the model has no event named "ControlStateChanged";
// sendStateEvents then sends nothing, while the state change itself still goes ahead.
std::optional<std::int64_t> OnlineHandler::controlStateEventBase() const {
  const auto owner = owner_.lock();
  if (!owner) return std::nullopt;
  const auto first = owner->model().event(kEventNames[0]);
  if (!first) return std::nullopt;
  return first->id;
}

bool OnlineHandler::changeState(ControlState state) { return changeStateTo(state, true); }

// Does the whole transition. With attempt false, entering ATTEMPT_ONLINE sends no S1F1, which
// leaves the exchange to attemptOnlineAndWait. A target equal to the current state succeeds at
// once, without events or notifications.
bool OnlineHandler::changeStateTo(ControlState state, bool attempt) {
  if (!isControlState(static_cast<std::int64_t>(state))) return false;
  ControlState old;
  std::vector<StateChangeNotifierPtr<ControlState>> notifiers;
  {
    const std::lock_guard lock(mutex_);
    old = state_;
    if (old == state) return true;
    // Copied so that the notifiers are asked without the lock held; one that called
    // getCurrentState under it would deadlock.
    notifiers = notifiers_;
  }
  if (const auto refusal = refusalOf(notifiers, old, state)) {
    LOG4CXX_INFO(logger(), "Control state change to " << to_string(state) << " refused: " << *refusal);
    return false;
  }
  const auto owner = owner_.lock();
  if (owner) {
    auto& model = owner->model();
    // Both variables are written before either sendStateEvents call, so that a report containing
    // them can show the new values. An unregistered variable is only logged and does not stop the
    // change.
    if (!detail::writeStateVariable(model, "ControlState", static_cast<std::int64_t>(state))) {
      LOG4CXX_WARN(logger(), "State Change occured, but the Control State was not updated \"ControlState is not registered\"");
    }
    if (!detail::writeStateVariable(model, "LastControlState", static_cast<std::int64_t>(old))) {
      LOG4CXX_WARN(logger(), "State Change occured, but the Last Control State was not updated "
                                 << "\"LastControlState is not registered\"");
    }
  }
  // The events of a move off line go out while still on line, those of a move on line once
  // there: each passes the filters of the on-line state it concerns.
  const bool goingOffline = state == ControlState::EQUIPMENT_OFFLINE || state == ControlState::HOST_OFFLINE;
  if (goingOffline) sendStateEvents(state);
  {
    const std::lock_guard lock(mutex_);
    // Read again because the lock was free in between; the log and notifyControl then name the
    // state that was really replaced.
    old = state_;
    state_ = state;
  }
  if (!goingOffline) sendStateEvents(state);
  LOG4CXX_INFO(logger(), "Changing Control State to: " << to_string(state) << " from " << to_string(old));
  const auto event = engineEventFor(state);
  secs::postSecsEvent(this, "OnlineHandler", event.id, event.text);
  if (owner) owner->notifyControl(old, state);
  // Comes last, since it can change state again within this call: if the S1F1 cannot be sent, the
  // nested change to HOST_OFFLINE is complete before this returns true. The result therefore does
  // not tell which state is current afterwards.
  if (state == ControlState::ATTEMPT_ONLINE && attempt) attemptOnline();
  return true;
}

void OnlineHandler::sendStateEvents(ControlState to) {
  const auto owner = owner_.lock();
  const auto base = controlStateEventBase();
  if (!owner || !base) return;
  // Gives the five events after the first the ids that directly follow the base, so those ids must
  // be kept for them in the model. A base of 100 takes 101 to 105.
  for (std::int64_t i = 1; i < 6; ++i) owner->model().addEvent(EquipmentEvent{*base + i, kEventNames[i], {}, true});
  for (const auto offset : eventsFor(to)) {
    const auto result = owner->sendCollectionEvent(*base + offset);
    // An event the host has not enabled is a normal case and is not logged. Other failures are
    // logged, and the remaining events are still tried.
    if (!result && result.outcome != SendOutcome::NOT_ENABLED) {
      LOG4CXX_INFO(logger(), "State Change occured, but the Control State Event send failed: " << result.detail);
    }
  }
}

void OnlineHandler::attemptOnline() {
  const auto owner = owner_.lock();
  if (!owner) return;
  auto request = secs::SecsMsg::make(1, 1);
  request->setReplyBit(true);
  const auto result = owner->sendPrimary(request, std::make_shared<AttemptReply>(weak_from_this()));
  // If nothing was sent no reply will come, so the failure is reported here; otherwise the state
  // would stay at ATTEMPT_ONLINE.
  if (result.outcome != SendOutcome::SENT) onAttemptReply(secs::TransactionStatus::CANNOT_SEND);
}

void OnlineHandler::onAttemptReply(secs::TransactionStatus status) {
  // The outcome may come late, for example after the operator has switched to EQUIPMENT_OFFLINE.
  // It must not override that newer state.
  if (getCurrentState() != ControlState::ATTEMPT_ONLINE) return;
  changeState(status == secs::TransactionStatus::NO_ERROR ? defaultOnline() : ControlState::HOST_OFFLINE);
}

// Blocking counterpart of attemptOnline. It returns silently when the state is not
// EQUIPMENT_OFFLINE, the owner is gone or a notifier refuses, so a normal return does not prove
// that the equipment is on line. Both throwing paths first ask for HOST_OFFLINE.
void OnlineHandler::attemptOnlineAndWait() {
  if (getCurrentState() != ControlState::EQUIPMENT_OFFLINE) return;
  const auto owner = owner_.lock();
  if (!owner) return;
  if (!changeStateTo(ControlState::ATTEMPT_ONLINE, false)) return;
  auto request = secs::SecsMsg::make(1, 1);
  request->setReplyBit(true);
  const auto result = owner->sendPrimary(request);
  if (result.outcome != SendOutcome::SENT) {
    changeState(ControlState::HOST_OFFLINE);
    throw std::runtime_error("Failed to enter ONLINE:  SecsException thrown when sending S1F1 " + result.detail);
  }
  const auto link = owner->link();
  // The wait outlasts the link's own reply timeout by the margin, giving the transaction time to
  // end with its own status first. Without a link only the margin remains.
  const auto limit = (link ? link->replyTimeout() : std::chrono::milliseconds(0)) + owner->settings().replyWaitMargin;
  const bool ended = result.transaction->waitUntilEnded(std::chrono::steady_clock::now() + limit);
  const auto reply = result.transaction->response();
  if (!ended || result.transaction->status() != secs::TransactionStatus::NO_ERROR || !reply ||
      reply->getFunction() != 2) {
    changeState(ControlState::HOST_OFFLINE);
    throw std::runtime_error("Failed to enter ONLINE:  Invalid reply to an S1F1 " +
                             std::string(secs::to_string(result.transaction->status())));
  }
  changeState(defaultOnline());
}

void OnlineHandler::storeSwitch(std::string_view variable, bool on) {
  if (const auto owner = owner_.lock()) (void)detail::writeStateVariable(owner->model(), variable, on ? 1 : 0);
}

// Switching on acts only from EQUIPMENT_OFFLINE; in HOST_OFFLINE, for example, it stores the
// variable and leaves the state alone. The attempt then ends in whichever on-line state
// defaultOnline gives.
void OnlineHandler::setOnline(bool online) {
  storeSwitch("OnlineOfflineState", online);
  const auto state = getCurrentState();
  if (online && state == ControlState::EQUIPMENT_OFFLINE) {
    changeState(ControlState::ATTEMPT_ONLINE);
  } else if (!online && state != ControlState::EQUIPMENT_OFFLINE) {
    changeState(ControlState::EQUIPMENT_OFFLINE);
  }
}

void OnlineHandler::setLocal() {
  {
    const std::lock_guard lock(mutex_);
    // Set whatever the current state is, so a switch made in EQUIPMENT_OFFLINE decides where the
    // next successful attempt ends. The lock is released before changeState, which takes it
    // itself.
    remote_ = false;
  }
  storeSwitch("LocalRemoteState", false);
  const auto state = getCurrentState();
  if (state == ControlState::REMOTE_ONLINE || state == ControlState::HOST_OFFLINE) changeState(ControlState::LOCAL_ONLINE);
}

void OnlineHandler::setRemote() {
  {
    const std::lock_guard lock(mutex_);
    remote_ = true;
  }
  storeSwitch("LocalRemoteState", true);
  const auto state = getCurrentState();
  // From HOST_OFFLINE this goes straight on line without an S1F1. In EQUIPMENT_OFFLINE or
  // ATTEMPT_ONLINE only the default and the variable change.
  if (state == ControlState::LOCAL_ONLINE || state == ControlState::HOST_OFFLINE) changeState(ControlState::REMOTE_ONLINE);
}

// Names are compared in lower case, and an unknown name is ignored. An unreadable value for
// "LocalRemoteState" selects local, because switchValue reads it as off.
void OnlineHandler::operatorInput(std::string_view variable, const secs::SecsFormatPtr& value) {
  std::string name(variable);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "onlineofflinestate") {
    setOnline(switchValue(value));
  } else if (name == "localremotestate") {
    switchValue(value) ? setRemote() : setLocal();
  } else if (name == "controlstate") {
    const auto current = getCurrentState();
    std::int64_t target = 0;
    try {
      target = value && !value->zeroLength() ? value->getLongValue() : 0;
    } catch (const std::exception&) {
      target = 0;
    }
    // A direct input can never ask for ATTEMPT_ONLINE. Otherwise the target may not be numerically
    // above the current state, unless the equipment is in EQUIPMENT_OFFLINE or one of the unsafe
    // flags is set. This makes the rule depend on the numeric order of ControlState.
    const bool allowed = isControlState(target) && target != static_cast<std::int64_t>(ControlState::ATTEMPT_ONLINE) &&
                         (target <= static_cast<std::int64_t>(current) || current == ControlState::EQUIPMENT_OFFLINE ||
                          unsafe());
    if (!allowed || !changeState(static_cast<ControlState>(target))) {
      LOG4CXX_INFO(logger(), "Control state " << target << " refused in " << to_string(current));
      // The variable keeps telling the truth.
      if (const auto owner = owner_.lock()) {
        (void)detail::writeStateVariable(owner->model(), "ControlState", static_cast<std::int64_t>(getCurrentState()));
      }
    }
  }
}

void OnlineHandler::communicationStateChanged(CommunicationState, CommunicationState to) {
  bool reconnect;
  {
    const std::lock_guard lock(mutex_);
    reconnect = onlineOnReconnection_;
  }
  // Moves directly to the default on-line state, with no S1F1 and whatever the state was before.
  if (reconnect && to == CommunicationState::COMMUNICATING) changeState(defaultOnline());
}

// Verifiers in the tables run with the lock held, so they must not call methods of this handler
// that take it, such as getCurrentState.
std::string OnlineHandler::outgoingError(const secs::SecsMsg& message, std::optional<ControlState> under) const {
  if (alwaysSent(message)) return {};
  const std::lock_guard lock(mutex_);
  const auto state = under.value_or(state_);
  const auto found = outgoing_.find(state);
  const Table* table = found == outgoing_.end() ? nullptr : &found->second;
  bool admitted;
  switch (state) {
    case ControlState::EQUIPMENT_OFFLINE: admitted = table && table->admits(message); break;
    case ControlState::HOST_OFFLINE:
    case ControlState::ATTEMPT_ONLINE: admitted = sentOffline(message) || (table && table->admits(message)); break;
    case ControlState::LOCAL_ONLINE:
      admitted = !table || !table->present ||
                 (permissiveLocal_ ? !(table->lists(message) && !table->admits(message)) : table->admits(message));
      break;
    case ControlState::REMOTE_ONLINE: admitted = !table || !table->present || table->admits(message); break;
    default: admitted = false;
  }
  if (admitted) return {};
  return std::string("Trying to send invalid message in ") + stateName(state) + " state";
}

bool OnlineHandler::verifyMessage(const secs::SecsMsgPtr& message) {
  const auto owner = owner_.lock();
  // An event held back earlier is judged by the state it was made under, not by the current one,
  // so a change of state in the meantime does not get it rejected.
  const auto error = outgoingError(*message, owner ? owner->releasedUnder(*message) : std::nullopt);
  if (error.empty()) return true;
  LOG4CXX_WARN(logger(), error << ": " << message->className());
  return false;
}

// Decides under the lock and answers after releasing it. The answer depends on the state: a stream
// 9 error in REMOTE_ONLINE, a command acknowledge or an abort in LOCAL_ONLINE, and an abort off
// line.
bool OnlineHandler::refuseIncoming(const secs::SecsMsgPtr& message, ControlState state) {
  bool refused = false;
  bool permissive;
  {
    const std::lock_guard lock(mutex_);
    permissive = permissiveLocal_;
    const auto found = incoming_.find(state);
    const Table* table = found == incoming_.end() || !found->second.present ? nullptr : &found->second;
    switch (state) {
      case ControlState::EQUIPMENT_OFFLINE:
      case ControlState::HOST_OFFLINE:
      case ControlState::ATTEMPT_ONLINE: refused = !table || !table->admits(*message); break;
      case ControlState::LOCAL_ONLINE:
        // In the permissive mode a verifier that answers true lifts the refusal, because admits
        // then turns false.
        refused = table && (permissive ? table->lists(*message) && table->admits(*message) : !table->admits(*message));
        break;
      case ControlState::REMOTE_ONLINE: refused = table && !table->admits(*message); break;
    }
  }
  if (!refused) return false;
  LOG4CXX_INFO(logger(), "Refusing " << detail::keyOf(*message) << " in " << stateName(state));
  if (state == ControlState::REMOTE_ONLINE) {
    // If the catalogue knows function 0 of the stream, the stream exists and the function is what
    // is unrecognised (S9F5); otherwise the stream itself is unknown (S9F3).
    detail::sendS9(message, secs::message_catalogue::find(message->getStream(), 0) ? 5 : 3);
    return true;
  }
  if (state == ControlState::LOCAL_ONLINE) {
    const auto owner = owner_.lock();
    // A non-zero "SxF0InOnlineLocal" makes refused commands end in a plain abort like other
    // messages. By default S2F41 is answered with S2F42 and S2F49 with S2F50.
    const bool abort = owner && detail::integerValue(owner->model(), "SxF0InOnlineLocal", 0) != 0;
    const bool command = message->getStream() == 2 && (message->getFunction() == 41 || message->getFunction() == 49);
    if (!abort && command) {
      // A host that asked for a reply gets one: HCACK 2, cannot perform now.
      (void)detail::sendAnswer(detail::replyTo(message, message->getFunction() + 1,
                                               detail::list({detail::binary(2), detail::list()})));
      return true;
    }
  }
  detail::abortTransaction(message);
  return true;
}

bool OnlineHandler::processMessage(const secs::SecsMsgPtr& message) {
  // Even functions are replies and belong to their open transactions; filtering them here would
  // break exchanges that the equipment started.
  if (message->getFunction() % 2 == 0) return false;
  const auto owner = owner_.lock();
  if (!owner || !owner->communications().isCommunicating()) return false;
  const auto state = getCurrentState();
  // Stream 9 is exempt, so the host's error reports get through in every state. The filter runs
  // before the two handlers below, so a table can refuse S1F15 or S1F17 before they see it.
  if (message->getStream() != 9 && refuseIncoming(message, state)) return true;
  if (message->getStream() == 1 && message->getFunction() == 15) return handleS1F15(message);
  if (message->getStream() == 1 && message->getFunction() == 17) return handleS1F17(message);
  return false;
}

bool OnlineHandler::handleS1F15(const secs::SecsMsgPtr& message) {
  if (!getOnline()) {
    detail::abortTransaction(message);
    return true;
  }
  // The change precedes the answer, so the off-line events are sent before S1F16. A refusal by a
  // notifier is acknowledged with 1 and leaves the equipment on line.
  const bool moved = changeState(ControlState::HOST_OFFLINE);
  (void)detail::sendAnswer(detail::replyTo(message, 16, detail::binary(moved ? 0 : 1)));
  return true;
}

bool OnlineHandler::handleS1F17(const secs::SecsMsgPtr& message) {
  // Stays 2 when the equipment is already on line. It becomes 0 after a successful move from
  // HOST_OFFLINE, and 1 in EQUIPMENT_OFFLINE, which only the operator's side can leave, or when a
  // notifier refuses.
  std::uint8_t onlack = 2;
  const auto state = getCurrentState();
  if (state == ControlState::EQUIPMENT_OFFLINE) {
    onlack = 1;
  } else if (state == ControlState::HOST_OFFLINE) {
    onlack = changeState(defaultOnline()) ? 0 : 1;
  }
  (void)detail::sendAnswer(detail::replyTo(message, 18, detail::binary(onlack)));
  return true;
}

// Replaces an earlier entry with the same key. The first entry for REMOTE_ONLINE creates its table
// and so turns "admit everything" into "admit only what is listed"; register every message that
// state needs. In permissive LOCAL_ONLINE an entry refuses the message instead.
void OnlineHandler::registerIncomingMsg(ControlState state, std::string key, MessageVerifier verifier) {
  const std::lock_guard lock(mutex_);
  auto& table = incoming_[state];
  table.present = true;
  table.entries[std::move(key)] = std::move(verifier);
}

// For REMOTE_ONLINE the first entry likewise limits sending to listed messages, apart from those
// alwaysSent lets through.
void OnlineHandler::registerOutgoingMsg(ControlState state, std::string key, MessageVerifier verifier) {
  const std::lock_guard lock(mutex_);
  auto& table = outgoing_[state];
  table.present = true;
  table.entries[std::move(key)] = std::move(verifier);
}

void OnlineHandler::setAllowUnsafeGEMControlStateChanges(bool allow) {
  const std::lock_guard lock(mutex_);
  allowUnsafeChanges_ = allow;
}

void OnlineHandler::allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel(bool allow) {
  const std::lock_guard lock(mutex_);
  allowViolations_ = allow;
}

void OnlineHandler::setAllowOnlineOnReconnection(bool allow) {
  const std::lock_guard lock(mutex_);
  onlineOnReconnection_ = allow;
}

// Null is ignored. A notifier added twice is kept twice, and removal erases both entries.
void OnlineHandler::addStateChangeNotifier(StateChangeNotifierPtr<ControlState> notifier) {
  if (!notifier) return;
  const std::lock_guard lock(mutex_);
  notifiers_.push_back(std::move(notifier));
}

// Matches by address. A change already under way works on its own copy of the list, so a notifier
// may still be asked once after its removal.
void OnlineHandler::removeStateChangeNotifier(const StateChangeNotifier<ControlState>* notifier) {
  const std::lock_guard lock(mutex_);
  std::erase_if(notifiers_, [notifier](const auto& n) { return n.get() == notifier; });
}

}  // namespace corvane::gem::equipment
