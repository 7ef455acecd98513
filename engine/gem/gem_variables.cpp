/*
 * Names the variable kinds, compares items, and edits and names the item that serves as event or
 * report.
 */
#include "engine/gem/gem_variables.h"

#include <algorithm>
#include <typeinfo>

namespace corvane::gem {

std::string_view to_string(VariableType type) noexcept {
  switch (type) {
    case VariableType::CEID: return "CEID";
    case VariableType::RPTID: return "RPTID";
    case VariableType::UNKNOWN: break;
  }
  return "UNKNOWN";
}

bool GemVariable::operator==(const GemVariable& other) const noexcept {
  // typeid compares the dynamic classes. An event and a report share one class, so the same id and
  // name make them equal whatever their variable type.
  return typeid(*this) == typeid(other) && id_ == other.id_ && name_ == other.name_;
}

bool GemReportVariable::removeAssociatedID(std::int64_t id) {
  const auto found = std::find(associatedIDs_.begin(), associatedIDs_.end(), id);
  if (found == associatedIDs_.end()) return false;
  associatedIDs_.erase(found);
  return true;
}

std::string GemReportVariable::getDataSourceName() const {
  return (variableType_ == VariableType::CEID ? "CEID." : "RPTID.") + getName();
}

}  // namespace corvane::gem
