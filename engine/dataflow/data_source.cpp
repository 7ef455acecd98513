/*
 * Stores one current value, pushes values to connected targets in priority order, and works out
 * whether the output is worth running. A set value is stored first, then wrapped in one event that
 * is handed to a snapshot of the connector list. The mutex covers the value, the last pushed
 * event, the connector list, the feeds and the listeners, and it is released before values or
 * events are delivered, so a receiver may call back in. Suspension is recomputed when connections,
 * modes or neighbours change, and a real change is passed upstream to the feeds and the owner. The
 * object must be held by a shared_ptr before connectors are added.
 */
#include "engine/dataflow/data_source.h"

#include <algorithm>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/detail/names.h"
#include "engine/dataflow/framework_log.h"
#include "engine/dataflow/simple_data_source.h"

namespace corvane::dataflow {
namespace {

// Gives a new source a non-null value, so reading or copying it before the first write works; the
// INITIAL quality marks it as not yet a real one.
ValueObjectPtr initialValue() {
  auto value = LongValueObject::ofInt(0);
  value->setQuality(ValueObjectInterface::QUALITY_INITIAL);
  return value;
}

// A stored value pushed again starts a new journey: a copy with a fresh time-to-live, so that
// repeated pushes of one value never look like a loop.
ValueObjectPtr freshCopy(const ValueObjectPtr& value) {
  // The new time-to-live goes on the copy, leaving the stored object as it was.
  ValueObjectPtr copied = value->copy();
  copied->setTTL(ValueObject::defaultTTL.load());
  return copied;
}

}  // namespace

DataSource::DataSource(std::string name) : name_(std::move(name)), currentValue_(initialValue()) {}

DataSource::~DataSource() = default;

// --- Values -----------------------------------------------------------------------------------

ValueObjectPtr DataSource::currentValue() const {
  std::lock_guard lock(mutex_);
  // A value passed straight to updateListeners is recorded only in the event, not in
  // currentValue_, so the event has to win here. Once the event is dropped, readers see
  // currentValue_ again.
  return lastSentEvent_ ? lastSentEvent_->getValueObject() : currentValue_;
}

// The copy keeps a caller's changes away from the stored object.
ValueObjectPtr DataSource::getValueObject() const { return currentValue()->copy(); }

void DataSource::storeCurrentValue(ValueObjectPtr value) {
  std::lock_guard lock(mutex_);
  currentValue_ = std::move(value);
  // The newer value is what readers must see, pushed or not.
  lastSentEvent_.reset();
}

void DataSource::forgetLastSentEvent() {
  std::lock_guard lock(mutex_);
  lastSentEvent_.reset();
}

// Null is ignored and leaves the old value in place. While stopped the value is only stored, and
// start() pushes it later. The stored and the pushed value are the same object, so a time-to-live
// raised during the push shows in the stored value too.
void DataSource::setValueObjectInternal(ValueObjectPtr value) {
  if (!value) return;
  storeCurrentValue(value);
  if (isRunning()) updateListeners(value);
}

void DataSource::updateListeners() { updateListeners(freshCopy(currentValue())); }

void DataSource::updateListeners(const ValueObjectPtr& value,
                                 std::shared_ptr<UpdateResponseListener> listener) {
  auto event = std::make_shared<ValueChangedEvent>(weak_from_this(), value);
  std::shared_ptr<const std::vector<ConnectorPtr>> snapshot;
  // The event is recorded and the list taken under one lock. The event is recorded even when the
  // list is empty, so the value still becomes the one that readers get. If stopped, suspended or
  // given null, the snapshot stays null and nothing is recorded.
  if (isRunning() && !isSuspended() && value) {
    std::lock_guard lock(mutex_);
    lastSentEvent_ = event;
    snapshot = connectors_;
  }
  if (!snapshot || snapshot->empty()) {
    if (listener) listener->updateResponse(*event, true);
    return;
  }
  const std::vector<ConnectorPtr>& connectors = *snapshot;
  int32_t ttl = value->getTTL();
  auto count = static_cast<int32_t>(connectors.size());
  // Widens the time-to-live for a large fan-out, but only when it still has the default; any other
  // setting is kept. With a default of 100, 10 connectors change nothing (10 > 10 is false), while
  // 11 raise it to 110.
  if (count > ttl / 10 && ttl == ValueObject::defaultTTL.load()) value->setTTL(10 * count);

  for (size_t i = 0; i < connectors.size(); ++i) {
    // All connectors share this one event, so the listener is attached just before the last
    // delivery; set earlier, it would be seen by the deliveries before it as well.
    if (i + 1 == connectors.size()) event->setUpdateResponseListener(listener);
    try {
      connectors[i]->valueChanged(event);
    } catch (const ORVOUpdateFailedException& failure) {
      // A loop stops the whole push; any other failure only this delivery.
      if (failure.getStatus() == Connector::TTL_EXPIRED) throw;
      FrameworkLog::logException(failure);
    } catch (const std::exception& failure) {
      FrameworkLog::logException(failure);
    }
  }
}

// --- Connections ------------------------------------------------------------------------------

void DataSource::addConnector(const ConnectorPtr& connector, bool sendCurrentValue) {
  if (!connector) throw BadParameterException("Connector is Null");
  // Runs before the list is touched, so a connector that already belongs to another source is
  // refused here by setSource.
  connector->setSource(shared_from_this());
  std::shared_ptr<ConnectionTarget> target = connector->getTarget();
  // Catches only a direct connection to itself; a loop through other sources is left to the
  // time-to-live.
  if (target.get() == this) {
    std::string message = "Added \"" + name_ + "\" to itself.";
    FrameworkLog::logMessage(message);
    throw BadParameterException(message);
  }
  {
    // The duplicate check and the insertion share one lock, so two threads cannot both add the
    // same connector.
    std::lock_guard lock(mutex_);
    if (std::find(connectors_->begin(), connectors_->end(), connector) != connectors_->end()) {
      throw BadParameterException("Duplicate Connection");
    }
    connector->resetUpdateCount();
    // A negative priority means unset. The list is sorted, so the last entry has the highest
    // priority: after 1 and 4 the new connector gets 5, and in an empty list it gets 1.
    if (connector->getPriority() < 0) {
      connector->setPriority(connectors_->empty() ? 1 : connectors_->back()->getPriority() + 1);
    }
    // Changes a copy, because a push in progress may still be walking the old list.
    auto next = std::make_shared<std::vector<ConnectorPtr>>(*connectors_);
    next->push_back(connector);
    // Equal priorities keep the order in which they were added. Sorting happens only here, so a
    // priority changed later counts from the next add.
    std::stable_sort(next->begin(), next->end(),
                     [](const ConnectorPtr& a, const ConnectorPtr& b) { return a->compareTo(*b) < 0; });
    connectors_ = std::move(next);
  }
  connector->setOutPortName(name_);
  // Gives a target that is itself a data source its back reference. It runs after the lock is
  // released, so the two sources' mutexes are never held together here; post() below also locks
  // this mutex, which is not recursive.
  if (auto feeds = std::dynamic_pointer_cast<DataSource>(target)) feeds->addSource(connector);
  post(makeEvent(ORVOEvent::CLIENT_ATTACHED, "New Client Attached"));
  if (!isRunning()) return;
  determineSuspendedStatus();
  // The parameter hides the method of the same name, hence the explicit this.
  if (sendCurrentValue) this->sendCurrentValue(connector);
}

// Reaches one connector only and does not record the event as last sent. It checks running but not
// suspension, and even an expired time-to-live is logged here instead of raised.
void DataSource::sendCurrentValue(const ConnectorPtr& connector) {
  if (!isRunning()) return;
  try {
    connector->valueChanged(std::make_shared<ValueChangedEvent>(weak_from_this(),
                                                                freshCopy(currentValue())));
  } catch (const std::exception& failure) {
    FrameworkLog::logException(failure);
  }
}

void DataSource::removeConnector(const ConnectorPtr& connector) {
  {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<std::vector<ConnectorPtr>>(*connectors_);
    auto found = std::find(next->begin(), next->end(), connector);
    if (found == next->end()) throw BadParameterException("Not connected to this connector");
    next->erase(found);
    connectors_ = std::move(next);
  }
  if (auto feeds = std::dynamic_pointer_cast<DataSource>(connector->getTarget())) {
    feeds->removeSource(connector);
  }
  // The connector has already left the list, so post() would no longer reach it and it is told
  // directly.
  connector->handleORVOEvent(makeEvent(ORVOEvent::CLIENT_REMOVED, "Client Removed"));
  determineSuspendedStatus();
}

void DataSource::removeAllConnectors() {
  // Walks a copy, since each removal replaces the list.
  for (const ConnectorPtr& connector : getConnectors()) {
    try {
      removeConnector(connector);
    } catch (const BadParameterException&) {
      // Removed meanwhile by another thread.
    }
  }
}

std::vector<ConnectorPtr> DataSource::getConnectors() const {
  std::lock_guard lock(mutex_);
  return *connectors_;
}

std::vector<ConnectorPtr> DataSource::getSources() const {
  std::lock_guard lock(mutex_);
  std::vector<ConnectorPtr> sources;
  for (const auto& weak : sources_) {
    // Feeds are held weakly because the feeding source owns the connector; those already gone are
    // skipped.
    if (ConnectorPtr source = weak.lock()) sources.push_back(std::move(source));
  }
  return sources;
}

void DataSource::addSource(const ConnectorPtr& connector) {
  std::lock_guard lock(mutex_);
  // Clears out expired entries on each add, so the list does not grow with dead feeds.
  std::erase_if(sources_, [](const std::weak_ptr<Connector>& weak) { return weak.expired(); });
  sources_.push_back(connector);
}

void DataSource::removeSource(const ConnectorPtr& connector) {
  std::lock_guard lock(mutex_);
  std::erase_if(sources_, [&](const std::weak_ptr<Connector>& weak) {
    ConnectorPtr source = weak.lock();
    return !source || source == connector;
  });
}

// --- Suspension -------------------------------------------------------------------------------

void DataSource::setAutoSuspend(int32_t mode) {
  autoSuspend_.store(mode);
  determineSuspendedStatus();
}

void DataSource::setHardSuspended(bool hardSuspended) {
  hardSuspended_.store(hardSuspended);
  determineSuspendedStatus();
}

bool DataSource::ownSuspension() const {
  if (isHardSuspended()) return true;
  int32_t mode = getAutoSuspend();
  if (mode != SUSPEND_WITHOUT_LISTENERS && mode != SUSPEND_WITHOUT_LISTENERS_OR_FEEDS) return false;
  // One target that is not a data source, or one that is awake, is enough to keep this source
  // awake. With no connectors the loop decides nothing and the mode does: without connectors but
  // with one feed, SUSPEND_WITHOUT_LISTENERS gives true and SUSPEND_WITHOUT_LISTENERS_OR_FEEDS
  // gives false.
  for (const ConnectorPtr& connector : getConnectors()) {
    auto output = std::dynamic_pointer_cast<DataSource>(connector->getTarget());
    if (!output || !output->isSuspended()) return false;
  }
  return !(mode == SUSPEND_WITHOUT_LISTENERS_OR_FEEDS && !getSources().empty());
}

// The atomic exchange lets only one of several threads recording the same new state see the
// change, so it is announced once.
bool DataSource::changeSuspended(bool suspended) { return suspended_.exchange(suspended) != suspended; }

void DataSource::determineSuspendedStatus() {
  bool suspended = ownSuspension();
  // The new state is recorded before the events go out, because a feeding source reads
  // isSuspended() of its targets when it recomputes. Returning when nothing changed also ends the
  // chain of recomputations between connected sources.
  if (!changeSuspended(suspended)) return;
  postToSourcesAndOwner(suspended ? makeEvent(ORVOEvent::SERVER_SUSPENDED, "Server Suspened")
                                  : makeEvent(ORVOEvent::SERVER_RESUMED, "Server Resumed"));
  suspensionChanged(suspended);
}

void DataSource::suspensionChanged(bool) {}

// --- Events -----------------------------------------------------------------------------------

ORVOEvent DataSource::makeEvent(int32_t id, std::string name, int32_t subId) const {
  ORVOEvent event;
  event.source = this;
  event.id = id;
  event.subId = subId;
  event.name = std::move(name);
  return event;
}

void DataSource::addORVOEventListener(const std::shared_ptr<ORVOEventListener>& listener) {
  std::lock_guard lock(mutex_);
  // Held weakly: the caller must keep the listener alive, or it silently stops hearing events.
  listeners_.push_back(listener);
}

void DataSource::removeORVOEventListener(const std::shared_ptr<ORVOEventListener>& listener) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const std::weak_ptr<ORVOEventListener>& weak) {
    auto held = weak.lock();
    return !held || held == listener;
  });
}

