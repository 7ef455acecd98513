// corvane-equipment: one GEM equipment on an HSMS port. Runs until SIGINT or SIGTERM, then exits
// 0; 1 when it cannot listen, 2 for a bad command line or model file.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tools/equipment/engine_logging.h"
#include "tools/equipment/equipment_log.h"
#include "tools/equipment/equipment_options.h"
#include "tools/equipment/equipment_program.h"
#include "tools/equipment/scenario_player.h"
#include "tools/equipment/tool_model.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int number) { stopSignal = number; }

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::equipment;
  logEngineErrorsToStandardError();
  auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  auto& options = std::get<EquipmentOptions>(parsed);
  EquipmentLog log;
  for (const auto& warning : unsafeSwitchWarnings(options)) log.plain(warning);
  ToolModel model;
  try {
    model = options.modelFile ? loadToolModel(*options.modelFile) : readToolModel(sampleToolModel());
  } catch (const ModelFileError& error) {
    std::fprintf(stderr, "corvane-equipment: the model is refused: %s\n", error.what());
    return kExitBadInput;
  }
  if (const auto fault = scenarioFault(options.scenario, model.equipment)) {
    std::fprintf(stderr, "corvane-equipment: %s\n", fault->c_str());
    return kExitBadInput;
  }
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  EquipmentProgram program(std::move(options), std::move(model), log);
  if (const auto failure = program.start()) {
    std::fprintf(stderr, "corvane-equipment: %s\n", failure->c_str());
    return kExitRunFailed;
  }
  log.plain("ready port=" + std::to_string(program.port()));
  // A signal handler may do next to nothing, so the main thread looks for the flag.
  while (stopSignal == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  log.line("equipment", "stopping");
  return kExitSuccess;
}
