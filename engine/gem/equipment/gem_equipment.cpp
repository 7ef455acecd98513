/*
 * Ties together one equipment's model, its two state machines, message server, spool, event
 * spooler and trace sampler, and keeps the equipments by name in a process-wide registry.
 * Registering a link restores the model, makes the parts that belong to the link and attaches the
 * handlers. Outgoing primaries enter at sendPrimary, which may hold events, and go on to sendNow,
 * which tries the spool, then the state filters, then the link. mutex_ guards the replaceable
 * parts and the lists; they are copied out under it, so listeners and handlers are called without
 * it.
 */
#include "engine/gem/equipment/gem_equipment.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <log4cxx/logger.h>

#include "engine/common/topic_text.h"
#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/model_snapshot.h"
#include "engine/secs/secs_event_handler.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format.h"

namespace corvane::gem::equipment {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.GemEquipment");
  return instance;
}

// The entries share ownership, so an equipment nobody else refers to lives on until
// removeGemEquipment.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<GemEquipment>> entries;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// communications_ is subscribed to each of these when a link is registered and unsubscribed when
// it goes.
constexpr std::int32_t kLinkEvents[] = {
    secs::SecsEvent::PORT_ERROR, secs::SecsEvent::CONNECTION_DROPPED, secs::SecsEvent::SESSION_CREATED,
    secs::SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST, secs::SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE,
    secs::SecsEvent::HSMS_GS_INFO_VALID_SELECT_REQUEST, secs::SecsEvent::HSMS_GS_VALID_SELECT_RESPONSE};

// Passes every outcome on, except a CANNOT_SEND while the send is still in the sender's hands:
// the sender then spools the message and the listener hears that instead.
class HeldWhileSending final : public secs::MessageResponseInterface {
 public:
  explicit HeldWhileSending(std::shared_ptr<secs::MessageResponseInterface> listener) : listener_(std::move(listener)) {}
  // Has to be called on every way out of the send; otherwise a later, genuine CANNOT_SEND would be
  // swallowed and the listener would wait in vain.
  void release() { sending_ = false; }
  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr& primary,
                        const secs::SecsMsgPtr& response) override {
    if (sending_ && status == secs::TransactionStatus::CANNOT_SEND) return true;
    return listener_->responseReceived(status, primary, response);
  }

 private:
  std::shared_ptr<secs::MessageResponseInterface> listener_;
  std::atomic<bool> sending_ = true;
};

}  // namespace

std::string_view to_string(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::SENT: return "SENT";
    case SendOutcome::SPOOLED: return "SPOOLED";
    case SendOutcome::HELD: return "HELD";
    case SendOutcome::NOT_ENABLED: return "NOT_ENABLED";
    case SendOutcome::UNKNOWN_ID: return "UNKNOWN_ID";
    case SendOutcome::BLOCKED: return "BLOCKED";
    case SendOutcome::FAILED: return "FAILED";
  }
  return "FAILED";
}

// "ETCH1" and "etch1" give the same key, and an empty name means the same equipment as
// "GemEquipment".
std::string GemEquipment::registryKey(std::string_view name) {
  return common::javaLowerCase(name.empty() ? std::string_view("GemEquipment") : name);
}

// Construction takes two steps because the parts need a weak reference, which exists only once a
// shared_ptr owns the object. It is weak because the equipment owns the parts: a shared one would
// form a cycle and keep both alive.
std::shared_ptr<GemEquipment> GemEquipment::make(std::string name) {
  std::shared_ptr<GemEquipment> equipment(new GemEquipment(std::move(name)));
  const std::weak_ptr<GemEquipment> weak = equipment;
  equipment->communications_ = std::make_shared<CommunicationsHandler>(weak);
  equipment->online_ = std::make_shared<OnlineHandler>(weak);
  equipment->server_ = std::make_shared<ECHandler>(weak);
  equipment->model_->setValueObserver([weak](const EquipmentVariable& variable) {
    if (const auto self = weak.lock()) self->valueChanged(variable);
  });
  return equipment;
}

