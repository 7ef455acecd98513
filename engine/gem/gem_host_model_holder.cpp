#include "engine/gem/gem_host_model_holder.h"

#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"

namespace corvane::gem {

GemHostModel GemHostModelHolder::snapshot() const {
  std::scoped_lock lock(mutex_);
  return model_;
}

GemHostModel GemHostModelHolder::install(GemHostModel model) {
  // Prepared before the swap, so the lock is held only for the swap itself.
  for (GemValueVariable& variable : model.getVids()) {
    variable.setCurrentValue(emptyValueItem(variable.getValueType()));
  }
  model.getTrids();
  model.getAlids();
  model.getCeids();
  model.getRptids();
  std::scoped_lock lock(mutex_);
  ++generation_;
  std::swap(model_, model);
  return model;
}

std::string GemHostModelHolder::toJSON() const {
  return read([](const GemHostModel& model) { return writeGemHostModelJSON(model); });
}

}  // namespace corvane::gem
