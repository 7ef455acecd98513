#include "engine/runtime/corvane_gem_controller.h"

#include <stdexcept>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/common/platform.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/framework_log.h"
#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"
#include "engine/gem/report_acknowledgement.h"
#include "engine/runtime/multi_block_grants.h"
#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_session.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr gemLog() { return log4cxx::Logger::getLogger("CorvaneGEMController"); }

// The wait between two turns of the connection thread when no retry interval is set.
constexpr std::chrono::milliseconds kDefaultPeriod{5000};

// The pause between two configuration attempts of a tool that is not operational, in seconds.
constexpr double kRetryIntervalSeconds = 5.0;

template <auto Getter>
std::int32_t readFormat(const gem::GemHostModelHolder& holder) {
  return holder.read([](const gem::GemHostModel& model) { return (model.*Getter)(); });
}

template <auto Setter, class Value>
void writeSetting(gem::GemHostModelHolder& holder, Value value) {
  holder.update([value](gem::GemHostModel& model) { (model.*Setter)(value); });
}

// The model's variables hold an empty item of their type until a value comes.
void clearVariableValues(gem::GemHostModel& model) {
  for (auto& vid : model.getVids()) vid.setCurrentValue(gem::emptyValueItem(vid.getValueType()));
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The reports whose acknowledgement the equipment waits for even when no decoder took them. One
// whose body does not fit its structure is illegal data, which the transport answers instead.
bool needsAcknowledgement(secs::SecsMsg& message) {
  const int function = message.getFunction();
  if (!message.getReplyBit() || message.getStream() != 6 || (function != 13 && function != 1)) return false;
  try {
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
    if (const auto controller = controller_.lock()) controller->connectionEvent(event);
  }

 private:
  std::weak_ptr<CorvaneGEMController> controller_;
};

CorvaneGEMController::CorvaneGEMController()
    : hostBeans_(GemHostBeans::make()),
      reportBeans_(GemReportBeans::make(model_, reportSink_)),
      multiBlockGrants_(makeMultiBlockGrants()) {
  setActiveConnectionRetryInterval(kRetryIntervalSeconds);
}

CorvaneGEMController::~CorvaneGEMController() = default;

gem::GemHostModel CorvaneGEMController::getGemHostModel() const { return model_.snapshot(); }

void CorvaneGEMController::setGemHostModel(gem::GemHostModel model) {
  clearVariableValues(model);
  // Reports are decoded while the model changes: the new model's data sources and topics are made
  // before it takes effect and the old model's go only after, so every decoded value finds its
  // data source and topic, and the items both models hold go on without a gap.
  const auto bean = getHostIDBean();
  if (bean) bean->registerModel(model);
  std::exception_ptr listenerFailure;
  try {
    modelChangedListeners_.updateGemModelChangedListeners(model);
  } catch (...) {
    listenerFailure = std::current_exception();
  }
  const gem::GemHostModel previous = model_.snapshot();
  model_.install(std::move(model));
  if (bean) bean->retireModel(previous, model_.snapshot());
  // Last: it waits for a start-up that runs, which must not hold the topics back.
  requestConfiguration();
  if (listenerFailure) std::rethrow_exception(listenerFailure);
}

void CorvaneGEMController::saveGemHostModel(const std::string& fileName) {
  try {
    platform::writeFileNoFollow(fileName, getGemHostModelJSON());
  } catch (const std::exception& error) {
    auto logger = dataflow::FrameworkLog::getConsoleLogger();
    if (!logger) logger = gemLog();
    LOG4CXX_ERROR(logger, "The GEM model was not saved to \"" << fileName << "\": " << error.what());
  }
}

std::string CorvaneGEMController::getGemHostModelJSON() { return model_.toJSON(); }

void CorvaneGEMController::setGemHostModelJSON(const std::string& json) {
  setGemHostModel(gem::readGemHostModelJSON(json));
}

std::string CorvaneGEMController::characterize() {
  throw std::logic_error("Characterization is not available");
}

std::int32_t CorvaneGEMController::getCeidSecsFormat() const { return readFormat<&gem::GemHostModel::getCeidSecsFormat>(model_); }
void CorvaneGEMController::setCeidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setCeidSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getVidSecsFormat() const { return readFormat<&gem::GemHostModel::getVidSecsFormat>(model_); }
void CorvaneGEMController::setVidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setVidSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getDataIdSecsFormat() const { return readFormat<&gem::GemHostModel::getDataIdSecsFormat>(model_); }
void CorvaneGEMController::setDataIdSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setDataIdSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getAlidSecsFormat() const { return readFormat<&gem::GemHostModel::getAlidSecsFormat>(model_); }
void CorvaneGEMController::setAlidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setAlidSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getRptidSecsFormat() const { return readFormat<&gem::GemHostModel::getRptidSecsFormat>(model_); }
void CorvaneGEMController::setRptidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setRptidSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getTridSecsFormat() const { return readFormat<&gem::GemHostModel::getTridSecsFormat>(model_); }
void CorvaneGEMController::setTridSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setTridSecsFormat>(model_, f); }
std::int32_t CorvaneGEMController::getTotsmpSecsFormat() const { return readFormat<&gem::GemHostModel::getTotsmpSecsFormat>(model_); }
void CorvaneGEMController::setTotsmpSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setTotsmpSecsFormat>(model_, f); }
bool CorvaneGEMController::getEnableAllEvents() const {
  return model_.read([](const gem::GemHostModel& model) { return model.isEnableAllEvents(); });
}
void CorvaneGEMController::setEnableAllEvents(bool enable) { writeSetting<&gem::GemHostModel::setEnableAllEvents>(model_, enable); }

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

