/*
 * Holds the equipment's variables, reports, events and alarms in maps by id, and builds them from
 * a host model or a JSON document. Construction checks that ids are unique and that links lead to
 * known entries; later changes come through the methods, each of which locks the model's mutex.
 * Reads return copies, so a caller changes the model by calling it and not through what it was
 * given. setValue also informs the observer, whereas storeValue changes the value silently. The
 * two functions at the end make items from text or from an integer in a given format.
 */
#include "engine/gem/equipment/equipment_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"
#include "engine/common/topic_text.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"

namespace corvane::gem::equipment {
namespace {

using Json = nlohmann::json;

VariableKind kindOf(std::int32_t vidType) {
  switch (vidType) {
    case 1: return VariableKind::CONSTANT;
    case 3: return VariableKind::DATA;
    // Any other type number counts as a status variable instead of being an error.
    default: return VariableKind::STATUS;
  }
}

// A variable read without a type, or one not yet seen, holds text.
std::int32_t storedType(std::int32_t valueType) {
  return secs::formatCodeFromNumber(valueType) ? valueType : 20;
}

std::string lower(std::string_view text) { return common::javaLowerCase(text); }

// A value of the given type from what the document wrote: a number, a boolean or a text.
secs::SecsFormatPtr valueFromJson(const Json& value, std::int32_t valueType, const std::string& where) {
  // All accepted kinds become text first, so valueOfText alone decides what fits the type: the
  // number 5 and the text "5" give the same item.
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_boolean()) {
    text = value.get<bool>() ? "true" : "false";
  } else if (value.is_number()) {
    text = value.dump();
  } else {
    throw EquipmentModelError("Invalid equipment model: \"" + where + "\" " + value.dump() +
                              " is not a number, a boolean or a text");
  }
  try {
    return valueOfText(text, valueType);
  } catch (const EquipmentModelError& failure) {
    // Puts the place in the document in front of the message, which valueOfText cannot know.
    throw EquipmentModelError("Invalid equipment model: \"" + where + "\" " + failure.what());
  }
}

std::optional<double> limitFromJson(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  // A limit may be written as text: "1.5" parses to 1.5, while "abc" yields a null value and is
  // refused below. A missing or null key means no limit.
  const Json number = found->is_string() ? common::parseJsonIfValid(found->get<std::string>()).value_or(Json())
                                         : *found;
  if (!number.is_number() || !std::isfinite(number.get<double>())) {
    throw EquipmentModelError("Invalid equipment model: \"" + where + "." + key + "\" " + found->dump() +
                              " is not a number");
  }
  return number.get<double>();
}

}  // namespace

