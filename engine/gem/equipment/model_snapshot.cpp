/*
 * Turns the host-changeable part of an equipment model into JSON text and puts such text back into
 * a model. Saving walks the model's constants, reports, events, alarms and limits and writes ids,
 * links, flags and hex-encoded items. Restoring first parses the whole text into a Snapshot, then
 * applies it in a fixed order: constants, reports, events, alarms, limits. Events come after
 * reports because their links are filtered by the reports the model then holds. Malformed text
 * throws EquipmentModelError, while most entries that no longer match the model are skipped.
 */
#include "engine/gem/equipment/model_snapshot.h"

#include <algorithm>

#include <log4cxx/logger.h>
#include <nlohmann/json.hpp>

#include "engine/gem/equipment/detail/messages.h"
#include "engine/secs/secs_format.h"

namespace corvane::gem::equipment {
namespace {

using Json = nlohmann::json;

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.GemEquipment");
  return instance;
}

// Holds the parsed document as plain values, so that a bad entry near the end of the text is found
// while the model is still untouched.
struct Snapshot {
  std::vector<std::pair<std::int64_t, secs::SecsFormatPtr>> constants;
  std::vector<EquipmentReport> reports;
  std::vector<EquipmentEvent> events;
  std::vector<std::pair<std::int64_t, bool>> alarms;
  std::vector<std::pair<std::int64_t, std::vector<VariableLimit>>> limits;
};

// Reverses hexOf: the text becomes bytes again and readItem decodes them. A missing key or a value
// that is not a string throws from the JSON library, which parse turns into an
// EquipmentModelError.
secs::SecsFormatPtr itemOf(const Json& entry, const char* key) {
  const auto bytes = detail::unhex(entry.at(key).get<std::string>());
  if (!bytes) throw EquipmentModelError(std::string("a ") + key + " value is not hex");
  return secs::readItem(*bytes);
}

// Encodes the item's formatted bytes, not just its value, so that readItem can rebuild it on
// restore. The item must not be null.
std::string hexOf(const secs::SecsFormatPtr& item) { return detail::hex(item->getFormattedBytes()); }

std::vector<std::int64_t> ids(const Json& entry, const char* key) {
  return entry.at(key).get<std::vector<std::int64_t>>();
}

// Reads the whole document before anything is applied.
Snapshot parse(std::string_view text) {
  Snapshot snapshot;
  try {
    const auto document = Json::parse(text);
    for (const auto& entry : document.at("constants")) {
      snapshot.constants.emplace_back(entry.at("id").get<std::int64_t>(), itemOf(entry, "value"));
    }
    for (const auto& entry : document.at("reports")) {
      // The second field stays empty because the snapshot saves no names; restoring uses only the
      // id and the vids.
      snapshot.reports.push_back(EquipmentReport{entry.at("id").get<std::int64_t>(), {}, ids(entry, "vids")});
    }
    for (const auto& entry : document.at("events")) {
      snapshot.events.push_back(EquipmentEvent{entry.at("id").get<std::int64_t>(), {}, ids(entry, "rptids"),
                                               entry.at("enabled").get<bool>()});
    }
    for (const auto& entry : document.at("alarms")) {
      snapshot.alarms.emplace_back(entry.at("id").get<std::int64_t>(), entry.at("enabled").get<bool>());
    }
    // Files saved before limits were kept have none.
    for (const auto& entry : document.value("limits", Json::array())) {
      std::vector<VariableLimit> limits;
      for (const auto& limit : entry.at("limits")) {
        limits.push_back(VariableLimit{limit.at("id").get<std::int64_t>(), itemOf(limit, "upper"), itemOf(limit, "lower")});
      }
      snapshot.limits.emplace_back(entry.at("vid").get<std::int64_t>(), std::move(limits));
    }
  } catch (const EquipmentModelError& failure) {
    throw EquipmentModelError(std::string("Invalid model snapshot: ") + failure.what());
  } catch (const std::exception& failure) {
    // JSON syntax errors, missing keys and wrong types end here, so callers see one exception type
    // for them.
    throw EquipmentModelError(std::string("Invalid model snapshot: ") + failure.what());
  }
  return snapshot;
}

}  // namespace

