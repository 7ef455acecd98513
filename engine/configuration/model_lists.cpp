#include "engine/configuration/model_lists.h"

#include <algorithm>
#include <cmath>

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/string_value_object.h"

namespace corvane::runtime {
namespace {

dataflow::ValueObjectPtr itemText(const gem::GemVariable& item, bool idFirst) {
  const std::string id = std::to_string(item.getId());
  auto text = std::make_shared<dataflow::StringValueObject>(idFirst ? id + "-" + item.getName()
                                                                    : item.getName() + "-" + id);
  text->setProperty("ID", item.getId());
  return text;
}

bool holds(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// [items whose id is not in `ids`, in order; those whose id is, in reverse order].
template <class Item>
dataflow::ValueObjectPtr split(const std::optional<std::vector<Item>>& items, const std::vector<std::int64_t>& ids,
                               bool idFirst) {
  std::vector<const gem::GemVariable*> outside;
  std::vector<const gem::GemVariable*> inside;
  if (items) {
    for (const auto& item : *items) {
      if (!holds(ids, item.getId())) outside.push_back(&item);
    }
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
      if (holds(ids, it->getId())) inside.push_back(&*it);
    }
  }
  return std::make_shared<dataflow::ArrayValueObject>(
      dataflow::ValueObjectList{fromList(outside, idFirst), fromList(inside, idFirst)});
}

std::optional<std::int64_t> numberOf(const dataflow::ObjectValue& value) {
  if (const auto* v = value.getIf<std::int64_t>()) return *v;
  if (const auto* v = value.getIf<double>(); v && std::isfinite(*v) && std::abs(*v) < 9.2e18) {
    return static_cast<std::int64_t>(*v);
  }
  if (const auto* v = value.getIf<float>(); v && std::isfinite(*v) && std::abs(*v) < 9.2e18f) {
    return static_cast<std::int64_t>(*v);
  }
  return std::nullopt;
}

}  // namespace

dataflow::ValueObjectPtr fromList(const std::vector<const gem::GemVariable*>& items, bool idFirst) {
  auto array = std::make_shared<dataflow::ArrayValueObject>();
  for (const auto* item : items) array->add(itemText(*item, idFirst));
  return array;
}

dataflow::ValueObjectPtr reportSplit(const gem::GemHostModel& model, std::int64_t ceid, bool idFirst) {
  const auto* event = model.getCEID(ceid);
  return split(model.rptids(), event ? event->getAssociatedIDs() : std::vector<std::int64_t>{}, idFirst);
}

dataflow::ValueObjectPtr variableSplit(const gem::GemHostModel& model, std::int64_t rptid, bool idFirst) {
  const auto* report = model.getRPTID(rptid);
  return split(model.vids(), report ? report->getAssociatedIDs() : std::vector<std::int64_t>{}, idFirst);
}

std::optional<std::vector<std::int64_t>> chosenIds(const dataflow::ValueObjectPtr& value) {
  const auto* array = dynamic_cast<const dataflow::ArrayValueObject*>(value.get());
  if (!array) return std::nullopt;
  const auto* chosen = array;
  const auto& list = array->getList();
  if (list.size() == 2) {
    const auto* left = dynamic_cast<const dataflow::ArrayValueObject*>(list[0].get());
    const auto* right = dynamic_cast<const dataflow::ArrayValueObject*>(list[1].get());
    if (left && right) chosen = right;
  }
  std::vector<std::int64_t> ids;
  for (const auto& element : chosen->getList()) {
    const auto id = element ? element->getProperty("ID") : std::nullopt;
    if (const auto number = id ? numberOf(*id) : std::nullopt) ids.push_back(*number);
  }
  return ids;
}

std::int64_t idOf(const dataflow::ValueObjectPtr& value) {
  if (!value) return 0;
  const auto id = value->getProperty("ID");
  if (const auto number = id ? numberOf(*id) : std::nullopt) return *number;
  return value->getLongValue();
}

}  // namespace corvane::runtime