GemEquipment::GemEquipment(std::string name) : name_(name.empty() ? "GemEquipment" : std::move(name)) {}

// The null tests are needed: eventSpooler_ exists only while a link is registered with the setting
// on, and traces_ only after its first use.
GemEquipment::~GemEquipment() {
  if (eventSpooler_) eventSpooler_->stop();
  if (communications_) communications_->stop();
  if (traces_) traces_->stop();
}

// Lookup and creation happen under one lock, so two threads asking for a new name get the same
// equipment. The spelling of the first call stays as its name.
std::shared_ptr<GemEquipment> GemEquipment::getGemEquipmentFor(std::string_view name) {
  auto& entries = registry();
  const std::lock_guard lock(entries.mutex);
  auto& entry = entries.entries[registryKey(name)];
  if (!entry) entry = make(std::string(name));
  return entry;
}

std::shared_ptr<GemHandler> GemEquipment::getGemEquipment(std::string_view name) {
  return getGemEquipmentFor(name)->server_;
}

std::shared_ptr<CommunicationsHandler> GemEquipment::getCommunicationsHandler(std::string_view name) {
  return getGemEquipmentFor(name)->communications_;
}

std::shared_ptr<OnlineHandler> GemEquipment::getOnlineHandler(std::string_view name) {
  return getGemEquipmentFor(name)->online_;
}

// Asks without creating, unlike the getters above, which make the equipment when it is missing.
bool GemEquipment::hasGemEquipment(std::string_view name) {
  auto& entries = registry();
  const std::lock_guard lock(entries.mutex);
  return entries.entries.contains(registryKey(name));
}

// The entry leaves the registry under its lock but is shut down after it, so waiting for threads
// does not hold up other lookups. The link goes first, so that no message reaches the handlers
// while they stop. Whoever still holds a pointer keeps the stopped object.
void GemEquipment::removeGemEquipment(std::string_view name) {
  std::shared_ptr<GemEquipment> removed;
  {
    auto& entries = registry();
    const std::lock_guard lock(entries.mutex);
    const auto found = entries.entries.find(registryKey(name));
    if (found == entries.entries.end()) return;
    removed = std::move(found->second);
    entries.entries.erase(found);
  }
  removed->unregisterWrapper();
  removed->communications_->stop();
  std::shared_ptr<TraceSampler> traces;
  {
    const std::lock_guard lock(removed->mutex_);
    traces = removed->traces_;
  }
  if (traces) traces->stop();
}

void GemEquipment::setModel(EquipmentModel model) {
  *model_ = std::move(model);
}

void GemEquipment::setSettings(const EquipmentSettings& settings) {
  const std::lock_guard lock(mutex_);
  settings_ = settings;
}

EquipmentSettings GemEquipment::settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

// notifyCommunication passes communication changes on to the control machine, so the requested
// control state is set after them.
void GemEquipment::setInitialStates(CommunicationState communication, ControlState control) {
  communications_->changeState(communication);
  online_->changeState(control);
}

void GemEquipment::setPersistenceFileName(std::string name) {
  {
    const std::lock_guard lock(mutex_);
    persistenceFile_ = std::move(name);
  }
  // Restoring comes before saving: the other way round the current model would overwrite the saved
  // one. With no file yet, the restore does nothing and the save creates it. An empty name
  // switches persistence off.
  if (persistenceFileName().empty()) return;
  (void)restoreModel();
  (void)saveModel();
}

std::string GemEquipment::persistenceFileName() const {
  const std::lock_guard lock(mutex_);
  return persistenceFile_;
}