void DataSource::post(const ORVOEvent& event) {
  std::vector<std::shared_ptr<ORVOEventListener>> listeners;
  {
    // Collects strong references under the lock and calls them after it, so listeners stay alive
    // during the call and may add or remove listeners themselves.
    std::lock_guard lock(mutex_);
    for (const auto& weak : listeners_) {
      if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
    }
  }
  for (const ConnectorPtr& connector : getConnectors()) connector->handleORVOEvent(event);
  for (const auto& listener : listeners) listener->handleORVOEvent(event);
}

// Goes upstream, to the feeds and the owner, whereas post() goes to the outgoing connectors and
// the listeners.
void DataSource::postToSourcesAndOwner(const ORVOEvent& event) {
  for (const ConnectorPtr& source : getSources()) source->handleORVOEvent(event);
  if (std::shared_ptr<SimpleDataSource> owner = getParent()) {
    if (owner.get() != this) owner->handleORVOEvent(event);
  }
}

void DataSource::handleORVOEvent(const ORVOEvent& event) {
  // Only these events can alter the outcome of ownSuspension(); others are ignored.
  switch (event.id) {
    case ORVOEvent::CLIENT_ATTACHED:
    case ORVOEvent::CLIENT_REMOVED:
    case ORVOEvent::SERVER_DISCONNECTING:
    case ORVOEvent::SERVER_SUSPENDED:
    case ORVOEvent::SERVER_RESUMED:
      determineSuspendedStatus();
      break;
    default:
      break;
  }
}

