/*
 * Keeps the data sources for the items of the GEM host model and carries values and connections
 * across a change of model. modelItems turns a model into names and formats; registerModel makes
 * the missing ones, and retireModel removes those that only the previous model lists.
 * takeDownModel instead removes all data sources and returns their connections, which
 * restoreConnections puts back once data sources of the same names exist again. The listener and
 * the controller name each have their own mutex.
 */
#include "engine/runtime/host_id_bean.h"

#include <set>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/detail/tool_helpers.h"

namespace corvane::runtime {
namespace {

const log4cxx::LoggerPtr& gemLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

}  // namespace

void HostIDBean::registerValue(const std::string& name, const dataflow::ValueObjectPtr& value) {
  ensureOutput(name);
  // Outside deployment mode the value is not set at all, so a new data source then does not
  // receive the bad-quality zero that registerBadQuality passes in.
  if (deploymentMode() && !setOnOutput(name, value)) {
    LOG4CXX_ERROR(log4cxx::Logger::getLogger("CorvaneGEMController"),
                  "The first value of \"" << name << "\" was not set");
  }
}

void HostIDBean::publishValue(const std::string& name, dataflow::ValueObjectPtr value) {
  // The decoders publish here what the equipment has been answered for: a loss is an error.
  if (!setOnOutput(name, std::move(value))) {
    LOG4CXX_ERROR(log4cxx::Logger::getLogger("CorvaneGEMController"),
                  "The value of \"" << name << "\" was not published");
  }
}

void HostIDBean::setAddedDataSourceListener(AddedDataSourceListener listener) {
  const std::lock_guard lock(addedListenerMutex_);
  addedListener_ = std::move(listener);
}

void HostIDBean::addRunTimeValue(const std::string& name, const dataflow::ValueObjectPtr& value) {
  registerValue(name, value);
  AddedDataSourceListener listener;
  {
    // The listener is copied under the lock and called after its release, so it may itself call
    // setAddedDataSourceListener without a deadlock. A listener replaced in between can still get
    // one last call.
    const std::lock_guard lock(addedListenerMutex_);
    listener = addedListener_;
  }
  if (listener) listener(name);
}

void HostIDBean::registerBadQuality(const std::string& name, int formatNumber) {
  dataflow::ValueObjectPtr zero;
  // For example, 54 gives integer 0 and 44 gives 0.0, while 20 has no case and falls to the empty
  // text.
  switch (formatNumber) {
    case 0:
      zero = std::make_shared<dataflow::ArrayValueObject>();
      break;
    case 10: case 11: case 30: case 31: case 32: case 34: case 50: case 51: case 52: case 54:
      zero = std::make_shared<dataflow::LongValueObject>(int64_t{0});
      break;
    case 40: case 44:
      zero = std::make_shared<dataflow::DoubleValueObject>(0.0);
      break;
    default:
      zero = std::make_shared<dataflow::StringValueObject>("");
      break;
  }
  // The quality is set before the value is handed over, so the zero does not pass for a real
  // reading.
  zero->setQuality(dataflow::ValueObjectInterface::QUALITY_BAD);
  registerValue(name, zero);
}

std::vector<HostIDBean::ModelItem> HostIDBean::modelItems(const gem::GemHostModel& model) {
  // These numbers must agree with the cases in registerBadQuality: kBinary and kBoolean lead to
  // integer 0 there, kText to its default.
  constexpr int kText = 20;
  constexpr int kBinary = 10;
  constexpr int kBoolean = 11;
  std::vector<ModelItem> items;
  if (const auto& vids = model.vids()) {
    for (const auto& vid : *vids) items.push_back({vid.getDataSourceName(), vid.getValueType()});
  }
  if (const auto& ceids = model.ceids()) {
    for (const auto& ceid : *ceids) items.push_back({ceid.getDataSourceName(), kText});
  }
  // Listing both names here lets registerModel and retireModel treat the pair alike, so a report
  // that goes takes its database entry with it.
  const auto withDatabase = [&items](const std::string& name) {
    items.push_back({name, kText});
    items.push_back({name + ".database", kText});
  };
  if (const auto& rptids = model.rptids()) {
    for (const auto& rptid : *rptids) withDatabase(rptid.getDataSourceName());
  }
  if (const auto& trids = model.trids()) {
    for (const auto& trid : *trids) withDatabase(trid.getDataSourceName());
  }
  // These five are listed whatever the model holds, even for a model without alarms. retireModel
  // therefore keeps them, because the current model lists them too.
  items.push_back({std::string(ALARM_ALCD), kBinary});
  items.push_back({std::string(ALARM_SET), kBoolean});
  items.push_back({std::string(ALARM_ALTX), kText});
  items.push_back({std::string(ALARM_ALID), model.getAlidSecsFormat()});
  items.push_back({std::string(ALARM), kText});
  if (const auto& alids = model.alids()) {
    for (const auto& alid : *alids) items.push_back({alid.getDataSourceName(), kBoolean});
  }
  return items;
}

void HostIDBean::registerModel(const gem::GemHostModel& model) {
  try {
    for (const auto& [name, format] : modelItems(model)) {
      // Without this check, registerBadQuality would overwrite a live value with a zero in
      // deployment mode. It also makes a name that is listed twice harmless.
      if (!hasDataSource(name)) registerBadQuality(name, format);
    }
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(gemLog(),
                  "The model's data sources were not all made: " << error.what());
  }
}

void HostIDBean::retireModel(const gem::GemHostModel& previous, const gem::GemHostModel& current) {
  std::set<std::string> kept;
  // Items are matched by name alone: one whose format differs in the new model keeps its old data
  // source and value.
  for (auto& item : modelItems(current)) kept.insert(std::move(item.dataSource));
  for (const auto& item : modelItems(previous)) {
    // The second test also covers a name listed twice in the previous model, whose data source
    // went at its first turn.
    if (kept.contains(item.dataSource) || !hasDataSource(item.dataSource)) continue;
    try {
      // The pointer is taken before the removal, since the name no longer leads to the data source
      // afterwards and destroy still has to be called on it. The try stands inside the loop, so
      // one failure does not stop the rest.
      const auto output = getDataSource(item.dataSource);
      removeDataSource(item.dataSource);
      output->destroy();
    } catch (const std::exception& error) {
      LOG4CXX_INFO(gemLog(),
                   "\"" << item.dataSource << "\" did not go quietly: " << error.what());
    }
  }
}

HostIDConnections HostIDBean::takeDownModel() {
  HostIDConnections saved;
  for (const auto& output : getDataSources()) {
    const std::string name = output->getDataSourceName();
    // Connections are recorded before the data source is removed and destroyed, as that can drop
    // them.
    for (const auto& connector : output->getConnectors()) {
      saved.outgoing.push_back({name, connector->getTarget(), connector->getInPortName(),
                                connector->getSendOnlyChangedValues()});
    }
    // An incoming entry also keeps the old connector itself, because restoreConnections has to
    // take it off the source before adding a new one.
    for (const auto& connector : output->getSources()) {
      saved.incoming.push_back(
          {name, connector->getSource(), connector->getOutPortName(), connector->getInPortName(), connector});
    }
    try {
      removeDataSource(name);
      output->stop();
      output->destroy();
    } catch (const std::exception&) {
      // One item that does not go away quietly must not keep the others.
    }
  }
  return saved;
}

void HostIDBean::restoreConnections(const HostIDConnections& connections) {
  const auto logger = gemLog();
  for (const auto& kept : connections.outgoing) {
    // The record holds the other end only weakly, so it does not keep a component alive that has
    // gone in the meantime.
    const auto target = kept.target.lock();
    if (!target || !hasDataSource(kept.dataSource)) continue;
    try {
      auto connector = dataflow::DataSourceContainer::getConnectorFor(target, kept.inPort);
      // The setting is copied before the connector is added, so it holds from the first value
      // sent.
      connector->setSendOnlyChangedValues(kept.sendOnlyChangedValues);
      getDataSource(kept.dataSource)->addConnector(connector, false);
    } catch (const std::exception& error) {
      LOG4CXX_INFO(logger, "Connection of \"" << kept.dataSource << "\" not restored: " << error.what());
    }
  }
  for (const auto& kept : connections.incoming) {
    const auto source = kept.source.lock();
    if (!source) continue;
    try {
      // The old connector goes before the test for the data source below, so the source lets go of
      // it even when the new model lacks that name.
      source->removeConnector(kept.connector);
    } catch (const dataflow::BadParameterException&) {
      // Taking down the old data source dropped it already.
    }
    if (!hasDataSource(kept.dataSource)) continue;
    try {
      auto connector = dataflow::DataSourceContainer::getConnectorFor(getDataSource(kept.dataSource), kept.inPort);
      connector->setOutPortName(kept.outPort);
      source->addConnector(connector, false);
    } catch (const std::exception& error) {
      LOG4CXX_INFO(logger, "Connection to \"" << kept.dataSource << "\" not restored: " << error.what());
    }
  }
}

std::string HostIDBean::getControllerName() const {
  // The name is returned as a copy made under the lock, so it stays valid while another thread
  // sets a new one.
  const std::lock_guard lock(nameMutex_);
  return controllerName_;
}

void HostIDBean::setControllerName(const std::string& name) {
  const std::lock_guard lock(nameMutex_);
  controllerName_ = name;
}

std::shared_ptr<dataflow::DataSourceContainer> HostIDBean::getPublishedAccessorContainer() const {
  // getControllerName has released its lock by the time the container is looked up.
  return detail::toolContainer(getControllerName());
}

}  // namespace corvane::runtime