// Files have their own mutex, so a slow disk does not block those who only need mutex_, and two
// saves cannot write the same partial file at once.
bool GemEquipment::saveModel() {
  const std::filesystem::path path = persistenceFileName();
  if (path.empty()) return false;
  const std::lock_guard lock(persistenceMutex_);
  // Written beside the file and renamed over it, so a crash never leaves half a model.
  auto partial = path;
  partial += ".partial";
  {
    // The inner block closes the file before the rename, which some platforms refuse for an open
    // file.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << modelSnapshotJSON(*model_);
    // A stream that failed to open or to write stays failed, so this one test covers opening,
    // writing and flushing.
    if (!out.flush()) {
      LOG4CXX_WARN(logger(), "The model of " << name_ << " was not saved to " << path.string());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    LOG4CXX_WARN(logger(), "The model of " << name_ << " was not saved to " << path.string() << ": " << error.message());
    std::filesystem::remove(partial, error);
    return false;
  }
  return true;
}

bool GemEquipment::restoreModel() {
  const std::filesystem::path path = persistenceFileName();
  if (path.empty()) return false;
  const std::lock_guard lock(persistenceMutex_);
  std::ifstream in(path, std::ios::binary);
  // A missing file is normal on a first start and is not logged; only a file whose content is
  // rejected gives a warning.
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  try {
    restoreModelSnapshot(*model_, text.str());
    return true;
  } catch (const EquipmentModelError& failure) {
    LOG4CXX_WARN(logger(), "The saved model " << path.string() << " was not restored: " << failure.what());
    return false;
  }
}

// The handler is kept for links registered later and also added to the present one. Since handlers
// are offered messages in reverse order, the newest comes before the earlier ones.
void GemEquipment::addMessageHandler(const secs::MessageHandlerPtr& handler) {
  if (!handler) return;
  std::shared_ptr<EquipmentLink> current;
  {
    const std::lock_guard lock(mutex_);
    further_.push_back(handler);
    current = link_;
  }
  if (current) current->front()->addMessageHandler(handler);
}

void GemEquipment::addListener(const EquipmentListenerPtr& listener) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  listeners_.push_back(listener);
}

// A notification already under way works on its own copy of the list, so the listener may still be
// called once more after this returns; the copy keeps it alive meanwhile.
void GemEquipment::removeListener(const EquipmentListener* listener) {
  const std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [listener](const auto& l) { return l.get() == listener; });
}

std::vector<EquipmentListenerPtr> GemEquipment::listenerSnapshot() const {
  const std::lock_guard lock(mutex_);
  return listeners_;
}

void GemEquipment::attachHandlers(secs::SecsLink& front) {
  std::vector<secs::MessageHandlerPtr> further;
  {
    const std::lock_guard lock(mutex_);
    further = further_;
  }
  // System handlers are offered each message in the order added, the others in reverse: the
  // program's handlers come before the message server.
  front.addMessageHandler(communications_);
  front.addMessageHandler(online_);
  front.addMessageHandler(server_);
  for (const auto& handler : further) front.addMessageHandler(handler);
}

void GemEquipment::detachHandlers(secs::SecsLink& front) {
  std::vector<secs::MessageHandlerPtr> further;
  {
    const std::lock_guard lock(mutex_);
    further = further_;
  }
  for (const auto& handler : further) front.removeMessageHandler(handler.get());
  front.removeMessageHandler(server_.get());
  front.removeMessageHandler(online_.get());
  front.removeMessageHandler(communications_.get());
}

void GemEquipment::registerWrapperForEquipmentControl(const secs::SecsLinkPtr& front) {
  if (!front) return;
  // The previous link is unhooked first; otherwise the same handlers would serve two links.
  unregisterWrapper();
  (void)restoreModel();
  auto link = std::make_shared<EquipmentLink>(front);
  link->adopt(front->getSessionManager());
  std::shared_ptr<SpoolHandler> spool;
  const auto current = settings();
  // Read after the restore, so a saved EnableSpooling decides. A model without that variable gets
  // no spool at all, and the code that uses spool() has to expect null.
  if (model_->variable("EnableSpooling")) {
    spool = std::make_shared<SpoolHandler>(weak_from_this(), name_, current,
                                           detail::integerValue(*model_, "EnableSpooling", 0) != 0);
  }
  const auto events = current.eventSpooler ? EventSpooler::start(weak_from_this(), current) : nullptr;
  {
    // The parts are published before any handler is attached, because messages may arrive from
    // then on. The event spooler, for one, asks link() for the reply time-out and would ignore a
    // request while that is null.
    const std::lock_guard lock(mutex_);
    link_ = link;
    spool_ = spool;
    eventSpooler_ = events;
  }
  // The event spooler sees each host request first, before a machine answers it.
  if (events) front->addMessageHandler(events);
  attachHandlers(*front);
  for (const auto id : kLinkEvents) secs::SecsEventHandler::defaultAddListenerForId(communications_, id);
}

