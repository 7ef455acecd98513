/*
 * Keeps the model and the data sources that mirror it in step. The model is reached only through
 * its holder, while hostIDMutex_ guards just the bean pointer and the saved connections and is not
 * held during calls into the bean. followName must have made the bean before start, stop or
 * destroy have any effect; replacing the model works without one. What stop takes from the bean is
 * handed back at the next start.
 */
#include "engine/runtime/gem_model_keeper.h"

#include <exception>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/common/platform.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/gem/id_formats.h"

namespace corvane::runtime {
namespace {

const log4cxx::LoggerPtr& modelLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

// The getter is a template argument, so the accessors below need one line each and the result type
// follows from it. Each call is one separate access to the holder: between a get and a following
// set, another thread may change the setting or replace the whole model.
template <auto Getter>
auto readSetting(const gem::GemHostModelHolder& holder) {
  return holder.read([](const gem::GemHostModel& model) { return (model.*Getter)(); });
}

template <auto Setter, class Value>
void writeSetting(gem::GemHostModelHolder& holder, Value value) {
  holder.update([value](gem::GemHostModel& model) { (model.*Setter)(value); });
}

// The model's variables hold an empty item of their type until a value comes.
void clearVariableValues(gem::GemHostModel& model) {
  for (auto& vid : model.getVids()) vid.setCurrentValue(gem::emptyValueItem(vid.getValueType()));
}

}  // namespace

// For example, when a model with VIDs 2 and 3 replaces one with VIDs 1 and 2, both sets are
// registered while the listeners are told, and the item for VID 1 is retired only after the
// install.
void GemModelKeeper::replace(gem::GemHostModel model, const std::function<void()>& installed) {
  clearVariableValues(model);
  // Reports are decoded while the model changes: the new model's data sources and topics are made
  // before it takes effect and the old model's go only after, so every decoded value finds its
  // data source and topic, and the items both models hold go on without a gap.
  const auto bean = hostIDBean();
  if (bean) bean->registerModel(model);
  std::exception_ptr listenerFailure;
  try {
    listeners_.updateGemModelChangedListeners(model);
  } catch (const std::exception&) {
    // Held back until the end: leaving here would keep the new model's data sources registered
    // while the old model stays in effect.
    listenerFailure = std::current_exception();
  }
  // Must be taken before the install, which overwrites the old model; retireModel needs both sides
  // to tell which items have gone. The new side is read back from the holder because `model` has
  // been moved from by then.
  const gem::GemHostModel previous = model_.snapshot();
  model_.install(std::move(model));
  if (bean) bean->retireModel(previous, model_.snapshot());
  // Must not be empty: calling an empty std::function throws std::bad_function_call, and by now
  // the new model is already in effect.
  installed();
  if (listenerFailure) std::rethrow_exception(listenerFailure);
}

// The JSON form is made inside the try as well, so a failure to build it is logged just like a
// failure to write it. The caller gets no sign of either.
void GemModelKeeper::save(const std::string& fileName) const {
  try {
    platform::writeFileNoFollow(fileName, model_.toJSON());
  } catch (const std::exception& error) {
    static const log4cxx::LoggerPtr console = log4cxx::Logger::getLogger(std::string(logcat::kGemHostConsole));
    LOG4CXX_ERROR(console, "The GEM model was not saved to \"" << fileName << "\": " << error.what());
  }
}

std::int32_t GemModelKeeper::getCeidSecsFormat() const { return readSetting<&gem::GemHostModel::getCeidSecsFormat>(model_); }
void GemModelKeeper::setCeidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setCeidSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getVidSecsFormat() const { return readSetting<&gem::GemHostModel::getVidSecsFormat>(model_); }
void GemModelKeeper::setVidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setVidSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getDataIdSecsFormat() const { return readSetting<&gem::GemHostModel::getDataIdSecsFormat>(model_); }
void GemModelKeeper::setDataIdSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setDataIdSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getAlidSecsFormat() const { return readSetting<&gem::GemHostModel::getAlidSecsFormat>(model_); }
void GemModelKeeper::setAlidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setAlidSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getRptidSecsFormat() const { return readSetting<&gem::GemHostModel::getRptidSecsFormat>(model_); }
void GemModelKeeper::setRptidSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setRptidSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getTridSecsFormat() const { return readSetting<&gem::GemHostModel::getTridSecsFormat>(model_); }
void GemModelKeeper::setTridSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setTridSecsFormat>(model_, f); }
std::int32_t GemModelKeeper::getTotsmpSecsFormat() const { return readSetting<&gem::GemHostModel::getTotsmpSecsFormat>(model_); }
void GemModelKeeper::setTotsmpSecsFormat(std::int32_t f) { writeSetting<&gem::GemHostModel::setTotsmpSecsFormat>(model_, f); }
bool GemModelKeeper::getEnableAllEvents() const { return readSetting<&gem::GemHostModel::isEnableAllEvents>(model_); }
void GemModelKeeper::setEnableAllEvents(bool enable) { writeSetting<&gem::GemHostModel::setEnableAllEvents>(model_, enable); }

