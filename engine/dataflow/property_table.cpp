/*
 * Stores a class's named ports and properties in a vector and finds them by a linear scan that
 * ignores case; registration replaces or appends, and reading a property builds on the same
 * lookup. It also gives connection targets their defaults, under which a target has no ports and
 * refuses every delivery by location.
 */
#include "engine/dataflow/property_table.h"

#include <algorithm>

#include "engine/dataflow/connection_target.h"
#include "engine/dataflow/data_source.h"
#include "engine/dataflow/detail/names.h"

namespace corvane::dataflow {

using detail::equalsIgnoreCase;

namespace detail {

// Also reached when a value is present but has no colour or is of another kind than the setter
// takes, so the text does not prove that the event was empty.
void throwNullPropertyValue(const ValueChangedEvent& event) {
  std::shared_ptr<DataSource> source = event.getSource();
  throw ORVOUpdateFailedException(
      "NULL value passed into property connector from " + (source ? source->getTargetName() : "null"),
      2);
}

}  // namespace detail

PropertyTable& PropertyTable::add(Entry entry) {
  auto same = [&](const Entry& e) { return equalsIgnoreCase(e.name, entry.name); };
  auto found = std::find_if(entries_.begin(), entries_.end(), same);
  // Replacing in place keeps the position, so an overridden port stays where the base class listed
  // it.
  if (found != entries_.end()) {
    *found = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
  return *this;
}

const PropertyTable::Entry* PropertyTable::find(std::string_view name) const {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return equalsIgnoreCase(entry.name, name); });
  // Points into the vector: adding another entry may invalidate it.
  return found == entries_.end() ? nullptr : &*found;
}

std::vector<std::string> PropertyTable::inPortNames() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) {
    if (entry.isOperation()) names.push_back(entry.name);
  }
  return names;
}

std::optional<PropertyValue> PropertyTable::read(const ConnectionTarget& target,
                                                 std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr || entry->isOperation()) return std::nullopt;
  // The getter casts the target to its registered class without a check, so the target must be of
  // that class.
  return entry->getter(target);
}

// --- ConnectionTarget defaults ----------------------------------------------------------------

std::optional<int32_t> ConnectionTarget::getStaticLocationFor(std::string_view) const {
  return std::nullopt;
}

void ConnectionTarget::valueChanged(int32_t location, const ValueChangedEvent&) {
  throw BadParameterException("No location " + std::to_string(location) + " in \"" +
                              getTargetName() + "\"");
}

int32_t ConnectionTarget::getDefaultQualityForLocation(int32_t) const { return 0; }

const PropertyTable& ConnectionTarget::getPropertyTable() const {
  static const PropertyTable empty;
  return empty;
}

}  // namespace corvane::dataflow