// The order of the sections matters: reports are checked against the variables already stored, and
// events against the reports. A section the host model lacks is skipped.
EquipmentModel::EquipmentModel(const GemHostModel& model) {
  formats_.vid = model.getVidSecsFormat();
  formats_.ceid = model.getCeidSecsFormat();
  formats_.rptid = model.getRptidSecsFormat();
  formats_.alid = model.getAlidSecsFormat();
  formats_.dataId = model.getDataIdSecsFormat();
  formats_.trid = model.getTridSecsFormat();
  std::set<std::string> names;
  const auto uniqueName = [&names](const std::string& kind, const std::string& name) {
    // The kind is part of the key, so a variable and an event may share a name. Case is ignored:
    // the variables "Clock" and "CLOCK" clash, because lookups by name ignore case too.
    if (!names.insert(kind + lower(name)).second) {
      throw EquipmentModelError("Invalid equipment model: the " + kind + " name \"" + name + "\" is given twice");
    }
  };
  if (model.vids()) {
    for (const auto& vid : *model.vids()) {
      EquipmentVariable variable;
      variable.id = vid.getId();
      variable.name = vid.getName();
      variable.kind = kindOf(vid.getVidType());
      variable.valueType = storedType(vid.getValueType());
      // Starts as an empty item of the right type, so the variable has a value item before
      // anything is written to it.
      variable.value = emptyValueItem(variable.valueType);
      if (variables_.contains(variable.id)) {
        throw EquipmentModelError("Invalid equipment model: the VID " + std::to_string(variable.id) + " (\"" +
                                  variable.name + "\") is given twice");
      }
      uniqueName("variable", variable.name);
      variables_.emplace(variable.id, std::move(variable));
    }
  }
  if (model.rptids()) {
    for (const auto& rpt : *model.rptids()) {
      for (const auto vid : rpt.getAssociatedIDs()) {
        if (!variables_.contains(vid)) {
          throw EquipmentModelError("Invalid equipment model: the report " + std::to_string(rpt.getId()) + " (\"" +
                                    rpt.getName() + "\") names the unknown VID " + std::to_string(vid));
        }
      }
      if (reports_.contains(rpt.getId())) {
        throw EquipmentModelError("Invalid equipment model: the RPTID " + std::to_string(rpt.getId()) + " (\"" +
                                  rpt.getName() + "\") is given twice");
      }
      reports_.emplace(rpt.getId(), EquipmentReport{rpt.getId(), rpt.getName(), rpt.getAssociatedIDs()});
    }
  }
  if (model.ceids()) {
    for (const auto& ceid : *model.ceids()) {
      for (const auto rptid : ceid.getAssociatedIDs()) {
        if (!reports_.contains(rptid)) {
          throw EquipmentModelError("Invalid equipment model: the event " + std::to_string(ceid.getId()) + " (\"" +
                                    ceid.getName() + "\") names the unknown report " + std::to_string(rptid));
        }
      }
      if (events_.contains(ceid.getId())) {
        throw EquipmentModelError("Invalid equipment model: the CEID " + std::to_string(ceid.getId()) + " (\"" +
                                  ceid.getName() + "\") is given twice");
      }
      uniqueName("event", ceid.getName());
      // Events start enabled, whatever the host model says about them.
      events_.emplace(ceid.getId(), EquipmentEvent{ceid.getId(), ceid.getName(), ceid.getAssociatedIDs(), true});
    }
  }
  if (model.alids()) {
    for (const auto& alid : *model.alids()) {
      if (alarms_.contains(alid.getId())) {
        throw EquipmentModelError("Invalid equipment model: the ALID " + std::to_string(alid.getId()) + " (\"" +
                                  alid.getName() + "\") is given twice");
      }
      // The top bit of an alarm code tells set from cleared, which is kept apart in the last
      // field. Masking leaves the category: 133 & 127 = 5.
      EquipmentAlarm alarm{alid.getId(), alid.getName(), alid.getAlcd() & 0x7F, alid.isEnabled(), alid.isSet()};
      alarms_.emplace(alid.getId(), std::move(alarm));
    }
  }
}

// The members are default-built first; the assignment then copies them under the other model's
// lock.
EquipmentModel::EquipmentModel(const EquipmentModel& other) { *this = other; }

EquipmentModel& EquipmentModel::operator=(const EquipmentModel& other) {
  // Needed before locking: the next line would otherwise lock the same mutex twice.
  if (this == &other) return *this;
  // Takes both locks without risk of deadlock, even when two threads assign two models to each
  // other at once.
  std::scoped_lock lock(mutex_, other.mutex_);
  formats_ = other.formats_;
  // The copied variables share their value items with the source. setValue and storeValue put a
  // new item in place of the old one, so a write to one model does not show in the other.
  variables_ = other.variables_;
  reports_ = other.reports_;
  events_ = other.events_;
  alarms_ = other.alarms_;
  // The observer belongs to the equipment that installed it, not to the copied data.
  return *this;
}

IdFormats EquipmentModel::idFormats() const {
  const std::lock_guard lock(mutex_);
  return formats_;
}

// Adds a variable or replaces the whole entry with the same id. A name held by another id is
// refused, which keeps lookups by name unambiguous; the variable's own id is left out of that
// check so it can be replaced under its old name.
void EquipmentModel::addVariable(EquipmentVariable variable) {
  const std::lock_guard lock(mutex_);
  for (const auto& [id, existing] : variables_) {
    if (id != variable.id && lower(existing.name) == lower(variable.name)) {
      throw EquipmentModelError("Invalid equipment model: the variable name \"" + variable.name +
                                "\" belongs to the VID " + std::to_string(id));
    }
  }
  // The default is cloned so that the current value and the default are separate items.
  if (!variable.value) variable.value = variable.defaultValue ? variable.defaultValue->clone() : emptyValueItem(variable.valueType);
  variables_[variable.id] = std::move(variable);
}

