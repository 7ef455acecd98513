#include "engine/runtime/corvane_gem_controller.h"

#include <stdexcept>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/gem/gem_model_json.h"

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

}  // namespace

CorvaneGEMController::CorvaneGEMController() : hostBeans_(GemHostBeans::make()) {
  setActiveConnectionRetryInterval(kRetryIntervalSeconds);
}

CorvaneGEMController::~CorvaneGEMController() = default;

gem::GemHostModel CorvaneGEMController::getGemHostModel() const { return model_.snapshot(); }

void CorvaneGEMController::setGemHostModel(gem::GemHostModel model) {
  model_.install(std::move(model));
  requestConfiguration();
  updateGemModelChangedListeners();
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
  const auto own = hostBeans_.list();
  beans.insert(beans.end(), own.begin(), own.end());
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
        if (!wasOperational) configureLocked(token);
      }
      const double interval = getActiveConnectionRetryInterval();
      const auto period = interval > 0 ? std::chrono::milliseconds(static_cast<std::int64_t>(interval * 1000))
                                       : kDefaultPeriod;
      std::unique_lock lock(configurationMutex_);
      // An operational link that was lost configures again at once.
      if (ranGem && wasOperational && !initializationFlag_.load()) continue;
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
  try {
    GemStartup(*this, hostBeans_, startupSettings_).run(token);
  } catch (const std::exception& error) {
    disconnect();
    LOG4CXX_ERROR(gemLog(), "Unknown Initialization Error: " << error.what());
  }
  configurationInProgress_.store(false);
}

void CorvaneGEMController::init() {
  CorvaneVoyeur::init();
  if (embedding::singleModelController()) return;
  if (auto self = std::static_pointer_cast<CorvaneGEMController>(weak_from_this().lock())) {
    embedding::setSingleModelController(std::move(self));
  }
}

void CorvaneGEMController::start() {
  if (isRunning()) return;
  CorvaneVoyeur::start();
  connect();
}

void CorvaneGEMController::stop() {
  if (!isRunning()) return;
  connectionThread_.requestStop();
  initializationFlag_.store(true);
  CorvaneVoyeur::stop();
  connectionThread_.stop();
}

void CorvaneGEMController::destroy() {
  if (embedding::singleModelController().get() == this) embedding::setSingleModelController(nullptr);
  connectionStatusListeners_.stop();
  CorvaneVoyeur::destroy();
}

}  // namespace corvane::runtime
