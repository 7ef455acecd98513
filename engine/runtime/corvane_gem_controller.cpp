/*
 * Keeps a piece of equipment configured from a background thread and repeats the start-up when the
 * link, the model or the simulation state makes the last one stale. Connection events, model
 * changes and failed keep-alives clear the operational flag, and connectionLoop() answers by
 * running configureLocked(); while the flag is set it sends a keep-alive instead. Between rounds
 * the loop sleeps on the configuration condition, and a generation counter read before each round
 * keeps a request made during it from being lost. The configuration lock is held through a whole
 * start-up, so events that may arise on that same thread signal through atomics.
 */
#include "engine/runtime/corvane_gem_controller.h"

#include <stdexcept>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/common/scope_exit.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/report_acknowledgement.h"
#include "engine/runtime/connection_causes.h"
#include "engine/runtime/multi_block_grants.h"
#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_session.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr gemLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

// The wait between two turns of the connection thread when no retry interval is set.
constexpr std::chrono::milliseconds kDefaultPeriod{5000};

// The pause between two configuration attempts of a tool that is not operational, in seconds.
constexpr double kRetryIntervalSeconds = 5.0;

bool isBlank(const std::string& text) {
  // Empty text counts as blank too, since the search finds no other character in it either.
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The reports whose acknowledgement the equipment waits for even when no decoder took them. One
// whose body does not fit its structure is illegal data, which the transport answers instead.
bool needsAcknowledgement(secs::SecsMsg& message) {
  const int function = message.getFunction();
  // Only a message that asks for a reply qualifies, so S6F13 with the reply bit goes on to the
  // body check, while S6F13 without it, or S6F5, ends here.
  if (!message.getReplyBit() || message.getStream() != 6 || (function != 13 && function != 1)) return false;
  try {
    // Reading the body is itself the check: a malformed one throws and is caught below, and a
    // message without a body gives null. Both answer false.
    return message.getData() != nullptr;
  } catch (const secs::SecsException&) {
    return false;
  }
}

}  // namespace

// Hands the bus's connection events to the controller, which it refers to weakly.
class CorvaneGEMController::ConnectionEvents final : public secs::SecsEventListener {
 public:
  explicit ConnectionEvents(std::weak_ptr<CorvaneGEMController> controller) : controller_(std::move(controller)) {}
  void secsEvent(const secs::SecsEvent& event) override {
    // The locked pointer keeps the controller alive until the event is handled; once the
    // controller is gone, its events are dropped.
    if (const auto controller = controller_.lock()) controller->connectionEvent(event);
  }

 private:
  std::weak_ptr<CorvaneGEMController> controller_;
};

// Members are built in the order of their declaration, not of this list. The model keeper and the
// report sink must stay declared before the report beans, which are made from them.
CorvaneGEMController::CorvaneGEMController()
    : hostBeans_(GemHostBeans::make()),
      reportBeans_(GemReportBeans::make(modelKeeper_.holder(), reportSink_)),
      multiBlockGrants_(makeMultiBlockGrants()) {
  setActiveConnectionRetryInterval(kRetryIntervalSeconds);
}

CorvaneGEMController::~CorvaneGEMController() = default;

gem::GemHostModel CorvaneGEMController::getGemHostModel() const { return modelKeeper_.holder().snapshot(); }

void CorvaneGEMController::setGemHostModel(gem::GemHostModel model) {
  // The shared side lets several replacements overlap and fails only against a characterization.
  // Trying instead of waiting turns that conflict into an exception at once, rather than blocking
  // the caller for a whole characterization.
  const std::shared_lock change(modelChangeMutex_, std::try_to_lock);
  if (!change) throw std::logic_error("The model cannot be replaced while the equipment is characterized");
  // Last: it waits for a start-up that runs, which must not hold the topics back.
  modelKeeper_.replace(std::move(model), [this] { requestConfiguration(); });
}

void CorvaneGEMController::saveGemHostModel(const std::string& fileName) { modelKeeper_.save(fileName); }

std::string CorvaneGEMController::getGemHostModelJSON() { return modelKeeper_.holder().toJSON(); }

void CorvaneGEMController::setGemHostModelJSON(const std::string& json) {
  setGemHostModel(gem::readGemHostModelJSON(json));
}

void CorvaneGEMController::setCharacterizer(Characterizer characterizer) {
  const std::lock_guard lock(characterizerMutex_);
  characterizer_ = std::move(characterizer);
}

