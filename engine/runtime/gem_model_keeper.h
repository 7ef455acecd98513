// The GEM host model of a host controller and the host ID bean ("Variables") that exposes each of
// its items as a data source: replacing the model (its data sources made before it takes effect,
// the old ones retired after, the model-changed listeners told in between), its JSON form and
// file, its id formats, and the host ID bean's life: made with the controller's first name,
// following the name's container, built at start, taken down at stop with its connections kept
// for the next start. Owned by the controller; the model holder serialises every access to the
// model, so the start-up, the decoders and the application's threads may use it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/runtime/gem_listeners.h"
#include "engine/runtime/host_id_bean.h"

namespace corvane::runtime {

class GemModelKeeper {
 public:
  // `listeners` outlives the keeper; its model-changed listeners hear of every replacement.
  explicit GemModelKeeper(GemListeners& listeners) : listeners_(listeners) {}

  // ---- the model ----
  gem::GemHostModelHolder& holder() { return model_; }
  const gem::GemHostModelHolder& holder() const { return model_; }
  // Installs `model`, then runs `installed`. The model-changed listeners are told on this thread
  // once the new model's data sources exist, just before it takes effect; a listener's failure
  // is rethrown after `installed` ran.
  void replace(gem::GemHostModel model, const std::function<void()>& installed);
  // Writes the model's JSON form to the file; a failure is logged, not thrown.
  void save(const std::string& fileName) const;

  std::int32_t getCeidSecsFormat() const; void setCeidSecsFormat(std::int32_t format);
  std::int32_t getVidSecsFormat() const; void setVidSecsFormat(std::int32_t format);
  std::int32_t getDataIdSecsFormat() const; void setDataIdSecsFormat(std::int32_t format);
  std::int32_t getAlidSecsFormat() const; void setAlidSecsFormat(std::int32_t format);
  std::int32_t getRptidSecsFormat() const; void setRptidSecsFormat(std::int32_t format);
  std::int32_t getTridSecsFormat() const; void setTridSecsFormat(std::int32_t format);
  std::int32_t getTotsmpSecsFormat() const; void setTotsmpSecsFormat(std::int32_t format);
  bool getEnableAllEvents() const; void setEnableAllEvents(bool enable);

  // ---- the host ID bean ----
  // Null until the controller has a name.
  std::shared_ptr<HostIDBean> hostIDBean() const;
  // The controller's name changed from `oldName` (empty for none): the first name makes the bean
  // and the tool's container; a new name renames the container (or moves the bean to the one
  // that has that name already). Throws when the containers cannot be changed.
  void followName(const std::string& oldName, const std::string& newName);
  // At start: a data source for every item of the model, then the connections kept at stop.
  void startHostIDBean();
  // At stop: the model's data sources go, their connections are kept.
  void stopHostIDBean();
  // Destroys the bean and takes it out of its container; a failure is logged.
  void destroyHostIDBean();

 private:
  GemListeners& listeners_;
  gem::GemHostModelHolder model_;
  mutable std::mutex hostIDMutex_;
  std::shared_ptr<HostIDBean> hostIDBean_;
  HostIDConnections savedConnections_;
};

}  // namespace corvane::runtime
