/*
 * Connects a GEM controller with the outputs and the model file of its tool. The make function
 * builds the outputs first, then the in-port list, then the status listener that writes to two of
 * those outputs. Models arrive from a caller or from the file at start, and both pass through
 * applyModel, which hands them to the controller and republishes the lists. The editing methods
 * work on the last event and report asked about, two ids kept under mutex_, while characterization
 * runs on a thread of its own behind a separate mutex and flag.
 */
#include "engine/configuration/local_gem_host_config.h"

#include <log4cxx/logger.h>

#include "engine/common/platform.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_model_json.h"
#include "engine/configuration/model_file.h"
#include "engine/configuration/model_lists.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr configLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("LocalGemHostConfig");
  return instance;
}

// The settings a deployed tool offers as topics, in the order they are linked; the passive
// link's follow while the tool relays an upstream host. DeviceId and BaudRate serve both links,
// so they are listed once.
constexpr std::string_view kActiveInPorts[] = {"ActivePort", "EquipmentHostName", "DeviceId", "ActiveT1",
                                               "ActiveT2",   "ActiveT3",          "ActiveT4", "ActiveT5",
                                               "ActiveT6",   "ActiveT7",          "ActiveT8", "BaudRate"};
constexpr std::string_view kPassThroughInPorts[] = {"Port",      "PassiveT1", "PassiveT2", "PassiveT3",
                                                    "PassiveT4", "PassiveT5", "PassiveT6", "PassiveT7",
                                                    "PassiveT8", "PersistenceFileName"};

}  // namespace

// Carries the controller's status changes to the two status outputs: the comment first, so
// whoever waits for a state finds its comment in place.
class LocalGemHostConfig::StatusFollower : public ConnectionStatusListener {
 public:
  // Copies the two output pointers and holds nothing of the configuration object, so the listener
  // does not keep that object alive. The outputs must exist before it is built.
  explicit StatusFollower(const Outputs& outputs)
      : status_(outputs.connectionStatus), comment_(outputs.connectionStatusComment) {}

  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    comment_->setValueObject(std::make_shared<dataflow::StringValueObject>(comment));
    status_->setValueObject(dataflow::LongValueObject::ofInt(state));
  }

 private:
  std::shared_ptr<dataflow::DataSource::Writable> status_;
  std::shared_ptr<dataflow::DataSource::Writable> comment_;
};

// Objects have to come from here: the constructor alone leaves outputs_ empty, and the publishing
// methods use those pointers without a null check. The outputs come before followConnectionStatus
// because the follower copies them.
std::shared_ptr<LocalGemHostConfig> LocalGemHostConfig::make(std::shared_ptr<PersistentConfig> persistence,
                                                             const std::string& controllerName) {
  auto config = std::make_shared<LocalGemHostConfig>(std::move(persistence), controllerName);
  config->addOutputs();
  config->listDeploymentInPorts();
  config->followConnectionStatus();
  if (embedding::EngineProperties::global().getBoolean("UsePropertiesXML", false)) {
    // Applies the saved values through the controller's setters; this object keeps the
    // persistence object it was given.
    PersistentConfig::getPersistentConfig(controllerName);
  }
  return config;
}

LocalGemHostConfig::LocalGemHostConfig(std::shared_ptr<PersistentConfig> persistence, std::string controllerName)
    : LocalHostConfig(std::move(persistence), std::move(controllerName)) {}

// The thread member goes first and joins. Its body does not look at a stop request, so destruction
// waits until a running characterization has ended.
LocalGemHostConfig::~LocalGemHostConfig() = default;

// Each output is registered with the component and also kept in outputs_, so later code publishes
// without a lookup by name.
void LocalGemHostConfig::addOutputs() {
  const auto add = [this](std::string_view name) {
    auto output = dataflow::DataSource::Writable::create(std::string(name));
    addDataSource(output);
    return output;
  };
  outputs_.vids = add("VIDs");
  outputs_.leftRightVids = add("LeftRightVIDs");
  outputs_.ceids = add("CEIDs");
  outputs_.alids = add("ALIDs");
  outputs_.rptids = add("RPTIDs");
  outputs_.leftRightRptids = add("LeftRightRPTIDs");
  outputs_.connectionStatusComment = add(kConnectionStatusComment);
  outputs_.connectionStatus = add(kConnectionStatus);
}