std::string CorvaneGEMController::characterize() {
  Characterizer characterizer;
  {
    // The function is copied out so that its long run does not hold this lock; setCharacterizer()
    // can be called meanwhile and takes effect for the next characterization.
    const std::lock_guard lock(characterizerMutex_);
    characterizer = characterizer_;
  }
  if (!characterizer) throw std::logic_error("Characterization is not available");
  const std::unique_lock change(modelChangeMutex_, std::try_to_lock);
  if (!change) throw std::logic_error("A characterization or a model replacement is running already");
  {
    // A start-up at the same time would delete the equipment's reports and change its alarms
    // under the questions: a running one ends first, and the connection thread waits.
    const std::lock_guard configuration(configurationMutex_);
    // With this flag set, wakeConnectionThread() returns before it reaches for the configuration
    // lock. A link event raised on this thread by the characterizer's questions would otherwise
    // lock a mutex that the thread already holds. The scope exit is declared after the lock, so
    // the flag is cleared before the lock is released, also when the characterizer throws.
    configurationInProgress_.store(true);
    const common::ScopeExit resume([this] { configurationInProgress_.store(false); });
    gem::GemHostModel found = characterizer(*this);
    // Installed before the start-up may go on, so the one start-up that follows is for it.
    modelKeeper_.replace(std::move(found), [this] {
      // These are the steps of requestConfiguration() written out, because that method takes the
      // configuration lock, which is not recursive and is already held here. The notification
      // follows once the lock is released.
      initializationFlag_.store(false);
      ++configurationGeneration_;
    });
  }
  configurationNeeded_.notify_all();
  return getGemHostModelJSON();
}

std::optional<std::string> CorvaneGEMController::getMDLN() const {
  const std::lock_guard lock(identityMutex_);
  return mdln_;
}
void CorvaneGEMController::setMDLN(std::optional<std::string> mdln) {
  const std::lock_guard lock(identityMutex_);
  mdln_ = std::move(mdln);
}
std::optional<std::string> CorvaneGEMController::getSoftRev() const {
  const std::lock_guard lock(identityMutex_);
  return softRev_;
}
void CorvaneGEMController::setSoftRev(std::optional<std::string> softRev) {
  const std::lock_guard lock(identityMutex_);
  softRev_ = std::move(softRev);
}

void CorvaneGEMController::updateEventListeners(const gem::GemReportVariable& event,
                                                const std::vector<gem::ReportValues>& reports) {
  listeners_.updateEventListeners(event, reports);
  // The matching traces are copied while the model is read and sent only afterwards, so no message
  // goes out from inside the model access. The flag in each pair is true for a stop.
  std::vector<std::pair<gem::GemTraceVariable, bool>> controls;
  modelKeeper_.holder().read([&](const gem::GemHostModel& model) {
    if (!model.trids()) return;
    for (const auto& trace : *model.trids()) {
      // A trace that one event both starts and ends is started first.
      if (trace.getStartCeid() == event.getId()) controls.emplace_back(trace, false);
      // This is a separate test, not an else: a trace whose start and end are both event 7 adds
      // two entries when event 7 arrives, first with false and then with true.
      if (trace.getEndCeid() == event.getId()) controls.emplace_back(trace, true);
    }
  });
  if (controls.empty()) return;
  listeners_.ensureTraceService();
  for (auto& [trace, stop] : controls) {
    // Each trace is guarded by itself, so a failed send does not keep the remaining ones from
    // going out. The log leaves the trace out because it has been moved from by then.
    try {
      reportBeans_.traceInitializationSend->send(std::move(trace), stop);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "Trace " << (stop ? "stop" : "start") << " not sent: " << error.what());
    }
  }
}

// ---- host ID bean ----

void CorvaneGEMController::setControllerName(const std::string& name) {
  if (isBlank(name)) return;
  // The old name has to be read before the base class takes the new one, since the host ID bean is
  // moved from one to the other. If that move fails, the controller still gets its new name.
  const std::string old = getControllerName();
  if (name != old) {
    try {
      modelKeeper_.followName(old, name);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "The host ID bean did not follow the name \"" << name << "\": " << error.what());
    }
  }
  EquipmentLinkController::setControllerName(name);
}

// ---- connection events ----

void CorvaneGEMController::followConnectionEvents(bool follow) {
  auto& bus = secs::SecsEventHandler::defaultHandler();
  if (!follow) {
    if (connectionEvents_) bus.removeListener(connectionEvents_.get());
    return;
  }
  // The listener is made once and reused when following is switched on again. Making it needs a
  // controller that is already owned by a shared pointer, so this cannot be called from the
  // constructor.
  if (!connectionEvents_) {
    connectionEvents_ = std::make_shared<ConnectionEvents>(
        std::static_pointer_cast<CorvaneGEMController>(shared_from_this()));
  }
  bus.addListenerForId(connectionEvents_, secs::SecsEvent::PORT_ERROR);
  bus.addListenerForId(connectionEvents_, secs::SecsEvent::SESSION_CREATED);
}