std::optional<EquipmentVariable> EquipmentModel::variable(std::int64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = variables_.find(id);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

// Walks through all variables, since the map is keyed by id; prefer the id where it is known.
std::optional<EquipmentVariable> EquipmentModel::variable(std::string_view name) const {
  const std::string key = lower(name);
  const std::lock_guard lock(mutex_);
  for (const auto& [id, variable] : variables_) {
    if (lower(variable.name) == key) return variable;
  }
  return std::nullopt;
}

std::vector<EquipmentVariable> EquipmentModel::variables(std::optional<VariableKind> kind) const {
  const std::lock_guard lock(mutex_);
  std::vector<EquipmentVariable> found;
  for (const auto& [id, variable] : variables_) {
    if (!kind || variable.kind == *kind) found.push_back(variable);
  }
  return found;
}

// Stores the value under the lock, then calls the observer with copies after releasing it, so the
// observer may use the model itself. An observer replaced at that moment can still receive this
// one call. Null is refused, and the old value stays.
bool EquipmentModel::setValue(std::int64_t id, secs::SecsFormatPtr value) {
  if (!value) return false;
  EquipmentVariable changed;
  ValueObserver observer;
  {
    const std::lock_guard lock(mutex_);
    const auto found = variables_.find(id);
    if (found == variables_.end()) return false;
    found->second.value = std::move(value);
    changed = found->second;
    observer = observer_;
  }
  if (observer) observer(changed);
  return true;
}

bool EquipmentModel::setValue(std::string_view name, secs::SecsFormatPtr value) {
  // The lookup and the write lock the model separately; the id found by the first carries over to
  // the second.
  const auto found = variable(name);
  return found && setValue(found->id, std::move(value));
}

// Finds and writes under a single lock and leaves the observer out.
bool EquipmentModel::storeValue(std::string_view name, secs::SecsFormatPtr value) {
  if (!value) return false;
  const std::string key = lower(name);
  const std::lock_guard lock(mutex_);
  for (auto& [id, variable] : variables_) {
    if (lower(variable.name) != key) continue;
    variable.value = std::move(value);
    return true;
  }
  return false;
}

bool EquipmentModel::setLimits(std::int64_t id, std::vector<VariableLimit> limits) {
  const std::lock_guard lock(mutex_);
  const auto found = variables_.find(id);
  if (found == variables_.end()) return false;
  // Replaces the full set of limits; an empty vector removes them.
  found->second.limits = std::move(limits);
  return true;
}

secs::SecsFormatPtr EquipmentModel::value(std::int64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = variables_.find(id);
  if (found == variables_.end() || !found->second.value) return nullptr;
  // Cloned under the lock, so the caller owns an item that later writes do not touch and may alter
  // it freely.
  return found->second.value->clone();
}

secs::SecsFormatPtr EquipmentModel::value(std::string_view name) const {
  const auto found = variable(name);
  return found && found->value ? found->value->clone() : nullptr;
}

void EquipmentModel::setValueObserver(ValueObserver observer) {
  const std::lock_guard lock(mutex_);
  // An empty function switches observing off, as setValue tests it before the call.
  observer_ = std::move(observer);
}

std::optional<EquipmentReport> EquipmentModel::report(std::int64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = reports_.find(id);
  if (found == reports_.end()) return std::nullopt;
  return found->second;
}

std::vector<EquipmentReport> EquipmentModel::reports() const {
  const std::lock_guard lock(mutex_);
  std::vector<EquipmentReport> all;
  for (const auto& [id, report] : reports_) all.push_back(report);
  return all;
}

std::optional<EquipmentEvent> EquipmentModel::event(std::int64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = events_.find(id);
  if (found == events_.end()) return std::nullopt;
  return found->second;
}

std::optional<EquipmentEvent> EquipmentModel::event(std::string_view name) const {
  const std::string key = lower(name);
  const std::lock_guard lock(mutex_);
  for (const auto& [id, event] : events_) {
    if (lower(event.name) == key) return event;
  }
  return std::nullopt;
}

std::vector<EquipmentEvent> EquipmentModel::events() const {
  const std::lock_guard lock(mutex_);
  std::vector<EquipmentEvent> all;
  for (const auto& [id, event] : events_) all.push_back(event);
  return all;
}

void EquipmentModel::addEvent(EquipmentEvent event) {
  const std::lock_guard lock(mutex_);
  // An event whose id is already there keeps its name, links and enabled flag; the new one is
  // dropped. This differs from addVariable, which replaces.
  events_.try_emplace(event.id, std::move(event));
}

// Creates the report or redefines it. A new one is named after its id, such as "Report7" for 7,
// while an existing name is kept. The VIDs are stored as given, so the caller has to check that
// they exist.
void EquipmentModel::defineReport(std::int64_t id, std::vector<std::int64_t> vids) {
  const std::lock_guard lock(mutex_);
  auto& report = reports_[id];
  report.id = id;
  if (report.name.empty()) report.name = "Report" + std::to_string(id);
  report.vids = std::move(vids);
}

void EquipmentModel::deleteReport(std::int64_t id) {
  const std::lock_guard lock(mutex_);
  reports_.erase(id);
  // Events must not keep links to a report that is gone, so the id is removed from each of them
  // under the same lock.
  for (auto& [ceid, event] : events_) std::erase(event.rptids, id);
}

void EquipmentModel::deleteAllReports() {
  const std::lock_guard lock(mutex_);
  reports_.clear();
  // The events themselves stay, with their enabled flags, but without reports.
  for (auto& [ceid, event] : events_) event.rptids.clear();
}

// Replaces the event's links instead of adding to them, so an empty vector unlinks all reports. An
// unknown CEID is ignored without notice.
void EquipmentModel::linkEvent(std::int64_t ceid, std::vector<std::int64_t> rptids) {
  const std::lock_guard lock(mutex_);
  const auto found = events_.find(ceid);
  if (found != events_.end()) found->second.rptids = std::move(rptids);
}

bool EquipmentModel::enableEvent(std::int64_t ceid, bool enabled) {
  const std::lock_guard lock(mutex_);
  const auto found = events_.find(ceid);
  if (found == events_.end()) return false;
  found->second.enabled = enabled;
  return true;
}

// Applies to the events present now; one added later brings its own flag.
void EquipmentModel::enableAllEvents(bool enabled) {
  const std::lock_guard lock(mutex_);
  for (auto& [id, event] : events_) event.enabled = enabled;
}

std::optional<EquipmentAlarm> EquipmentModel::alarm(std::int64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = alarms_.find(id);
  if (found == alarms_.end()) return std::nullopt;
  return found->second;
}

std::vector<EquipmentAlarm> EquipmentModel::alarms() const {
  const std::lock_guard lock(mutex_);
  std::vector<EquipmentAlarm> all;
  for (const auto& [id, alarm] : alarms_) all.push_back(alarm);
  return all;
}

bool EquipmentModel::enableAlarm(std::int64_t id, bool enabled) {
  const std::lock_guard lock(mutex_);
  const auto found = alarms_.find(id);
  if (found == alarms_.end()) return false;
  found->second.enabled = enabled;
  return true;
}

void EquipmentModel::enableAllAlarms(bool enabled) {
  const std::lock_guard lock(mutex_);
  for (auto& [id, alarm] : alarms_) alarm.enabled = enabled;
}

// Records the state and does nothing more: no observer is called. The result tells whether the
// alarm exists, not whether its state changed.
bool EquipmentModel::setAlarmState(std::int64_t id, bool set) {
  const std::lock_guard lock(mutex_);
  const auto found = alarms_.find(id);
  if (found == alarms_.end()) return false;
  found->second.set = set;
  return true;
}

// Reads the document in two passes. The host's reader and the constructor build and check the
// basic model; the second pass adds units, limits and defaults to each variable. Problems that
// either step finds in the model are thrown as EquipmentModelError.
EquipmentModel readEquipmentModelJSON(std::string_view text) {
  GemHostModel host;
  try {
    host = readGemHostModelJSON(text);
  } catch (const GemModelJsonError& failure) {
    throw EquipmentModelError(failure.what());
  }
  EquipmentModel model(host);
  // The host's reader skips the constants' extra keys; read them here. The document parsed
  // above, so it parses again.
  const Json document = common::parseJson(text);
  const auto vids = document.find("vids");
  if (vids == document.end() || !vids->is_array()) return model;
  for (std::size_t i = 0; i < vids->size(); ++i) {
    const Json& entry = (*vids)[i];
    // Pairs the entries by position, which relies on the host's reader keeping one variable for
    // each array element, in the document's order.
    const auto& hostVariable = (*host.vids())[i];
    // The constructor stored a variable for each entry of the host model, so the lookup finds one.
    // It is a copy, and changes take effect through addVariable below.
    auto variable = *model.variable(hostVariable.getId());
    const std::string where = "vids[" + std::to_string(i) + "]";
    if (const auto units = entry.find("units"); units != entry.end() && !units->is_null()) {
      if (!units->is_string()) {
        throw EquipmentModelError("Invalid equipment model: \"" + where + ".units\" " + units->dump() +
                                  " is not a text");
      }
      variable.units = units->get<std::string>();
    }
    variable.minimum = limitFromJson(entry, "minimum", where);
    variable.maximum = limitFromJson(entry, "maximum", where);
    // Equal limits are allowed and leave a single permitted number.
    if (variable.minimum && variable.maximum && *variable.minimum > *variable.maximum) {
      throw EquipmentModelError("Invalid equipment model: \"" + where + "\" (\"" + variable.name +
                                "\") has a minimum above its maximum");
    }
    if (const auto given = entry.find("default"); given != entry.end() && !given->is_null()) {
      variable.defaultValue = valueFromJson(*given, variable.valueType, where + ".default");
      // Only a number is read as one: reading a text default as a number logs a conversion error.
      const bool numeric = dynamic_cast<const secs::SecsFormat3x5x*>(variable.defaultValue.get()) ||
                           dynamic_cast<const secs::SecsFormat4x*>(variable.defaultValue.get());
      const double number = numeric ? variable.defaultValue->getDoubleValue() : 0.0;
      // The limits themselves are permitted: with 0 and 10, a default of 10 passes and 12 is
      // refused. Defaults that are not numeric skip the check.
      if (numeric && ((variable.minimum && number < *variable.minimum) ||
                      (variable.maximum && number > *variable.maximum))) {
        throw EquipmentModelError("Invalid equipment model: \"" + where + ".default\" (\"" + variable.name +
                                  "\") lies outside its minimum and maximum");
      }
      // The variable starts at its default instead of the empty item the constructor gave it.
      variable.value = variable.defaultValue->clone();
    }
    // Replaces the constructor's entry of the same id with the completed one.
    model.addVariable(std::move(variable));
  }
  return model;
}

// Wraps the text in the JSON shape the SECS decoder reads, so "5" with format 51 becomes type 51
// and value "5". The decoder then does the conversion, and its failures are rethrown with the text
// and the format named.
secs::SecsFormatPtr valueOfText(std::string_view text, std::int32_t formatNumber) {
  Json object = Json::object();
  object["type"] = formatNumber;
  object["value"] = std::string(text);
  try {
    return secs::JSONEncodeDecode::decodeSecsFormat(object);
  } catch (const std::exception& failure) {
    throw EquipmentModelError("\"" + std::string(text) + "\" is no value of format " + std::to_string(formatNumber) +
                              ": " + failure.what());
  }
}

// Makes an item of the given format from an integer. The casts narrow without a check, so the
// value must fit the format: 300 in format 51 would be stored as 300 - 256 = 44. Format 0 gives an
// empty list and drops the value.
secs::SecsFormatPtr itemOfFormat(std::int64_t value, std::int32_t formatNumber) {
  using namespace secs;
  switch (formatNumber) {
    case 0: return std::make_shared<SecsFormat00>();
    case 10: return std::make_shared<SecsFormat10>(static_cast<std::uint8_t>(value));
    case 11: return std::make_shared<SecsFormat11>(value != 0);
    case 30: return std::make_shared<SecsFormat30>(value);
    case 31: return std::make_shared<SecsFormat31>(static_cast<std::int8_t>(value));
    case 32: return std::make_shared<SecsFormat32>(static_cast<std::int16_t>(value));
    case 34: return std::make_shared<SecsFormat34>(static_cast<std::int32_t>(value));
    case 40: return std::make_shared<SecsFormat40>(static_cast<double>(value));
    case 44: return std::make_shared<SecsFormat44>(static_cast<float>(value));
    case 50: return std::make_shared<SecsFormat50>(static_cast<std::uint64_t>(value));
    case 51: return std::make_shared<SecsFormat51>(static_cast<std::uint8_t>(value));
    case 52: return std::make_shared<SecsFormat52>(static_cast<std::uint16_t>(value));
    case 54: return std::make_shared<SecsFormat54>(static_cast<std::uint32_t>(value));
    // Covers text and unknown formats alike: the number is written in decimal, so 5 becomes "5".
    default: return std::make_shared<SecsFormat20>(std::to_string(value));
  }
}

}  // namespace corvane::gem::equipment