// The inherited names are cleared first, so that the order is exactly that of the arrays above.
// Pass-through mode is read once, while the object is made; switching it later does not change the
// list.
void LocalGemHostConfig::listDeploymentInPorts() {
  for (const auto& name : getInPortNames()) removeInPortName(name);
  for (const auto name : kActiveInPorts) addInPortName(std::string(name));
  const auto controller = getCorvaneController();
  if (controller && controller->isPassThroughMode()) {
    for (const auto name : kPassThroughInPorts) addInPortName(std::string(name));
  }
}

void LocalGemHostConfig::followConnectionStatus() {
  const auto gem = getCorvaneGemController();
  if (!gem) {
    LOG4CXX_WARN(configLog(), "\"" << getControllerName() << "\" has no GEM controller; no connection status is shown");
    return;
  }
  statusFollower_ = std::make_shared<StatusFollower>(outputs_);
  // Registered before the state is examined, so a tool that becomes operational in between is not
  // missed. It may then be reported twice, with the same state.
  gem->listeners().addConnectionStatusListener(statusFollower_);
  // A tool that became operational before this object existed reported it to nobody.
  if (gem->isRunning() && gem->isInitializationFlag()) {
    statusFollower_->connectionStatusChanged(stateNumber(ConnectionStates::OPERATIONAL),
                                             std::string(to_string(ConnectionStates::OPERATIONAL)));
  }
}

std::shared_ptr<CorvaneGEMController> LocalGemHostConfig::getCorvaneGemController() const {
  return std::dynamic_pointer_cast<CorvaneGEMController>(getCorvaneController());
}

gem::GemHostModel LocalGemHostConfig::getGemHostModel() const {
  const auto gem = getCorvaneGemController();
  // In front of "::" the name gem means the namespace, elsewhere the local pointer.
  return gem ? gem->getGemHostModel() : gem::GemHostModel{};
}

std::filesystem::path LocalGemHostConfig::getModelFile() const { return modelFilePath(getControllerName()); }

void LocalGemHostConfig::setGemHostModel(gem::GemHostModel model) { applyModel(std::move(model), true); }

// The file and the controller are independent here: a failed write is logged and the model still
// applied, and without a GEM controller the file is still written. Start passes false because its
// model has just come from that file.
void LocalGemHostConfig::applyModel(gem::GemHostModel model, bool writeFile) {
  if (writeFile) {
    try {
      writeModelFile(getModelFile(), model);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(configLog(), "The GEM host model file is not written: " << error.what());
    }
  }
  const auto gem = getCorvaneGemController();
  if (!gem) {
    LOG4CXX_WARN(configLog(), "\"" << getControllerName() << "\" has no GEM controller; the model is not applied");
    return;
  }
  gem->setGemHostModel(std::move(model));
  // The parameter was moved from on the line above, so the lists are built from the model the
  // controller now holds.
  refreshOutputs(gem->getGemHostModel());
}

// Each split shows the remembered id, otherwise the model's first one; with neither, that output
// keeps its value. With events 10 and 20 and nothing remembered, the split of 10 is shown, but 10
// is not stored, so ceidRPTIDUpdate still has no event to edit.
void LocalGemHostConfig::refreshOutputs(const gem::GemHostModel& model) {
  std::optional<std::int64_t> ceid;
  std::optional<std::int64_t> rptid;
  {
    // The ids are copied and the lock released before any output is set, so code reacting to an
    // output can call back into the methods that take this lock.
    const std::lock_guard lock(mutex_);
    ceid = lastCeid_;
    rptid = lastRptid_;
  }
  if (!ceid && model.ceids() && !model.ceids()->empty()) ceid = model.ceids()->front().getId();
  if (!rptid && model.rptids() && !model.rptids()->empty()) rptid = model.rptids()->front().getId();
  // Read once so that all lists of this refresh use the same order, even if setIdFirst runs
  // meanwhile.
  const bool idFirst = isIdFirst();
  if (ceid) outputs_.leftRightRptids->setValueObject(reportSplit(model, *ceid, idFirst));
  if (rptid) outputs_.leftRightVids->setValueObject(variableSplit(model, *rptid, idFirst));
  outputs_.vids->setValueObject(fromList(model.vids(), idFirst));
  outputs_.alids->setValueObject(fromList(model.alids(), idFirst));
  outputs_.ceids->setValueObject(fromList(model.ceids(), idFirst));
  outputs_.rptids->setValueObject(fromList(model.rptids(), idFirst));
}

