// What the equipment knows about itself: its variables (status and data variables, equipment
// constants with their limits, default and units), its reports, its collection events with the
// reports linked to them and whether each is enabled, and its alarms. It is made from the same
// JSON document a host uses as its GEM host model; constants may carry the extra keys
// "minimum", "maximum", "default" and "units", which a host ignores. The host changes reports,
// links and enabled flags through the message server; the program sets values and alarms.
// Thread-safe: every operation takes the model's lock and hands out copies, so the message
// server, the sampler of traces and the application may use one model at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/gem_host_model.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::gem::equipment {

// A model document that cannot serve as an equipment: the text names the item and the reason.
class EquipmentModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class VariableKind : std::int32_t { CONSTANT = 1, STATUS = 2, DATA = 3 };

// A limit the host defined on a variable with S2F45: its dead band, as the host sent it.
struct VariableLimit {
  std::int64_t id = 0;
  secs::SecsFormatPtr upper;
  secs::SecsFormatPtr lower;
};

struct EquipmentVariable {
  std::int64_t id = 0;
  std::string name;
  VariableKind kind = VariableKind::STATUS;
  // The format number of the values.
  std::int32_t valueType = 20;
  secs::SecsFormatPtr value;
  std::string units;
  // Constants only: the range S2F15 accepts and the value S2F29 reports as default.
  std::optional<double> minimum;
  std::optional<double> maximum;
  secs::SecsFormatPtr defaultValue;
  // Limits the host defined (S2F45), by LIMITID.
  std::vector<VariableLimit> limits;
};

struct EquipmentReport {
  std::int64_t id = 0;
  std::string name;
  std::vector<std::int64_t> vids;
};

struct EquipmentEvent {
  std::int64_t id = 0;
  std::string name;
  std::vector<std::int64_t> rptids;
  bool enabled = true;
};

struct EquipmentAlarm {
  std::int64_t id = 0;
  std::string name;
  // ALCD without the set bit (the category, 1 to 127).
  std::int32_t category = 6;
  bool enabled = true;
  bool set = false;
};

// The SECS formats of each kind of id the equipment sends, as the model's format numbers.
struct IdFormats {
  std::int32_t vid = kDefaultIdFormat;
  std::int32_t ceid = kDefaultIdFormat;
  std::int32_t rptid = kDefaultIdFormat;
  std::int32_t alid = kDefaultIdFormat;
  std::int32_t dataId = kDefaultIdFormat;
  std::int32_t trid = kDefaultIdFormat;
};

class EquipmentModel {
 public:
  EquipmentModel() = default;
  // Builds the equipment from a host model: each variable gets an empty value of its type,
  // constants their default. Throws EquipmentModelError when a report names an unknown VID, an
  // event names an unknown report, or an id or a name is given twice.
  explicit EquipmentModel(const GemHostModel& model);

  EquipmentModel(const EquipmentModel& other);
  EquipmentModel& operator=(const EquipmentModel& other);

  IdFormats idFormats() const;

  // Adds a variable, or replaces the one with its id; the name must not belong to another id.
  void addVariable(EquipmentVariable variable);
  std::optional<EquipmentVariable> variable(std::int64_t id) const;
  // Found by name ignoring case, as data sources are.
  std::optional<EquipmentVariable> variable(std::string_view name) const;
  // Every variable of the kind (or all), sorted by id.
  std::vector<EquipmentVariable> variables(std::optional<VariableKind> kind = std::nullopt) const;
  // Sets a value (no range check: the equipment itself may set anything); false when the
  // variable does not exist. Observers of the value are told outside the lock.
  bool setValue(std::int64_t id, secs::SecsFormatPtr value);
  bool setValue(std::string_view name, secs::SecsFormatPtr value);
  // Sets a value without telling the observer: for the state machines, which write the state
  // variables themselves.
  bool storeValue(std::string_view name, secs::SecsFormatPtr value);
  // Replaces the variable's limits (none deletes them); false when there is no such variable.
  bool setLimits(std::int64_t id, std::vector<VariableLimit> limits);
  // The current value (a copy), null when the variable does not exist.
  secs::SecsFormatPtr value(std::int64_t id) const;
  secs::SecsFormatPtr value(std::string_view name) const;
  // Called after each value change with the variable's id, name and new value; on the thread
  // that set it; must not call back into setValue of the same variable.
  using ValueObserver = std::function<void(const EquipmentVariable&)>;
  void setValueObserver(ValueObserver observer);

  // Reports and events, as the host defined them.
  std::optional<EquipmentReport> report(std::int64_t id) const;
  std::vector<EquipmentReport> reports() const;
  std::optional<EquipmentEvent> event(std::int64_t id) const;
  std::optional<EquipmentEvent> event(std::string_view name) const;
  std::vector<EquipmentEvent> events() const;
  // Adds an event the state machines need (the control-state and spooling events); an existing
  // id is left as it is.
  void addEvent(EquipmentEvent event);
  void defineReport(std::int64_t id, std::vector<std::int64_t> vids);
  void deleteReport(std::int64_t id);  // also unlinks it from every event
  void deleteAllReports();             // and every link
  void linkEvent(std::int64_t ceid, std::vector<std::int64_t> rptids);
  bool enableEvent(std::int64_t ceid, bool enabled);
  void enableAllEvents(bool enabled);

  std::optional<EquipmentAlarm> alarm(std::int64_t id) const;
  std::vector<EquipmentAlarm> alarms() const;
  bool enableAlarm(std::int64_t id, bool enabled);
  void enableAllAlarms(bool enabled);
  bool setAlarmState(std::int64_t id, bool set);

 private:
  mutable std::mutex mutex_;
  IdFormats formats_;
  std::map<std::int64_t, EquipmentVariable> variables_;
  std::map<std::int64_t, EquipmentReport> reports_;
  std::map<std::int64_t, EquipmentEvent> events_;
  std::map<std::int64_t, EquipmentAlarm> alarms_;
  ValueObserver observer_;
};

// The model document's JSON text as an equipment: readGemHostModelJSON's checks, then the
// constants' extra keys and the consistency checks of EquipmentModel. Throws
// EquipmentModelError naming the offending item (a malformed document gives the reader's text).
EquipmentModel readEquipmentModelJSON(std::string_view text);

// An item of the format number holding `value`: a list is empty; binary and integers are
// narrowed to their width; boolean is true when the value is not 0; F8 and F4 are converted;
// any other number gives ASCII holding the value's decimal text.
secs::SecsFormatPtr itemOfFormat(std::int64_t value, std::int32_t formatNumber);

// A value of the format number read from its text ("12", "1.5", "true", "ETCH-1", an array's
// elements separated by blanks). Throws EquipmentModelError with the reason when the text is no
// such value.
secs::SecsFormatPtr valueOfText(std::string_view text, std::int32_t formatNumber);

}  // namespace corvane::gem::equipment
