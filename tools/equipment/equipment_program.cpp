/*
 * Builds one GEM equipment in the engine, links it to a host over HSMS and runs a scenario on it.
 * start() drives the sequence: prepareEquipment() fills the equipment's model, settings, handlers
 * and listeners, makeFront() picks the listening or connecting link, and only after that link is
 * initialised are communication enabled and the scenario started. The options and the tool model
 * stay constant, so what the engine may change is copied out of them first. The destructor undoes
 * the work in an order that keeps the equipment usable until the scenario is gone.
 */
#include "tools/equipment/equipment_program.h"

#include <algorithm>

#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/secs_format.h"
#include "tools/equipment/recipe_store.h"
#include "tools/equipment/remote_commands.h"
#include "tools/equipment/state_printer.h"

namespace corvane::equipment {
namespace {

using gem::equipment::CommunicationState;
using gem::equipment::ControlState;

// Key in the engine's registry, so the fetch in prepareEquipment() and the removal in the
// destructor have to use the same text.
constexpr const char* kEquipmentName = "corvane-equipment";
// How often an active equipment tries its host again while it has no session.
constexpr std::chrono::seconds kReconnectInterval{2};

ControlState controlStateOf(InitialControlState state) {
  switch (state) {
    case InitialControlState::EQUIPMENT_OFFLINE: return ControlState::EQUIPMENT_OFFLINE;
    case InitialControlState::HOST_OFFLINE: return ControlState::HOST_OFFLINE;
    case InitialControlState::LOCAL_ONLINE: return ControlState::LOCAL_ONLINE;
    case InitialControlState::REMOTE_ONLINE: return ControlState::REMOTE_ONLINE;
  }
  return ControlState::HOST_OFFLINE;
}

// Above every id the model uses, so the variables and events the state machines add take ids of
// their own.
std::int64_t firstFreeId(const gem::equipment::EquipmentModel& model) {
  // Starting from 0 gives 1 for a model without variables or events. For the sample tool the
  // highest of both kinds is event 7503, so the result is 7504; alarm and report ids are not
  // looked at.
  std::int64_t highest = 0;
  for (const auto& variable : model.variables()) highest = std::max(highest, variable.id);
  for (const auto& event : model.events()) highest = std::max(highest, event.id);
  return highest + 1;
}

// Stands for a host that asked for spooling: our host's start-up switches spooling off, so the
// streams of --spool are set again whenever communication is lost.
class SpoolRequest final : public gem::equipment::EquipmentListener {
 public:
  SpoolRequest(std::weak_ptr<gem::equipment::GemEquipment> equipment, gem::equipment::SpoolHandler::Streams streams)
      : equipment_(std::move(equipment)), streams_(std::move(streams)) {}
  void communicationStateChanged(CommunicationState from, CommunicationState) override {
    if (from != CommunicationState::COMMUNICATING) return;
    const auto equipment = equipment_.lock();
    if (const auto spool = equipment ? equipment->spool() : nullptr) (void)spool->setStreams(streams_);
  }