// The members are emptied first, so a send running at the same time finds no link instead of one
// being taken apart. Stopping the event spooler ends its held events with CANNOT_SEND. spool_
// stays, so sendNow can still store messages while no link is registered.
void GemEquipment::unregisterWrapper() {
  std::shared_ptr<EquipmentLink> old;
  std::shared_ptr<EventSpooler> events;
  {
    const std::lock_guard lock(mutex_);
    old = std::move(link_);
    events = std::move(eventSpooler_);
  }
  if (events) events->stop();
  if (!old) return;
  secs::SecsEventHandler::defaultHandler().removeListener(communications_.get());
  detachHandlers(*old->front());
  if (events) old->front()->removeMessageHandler(events.get());
}

std::shared_ptr<EventSpooler> GemEquipment::eventSpooler() const {
  const std::lock_guard lock(mutex_);
  return eventSpooler_;
}

std::optional<ControlState> GemEquipment::releasedUnder(const secs::SecsMsg& message) const {
  const auto events = eventSpooler();
  return events ? events->releasedUnder(message) : std::nullopt;
}

std::shared_ptr<SpoolHandler> GemEquipment::spool() const {
  const std::lock_guard lock(mutex_);
  return spool_;
}

// Uses settings_ directly because settings() would lock mutex_ again while it is held here.
TraceSampler& GemEquipment::traces() {
  const std::lock_guard lock(mutex_);
  if (!traces_) traces_ = std::make_shared<TraceSampler>(weak_from_this(), settings_);
  return *traces_;
}

std::shared_ptr<EquipmentLink> GemEquipment::link() const {
  const std::lock_guard lock(mutex_);
  return link_;
}

void GemEquipment::setEnabled(bool enabled) { communications_->setEnabled(enabled); }

bool GemEquipment::setValue(std::int64_t vid, secs::SecsFormatPtr value) {
  return model_->setValue(vid, std::move(value));
}

bool GemEquipment::setValue(std::string_view name, secs::SecsFormatPtr value) {
  return model_->setValue(name, std::move(value));
}

// Runs on the thread that set the value, through the observer installed in make(). Names are
// lower-cased because the model finds variables ignoring case. storeValue does not lead here, so a
// state machine can write its own variables without triggering itself.
void GemEquipment::valueChanged(const EquipmentVariable& variable) {
  const std::string name = common::javaLowerCase(variable.name);
  if (name == "establishcommunicationstimeout") {
    communications_->establishCommunicationsDelayChanged(variable.value ? variable.value->getLongValue() : 0);
  } else if (name == "onlineofflinestate" || name == "localremotestate" || name == "controlstate") {
    online_->operatorInput(variable.name, variable.value);
  } else if (name == "enablespooling") {
    if (const auto current = spool()) current->setEnabled(detail::integerValue(*model_, variable.name, 0) != 0);
  }
}

// A stored message gets a transaction that is already finished, so the listener hears SPOOLED
// before this returns. When the spool refuses, the listener is not called and the BLOCKED result
// alone tells the caller.
SendResult GemEquipment::spoolOrDrop(SpoolHandler& spool, const secs::SecsMsgPtr& message,
                                     const std::shared_ptr<secs::MessageResponseInterface>& listener) {
  if (!spool.store(*message)) {
    return {SendOutcome::BLOCKED, nullptr, "Spooling is active and " + message->className() + " was not spooled"};
  }
  auto transaction = std::make_shared<secs::Transaction>(message);
  transaction->addResponseHandler(listener);
  transaction->finish(secs::TransactionStatus::SPOOLED, nullptr);
  return {SendOutcome::SPOOLED, std::move(transaction), {}};
}

