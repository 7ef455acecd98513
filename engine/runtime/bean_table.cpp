/*
 * Files each non-null bean under its stream and function in list order, so a lookup yields its
 * candidates in the order they were given.
 */
#include "engine/runtime/bean_table.h"

namespace corvane::runtime {

BeanTable::BeanTable(BeanList all, const BeanList& autoResponses) : all_(std::move(all)) {
  for (const auto& bean : all_) {
    if (bean) byKind_[key(bean->getStream(), bean->getFunction())].push_back(bean);
  }
  for (const auto& bean : autoResponses) {
    if (bean) autoResponses_.insert(bean);
  }
}

const BeanTable::BeanList& BeanTable::beansOf(int stream, int function) const {
  // One shared empty list lets an unknown kind be answered by reference.
  static const BeanList none;
  const auto it = byKind_.find(key(stream, function));
  return it == byKind_.end() ? none : it->second;
}

}  // namespace corvane::runtime
