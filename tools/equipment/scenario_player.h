// The scenario the equipment plays on its own: its events sent in turn, at a period or as fast as
// the host acknowledges with a window of events awaiting their reply, each after the generated
// variables took the event's number; and its alarms set and cleared in turn at their period.
// Events go out only while the host communicates, has the equipment on line and has enabled
// events (S2F37) on this connection, so none arrives while its start-up redefines the reports,
// or while the spool is active, which keeps them for the host; alarms only while communicating
// and on line. An event that is not acknowledged (time-out,
// lost link) is sent again, with its number and values, before any later one, so the host gets
// every number in order; one it received whose reply the lost link took arrives twice. The
// count of the scenario is of acknowledged (or spooled) events. One thread each for events and
// alarms, started by start() and stopped by stop() or the destructor.
#pragma once

#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <set>

#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/stoppable_thread.h"
#include "tools/equipment/equipment_log.h"
#include "tools/equipment/equipment_options.h"
#include "tools/equipment/tool_model.h"

namespace corvane::equipment {

// Why the scenario cannot be played on the model (an event or alarm it names is not there), or
// nothing.
std::optional<std::string> scenarioFault(const Scenario& scenario, const gem::equipment::EquipmentModel& model);

class ScenarioPlayer {
 public:
  ScenarioPlayer(std::shared_ptr<gem::equipment::GemEquipment> equipment, Scenario scenario, const ToolModel& model,
                 EquipmentLog& log);
  ~ScenarioPlayer();
  ScenarioPlayer(const ScenarioPlayer&) = delete;
  ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

  void start();
  void stop();

  // The variables without a given value take the values of event number `sequence`.
  void setGeneratedValues(std::uint64_t sequence);

 private:
  // What the replies to the events in flight tell the event thread.
  struct Replies {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::size_t open = 0;
    std::uint64_t acknowledged = 0;
    std::set<std::uint64_t> again;  // numbers whose event must go out again
  };

  // Arms the events at the host's S2F37 and disarms them when communication ends.
  class HostWatch;

  void playEvents(std::stop_token token);
  void playAlarms(std::stop_token token);
  bool onLine() const;
  bool armed() const;
  bool spooling() const;
  // Waits up to `period` or until stopped; false when stopped.
  bool pause(const std::stop_token& token, std::chrono::milliseconds period);

  std::shared_ptr<gem::equipment::GemEquipment> equipment_;
  const Scenario scenario_;
  std::vector<std::pair<std::int64_t, std::pair<std::string, std::int32_t>>> generated_;  // vid, name, type
  EquipmentLog& log_;
  std::shared_ptr<Replies> replies_ = std::make_shared<Replies>();
  std::shared_ptr<HostWatch> watch_;
  secs::StoppableThread events_;
  secs::StoppableThread alarms_;
};

}  // namespace corvane::equipment