std::shared_ptr<HostIDBean> GemModelKeeper::hostIDBean() const {
  const std::lock_guard lock(hostIDMutex_);
  return hostIDBean_;
}

// Finds the target container in three steps: one that already has the new name, else the old one
// renamed, else a new child of the root. Going from "A" to "B", an existing "B" receives the bean
// and "A" stays without it; with no "B", container "A" itself becomes "B" and the bean stays where
// it is.
void GemModelKeeper::followName(const std::string& oldName, const std::string& newName) {
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  std::shared_ptr<dataflow::DataSourceContainer> target;
  try {
    target = root->getContainer(newName);
  } catch (const dataflow::BadParameterException&) {
    std::shared_ptr<dataflow::DataSourceContainer> previous;
    if (!oldName.empty()) {
      try {
        previous = root->getContainer(oldName);
      } catch (const dataflow::BadParameterException&) {
        // The old tool's container is gone: the new name gets one of its own.
      }
    }
    if (previous) {
      previous->setName(newName);
      target = previous;
    } else {
      target = root->createNewChildContainer(newName);
    }
  }
  std::shared_ptr<HostIDBean> bean;
  {
    const std::lock_guard lock(hostIDMutex_);
    // Made once and not replaced by later names, so pointers handed out by hostIDBean stay current
    // across a renaming.
    if (!hostIDBean_) hostIDBean_ = std::make_shared<HostIDBean>();
    bean = hostIDBean_;
  }
  bean->setControllerName(newName);
  const auto current = bean->getContainer();
  // True after a plain renaming, where the container is the same object under its new name. A bean
  // just made has no container yet, so it skips the removal and is only added.
  if (current == target) return;
  if (current) current->removeComponent(bean->getName());
  target->addComponent(bean, bean->getName());
}

void GemModelKeeper::startHostIDBean() {
  const auto bean = hostIDBean();
  if (!bean) return;
  // Empties what an earlier run left before the snapshot is taken, so the data sources are not
  // built from old values.
  model_.update(clearVariableValues);
  bean->registerModel(model_.snapshot());
  HostIDConnections saved;
  {
    const std::lock_guard lock(hostIDMutex_);
    // Taking the connections also clears them, so a second start without a stop in between
    // restores none twice. They are restored only after registerModel, since the data sources they
    // attach to must exist first.
    saved = std::exchange(savedConnections_, {});
  }
  bean->restoreConnections(saved);
}

void GemModelKeeper::stopHostIDBean() {
  const auto bean = hostIDBean();
  if (!bean) return;
  HostIDConnections taken = bean->takeDownModel();
  const std::lock_guard lock(hostIDMutex_);
  auto& saved = savedConnections_;
  // Appended, not assigned: if stop runs twice before a start, the second run, with little or
  // nothing left to take, would otherwise wipe out what the first one kept.
  saved.outgoing.insert(saved.outgoing.end(), taken.outgoing.begin(), taken.outgoing.end());
  saved.incoming.insert(saved.incoming.end(), taken.incoming.begin(), taken.incoming.end());
}

void GemModelKeeper::destroyHostIDBean() {
  const auto bean = hostIDBean();
  if (!bean) return;
  try {
    bean->destroy();
    // The container is asked for only after destroy, and a bean that is in none by then needs no
    // removal.
    if (const auto container = bean->getContainer()) container->removeComponent(bean->getName());
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(modelLog(), "Error destroying \"Variables\": " << error.what());
  }
}

}  // namespace corvane::runtime