std::string modelSnapshotJSON(const EquipmentModel& model) {
  Json document = Json::object();
  document["constants"] = Json::array();
  for (const auto& constant : model.variables(VariableKind::CONSTANT)) {
    // A constant without a value has no item to encode, so it is left out and restoring does not
    // touch it.
    if (!constant.value) continue;
    document["constants"].push_back({{"id", constant.id}, {"value", hexOf(constant.value)}});
  }
  document["reports"] = Json::array();
  for (const auto& report : model.reports()) document["reports"].push_back({{"id", report.id}, {"vids", report.vids}});
  document["events"] = Json::array();
  for (const auto& event : model.events()) {
    document["events"].push_back({{"id", event.id}, {"rptids", event.rptids}, {"enabled", event.enabled}});
  }
  document["alarms"] = Json::array();
  for (const auto& alarm : model.alarms()) document["alarms"].push_back({{"id", alarm.id}, {"enabled", alarm.enabled}});
  document["limits"] = Json::array();
  for (const auto& variable : model.variables()) {
    if (variable.limits.empty()) continue;
    Json limits = Json::array();
    for (const auto& limit : variable.limits) {
      limits.push_back({{"id", limit.id}, {"upper", hexOf(limit.upper)}, {"lower", hexOf(limit.lower)}});
    }
    document["limits"].push_back({{"vid", variable.id}, {"limits", std::move(limits)}});
  }
  // The JSON library sorts object keys by name, so the sections appear alphabetically in the text;
  // parse finds them by key and does not depend on their order.
  return document.dump(2);
}

void restoreModelSnapshot(EquipmentModel& model, std::string_view text) {
  // Throws on bad text before the first change to the model.
  const auto snapshot = parse(text);
  for (const auto& [id, value] : snapshot.constants) {
    const auto constant = model.variable(id);
    // The kind is checked too, so an id that now belongs to another kind of variable is not
    // overwritten.
    if (!constant || constant->kind != VariableKind::CONSTANT) {
      LOG4CXX_WARN(logger(), "The saved constant " << id << " is not in the model; skipped");
      continue;
    }
    (void)model.setValue(id, value);
  }
  // Reports the host deleted go; those it defined keep the names the model gave them.
  for (const auto& report : model.reports()) {
    // Only ids are compared here, so a report that is saved but skipped below keeps the definition
    // the model already has.
    const bool kept = std::any_of(snapshot.reports.begin(), snapshot.reports.end(),
                                  [&](const EquipmentReport& saved) { return saved.id == report.id; });
    if (!kept) model.deleteReport(report.id);
  }
  for (const auto& report : snapshot.reports) {
    // One unknown vid rejects the whole report; an empty list passes the check.
    const bool known = std::all_of(report.vids.begin(), report.vids.end(),
                                   [&](std::int64_t vid) { return model.variable(vid).has_value(); });
    if (!known) {
      LOG4CXX_WARN(logger(), "The saved report " << report.id << " names a variable the model lacks; skipped");
      continue;
    }
    model.defineReport(report.id, report.vids);
  }
  for (const auto& event : snapshot.events) {
    if (!model.event(event.id)) continue;
    std::vector<std::int64_t> rptids;
    for (const auto rptid : event.rptids) {
      // Example: saved links 1 and 2 become just 1 when the model has no report 2, and the event
      // is still linked and its flag restored.
      if (model.report(rptid)) rptids.push_back(rptid);
    }
    model.linkEvent(event.id, std::move(rptids));
    (void)model.enableEvent(event.id, event.enabled);
  }
  for (const auto& [id, enabled] : snapshot.alarms) (void)model.enableAlarm(id, enabled);
  for (const auto& [vid, limits] : snapshot.limits) {
    if (!model.setLimits(vid, limits)) LOG4CXX_WARN(logger(), "The saved limits of " << vid << " are of no variable; skipped");
  }
}

}  // namespace corvane::gem::equipment