// Sources are compared by address only and never dereferenced, so a pointer to any kind of object
// may be passed. A link that does not exist, or a null source, matches nothing.
bool CorvaneGEMController::isSourceOf(int which, const void* source) const {
  const auto link = linkOn(which);
  if (!link || source == nullptr) return false;
  if (source == link.get()) return true;
  const auto session = link->getSessionManager();
  return session && (source == session.get() || source == session->connectionSource());
}

void CorvaneGEMController::connectionEvent(const secs::SecsEvent& event) {
  if (event.id == secs::SecsEvent::PORT_ERROR) {
    // Every link of the process posts on the one bus; another controller's link is not ours.
    if (!isSourceOf(ACTIVE_PORT, event.source) && !isSourceOf(PASSIVE_PORT, event.source)) return;
    // An operational tool lost its link, which calls for a new start-up. Otherwise the error
    // belongs to a failed attempt: listeners hear of it, but the thread is not woken, so the next
    // attempt keeps to the retry interval.
    if (leaveOperational()) {
      wakeConnectionThread();
    } else if (reportConnectFailure(event.name)) {
      listeners_.updateConnectionStatusListeners(ConnectionStates::CONNECT_FAILED,
                                                 withCause(event.name, connectFailureCause(event.name)));
    }
  } else if (event.id == secs::SecsEvent::SESSION_CREATED) {
    // The equipment connected to this host's passive link: configure it now.
    if (isSourceOf(PASSIVE_PORT, event.source) && !initializationFlag_.load()) wakeConnectionThread();
  }
}

bool CorvaneGEMController::leaveOperational() {
  // The exchange lets one caller alone see the change from true to false. When a port error and a
  // failed keep-alive meet, DISCONNECTED is reported once.
  if (!initializationFlag_.exchange(false)) return false;
  listeners_.updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Connection Closed");
  return true;
}

void CorvaneGEMController::activeLinkDropped() {
  leaveOperational();
  // A start-up that is still running may have begun on the old link. The mark makes the connection
  // loop check, after that start-up, which link was really configured.
  if (configurationInProgress_.load()) linkReplacedDuringStartUp_.store(true);
  wakeConnectionThread();
}

bool CorvaneGEMController::reportConnectFailure(const std::string& text) {
  const std::lock_guard lock(connectFailureMutex_);
  // Only the latest text is kept, so the failures A, A, B, A are reported as A, B, A.
  // configureLocked() forgets it at the start of each start-up.
  if (lastConnectFailure_ == text) return false;
  lastConnectFailure_ = text;
  return true;
}

void CorvaneGEMController::wakeConnectionThread() {
  reconfigureAtOnce_.store(true);
  // A running start-up ends by looking at the flag above.
  if (configurationInProgress_.load()) return;
  {
    const std::lock_guard lock(configurationMutex_);
    // The count changes under the lock so that a waiter cannot test the old value and fall asleep
    // just before the notification.
    ++configurationGeneration_;
  }
  configurationNeeded_.notify_all();
}

bool CorvaneGEMController::dispatchUnmatched(const secs::SecsMsgPtr& message, int port) {
  // With both links the voyeur relays the message to the upstream host, which answers it.
  const bool relayed = passiveLink() && activeLink();
  const bool handled = EquipmentLinkController::dispatchUnmatched(message, port);
  // Besides relayed messages, those from the passive port and those in pass-through mode keep the
  // base class's result, as do messages that ask for no acknowledgement.
  if (port != ACTIVE_PORT || relayed || isPassThroughMode() || !needsAcknowledgement(*message)) return handled;
  try {
    const auto session = message->getSession();
    if (!session) return handled;
    session->send(gem::acknowledgement(message));
    LOG4CXX_INFO(gemLog(), sf(*message) << " acknowledged without a decoder");
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(gemLog(), sf(*message) << " not acknowledged: " << error.what());
    return handled;
  }
}

void CorvaneGEMController::requestConfiguration() {
  {
    const std::lock_guard lock(configurationMutex_);
    initializationFlag_.store(false);
    // The flag and the count change together under the lock. A round that noted generation 4 finds
    // 5 when it comes to wait, and goes straight into the next round.
    ++configurationGeneration_;
  }
  configurationNeeded_.notify_all();
}

