#include "engine/dataflow/simple_data_source.h"

#include <algorithm>
#include <utility>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/detail/names.h"

namespace corvane::dataflow {

SimpleDataSource::SimpleDataSource(std::string name)
    : DataSource(std::string(PRIMARY_OUT_PORT)), name_(std::move(name)) {
  setSendOnlyChangedValuesDefault(false);
  outputs_.push_back(Output{detail::lowerCase(PRIMARY_OUT_PORT), nullptr});
  outputIndex_.emplace(outputs_.back().key, std::prev(outputs_.end()));
}

SimpleDataSource::~SimpleDataSource() = default;

std::string SimpleDataSource::getName() const {
  std::lock_guard lock(componentMutex_);
  return name_;
}

void SimpleDataSource::setName(const std::string& name) {
  if (detail::trim(name).empty()) {
    throw BadParameterException("Name" + name + " is not valid.  It must contain characters.");
  }
  std::lock_guard lock(componentMutex_);
  name_ = name;
}

// Needs a component owned by a shared_ptr; otherwise shared_from_this throws. The callers hold
// componentMutex_ while they read the entry.
std::shared_ptr<DataSource> SimpleDataSource::outputFor(const Output& entry) {
  return entry.output ? entry.output : shared_from_this();
}

const SimpleDataSource::Output* SimpleDataSource::findOutput(const std::string& key) const {
  const auto found = outputIndex_.find(key);
  return found == outputIndex_.end() ? nullptr : &*found->second;
}

void SimpleDataSource::addDataSource(const std::shared_ptr<DataSource>& output) {
  if (output.get() == this) {
    throw BadParameterException("Attempt to add self as data source \"" + getDataSourceName() + "\"");
  }
  std::string key = detail::lowerCase(output->getDataSourceName());
  {
    std::lock_guard lock(componentMutex_);
    if (findOutput(key)) {
      throw BadParameterException("Attempt to add a duplicate data source \"" +
                                  output->getDataSourceName() + "\"");
    }
    outputs_.push_back(Output{key, output});
    outputIndex_.emplace(std::move(key), std::prev(outputs_.end()));
  }
  auto self = std::static_pointer_cast<SimpleDataSource>(shared_from_this());
  output->setAutoSuspend(getAutoSuspend());
  output->setParent(self);
  output->addORVOEventListener(self);
}

void SimpleDataSource::removeDataSource(const std::string& name) {
  std::string key = detail::lowerCase(name);
  std::lock_guard lock(componentMutex_);
  const auto found = outputIndex_.find(key);
  if (found == outputIndex_.end()) return;
  outputs_.erase(found->second);
  outputIndex_.erase(found);
}

void SimpleDataSource::setPrimaryOutPortName(const std::string& name) {
  {
    std::lock_guard lock(componentMutex_);
    for (auto entry = outputs_.begin(); entry != outputs_.end(); ++entry) {
      if (entry->output != nullptr) continue;
      outputIndex_.erase(entry->key);
      entry->key = detail::lowerCase(name);
      outputIndex_.insert_or_assign(entry->key, entry);
    }
  }
  setDataSourceName(name);
}

std::shared_ptr<DataSource> SimpleDataSource::getDataSource(const std::string& name) {
  std::string key = detail::lowerCase(name);
  {
    std::lock_guard lock(componentMutex_);
    if (const Output* entry = findOutput(key)) return outputFor(*entry);
  }
  throw BadParameterException("\"" + name + "\" is not a known data source (thrown from " +
                              getName() + ")");
}

bool SimpleDataSource::hasDataSource(const std::string& name) const {
  const std::string key = detail::lowerCase(name);
  std::lock_guard lock(componentMutex_);
  return findOutput(key) != nullptr;
}

std::vector<std::shared_ptr<DataSource>> SimpleDataSource::getDataSources() {
  std::lock_guard lock(componentMutex_);
  std::vector<std::shared_ptr<DataSource>> outputs;
  for (const Output& entry : outputs_) outputs.push_back(outputFor(entry));
  return outputs;
}

std::vector<std::string> SimpleDataSource::getOutPortNames() const {
  std::lock_guard lock(componentMutex_);
  std::vector<std::string> names;
  for (const Output& entry : outputs_) names.push_back(entry.key);
  return names;
}

void SimpleDataSource::addConnector(const std::string& outPortName, const ConnectorPtr& connector) {
  std::shared_ptr<DataSource> output;
  try {
    output = getDataSource(outPortName);
  } catch (const BadParameterException&) {
    // Replaces the lookup's message, which also names the component, with the shorter text.
    throw BadParameterException("\"" + outPortName + "\" is not a known data source");
  }
  output->addConnector(connector, true);
}

void SimpleDataSource::removeConnector(const std::string& outPortName, const ConnectorPtr& connector) {
  std::shared_ptr<DataSource> output;
  try {
    output = getDataSource(outPortName);
  } catch (const BadParameterException&) {
    throw BadParameterException("\"" + outPortName + "\" is not a known data source");
  }
  output->removeConnector(connector);
}

void SimpleDataSource::setContainer(const std::shared_ptr<DataSourceContainer>& container) {
  std::lock_guard lock(componentMutex_);
  container_ = container;
}

std::shared_ptr<DataSourceContainer> SimpleDataSource::getContainer() const {
  std::lock_guard lock(componentMutex_);
  // The container is held weakly, so this answers null once it is gone.
  return container_.lock();
}

// An inactive component only stores the number, and suspensionChanged applies it on resuming. For
// an active one, zero or less cancels the present timer.
void SimpleDataSource::setTimebase(double seconds) {
  timebase_.store(seconds);
  if (isActive()) {
    restartTimer();
  }
}

void SimpleDataSource::refreshCurrentValue() { updateListeners(); }

void SimpleDataSource::restartTimer() {
  double seconds = getTimebase();
  std::unique_ptr<PeriodicTimer::Handle> timer;
  if (seconds > 0) {
    std::weak_ptr<DataSource> weak = weak_from_this();
    // Fractions of a millisecond are cut off: 0.5 gives 500 ms, while 0.0004 gives 0, which the
    // timer then repeats at its minimum of 1 ms.
    auto period = std::chrono::milliseconds{static_cast<int64_t>(seconds * 1000.0)};
    timer = PeriodicTimer::schedule(period, [weak] {
      // The task holds the component weakly, so the timer does not keep it alive. If this becomes
      // the last reference, the destructor runs on the timer thread, where cancelling does not
      // wait for the running task.
      if (auto self = std::static_pointer_cast<SimpleDataSource>(weak.lock())) {
        // Suspension does not stop the timer; its ticks simply do nothing until the component is
        // active again.
        if (self->isActive()) self->refreshCurrentValue();
      }
    });
  }
  std::unique_ptr<PeriodicTimer::Handle> old;
  {
    std::lock_guard lock(componentMutex_);
    old = std::exchange(timer_, std::move(timer));
  }
  // `old` is cancelled here, outside the lock: a running refresh may still need it.
}

// The handle is declared outside the block, so it is dropped after the lock is released. Dropping
// it waits for a running refresh, which may itself need componentMutex_.
void SimpleDataSource::stopTimer() {
  std::unique_ptr<PeriodicTimer::Handle> old;
  {
    std::lock_guard lock(componentMutex_);
    old = std::move(timer_);
  }
}

void SimpleDataSource::setValueObject(ValueObjectPtr) {
  throw BadParameterException("This server (" + getClassName() + ") does not allow values to be sent.");
}

ValueObjectPtr SimpleDataSource::clientRequest(const std::shared_ptr<DataSource>& target,
                                               const std::string& request, int32_t id,
                                               const ValueObjectPtr& value) {
  if (request.starts_with("Request")) {
    return request == ValueObjectInterface::REQUESTCURRENTVALUE ? getValueObject() : nullptr;
  }
  std::shared_ptr<DataSourceContainer> container = getContainer();
  return container ? container->clientRequest(target, request, id, value) : nullptr;
}

// --- Life cycle and suspension ----------------------------------------------------------------

void SimpleDataSource::start() {
  if (isDestroyed() || isRunning()) return;
  // Must come first, since determineSuspendedStatus treats a component that is not running as
  // suspended.
  setRunning(true);
  determineSuspendedStatus();
}

void SimpleDataSource::stop() {
  if (!isRunning()) return;
  setRunning(false);
  stopTimer();
  determineSuspendedStatus();
  // The timer is stopped by now, so none of its refreshes can overwrite what is stored here. The
  // quality is set on a copy, so holders of the earlier object do not see it change.
  ValueObjectPtr last = currentValue()->copy();
  last->setQuality(ValueObjectInterface::QUALITY_LAST_USABLE);
  storeCurrentValue(std::move(last));
}

void SimpleDataSource::destroy() {
  destroyed_.store(true);
  setRunning(false);
  changeSuspended(true);
  stopTimer();
  auto self = std::static_pointer_cast<SimpleDataSource>(shared_from_this());
  if (std::shared_ptr<DataSourceContainer> container = getContainer()) {
    container->unregisterForNameCreation(self);
  }
  for (const ConnectorPtr& feed : getSources()) {
    feed->handleORVOEvent(makeEvent(ORVOEvent::SERVER_DISCONNECTING, "Server Disconnecting"));
    feed->stop();
  }
  removeAllConnectors();
  std::vector<std::shared_ptr<DataSource>> others;
  {
    std::lock_guard lock(componentMutex_);
    for (const Output& entry : outputs_) {
      if (entry.output) others.push_back(entry.output);
    }
    std::erase_if(outputs_, [this](const Output& entry) {
      if (entry.output != nullptr) return false;
      outputIndex_.erase(entry.key);
      return true;
    });
  }
  for (const auto& output : others) output->destroy();
}

void SimpleDataSource::determineSuspendedStatus() {
  if (!isRunning() || isDestroyed()) {
    // This way out posts no event and does not call suspensionChanged.
    changeSuspended(true);
    return;
  }
  bool suspended = isHardSuspended();
  if (!suspended && ownSuspension()) {
    std::vector<std::shared_ptr<DataSource>> others;
    {
      std::lock_guard lock(componentMutex_);
      for (const Output& entry : outputs_) {
        if (entry.output) others.push_back(entry.output);
      }
    }
    // One active output is enough to keep the component resumed, even if its own output is
    // suspended. With no further outputs all_of is true, so its own suspension decides.
    suspended = std::all_of(others.begin(), others.end(),
                            [](const std::shared_ptr<DataSource>& output) { return output->isSuspended(); });
  }
  // Repeated calls with the same outcome end here, so sources and owner hear only of changes.
  if (!changeSuspended(suspended)) return;
  postToSourcesAndOwner(suspended ? makeEvent(ORVOEvent::SERVER_SUSPENDED, "Server Suspened")
                                  : makeEvent(ORVOEvent::SERVER_RESUMED, "Server Resumed"));
  suspensionChanged(suspended);
}

void SimpleDataSource::suspensionChanged(bool suspended) {
  if (suspended || !isRunning()) return;
  // With a timebase the first refresh comes one period after resuming; without one the value is
  // pushed at once.
  if (getTimebase() > 0) {
    restartTimer();
  } else {
    updateListeners();
  }
}

}  // namespace corvane::dataflow