void CorvaneGEMController::addConnectionStatusListener(const std::shared_ptr<ConnectionStatusListener>& listener) {
  connectionStatusListeners_.add(listener);
}
void CorvaneGEMController::removeConnectionStatusListener(const ConnectionStatusListener* listener) {
  connectionStatusListeners_.remove(listener);
}
void CorvaneGEMController::updateConnectionStatusListeners(ConnectionStates state, const std::string& comment) {
  connectionStatusListeners_.update(state, comment);
}

void CorvaneGEMController::addGemModelChangedListener(const std::shared_ptr<gem::GemModelChangedListener>& listener) {
  modelChangedListeners_.addGemModelChangedListener(listener);
}
void CorvaneGEMController::removeGemModelChangedListener(const gem::GemModelChangedListener* listener) {
  modelChangedListeners_.removeGemModelChangedListener(listener);
}
void CorvaneGEMController::updateGemModelChangedListeners() {
  modelChangedListeners_.updateGemModelChangedListeners(model_.snapshot());
}

void CorvaneGEMController::addVidListener(std::int64_t vid, const std::shared_ptr<VidListener>& listener) {
  listeners_.addVidListener(vid, listener);
}
void CorvaneGEMController::removeVidListener(std::int64_t vid, const VidListener* listener) {
  listeners_.removeVidListener(vid, listener);
}
void CorvaneGEMController::updateVidListeners(const gem::GemValueVariable& variable) {
  listeners_.updateVidListeners(variable);
}
void CorvaneGEMController::addReportListener(std::int64_t rptid, const std::shared_ptr<ReportListener>& listener) {
  listeners_.addReportListener(rptid, listener);
}
void CorvaneGEMController::removeReportListener(std::int64_t rptid, const ReportListener* listener) {
  listeners_.removeReportListener(rptid, listener);
}
void CorvaneGEMController::updateReportListeners(const gem::ReportValues& report) {
  listeners_.updateReportListeners(report);
}
void CorvaneGEMController::addEventListener(std::int64_t ceid, const std::shared_ptr<EventListener>& listener) {
  listeners_.addEventListener(ceid, listener);
}
void CorvaneGEMController::removeEventListener(std::int64_t ceid, const EventListener* listener) {
  listeners_.removeEventListener(ceid, listener);
}
void CorvaneGEMController::setGlobalEventListener(std::shared_ptr<EventListener> listener) {
  listeners_.setGlobalEventListener(std::move(listener));
}
void CorvaneGEMController::addAlarmListener(const std::shared_ptr<AlarmListener>& listener) {
  listeners_.addAlarmListener(listener);
}
void CorvaneGEMController::removeAlarmListener(const AlarmListener* listener) {
  listeners_.removeAlarmListener(listener);
}
void CorvaneGEMController::updateAlarmListeners(const gem::AlarmValues& alarm) {
  listeners_.updateAlarmListeners(alarm);
}
void CorvaneGEMController::addTraceListener(const std::shared_ptr<TraceListener>& listener) {
  listeners_.addTraceListener(listener);
}
void CorvaneGEMController::removeTraceListener(const TraceListener* listener) {
  listeners_.removeTraceListener(listener);
}
void CorvaneGEMController::updateTraceListeners(std::int64_t trid,
                                                const std::vector<gem::GemValueVariable>& variables) {
  listeners_.updateTraceListeners(trid, variables);
}