void CorvaneGEMController::simulationStateChanged(const dataflow::SimulationEvent& event) {
  // The exchange yields the previous state, so only a change from simulating to not simulating
  // asks for a configuration; a repeated "not simulating" event does nothing.
  const bool wasSimulating = simulating_.exchange(event.simulating);
  if (event.simulating) {
    disconnect();
  } else if (wasSimulating) {
    requestConfiguration();
  }
}

void CorvaneGEMController::setStartupSettings(GemStartupSettings settings) {
  const std::lock_guard lock(configurationMutex_);
  startupSettings_ = settings;
}

CorvaneController::BeanList CorvaneGEMController::getAllMessages() {
  auto beans = EquipmentLinkController::getAllMessages();
  for (const auto& own : {hostBeans_.list(), reportBeans_.list()}) beans.insert(beans.end(), own.begin(), own.end());
  if (grantsListed_.load()) beans.insert(beans.end(), multiBlockGrants_.begin(), multiBlockGrants_.end());
  return beans;
}

bool CorvaneGEMController::joinsContainer(const MessageBeanPtr& bean) {
  // This test must come before the loop, which answers false for the controller's own beans and
  // their responses.
  if (bean == reportBeans_.eventMessage || bean == reportBeans_.traceData) return true;
  for (const auto& own : {hostBeans_.list(), reportBeans_.list(), multiBlockGrants_}) {
    for (const auto& each : own) {
      if (each == bean || each->getResponse() == bean) return false;
    }
  }
  return true;
}

MessageBeanPtr CorvaneGEMController::makeEventDescriber() {
  // An instance of its own, never started or listed: it only describes, and shares nothing with
  // the bean that decodes and publishes.
  auto describer = makeMessageBean<EventMessageBean>(gem::EventReportDecoder(modelKeeper_.holder(), reportSink_), nullptr);
  describer->setControllerName(getControllerName());
  describer->init();
  return describer;
}

CorvaneController::BeanList CorvaneGEMController::getAutoResponseMessages() {
  auto beans = EquipmentLinkController::getAutoResponseMessages();
  for (const auto& own : {hostBeans_.autoResponses(), reportBeans_.autoResponses()}) {
    beans.insert(beans.end(), own.begin(), own.end());
  }
  if (grantsListed_.load()) beans.insert(beans.end(), multiBlockGrants_.begin(), multiBlockGrants_.end());
  return beans;
}

void CorvaneGEMController::connect() {
  const std::lock_guard lock(connectThreadMutex_);
  initializationFlag_.store(false);
  listeners_.updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Start Up");
  connectionThread_.start("Connection Thread", [this](std::stop_token token) { connectionLoop(token); });
}

void CorvaneGEMController::holdFirstStartUp(std::chrono::milliseconds bound) {
  const std::lock_guard lock(configurationMutex_);
  firstStartUpHeld_ = true;
  // The bound counts from this call, not from the start of the connection thread.
  firstStartUpDeadline_ = std::chrono::steady_clock::now() + bound;
}

void CorvaneGEMController::releaseFirstStartUp() {
  {
    const std::lock_guard lock(configurationMutex_);
    firstStartUpHeld_ = false;
  }
  configurationNeeded_.notify_all();
}

void CorvaneGEMController::awaitFirstStartUp(std::stop_token token) {
  std::unique_lock lock(configurationMutex_);
  // The wait gives true when the hold is released or was never set, in which case it returns at
  // once. False means that the deadline passed or a stop was requested; only the deadline goes on
  // to the warning.
  if (configurationNeeded_.wait_until(lock, token, firstStartUpDeadline_, [&] { return !firstStartUpHeld_; }) ||
      token.stop_requested()) {
    return;
  }
  firstStartUpHeld_ = false;
  LOG4CXX_WARN(gemLog(), "The settings of \"" << getControllerName()
                             << "\" were not applied in time; the start-up goes to the settings in effect");
}