SendResult GemEquipment::sendPrimary(const secs::SecsMsgPtr& message,
                                     std::shared_ptr<secs::MessageResponseInterface> listener) {
  if (const auto events = eventSpooler(); events && EventSpooler::isEventMessage(*message)) {
    // Held only what the machines let out now; it later leaves under the same control state.
    const auto made = online_->getCurrentState();
    const auto spooling = spool();
    // A message the spool takes skips the filters here, as it does in sendNow, where storing comes
    // before filtering.
    if (!(spooling && spooling->takes(*message))) {
      if (auto error = filterError(*message, made); !error.empty()) return {SendOutcome::BLOCKED, nullptr, std::move(error)};
    }
    // Example: an event made in REMOTE_ONLINE while an S1F15 is open is queued with that state and
    // later filtered under it, even if the machine is in HOST_OFFLINE by then. Null means nothing
    // is in the way and the event goes out at once.
    if (auto transaction = events->hold(message, listener, made)) {
      return {SendOutcome::HELD, std::move(transaction), {}};
    }
  }
  return sendNow(message, std::move(listener), std::nullopt);
}

// An empty text means the message may go. When both machines would refuse, the communication
// reason is the one reported.
std::string GemEquipment::filterError(const secs::SecsMsg& message, std::optional<ControlState> under) const {
  if (auto error = communications_->outgoingError(message); !error.empty()) return error;
  return online_->outgoingError(message, under);
}

// Reached from sendPrimary for messages that need not wait, with no state given, and from the
// event spooler for held ones, with the state they were made in. The spool is asked before the
// filters and the link, since a message it should keep might be refused by either.
SendResult GemEquipment::sendNow(const secs::SecsMsgPtr& message,
                                 std::shared_ptr<secs::MessageResponseInterface> listener,
                                 std::optional<ControlState> under) {
  const auto spooling = spool();
  if (spooling && spooling->takes(*message)) {
    auto result = spoolOrDrop(*spooling, message, listener);
    // A spool that emptied in between lets the message out now.
    if (result.outcome == SendOutcome::SPOOLED || spooling->isActive()) return result;
  }
  if (auto error = filterError(*message, under); !error.empty()) return {SendOutcome::BLOCKED, nullptr, std::move(error)};
  const auto current = link();
  if (!current) return {SendOutcome::FAILED, nullptr, "No link is registered for the equipment"};
  // A message the spool may take hears of a send that failed at once from the spool instead.
  const bool spoolable = spooling && spooling->isEnabled() && message->getStream() != 1;
  // Without a listener there is nobody to shield, so the wrapper is left out.
  const auto held = spoolable && listener ? std::make_shared<HeldWhileSending>(listener) : nullptr;
  try {
    auto transaction = current->send(message, held ? held : listener);
    // From here on the outcome belongs to the transaction, so a later CANNOT_SEND has to reach the
    // listener.
    if (held) held->release();
    return {SendOutcome::SENT, std::move(transaction), {}};
  } catch (const std::exception& failure) {
    if (held) held->release();
    LOG4CXX_INFO(logger(), "Sending " << message->className() << " failed: " << failure.what());
    // No wrapper was used in this case: the listener heard directly what the link reported, so it
    // is not called again.
    if (!spoolable) return {SendOutcome::FAILED, nullptr, failure.what()};
    spooling->sendFailed(*message);
    // Asked a second time because the failure just reported may have changed the spool's answer.
    // If the message is stored now, the listener hears SPOOLED and never learns of the failed
    // send.
    if (spooling->takes(*message)) {
      auto result = spoolOrDrop(*spooling, message, listener);
      if (result.outcome == SendOutcome::SPOOLED) return result;
    }
    // Neither sent nor spooled: the listener is told here, because the wrapper held back a
    // CANNOT_SEND that came during the send.
    if (listener) (void)listener->responseReceived(secs::TransactionStatus::CANNOT_SEND, message, nullptr);
    return {SendOutcome::FAILED, nullptr, failure.what()};
  }
}