void CorvaneGEMController::updateEventListeners(const gem::GemReportVariable& event,
                                                const std::vector<gem::ReportValues>& reports) {
  listeners_.updateEventListeners(event, reports);
  std::vector<std::pair<gem::GemTraceVariable, bool>> controls;
  model_.read([&](const gem::GemHostModel& model) {
    if (!model.trids()) return;
    for (const auto& trace : *model.trids()) {
      // A trace that one event both starts and ends is started first.
      if (trace.getStartCeid() == event.getId()) controls.emplace_back(trace, false);
      if (trace.getEndCeid() == event.getId()) controls.emplace_back(trace, true);
    }
  });
  if (controls.empty()) return;
  listeners_.ensureTraceService();
  for (auto& [trace, stop] : controls) {
    try {
      reportBeans_.traceInitializationSend->send(std::move(trace), stop);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "Trace " << (stop ? "stop" : "start") << " not sent: " << error.what());
    }
  }
}

// ---- host ID bean ----

std::shared_ptr<HostIDBean> CorvaneGEMController::getHostIDBean() const {
  const std::lock_guard lock(hostIDMutex_);
  return hostIDBean_;
}

void CorvaneGEMController::setControllerName(const std::string& name) {
  if (isBlank(name)) return;
  const std::string old = getControllerName();
  if (name != old) {
    try {
      moveHostIDBean(old, name);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "The host ID bean did not follow the name \"" << name << "\": " << error.what());
    }
  }
  CorvaneVoyeur::setControllerName(name);
}

void CorvaneGEMController::moveHostIDBean(const std::string& oldName, const std::string& newName) {
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  std::shared_ptr<dataflow::DataSourceContainer> target;
  try {
    target = root->getContainer(newName);
  } catch (const dataflow::BadParameterException&) {
    std::shared_ptr<dataflow::DataSourceContainer> previous;
    if (!oldName.empty()) {
      try {
        previous = root->getContainer(oldName);
      } catch (const dataflow::BadParameterException&) {
        // The old tool's container is gone: the new name gets one of its own.
      }
    }
    if (previous) {
      previous->setName(newName);
      target = previous;
    } else {
      target = root->createNewChildContainer(newName);
    }
  }
  std::shared_ptr<HostIDBean> bean;
  {
    const std::lock_guard lock(hostIDMutex_);
    if (!hostIDBean_) hostIDBean_ = std::make_shared<HostIDBean>();
    bean = hostIDBean_;
  }
  bean->setControllerName(newName);
  const auto current = bean->getContainer();
  if (current == target) return;
  if (current) current->removeComponent(bean->getName());
  target->addComponent(bean, bean->getName());
}

void CorvaneGEMController::initHostIDBean() {
  const auto bean = getHostIDBean();
  if (!bean) return;
  model_.update(clearVariableValues);
  bean->registerModel(model_.snapshot());
  HostIDConnections saved;
  {
    const std::lock_guard lock(hostIDMutex_);
    saved = std::exchange(savedConnections_, {});
  }
  bean->restoreConnections(saved);
}

void CorvaneGEMController::stopHostIDBean() {
  const auto bean = getHostIDBean();
  if (!bean || !isRunning()) return;
  HostIDConnections taken = bean->takeDownModel();
  const std::lock_guard lock(hostIDMutex_);
  auto& saved = savedConnections_;
  saved.outgoing.insert(saved.outgoing.end(), taken.outgoing.begin(), taken.outgoing.end());
  saved.incoming.insert(saved.incoming.end(), taken.incoming.begin(), taken.incoming.end());
}

// ---- connection events and keep-alive ----

void CorvaneGEMController::followConnectionEvents(bool follow) {
  auto& bus = secs::SecsEventHandler::defaultHandler();
  if (!follow) {
    if (connectionEvents_) bus.removeListener(connectionEvents_.get());
    return;
  }
  if (!connectionEvents_) {
    connectionEvents_ = std::make_shared<ConnectionEvents>(
        std::static_pointer_cast<CorvaneGEMController>(shared_from_this()));
  }
  bus.addListenerForId(connectionEvents_, secs::SecsEvent::PORT_ERROR);
  bus.addListenerForId(connectionEvents_, secs::SecsEvent::SESSION_CREATED);
}

bool CorvaneGEMController::isSourceOf(int which, const void* source) const {
  const auto link = getWrapper(which);
  if (!link || source == nullptr) return false;
  if (source == link.get()) return true;
  const auto session = link->getSessionManager();
  return session && (source == session.get() || source == session->getConnectionManager().get());
}

