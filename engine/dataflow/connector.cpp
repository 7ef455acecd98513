/*
 * Carries value events from a data source to one in-port of a target. valueChanged first asks
 * admit, which checks quality, time-to-live, change and condition in that order, then records the
 * value as sent and delivers it: on the calling thread, or on an update worker when the event has
 * a response listener. Settings and delivery state share one mutex, which is released before
 * targets, listeners or the log are called. makeConnector picks the kind of connector, and the
 * kinds differ only in how deliver reaches the in-port.
 */
#include "engine/dataflow/connector.h"

#include <cmath>

#include "engine/dataflow/data_source.h"
#include "engine/dataflow/detail/locale_number.h"
#include "engine/dataflow/framework_log.h"
#include "engine/dataflow/update_workers.h"

namespace corvane::dataflow {
namespace {

// The process-wide delivery sequence, 1 to 10000 and round again.
int32_t nextSequenceNumber() {
  // Shared by all connectors, so the numbers seen by one connector may have gaps. A failed
  // exchange reloads current, and next is then worked out again.
  static std::atomic<int32_t> sequence{0};
  int32_t current = sequence.load();
  int32_t next = 0;
  do {
    next = current >= 10000 ? 1 : current + 1;
  } while (!sequence.compare_exchange_weak(current, next));
  return next;
}

// `order` is the sign of value against limit: value 7 with limit 5 gives 1, so ">" and "!=" hold.
// An unknown condition lets the value pass.
template <typename T>
bool holds(const std::string& condition, T order) {
  if (condition == "=" || condition == "==") return order == 0;
  if (condition == "!=" || condition == "<>") return order != 0;
  if (condition == ">") return order > 0;
  if (condition == ">=") return order >= 0;
  if (condition == "<") return order < 0;
  if (condition == "<=") return order <= 0;
  return true;
}

std::string nameOf(const std::shared_ptr<ConnectionTarget>& target) {
  return target ? target->getTargetName() : "null";
}

}  // namespace

Connector::Connector(const std::shared_ptr<ConnectionTarget>& target, std::string inPortName)
    : target_(target), inPortName_(std::move(inPortName)) {}

// Setting the same source again is harmless. While the current source lives, any other one is
// refused, null included; once it has been destroyed, the weak pointer is empty and a new source
// is accepted.
void Connector::setSource(const std::shared_ptr<DataSource>& source) {
  std::shared_ptr<DataSource> current = source_.lock();
  if (current && current != source) throw BadParameterException("Source already set.");
  source_ = source;
}

int Connector::compareTo(const Connector& other) const {
  int32_t mine = getPriority();
  int32_t theirs = other.getPriority();
  // Compares instead of subtracting, which could overflow for priorities far apart.
  return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// A copy taken under the lock lets one admission work with a consistent set of settings while
// other threads change them.
Connector::Settings Connector::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// The connector's own choice wins, then the source's default, and without a source only changes
// are sent. The caller passes the settings so that this method needs no lock.
bool Connector::sendsOnlyChangedValues(const Settings& settings) const {
  if (settings.sendOnlyChangedValues) return *settings.sendOnlyChangedValues;
  std::shared_ptr<DataSource> source = getSource();
  return source ? source->getSendOnlyChangedValuesDefault() : true;
}

bool Connector::getSendOnlyChangedValues() const { return sendsOnlyChangedValues(settings()); }

void Connector::setSendOnlyChangedValues(bool flag) {
  std::lock_guard lock(mutex_);
  settings_.sendOnlyChangedValues = flag;
}

bool Connector::targetIsRunningDataSource() const {
  auto output = std::dynamic_pointer_cast<DataSource>(getTarget());
  return output && output->isRunning();
}

std::optional<int32_t> Connector::getSendIfQualityIsBetterThan() const {
  std::lock_guard lock(mutex_);
  return settings_.betterThan;
}

void Connector::setSendIfQualityIsBetterThan(int32_t quality) {
  // Worked out before locking, because it calls into the target.
  bool targetIsIdleDataSource =
      std::dynamic_pointer_cast<DataSource>(getTarget()) != nullptr && !targetIsRunningDataSource();
  std::lock_guard lock(mutex_);
  // The first threshold sticks. Later calls take effect only while the target is a data source
  // that is not running; for other targets they are ignored without an error.
  if (!settings_.betterThan || targetIsIdleDataSource) settings_.betterThan = quality;
}

int32_t Connector::getSendIfQualityIsWorseThan() const {
  std::lock_guard lock(mutex_);
  return settings_.worseThan;
}

void Connector::setSendIfQualityIsWorseThan(int32_t quality) {
  std::lock_guard lock(mutex_);
  settings_.worseThan = quality;
}

// Replaces both ends of the quality window, even when a threshold was set before. With a running
// data source as target the call does nothing, and the preset is not even checked.
void Connector::setPassQuality(int32_t preset) {
  if (targetIsRunningDataSource()) return;
  // Both ends change under one lock, so an admission never sees half of a preset.
  auto apply = [&](int32_t betterThan, int32_t worseThan) {
    std::lock_guard lock(mutex_);
    settings_.betterThan = betterThan;
    settings_.worseThan = worseThan;
  };
  switch (preset) {
    // The ends are inclusive: this admits 0 to 1599, and the next preset 1600 to 99999.
    case PASS_GOOD_VALUES: return apply(1599, 0);
    case PASS_BAD_VALUES: return apply(99999, 1600);
    case PASS_ALL_VALUES: return apply(99999, 0);
    default: throw BadParameterException("Unknown quality preset " + std::to_string(preset));
  }
}

double Connector::getDeadband() const {
  std::lock_guard lock(mutex_);
  return settings_.deadband;
}

void Connector::setDeadband(double deadband) {
  std::lock_guard lock(mutex_);
  settings_.deadband = deadband;
}

double Connector::getHeartbeat() const {
  std::lock_guard lock(mutex_);
  return settings_.heartbeat;
}

void Connector::setHeartbeat(double seconds) {
  std::lock_guard lock(mutex_);
  settings_.heartbeat = seconds;
}

std::string Connector::getCondition() const {
  std::lock_guard lock(mutex_);
  return settings_.condition;
}

void Connector::setCondition(std::string condition) {
  std::lock_guard lock(mutex_);
  settings_.condition = std::move(condition);
}

std::string Connector::getValueString() const {
  std::lock_guard lock(mutex_);
  return settings_.valueString;
}

void Connector::setValueString(std::string text) {
  std::lock_guard lock(mutex_);
  settings_.valueString = std::move(text);
}

ValueObjectPtr Connector::getLastSentValue() const {
  std::lock_guard lock(mutex_);
  return lastSentValue_;
}

int32_t Connector::getLastUpdateStatus() const {
  std::lock_guard lock(mutex_);
  return lastUpdateStatus_;
}

int64_t Connector::getUpdateCount() const {
  std::lock_guard lock(mutex_);
  return updateCount_;
}

void Connector::resetUpdateCount() {
  std::lock_guard lock(mutex_);
  updateCount_ = 0;
}

int32_t Connector::getSequenceNumber() const {
  std::lock_guard lock(mutex_);
  return sequenceNumber_;
}

void Connector::setStatus(int32_t status) {
  std::lock_guard lock(mutex_);
  lastUpdateStatus_ = status;
}

// Needs a connector owned by a shared_ptr, because of shared_from_this. Without a living source
// there is nothing to do.
void Connector::stop() {
  if (std::shared_ptr<DataSource> source = getSource()) {
    try {
      source->removeConnector(shared_from_this());
    } catch (const BadParameterException&) {
      // Not (or no longer) connected.
    }
  }
}

// Routes by origin: an event raised by the source goes on to the target if that listens, and any
// other goes back to the source. Without a source the event is dropped.
void Connector::handleORVOEvent(const ORVOEvent& event) {
  std::shared_ptr<DataSource> source = getSource();
  // Addresses are compared, so event.source must hold the address of the DataSource object itself,
  // not that of another base class.
  if (source && event.source == static_cast<const void*>(source.get())) {
    if (auto listener = std::dynamic_pointer_cast<ORVOEventListener>(getTarget())) {
      listener->handleORVOEvent(event);
    }
  } else if (source) {
    source->handleORVOEvent(event);
  }
}

// --- Delivery ---------------------------------------------------------------------------------

void Connector::valueChanged(const ValueChangedEventPtr& event) {
  if (!event || !event->getValueObject()) {
    setStatus(NULL_VALUE);
    throw ORVOUpdateFailedException("Null Value", NULL_VALUE);
  }
  const std::shared_ptr<UpdateResponseListener>& listener = event->getUpdateResponseListener();
  bool admitted = false;
  try {
    // A throw here means the time-to-live ran out; the listener is told before the exception goes
    // on to the caller.
    admitted = admit(*event);
  } catch (const ORVOUpdateFailedException&) {
    if (listener) listener->updateResponse(*event, false);
    throw;
  }
  if (!admitted) {
    // Whoever waits for the outcome hears of every value that is not delivered.
    if (listener) listener->updateResponse(*event, false);
    return;
  }
  std::shared_ptr<ConnectionTarget> target = getTarget();
  {
    // Recorded before delivery, so SUCCESS is provisional: a failed delivery replaces the status
    // but leaves the value and the count.
    std::lock_guard lock(mutex_);
    lastSentValue_ = event->getValueObject();
    lastUpdateStatus_ = SUCCESS;
    ++updateCount_;
  }
  event->setLastConnector(weak_from_this());
  if (listener) {
    // The event stays with this thread; the worker gets its own copy.
    auto own = std::make_shared<ValueChangedEvent>(*event);
    // The captured pointers keep connector and target alive until the worker is done, even if the
    // connector is removed meanwhile.
    UpdateWorkers::submit([self = shared_from_this(), own, target] { self->finishAsync(own, target); });
    return;
  }
  if (!target) return;
  try {
    deliver(*target, *event);
  } catch (const ORVOUpdateFailedException& failure) {
    // A loop found further down must unwind the whole chain, not be logged at every hop; the
    // connector that found it keeps its status.
    if (failure.getStatus() == TTL_EXPIRED) throw;
    setStatus(UPDATE_FAILED);
    throw ORVOUpdateFailedException(failure.what(), UPDATE_FAILED);
  } catch (const std::exception& failure) {
    // Other exceptions are turned into the one type that callers up the chain handle, with the
    // message kept.
    setStatus(UPDATE_FAILED);
    throw ORVOUpdateFailedException(failure.what(), UPDATE_FAILED);
  }
}

// Runs on a worker for events that have a listener, which the last line relies on. The sender has
// already returned, so a failure is logged and reported to the listener rather than thrown. A
// target that no longer exists counts as success.
void Connector::finishAsync(const ValueChangedEventPtr& event,
                            const std::shared_ptr<ConnectionTarget>& target) {
  bool succeeded = true;
  try {
    if (target) deliver(*target, *event);
  } catch (const std::exception& failure) {
    setStatus(UPDATE_FAILED);
    FrameworkLog::logException(failure);
    succeeded = false;
  }
  event->getUpdateResponseListener()->updateResponse(*event, succeeded);
}

// Returns false for a value that is filtered out and throws only when the time-to-live has run
// out. Apart from initial values, each refusal leaves its reason in the status.
bool Connector::admit(const ValueChangedEvent& event) {
  const Settings current = settings();
  ValueObjectInterface& value = *event.getValueObject();
  int32_t quality = value.getQuality();
  // Without a threshold the upper end is the worst quality.
  int32_t betterThan = current.betterThan.value_or(ValueObjectInterface::QUALITY_WORST);
  bool outsideWindow = quality > betterThan || quality < current.worseThan;
  // An initial value outside the window takes no sequence number. Inside the window it takes one,
  // yet is still refused below, with the status untouched.
  if (quality != ValueObjectInterface::QUALITY_INITIAL || !outsideWindow) {
    int32_t sequence = nextSequenceNumber();
    std::lock_guard lock(mutex_);
    sequenceNumber_ = sequence;
  }
  if (quality == ValueObjectInterface::QUALITY_INITIAL) return false;
  if (outsideWindow) {
    // Tells the two ends apart: with a window of 1600 to 99999, quality 200 is
    // INADMISSIBLE_QUALITY; with 0 to 1599, quality 1600 is INADEQUATE_QUALITY.
    setStatus(quality <= current.worseThan ? INADMISSIBLE_QUALITY : INADEQUATE_QUALITY);
    return false;
  }
  // This changes the value object itself, and comes before the change check, so a value refused
  // further down has still used up one hop.
  if (value.decrementTTL() <= 1) {
    setStatus(TTL_EXPIRED);
    protectAgainstLoop(current);
    throw ORVOUpdateFailedException("TTL Expired", TTL_EXPIRED);
  }

  ValueObjectPtr lastSent;
  int32_t lastStatus = 0;
  {
    std::lock_guard lock(mutex_);
    lastSent = lastSentValue_;
    lastStatus = lastUpdateStatus_;
  }
  // With a heartbeat of 5 seconds, a value stamped 5000 ms after the last sent one is not yet due;
  // at 5001 ms it is. The values' own timestamps count, not the clock.
  bool heartbeatDue = current.heartbeat > 0 && lastSent &&
                      static_cast<double>(value.getTimeMillis() - lastSent->getTimeMillis()) >
                          current.heartbeat * 1000.0;
  // Unchanged values are held back only if the last outcome was SUCCESS or VALUE_NOT_CHANGED.
  // After UPDATE_FAILED, for example, an equal value goes through, which gives the target another
  // try.
  if ((lastStatus == SUCCESS || lastStatus == VALUE_NOT_CHANGED) && !heartbeatDue &&
      sendsOnlyChangedValues(current) && !value.replaces(lastSent.get(), current.deadband)) {
    setStatus(VALUE_NOT_CHANGED);
    return false;
  }
  // "?" stands for no condition and skips the comparison.
  if (current.condition != "?" && !passesCondition(current, value)) {
    setStatus(FAILED_FILTER);
    return false;
  }
  return true;
}

// Compares as numbers if the limit parses in the default locale and the value has a numeric form,
// otherwise as text. The difference matters: 10 against "9" is greater as a number but smaller as
// text.
bool Connector::passesCondition(const Settings& settings, const ValueObjectInterface& value) {
  const std::string& condition = settings.condition;
  std::optional<Number> limit = detail::parseNumber(settings.valueString, *Locale::getDefault());
  if (limit) {
    try {
      double mine = detail::toDouble(value.getNumericValue());
      double theirs = detail::toDouble(*limit);
      return holds(condition, mine < theirs ? -1 : (mine > theirs ? 1 : 0));
    } catch (const NumberFormatError&) {
      // Not a number: compared as text below.
    }
  }
  return holds(condition, value.getStringValue().compare(settings.valueString));
}

// Tightens the connector in two steps. One that sends everything is first limited to changed
// values, which can be enough to end a loop; if it already was, it is closed altogether.
void Connector::protectAgainstLoop(const Settings& settings) {
  std::string message = "Connector Loop between: \"" + (getSource() ? getSource()->getTargetName() : "null") +
                        "\" and \"" + nameOf(getTarget()) + "\"";
  bool onlyChanges = sendsOnlyChangedValues(settings);
  {
    std::lock_guard lock(mutex_);
    if (onlyChanges) {
      // Every quality from 0 up exceeds -1 and is refused. The field is written directly because
      // setSendIfQualityIsBetterThan may ignore a second threshold.
      settings_.betterThan = -1;
    } else {
      settings_.sendOnlyChangedValues = true;
    }
  }
  if (onlyChanges) {
    message += "\nConnector set to not pass any data.\n  Repair the problem then adjust the connector, if necessary.";
  } else {
    message += "\nConnector set to \"Send only Changed Values\".  Repair the problem then adjust the connector, if necessary.";
  }
  // Called after the lock is released, so the log does not run while the connector is locked.
  FrameworkLog::popupMessage(message);
}

// --- Kinds ------------------------------------------------------------------------------------

StaticConnector::StaticConnector(const std::shared_ptr<ConnectionTarget>& target,
                                 std::string inPortName, int32_t location)
    : Connector(target, std::move(inPortName)), location_(location) {}

// The location was looked up when the connector was made, so no name lookup happens per value.
void StaticConnector::deliver(ConnectionTarget& target, const ValueChangedEvent& event) {
  target.valueChanged(location_, event);
}

PropertyConnector::PropertyConnector(const std::shared_ptr<ConnectionTarget>& target,
                                     std::string inPortName, InPortCall call)
    : Connector(target, std::move(inPortName)), call_(std::move(call)) {}

// Uses the call found in the target's property table when the connector was made.
void PropertyConnector::deliver(ConnectionTarget& target, const ValueChangedEvent& event) {
  call_(target, event);
}

// A fixed location takes precedence over a property table entry of the same name. If neither
// exists, or the entry has no call, the exception names the in-port and the target.
std::shared_ptr<Connector> makeConnector(const std::shared_ptr<ConnectionTarget>& target,
                                         const std::string& inPortName) {
  if (!target) throw BadParameterException("Target Cannot be null");
  if (std::optional<int32_t> location = target->getStaticLocationFor(inPortName)) {
    auto connector = std::make_shared<StaticConnector>(target, inPortName, *location);
    connector->setSendIfQualityIsBetterThan(target->getDefaultQualityForLocation(*location));
    return connector;
  }
  const PropertyTable::Entry* entry = target->getPropertyTable().find(inPortName);
  if (entry == nullptr || !entry->call) {
    throw BadParameterException("No method matching \"" + inPortName + "\" in \"" +
                                target->getTargetName() + "\"");
  }
  auto connector = std::make_shared<PropertyConnector>(target, inPortName, entry->call);
  // Qualities above 0 are refused at first. As this counts as the first threshold, setPassQuality
  // is the way to widen the window later for a target that is not a data source.
  connector->setSendIfQualityIsBetterThan(0);
  return connector;
}

}  // namespace corvane::dataflow