 private:
  // Weak because this listener is handed to the same equipment: a shared pointer here could keep
  // the two alive through each other.
  std::weak_ptr<gem::equipment::GemEquipment> equipment_;
  const gem::equipment::SpoolHandler::Streams streams_;
};

}  // namespace

EquipmentProgram::EquipmentProgram(EquipmentOptions options, ToolModel model, EquipmentLog& log)
    : options_(std::move(options)), model_(std::move(model)), log_(log) {}

// The scenario goes first, since its threads and its own destructor still use the equipment. The
// pointers are null when start() never ran, hence the two checks.
EquipmentProgram::~EquipmentProgram() {
  scenario_.reset();
  if (equipment_) gem::equipment::GemEquipment::removeGemEquipment(kEquipmentName);
  if (front_) front_->destroy();
}

void EquipmentProgram::prepareEquipment() {
  equipment_ = gem::equipment::GemEquipment::getGemEquipmentFor(kEquipmentName);
  equipment_->setModel(model_.equipment);
  auto& model = equipment_->model();
  gem::equipment::addMissingGemVariables(model, firstFreeId(model));
  // Each item is cloned so the equipment gets one of its own and the constant model_ keeps its
  // values. MDLN and SOFTREV are set afterwards, which puts the command line, then the model's own
  // fields, over a value given by id.
  for (const auto& [vid, value] : model_.givenValues) model.setValue(vid, value->clone());
  model.setValue("MDLN", std::make_shared<secs::SecsFormat20>(options_.mdln.value_or(model_.mdln)));
  model.setValue("SOFTREV", std::make_shared<secs::SecsFormat20>(options_.softrev.value_or(model_.softrev)));
  model.setValue("EstablishCommunicationsTimeout",
                 std::make_shared<secs::SecsFormat54>(static_cast<std::uint32_t>(options_.establishCommunications.count())));
  if (!options_.spoolStreams.empty() && !model.variable("EnableSpooling")) {
    gem::equipment::EquipmentVariable enable;
    // Asked afresh, because addMissingGemVariables() above may have taken ids from the first
    // answer on.
    enable.id = firstFreeId(model);
    enable.name = "EnableSpooling";
    enable.kind = gem::equipment::VariableKind::CONSTANT;
    enable.valueType = 11;
    enable.value = std::make_shared<secs::SecsFormat11>(true);
    model.addVariable(std::move(enable));
  }
  auto settings = equipment_->settings();
  settings.spoolDirectory = options_.spoolDirectory;
  equipment_->setSettings(settings);
  // Communication stays disabled while the handlers, listeners and link are set up; start()
  // enables it at the end.
  equipment_->setInitialStates(CommunicationState::DISABLED, controlStateOf(options_.controlState));
  auto& online = equipment_->online();
  online.setAllowUnsafeGEMControlStateChanges(options_.allowUnsafeControlStateChanges);
  online.allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel(options_.allowControlStateViolations);
  if (options_.localByDefault) online.setLocal();

  auto commands = model_.commands;
  // insert_or_assign lets the command line win: a model with START at 0 and an option with START
  // at 3 answers 3.
  for (const auto& [name, hcack] : options_.commands) commands.insert_or_assign(name, hcack);
  equipment_->addMessageHandler(std::make_shared<RemoteCommandHandler>(std::move(commands), log_));
  equipment_->addMessageHandler(std::make_shared<RecipeStore>(options_.recipeDirectory));
  equipment_->addListener(std::make_shared<StatePrinter>(log_));
  if (!options_.spoolStreams.empty()) {
    equipment_->addListener(std::make_shared<SpoolRequest>(equipment_, options_.spoolStreams));
  }

  scenario_ = std::make_unique<ScenarioPlayer>(equipment_, options_.scenario, model_, log_);
  // Number 0 fills the generated variables before the first event, which carries number 1, so a
  // host that asks early finds values.
  scenario_->setGeneratedValues(0);
}

std::shared_ptr<secs::hsms::HsmsFront> EquipmentProgram::makeFront() const {
  if (options_.active) {
    return gem::equipment::connectingFront(options_.active->host, options_.active->port, options_.deviceId,
                                           kReconnectInterval);
  }
  auto front = secs::hsms::HsmsPassiveFront::create(options_.port, options_.deviceId);
  front->setAddress(options_.address);
  return front;
}

std::optional<std::string> EquipmentProgram::start() {
  prepareEquipment();
  front_ = makeFront();
  secs::hsms::HsmsTimers timers;
  timers.t3 = options_.t3;
  timers.t6 = options_.t6;
  timers.t7 = options_.t7;
  timers.t8 = options_.t8;
  front_->setTimers(timers);
  equipment_->registerWrapperForEquipmentControl(front_);
  if (const auto spool = equipment_->spool(); spool && !options_.spoolStreams.empty()) {
    (void)spool->setStreams(options_.spoolStreams);
  }
  const std::string where = options_.active ? options_.active->host + ":" + std::to_string(options_.active->port)
                                            : options_.address + ":" + std::to_string(options_.port);
  try {
    // An active front keeps trying on its own thread, so a host that is not up yet is no failure.
    front_->initializeConnection();
  } catch (const std::exception& error) {
    return "cannot listen on " + where + ": " + error.what();
  }
  const std::string mdln = "MDLN \"" + options_.mdln.value_or(model_.mdln) + "\"";
  const std::string device = ", device id " + std::to_string(options_.deviceId);
  if (options_.active) {
    log_.line("equipment", "serving " + mdln + " to the host at " + where + device);
  } else {
    log_.line("equipment", "serving " + mdln + " on " + options_.address + ":" + std::to_string(port()) + device);
  }
  equipment_->setEnabled(true);
  scenario_->start();
  return std::nullopt;
}

// Before start() there is no front: the cast of a null pointer yields null and the result is 0.
std::uint16_t EquipmentProgram::port() const {
  if (options_.active) return options_.active->port;
  const auto* passive = dynamic_cast<const secs::hsms::HsmsPassiveFront*>(front_.get());
  return passive ? passive->listeningPort() : 0;
}

}  // namespace corvane::equipment