void CorvaneGEMController::connectionEvent(const secs::SecsEvent& event) {
  if (event.id == secs::SecsEvent::PORT_ERROR) {
    // Every link of the process posts on the one bus; another controller's link is not ours.
    if (!isSourceOf(ACTIVE_PORT, event.source) && !isSourceOf(PASSIVE_PORT, event.source)) return;
    if (initializationFlag_.exchange(false)) {
      updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Connection Closed");
      wakeConnectionThread();
    } else if (reportConnectFailure(event.name)) {
      updateConnectionStatusListeners(ConnectionStates::CONNECT_FAILED, event.name);
    }
  } else if (event.id == secs::SecsEvent::SESSION_CREATED) {
    // The equipment connected to this host's passive link: configure it now.
    if (isSourceOf(PASSIVE_PORT, event.source) && !initializationFlag_.load()) wakeConnectionThread();
  }
}

void CorvaneGEMController::activeLinkDropped() {
  if (initializationFlag_.exchange(false)) {
    updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Connection Closed");
  }
  if (configurationInProgress_.load()) linkReplacedDuringStartUp_.store(true);
  wakeConnectionThread();
}

bool CorvaneGEMController::reportConnectFailure(const std::string& text) {
  const std::lock_guard lock(connectFailureMutex_);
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
    ++configurationGeneration_;
  }
  configurationNeeded_.notify_all();
}

std::shared_ptr<secs::hsms::HsmsSession> CorvaneGEMController::configuredActiveSession() const {
  const auto link = getWrapper(ACTIVE_PORT);
  const auto session = link ? link->getSessionManager() : nullptr;
  const std::lock_guard lock(configuredMutex_);
  return session && session == configuredSession_.lock() ? session : nullptr;
}

void CorvaneGEMController::keepAlive() {
  try {
    MessageBeanPtr periodic;
    {
      const std::lock_guard lock(periodicMutex_);
      periodic = periodicBean_;
    }
    if (periodic) {
      periodic->sendMessage();
      return;
    }
    const auto session = configuredActiveSession();
    const auto connection = session && session->isValid() ? session->getConnectionManager() : nullptr;
    if (!connection) {
      // A link the host closed itself (a link test out of T6) posts no port error, and one that
      // reconnected carries no start-up: the loss is told here.
      if (initializationFlag_.exchange(false)) {
        updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Connection Closed");
      }
      return;
    }
    connection->sendControlRequest(*session, secs::hsms::SType::LINKTEST_REQ);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(gemLog(), "Keep-alive not sent: " << error.what());
  }
}

void CorvaneGEMController::proveIdleLink() {
  const auto link = getWrapper(ACTIVE_PORT);
  const auto session = link ? link->getSessionManager() : nullptr;
  const auto connection = session && session->isValid() ? session->getConnectionManager() : nullptr;
  if (!connection || !connection->isOpen()) return;
  try {
    const auto test = connection->sendControlRequest(*session, secs::hsms::SType::LINKTEST_REQ);
    if (session->waitForReply(test) && test->status() == secs::TransactionStatus::NO_ERROR) return;
  } catch (const std::exception& error) {
    LOG4CXX_INFO(gemLog(), "Link test before the start-up failed: " << error.what());
  }
  LOG4CXX_INFO(gemLog(), "The equipment did not answer a link test; the link is closed");
  connection->closeConnection();
}

bool CorvaneGEMController::dispatchUnmatched(const secs::SecsMsgPtr& message, int port) {
  // With both links the voyeur relays the message to the upstream host, which answers it.
  const bool relayed = getWrapper(PASSIVE_PORT) && getWrapper(ACTIVE_PORT);
  const bool handled = CorvaneVoyeur::dispatchUnmatched(message, port);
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
    ++configurationGeneration_;
  }
  configurationNeeded_.notify_all();
}

void CorvaneGEMController::simulationStateChanged(const dataflow::SimulationEvent& event) {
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
  auto beans = CorvaneVoyeur::getAllMessages();
  for (const auto& own : {hostBeans_.list(), reportBeans_.list()}) beans.insert(beans.end(), own.begin(), own.end());
  if (grantsListed_.load()) beans.insert(beans.end(), multiBlockGrants_.begin(), multiBlockGrants_.end());
  return beans;
}

bool CorvaneGEMController::joinsContainer(const MessageBeanPtr& bean) {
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
  auto describer = makeMessageBean<EventMessageBean>(gem::EventReportDecoder(model_, reportSink_), nullptr);
  describer->setControllerName(getControllerName());
  describer->init();
  return describer;
}