// The id is stored whether or not the model contains it, and before the split is published, so an
// update made in response already edits this event.
void LocalGemHostConfig::triggerCeidReportIDs(const dataflow::ValueChangedEvent& event) {
  const std::int64_t ceid = idOf(event.getValueObject());
  {
    const std::lock_guard lock(mutex_);
    lastCeid_ = ceid;
  }
  outputs_.leftRightRptids->setValueObject(reportSplit(getGemHostModel(), ceid, isIdFirst()));
}

void LocalGemHostConfig::triggerReportVIDs(const dataflow::ValueChangedEvent& event) {
  const std::int64_t rptid = idOf(event.getValueObject());
  {
    const std::lock_guard lock(mutex_);
    lastRptid_ = rptid;
  }
  outputs_.leftRightVids->setValueObject(variableSplit(getGemHostModel(), rptid, isIdFirst()));
}

// Does nothing without a remembered event, a usable list or a GEM controller. It edits the
// controller's model in place and neither writes the file nor refreshes the lists; trigger does
// both afterwards.
void LocalGemHostConfig::ceidRPTIDUpdate(const dataflow::ValueChangedEvent& event) {
  std::optional<std::int64_t> ceid;
  {
    const std::lock_guard lock(mutex_);
    ceid = lastCeid_;
  }
  const auto ids = chosenIds(event.getValueObject());
  const auto gem = getCorvaneGemController();
  if (!ceid || !ids || !gem) return;
  gem->gemHostModel().update([&](gem::GemHostModel& model) {
    // An id the model lacks gives null and is passed over; no event is created for it.
    if (auto* item = model.getCEID(*ceid)) item->setAssociatedIDs(*ids);
  });
}

void LocalGemHostConfig::reportVIDUpdate(const dataflow::ValueChangedEvent& event) {
  std::optional<std::int64_t> rptid;
  {
    const std::lock_guard lock(mutex_);
    rptid = lastRptid_;
  }
  const auto ids = chosenIds(event.getValueObject());
  const auto gem = getCorvaneGemController();
  if (!rptid || !ids || !gem) return;
  gem->gemHostModel().update([&](gem::GemHostModel& model) {
    // The old report is removed first so that the id is not present twice. Report 7 with variables
    // 1 and 2 comes back as "RPTID7" holding just those two, whatever its name was before.
    model.removeRPTID(*rptid);
    model.addReport("RPTID" + std::to_string(*rptid), *rptid, *ids, false);
  });
}

// Sends a copy of the current model through the writing path, which is how edits made in place
// reach the file and the list outputs.
void LocalGemHostConfig::trigger(const dataflow::ValueChangedEvent&) { setGemHostModel(getGemHostModel()); }

void LocalGemHostConfig::characterize(const dataflow::ValueChangedEvent&) {
  const std::lock_guard lock(characterizationMutex_);
  // The exchange sets the flag and returns its old value: false means this call has claimed the
  // run, true means another is under way and this request is dropped, not queued.
  if (characterizing_.exchange(true)) {
    LOG4CXX_WARN(configLog(), "A characterization of \"" << getControllerName() << "\" is running already");
    return;
  }
  // The flag was clear, so the previous body has done its work and this join is short.
  if (characterization_.joinable()) characterization_.join();
  characterization_ = std::jthread([this] {
    platform::setCurrentThreadName("Characterization Thread");
    // An exception leaving a thread's function would end the process, so failures are logged here,
    // and the flag below is still cleared.
    try {
      // The characterization installed the model it found; installing it again would run a second
      // start-up. Only the model file is left to write.
      if (const auto gem = getCorvaneGemController()) {
        writeModelFile(getModelFile(), gem::readGemHostModelJSON(gem->characterize()));
      }
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(configLog(), "Characterization of \"" << getControllerName() << "\" failed: " << error.what());
    }
    // Reached after success, a logged failure or a missing controller alike; while the flag stays
    // set, further requests are refused.
    characterizing_.store(false);
  });
}

// The component is started before the model is applied. A failure to read or apply the file is
// only logged, so the tool still starts, with the model its controller already has.
void LocalGemHostConfig::start() {
  LocalHostConfig::start();
  try {
    applyModel(readModelFile(getModelFile()), false);
  } catch (const std::exception& error) {
    LOG4CXX_WARN(configLog(), "The GEM host model file is not applied: " << error.what());
  }
}

}  // namespace corvane::runtime
