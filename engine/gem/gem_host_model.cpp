/*
 * Looks up, adds and removes the items of the model's lists by id or name. The look-ups and
 * removals share a few templates that treat an absent list like an empty one and do not create it;
 * the add operations do create it, through the non-const getters. Each non-const look-up calls its
 * const twin and casts the result. Searches are linear and answer the first match, which matters
 * where an id or name occurs twice.
 */
#include "engine/gem/gem_host_model.h"

#include <algorithm>
#include <utility>

#include "engine/common/topic_text.h"

namespace corvane::gem {
namespace {

template <class Item, class Matches>
const Item* findFirst(const std::optional<std::vector<Item>>& list, Matches matches) {
  if (!list) return nullptr;
  const auto found = std::find_if(list->begin(), list->end(), matches);
  // Points into the list's own storage rather than at a copy, so changes made through an editable
  // pointer reach the model.
  return found == list->end() ? nullptr : &*found;
}

template <class Item>
const Item* findId(const std::optional<std::vector<Item>>& list, std::int64_t id) {
  return findFirst(list, [id](const Item& item) { return item.getId() == id; });
}

// Data-source names are matched without regard to case; the lower-casing is the one that
// makes topics, so two names that meet here also meet in the broker.
template <class Item>
const Item* findNameIgnoringCase(const std::optional<std::vector<Item>>& list, std::string_view name) {
  const std::string wanted = common::javaLowerCase(name);
  return findFirst(list, [&wanted](const Item& item) {
    return common::javaLowerCase(item.getName()) == wanted;
  });
}

template <class Item>
void removeId(std::optional<std::vector<Item>>& list, std::int64_t id) {
  if (list) std::erase_if(*list, [id](const Item& item) { return item.getId() == id; });
}

// The non-const look-ups are the const ones on a model the caller may change.
template <class Item>
Item* editable(const Item* item) {
  // Only for the non-const members: the object they run on may be changed, and so may the items in
  // its lists, which makes casting const away well defined.
  return const_cast<Item*>(item);
}

// An absent list counts as 0, so toString does not tell it from an empty one.
std::size_t sizeOf(const auto& list) { return list ? list->size() : 0; }

}  // namespace

GemReportVariable& GemToolModelSnapshot::addReport(std::string name, std::int64_t id,
                                                   std::vector<std::int64_t> vids, bool configured) {
  // Removing first leaves a single report with this id, and the new one goes to the end: adding 2
  // to reports 1, 2, 3 gives 1, 3, 2. Events that link the id reach the new report, as they hold
  // ids only.
  removeRPTID(id);
  return getRptids().emplace_back(std::move(name), id, std::move(vids), VariableType::RPTID,
                                  configured);
}

GemReportVariable& GemToolModelSnapshot::addCeid(std::string name, std::int64_t id,
                                                 std::vector<std::int64_t> rptids, bool configured) {
  // Matches on the id, not the name, so two events with different ids may share a name.
  removeCEID(id);
  return getCeids().emplace_back(std::move(name), id, std::move(rptids), VariableType::CEID,
                                 configured);
}

void GemToolModelSnapshot::removeRPTID(std::int64_t id) { removeId(rptids_, id); }
void GemToolModelSnapshot::removeCEID(std::int64_t id) { removeId(ceids_, id); }

const GemReportVariable* GemToolModelSnapshot::getRPTID(std::int64_t id) const {
  return findId(rptids_, id);
}
GemReportVariable* GemToolModelSnapshot::getRPTID(std::int64_t id) {
  // as_const selects the const overload; without it this function would call itself without end.
  return editable(std::as_const(*this).getRPTID(id));
}

const GemReportVariable* GemToolModelSnapshot::getCEID(std::int64_t id) const {
  return findId(ceids_, id);
}
GemReportVariable* GemToolModelSnapshot::getCEID(std::int64_t id) {
  return editable(std::as_const(*this).getCEID(id));
}

const GemReportVariable* GemToolModelSnapshot::getCEID(std::string_view name) const {
  // Case counts here, unlike for variables and traces: "Start" does not find "START".
  return findFirst(ceids_, [name](const GemReportVariable& event) { return event.getName() == name; });
}
GemReportVariable* GemToolModelSnapshot::getCEID(std::string_view name) {
  return editable(std::as_const(*this).getCEID(name));
}

GemAlarmVariable& GemToolModelSnapshot::addAlarm(std::string name, std::int64_t id) {
  // Unlike addReport, this removes nothing first: a second alarm with the same id stays hidden
  // behind the first in getALID, and removeAlarm removes both.
  return getAlids().emplace_back(std::move(name), id, true);
}

void GemToolModelSnapshot::removeAlarm(std::int64_t id) { removeId(alids_, id); }

const GemAlarmVariable* GemToolModelSnapshot::getALID(std::int64_t id) const {
  return findId(alids_, id);
}
GemAlarmVariable* GemToolModelSnapshot::getALID(std::int64_t id) {
  return editable(std::as_const(*this).getALID(id));
}

GemValueVariable& GemHostModel::addVID(std::string name, std::int64_t id, std::int32_t vidType,
                                       std::int32_t valueType) {
  return getVids().emplace_back(std::move(name), id, vidType, valueType);
}

void GemHostModel::removeVID(std::int64_t id) {
  removeId(vids_, id);
  // Without this return, getRptids would create an absent report list as a side effect of the
  // removal.
  if (!rptids()) return;
  // A report that loses its last variable stays in the model, and the event decoder then expects
  // no data for it.
  for (GemReportVariable& report : getRptids()) report.removeAssociatedID(id);
}

const GemValueVariable* GemHostModel::getVID(std::int64_t id) const { return findId(vids_, id); }
GemValueVariable* GemHostModel::getVID(std::int64_t id) {
  return editable(std::as_const(*this).getVID(id));
}

const GemValueVariable* GemHostModel::getVID(std::string_view name) const {
  return findNameIgnoringCase(vids_, name);
}
GemValueVariable* GemHostModel::getVID(std::string_view name) {
  return editable(std::as_const(*this).getVID(name));
}

GemTraceVariable& GemHostModel::addTRID(std::string name, std::int64_t trid,
                                        std::vector<std::int64_t> vids, std::int64_t startCeid,
                                        std::int64_t endCeid, std::int32_t totalSamples,
                                        double sampleInterval) {
  return getTrids().emplace_back(std::move(name), trid, std::move(vids), startCeid, endCeid,
                                 totalSamples, sampleInterval);
}

void GemHostModel::removeTRID(std::int64_t id) { removeId(trids_, id); }

const GemTraceVariable* GemHostModel::getTRID(std::int64_t id) const { return findId(trids_, id); }
GemTraceVariable* GemHostModel::getTRID(std::int64_t id) {
  return editable(std::as_const(*this).getTRID(id));
}

const GemTraceVariable* GemHostModel::getTRID(std::string_view name) const {
  return findNameIgnoringCase(trids_, name);
}
GemTraceVariable* GemHostModel::getTRID(std::string_view name) {
  return editable(std::as_const(*this).getTRID(name));
}

std::string GemHostModel::toString() const {
  return "GEM Host Model VIDs:" + std::to_string(sizeOf(vids_)) +
         " CEIDs:" + std::to_string(sizeOf(ceids())) +
         " RPTIDs:" + std::to_string(sizeOf(rptids())) +
         " ALIDs:" + std::to_string(sizeOf(alids())) +
         " TRIDs:" + std::to_string(sizeOf(trids_));
}

}  // namespace corvane::gem
