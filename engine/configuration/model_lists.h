// The list values the configuration object publishes about the GEM host model: one text per
// item, "{name}-{id}" (or "{id}-{name}"), each carrying the item's id as its property "ID"; and
// the two-part splits an editor shows for one event (the reports not linked to it, then those
// linked) and one report (the variables not in it, then those in it). Pure functions of a model;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/dataflow/value_object.h"
#include "engine/gem/gem_host_model.h"

namespace corvane::runtime {

// An array of one text value per item.
dataflow::ValueObjectPtr fromList(const std::vector<const gem::GemVariable*>& items, bool idFirst);

template <class Item>
dataflow::ValueObjectPtr fromList(const std::optional<std::vector<Item>>& items, bool idFirst) {
  std::vector<const gem::GemVariable*> list;
  if (items) {
    for (const auto& item : *items) list.push_back(&item);
  }
  return fromList(list, idFirst);
}

// [reports not linked to `ceid`, in model order; the linked ones, in reverse model order].
dataflow::ValueObjectPtr reportSplit(const gem::GemHostModel& model, std::int64_t ceid, bool idFirst);
// [variables not in report `rptid`, in model order; those in it, in reverse model order].
dataflow::ValueObjectPtr variableSplit(const gem::GemHostModel& model, std::int64_t rptid, bool idFirst);

// The "ID" numbers of the elements of an array value: of its second element when it holds
// exactly two arrays (the right-hand part of a split), else of the array itself. Nothing when
// the value is no array.
std::optional<std::vector<std::int64_t>> chosenIds(const dataflow::ValueObjectPtr& value);

// The id an event value names: its "ID" property when that is a number, else its integer value.
std::int64_t idOf(const dataflow::ValueObjectPtr& value);

}  // namespace corvane::runtime