SendResult GemEquipment::sendCollectionEvent(std::int64_t ceid,
                                             std::shared_ptr<secs::MessageResponseInterface> listener) {
  const auto event = model_->event(ceid);
  if (!event) return {SendOutcome::UNKNOWN_ID, nullptr, "Unknown CEID " + std::to_string(ceid)};
  if (!event->enabled) return {SendOutcome::NOT_ENABLED, nullptr, "The host disabled the CEID " + std::to_string(ceid)};
  // The report body is built now, before any holding or spooling, so it is not rebuilt when the
  // message finally leaves.
  auto message = secs::SecsMsg::make(6, 11, server_->eventReportBody(ceid));
  message->setReplyBit(true);
  return sendPrimary(message, std::move(listener));
}

SendResult GemEquipment::sendCollectionEvent(std::string_view name,
                                             std::shared_ptr<secs::MessageResponseInterface> listener) {
  const auto event = model_->event(name);
  if (!event) return {SendOutcome::UNKNOWN_ID, nullptr, "Unknown event \"" + std::string(name) + "\""};
  return sendCollectionEvent(event->id, std::move(listener));
}

// The state is stored before the enabled flag is looked at: an alarm the host disabled still
// changes in the model, and only its S5F1 is left out.
SendResult GemEquipment::setAlarm(std::int64_t alid, bool set,
                                  std::shared_ptr<secs::MessageResponseInterface> listener) {
  if (!model_->setAlarmState(alid, set)) return {SendOutcome::UNKNOWN_ID, nullptr, "Unknown ALID " + std::to_string(alid)};
  const auto alarm = model_->alarm(alid);
  if (!alarm->enabled) return {SendOutcome::NOT_ENABLED, nullptr, "The host disabled the ALID " + std::to_string(alid)};
  auto message = secs::SecsMsg::make(5, 1, server_->alarmReportBody(alid, set));
  message->setReplyBit(true);
  return sendPrimary(message, std::move(listener));
}

void GemEquipment::notifyCommunication(CommunicationState from, CommunicationState to) {
  // The spool and the event spooler hear first, so that events the control machine may send
  // because of this change meet them in their new state. The program's listeners come last and see
  // the machines already informed.
  if (const auto spooling = spool()) spooling->communicationChanged(from, to);
  if (const auto events = eventSpooler()) events->communicationChanged(to);
  online_->communicationStateChanged(from, to);
  for (const auto& listener : listenerSnapshot()) {
    try {
      listener->communicationStateChanged(from, to);
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(logger(), "An equipment listener failed: " << failure.what());
    }
  }
}

// Works on a copy of the list, so a listener may add or remove listeners from inside the call. One
// that throws is logged and the others are still told.
void GemEquipment::notifyControl(ControlState from, ControlState to) {
  for (const auto& listener : listenerSnapshot()) {
    try {
      listener->controlStateChanged(from, to);
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(logger(), "An equipment listener failed: " << failure.what());
    }
  }
}

void GemEquipment::notifyHostRequest(const secs::SecsMsgPtr& request) {
  for (const auto& listener : listenerSnapshot()) {
    try {
      listener->hostRequest(request);
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(logger(), "An equipment listener failed: " << failure.what());
    }
  }
}

void GemEquipment::notifyNotice(const std::string& text) {
  LOG4CXX_INFO(logger(), text);
  for (const auto& listener : listenerSnapshot()) {
    try {
      listener->notice(text);
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(logger(), "An equipment listener failed: " << failure.what());
    }
  }
}

namespace {

// The first id from `from` upwards that is not taken: with 1000 and 1001 taken, starting at 1000
// gives 1002.
std::int64_t nextFree(const std::vector<std::int64_t>& taken, std::int64_t from) {
  while (std::find(taken.begin(), taken.end(), from) != taken.end()) ++from;
  return from;
}

}  // namespace