// --- Life cycle and the rest ------------------------------------------------------------------

void DataSource::start() {
  setRunning(true);
  // A new source counts as suspended, so this must come before the check below, or the first push
  // would be skipped.
  determineSuspendedStatus();
  if (!isSuspended()) updateListeners();
}

void DataSource::stop() {
  // Cleared first, so that a push starting after the event is forgotten does not record a new one.
  setRunning(false);
  forgetLastSentEvent();
}

void DataSource::destroy() {
  stop();
  changeSuspended(true);
  // Works on a copy that holds the feeds alive while they disconnect. Each feed hears of the
  // disconnection before it is stopped, while the connection still exists.
  for (const ConnectorPtr& feed : getSources()) {
    feed->handleORVOEvent(makeEvent(ORVOEvent::SERVER_DISCONNECTING, "Server Disconnecting"));
    feed->stop();
  }
  removeAllConnectors();
}

std::shared_ptr<DataSourceContainer> DataSource::getContainer() const {
  std::shared_ptr<SimpleDataSource> owner = getParent();
  return owner && owner.get() != this ? owner->getContainer() : nullptr;
}

ValueObjectPtr DataSource::clientRequest(const std::shared_ptr<DataSource>& target,
                                         const std::string& request, int32_t id,
                                         const ValueObjectPtr& value) {
  std::shared_ptr<SimpleDataSource> owner = getParent();
  // The second test keeps an object that is its own parent from calling itself endlessly.
  if (!owner || owner.get() == this) return nullptr;
  return owner->clientRequest(target, request, id, value);
}