CorvaneController::BeanList CorvaneGEMController::getAutoResponseMessages() {
  auto beans = CorvaneVoyeur::getAutoResponseMessages();
  for (const auto& own : {hostBeans_.autoResponses(), reportBeans_.autoResponses()}) {
    beans.insert(beans.end(), own.begin(), own.end());
  }
  if (grantsListed_.load()) beans.insert(beans.end(), multiBlockGrants_.begin(), multiBlockGrants_.end());
  return beans;
}

void CorvaneGEMController::connect() {
  const std::lock_guard lock(connectThreadMutex_);
  initializationFlag_.store(false);
  updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Start Up");
  connectionThread_.start("Connection Thread", [this](std::stop_token token) { connectionLoop(token); });
}

void CorvaneGEMController::connectionLoop(std::stop_token token) {
  while (isRunning() && !token.stop_requested()) {
    try {
      bool wasOperational = true;
      const bool ranGem = getGemCompliant() && !simulating_.load() && !configurationInProgress_.load();
      if (ranGem) {
        wasOperational = initializationFlag_.load();
        if (!wasOperational) {
          if (!isPassThroughMode()) proveIdleLink();
          configureLocked(token);
        } else if (!isPassThroughMode()) {
          keepAlive();
        }
      }
      const double interval = getActiveConnectionRetryInterval();
      const auto period = interval > 0 ? std::chrono::milliseconds(static_cast<std::int64_t>(interval * 1000))
                                       : kDefaultPeriod;
      std::unique_lock lock(configurationMutex_);
      // A link replaced after the start-up's last step was checked leaves the start-up concluded
      // for an equipment that is no longer behind the link.
      // One that ran whole on the new link, its first message having connected it, stands.
      if (linkReplacedDuringStartUp_.exchange(false) && !configuredActiveSession()) initializationFlag_.store(false);
      // An operational link that was lost configures again at once.
      if (reconfigureAtOnce_.exchange(false) || (ranGem && wasOperational && !initializationFlag_.load())) continue;
      const auto generation = configurationGeneration_;
      configurationNeeded_.wait_for(lock, token, period, [&] { return configurationGeneration_ != generation; });
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "Connection thread error: " << error.what());
    }
  }
}

void CorvaneGEMController::configure() { configureLocked(std::stop_token()); }

void CorvaneGEMController::configureLocked(std::stop_token token) {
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
    if (startup.run(token)) {
      const std::lock_guard configured(configuredMutex_);
      configuredSession_ = startup.session();
    }
  } catch (const std::exception& error) {
    disconnect();
    LOG4CXX_ERROR(gemLog(), "Unknown Initialization Error: " << error.what());
  }
  configurationInProgress_.store(false);
}

void CorvaneGEMController::init() {
  grantsListed_.store(grantsMultiBlockInquiries());
  CorvaneVoyeur::init();
  if (const auto name = embedding::EngineProperties::global().get("corvane.periodicmessage"); name && !isBlank(*name)) {
    try {
      const auto bean = getMessageBean(*name);
      const std::lock_guard lock(periodicMutex_);
      periodicBean_ = bean;
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "\"" << *name << "\" is not a valid message name. "
                                    << "\"AreYouThereFromHost\" is probably a good choice." << error.what());
    }
  }
  followConnectionEvents(true);
  if (embedding::singleModelController()) return;
  if (auto self = std::static_pointer_cast<CorvaneGEMController>(weak_from_this().lock())) {
    embedding::setSingleModelController(std::move(self));
  }
}

void CorvaneGEMController::start() {
  if (isRunning()) return;
  initHostIDBean();
  CorvaneVoyeur::start();
  connect();
}

void CorvaneGEMController::stop() {
  if (!isRunning()) return;
  followConnectionEvents(false);
  connectionThread_.requestStop();
  initializationFlag_.store(true);
  stopHostIDBean();
  CorvaneVoyeur::stop();
  connectionThread_.stop();
}

void CorvaneGEMController::destroy() {
  if (embedding::singleModelController().get() == this) embedding::setSingleModelController(nullptr);
  followConnectionEvents(false);
  stop();
  if (const auto bean = getHostIDBean()) {
    try {
      bean->destroy();
      if (const auto container = bean->getContainer()) container->removeComponent(bean->getName());
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(gemLog(), "Error destroying \"Variables\": " << error.what());
    }
  }
  listeners_.stop();
  connectionStatusListeners_.stop();
  CorvaneVoyeur::destroy();
}

}  // namespace corvane::runtime