// Fills gaps only: a variable the model already has keeps its id, type and value. Example: with
// firstId 1000 and id 1001 in use, the first missing variable gets 1000 and the second 1002.
void addMissingGemVariables(EquipmentModel& model, std::int64_t firstId) {
  struct Needed {
    const char* name;
    VariableKind kind;
    std::int32_t valueType;
    secs::SecsFormatPtr value;
  };
  // In each row the number has to match the class of the item, since it becomes the variable's
  // valueType and describes its values.
  const Needed needed[] = {
      {"CommunicationsState", VariableKind::STATUS, 51, std::make_shared<secs::SecsFormat51>(0)},
      {"ControlState", VariableKind::STATUS, 51, std::make_shared<secs::SecsFormat51>(1)},
      {"LastControlState", VariableKind::STATUS, 51, std::make_shared<secs::SecsFormat51>(1)},
      {"LocalRemoteState", VariableKind::STATUS, 11, std::make_shared<secs::SecsFormat11>(true)},
      {"OnlineOfflineState", VariableKind::STATUS, 11, std::make_shared<secs::SecsFormat11>(false)},
      {"EstablishCommunicationsTimeout", VariableKind::CONSTANT, 52, std::make_shared<secs::SecsFormat52>(0)},
      {"MDLN", VariableKind::STATUS, 20, std::make_shared<secs::SecsFormat20>("EQUIPMENT")},
      {"SOFTREV", VariableKind::STATUS, 20, std::make_shared<secs::SecsFormat20>("1.0")},
      {"SxF0InOnlineLocal", VariableKind::CONSTANT, 51, std::make_shared<secs::SecsFormat51>(0)},
  };
  std::vector<std::int64_t> taken;
  for (const auto& variable : model.variables()) taken.push_back(variable.id);
  std::int64_t id = firstId;
  for (const auto& need : needed) {
    if (model.variable(need.name)) continue;
    id = nextFree(taken, id);
    EquipmentVariable variable;
    variable.id = id;
    variable.name = need.name;
    variable.kind = need.kind;
    variable.valueType = need.valueType;
    variable.value = need.value;
    // Cloned so that the default and the current value are separate items and a change to one
    // cannot show in the other.
    if (need.kind == VariableKind::CONSTANT) variable.defaultValue = need.value->clone();
    model.addVariable(std::move(variable));
    // Without this the next round would find the same id free again and addVariable would replace
    // the variable just added.
    taken.push_back(id);
  }
  // This one name decides for the whole group: when it exists, none of the six events is added.
  if (model.event("ControlStateChanged")) return;
  std::vector<std::int64_t> events;
  for (const auto& event : model.events()) events.push_back(event.id);
  // Starts again at firstId because events and variables are numbered apart: a CEID may equal a
  // VID.
  std::int64_t base = firstId;
  // True when six ids in a row are free. Example: with firstId 1000 and event 1003 in use, the
  // starts 1000 to 1003 all run into it, so the group begins at 1004.
  const auto clear = [&](std::int64_t from) {
    for (std::int64_t i = 0; i < 6; ++i) {
      if (std::find(events.begin(), events.end(), from + i) != events.end()) return false;
    }
    return true;
  };
  while (!clear(base)) ++base;
  // The position gives the id: ControlStateChanged gets the base and AttemptOnline the base plus
  // 5, so changing the order changes the CEIDs.
  static constexpr const char* kNames[] = {"ControlStateChanged", "EquipmentOffline", "EquipmentOnline",
                                           "ControlStateLocal", "ControlStateRemote", "AttemptOnline"};
  // The events start enabled but without linked reports; the host can link some later.
  for (std::int64_t i = 0; i < 6; ++i) model.addEvent(EquipmentEvent{base + i, kNames[i], {}, true});
}

}  // namespace corvane::gem::equipment