// --- Writable ---------------------------------------------------------------------------------

std::shared_ptr<DataSource::Writable> DataSource::Writable::create(std::string name) {
  auto writable = std::make_shared<Writable>(std::move(name));
  writable->init();
  // Starting has to wait until make_shared has finished: the push made by start() takes
  // weak_from_this(), which is still empty inside a constructor. An object built with the
  // constructor alone stays stopped and only stores its values.
  writable->start();
  return writable;
}

DataSource::Writable::Writable(std::string name) : DataSource(std::move(name)) {}

void DataSource::Writable::setValueObject(ValueObjectPtr value) { setValueObjectInternal(std::move(value)); }

void DataSource::Writable::valueInput(const ValueChangedEvent& event) {
  setValueObject(event.getValueObject());
}

std::optional<int32_t> DataSource::Writable::getStaticLocationFor(std::string_view inPortName) const {
  // The name is matched without regard to case; location 0 must agree with the test in
  // valueChanged.
  if (detail::equalsIgnoreCase(inPortName, "valueInput")) return 0;
  return std::nullopt;
}

void DataSource::Writable::valueChanged(int32_t location, const ValueChangedEvent& event) {
  if (location != 0) return ConnectionTarget::valueChanged(location, event);
  valueInput(event);
}

const PropertyTable& DataSource::Writable::getPropertyTable() const {
  // Built once, on first use, and shared by all instances; the static lifetime keeps the returned
  // reference valid.
  static const PropertyTable table = PropertyTable().addInPort("valueInput", &Writable::valueInput);
  return table;
}

}  // namespace corvane::dataflow