void CorvaneGEMController::connectionLoop(std::stop_token token) {
  awaitFirstStartUp(token);
  while (isRunning() && !token.stop_requested()) {
    try {
      // Taken before this round's work: a model installed while the round runs asks for a start-up
      // that the wait below must not miss.
      std::uint64_t generation = 0;
      {
        const std::lock_guard lock(configurationMutex_);
        generation = configurationGeneration_;
      }
      bool wasOperational = true;
      // A characterization or a configure() call in progress makes this round skip the GEM work.
      const bool ranGem = getGemCompliant() && !simulating_.load() && !configurationInProgress_.load();
      if (ranGem) {
        // The state is noted before the work, so that the end of the round can tell a link lost
        // just now from a start-up that did not succeed.
        wasOperational = initializationFlag_.load();
        if (!wasOperational) {
          if (!isPassThroughMode()) keepAlive_.proveIdleLink();
          configureLocked(token);
        } else if (!isPassThroughMode() && !keepAlive_.send()) {
          leaveOperational();
        }
      }
      const double interval = getActiveConnectionRetryInterval();
      // The interval is in seconds: 2.5 gives 2500 milliseconds, while zero or a negative value
      // falls back to the default of 5000.
      const auto period = interval > 0 ? std::chrono::milliseconds(static_cast<std::int64_t>(interval * 1000))
                                       : kDefaultPeriod;
      std::unique_lock lock(configurationMutex_);
      // A link replaced after the start-up's last step was checked leaves the start-up concluded
      // for an equipment that is no longer behind the link.
      // One that ran whole on the new link, its first message having connected it, stands.
      if (linkReplacedDuringStartUp_.exchange(false) && !keepAlive_.activeLinkConfigured()) {
        initializationFlag_.store(false);
      }
      // An operational link that was lost configures again at once.
      if (reconfigureAtOnce_.exchange(false) || (ranGem && wasOperational && !initializationFlag_.load())) continue;
      // The wait ends on a new generation, a stop request or the end of the period. All three lead
      // back to the loop condition, which decides whether another round runs.
      configurationNeeded_.wait_for(lock, token, period, [&] { return configurationGeneration_ != generation; });
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "Connection thread error: " << error.what());
    }
  }
}

// A default stop token can never report a stop, so a run started this way is not cancelled when
// the connection thread is stopped.
void CorvaneGEMController::configure() { configureLocked(std::stop_token()); }

void CorvaneGEMController::configureLocked(std::stop_token token) {
  // The count covers only the time spent blocked on the lock, so waitingForConfiguration() tells
  // how many callers are queued behind the running start-up.
  ++waitingForConfiguration_;
  std::unique_lock lock(configurationMutex_);
  --waitingForConfiguration_;
  configurationInProgress_.store(true);
  initializationFlag_.store(false);
  {
    const std::lock_guard failureLock(connectFailureMutex_);
    lastConnectFailure_.reset();
  }
  try {
    GemStartup startup(*this, hostBeans_, startupSettings_);
    // The session is handed to the keep-alive only after a run that succeeded; the connection loop
    // relies on it to judge whether the active link is the one configured.
    if (startup.run(token)) keepAlive_.configuredOn(startup.session());
  } catch (const std::exception& error) {
    disconnect();
    LOG4CXX_ERROR(gemLog(), "Unknown Initialization Error: " << error.what());
  }
  // Standard exceptions are caught above, so this line is reached after a failed start-up as well.
  // If the flag stayed set, the connection loop would skip its GEM work from then on.
  configurationInProgress_.store(false);
}

void CorvaneGEMController::init() {
  // Decided once here; until then the grants are listed, as the flag starts out true.
  grantsListed_.store(grantsMultiBlockInquiries());
  EquipmentLinkController::init();
  keepAlive_.choosePeriodicBean();
  followConnectionEvents(true);
  // The first controller to get here is registered, and later ones leave it in place.
  if (embedding::singleModelController()) return;
  if (auto self = std::static_pointer_cast<CorvaneGEMController>(weak_from_this().lock())) {
    embedding::setSingleModelController(std::move(self));
  }
}

void CorvaneGEMController::start() {
  if (isRunning()) return;
  modelKeeper_.startHostIDBean();
  // The base start comes before the connection thread, whose loop ends as soon as isRunning() is
  // false.
  EquipmentLinkController::start();
  connect();
}

void CorvaneGEMController::stop() {
  if (!isRunning()) return;
  // Events are unfollowed first, so that links closing during the stop no longer reach
  // connectionEvent(). The thread is asked to end early, which also wakes it from its waits, and
  // is stopped for good only after the base class has stopped.
  followConnectionEvents(false);
  connectionThread_.requestStop();
  initializationFlag_.store(true);
  modelKeeper_.stopHostIDBean();
  EquipmentLinkController::stop();
  connectionThread_.stop();
}

void CorvaneGEMController::destroy() {
  // Only this controller's own registration is withdrawn; another registered controller stays.
  if (embedding::singleModelController().get() == this) embedding::setSingleModelController(nullptr);
  // stop() returns early for a controller that is not running, so one that was initialized but
  // never started is taken off the event bus here.
  followConnectionEvents(false);
  stop();
  modelKeeper_.destroyHostIDBean();
  listeners_.stop();
  EquipmentLinkController::destroy();
}

}  // namespace corvane::runtime
