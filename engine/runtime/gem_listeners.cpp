/*
 * Passes each update to the listeners registered for it. A table looks up the id under its lock,
 * copies the listeners out and posts one task to its service, so the caller does not run them
 * itself. The service comes with the first add and outlasts the removal of the last listener,
 * until stop. Connection status and model changes are forwarded to registries of their own, and
 * the global event listener is called directly.
 */
#include "engine/runtime/gem_listeners.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr listenerLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

// Wraps a single call, not the whole loop in notify, which is why a throwing listener does not end
// the loop.
template <class Call>
void guarded(const std::string& kind, Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(listenerLog(), kind << " listener failed: " << error.what());
  }
}

}  // namespace

// Null is turned away before the map is indexed, so it leaves no empty entry behind. Duplicates
// are judged by pointer within one id: the same listener added twice for VID 5 is called once per
// update, while added for VIDs 5 and 7 it has an entry under each. An add after stop makes a new
// service, and the listeners registered earlier are then served by it too.
template <class Listener>
void ListenerTable<Listener>::add(std::int64_t id, const std::shared_ptr<Listener>& listener) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  Listeners& forId = listeners_[id];
  if (std::find(forId.begin(), forId.end(), listener) == forId.end()) forId.push_back(listener);
  if (!service_) service_ = std::make_shared<NotificationService>(serviceName_);
}

// Tasks already posted hold their own copy of the list, so a listener may still be called after
// remove has returned. A caller must not destroy what the listener uses on the strength of remove
// alone.
template <class Listener>
void ListenerTable<Listener>::remove(std::int64_t id, const Listener* listener) {
  const std::lock_guard lock(mutex_);
  const auto found = listeners_.find(id);
  if (found == listeners_.end()) return;
  std::erase_if(found->second, [&](const std::shared_ptr<Listener>& each) { return each.get() == listener; });
  if (found->second.empty()) listeners_.erase(found);
}

template <class Listener>
void ListenerTable<Listener>::notify(std::int64_t id, std::function<void(Listener&)> call) {
  std::shared_ptr<NotificationService> service;
  Listeners listeners;
  {
    const std::lock_guard lock(mutex_);
    const auto found = listeners_.find(id);
    if (!service_ || found == listeners_.end()) return;
    // The copied pointer keeps the service object alive if stop drops the table's own reference
    // before the post below.
    service = service_;
    listeners = found->second;
  }
  // Posted outside the table's lock: a full queue makes the post wait for the listeners, which
  // may add or remove listeners themselves. A service stopped meanwhile drops the update, as
  // one that was never made does.
  (void)service->post([listeners = std::move(listeners), call = std::move(call), name = serviceName_] {
    for (const auto& listener : listeners) guarded(name, [&] { call(*listener); });
  });
}

template <class Listener>
void ListenerTable<Listener>::ensureService() {
  const std::lock_guard lock(mutex_);
  if (!service_) service_ = std::make_shared<NotificationService>(serviceName_);
}

template <class Listener>
void ListenerTable<Listener>::stop() {
  std::shared_ptr<NotificationService> service;
  {
    const std::lock_guard lock(mutex_);
    // The move leaves service_ null, so later updates are dropped and a second stop finds nothing
    // to end. The service is stopped outside the lock, so that a listener still running on it can
    // add or remove listeners meanwhile.
    service = std::move(service_);
  }
  if (service) service->stop();
}

void GemListeners::addConnectionStatusListener(const std::shared_ptr<ConnectionStatusListener>& listener) {
  connectionStatus_.add(listener);
}
void GemListeners::removeConnectionStatusListener(const ConnectionStatusListener* listener) {
  connectionStatus_.remove(listener);
}
void GemListeners::updateConnectionStatusListeners(ConnectionStates state, const std::string& comment) {
  connectionStatus_.update(state, comment);
}

void GemListeners::addGemModelChangedListener(const std::shared_ptr<gem::GemModelChangedListener>& listener) {
  modelChanged_.addGemModelChangedListener(listener);
}
void GemListeners::removeGemModelChangedListener(const gem::GemModelChangedListener* listener) {
  modelChanged_.removeGemModelChangedListener(listener);
}
void GemListeners::updateGemModelChangedListeners(const gem::GemHostModel& model) {
  modelChanged_.updateGemModelChangedListeners(model);
}

void GemListeners::addVidListener(std::int64_t vid, const std::shared_ptr<VidListener>& listener) {
  vids_.add(vid, listener);
}
void GemListeners::removeVidListener(std::int64_t vid, const VidListener* listener) { vids_.remove(vid, listener); }
void GemListeners::updateVidListeners(const gem::GemValueVariable& variable) {
  // The variable is captured by value because the task may run after the caller's reference has
  // gone; the other updates capture their payload for the same reason.
  vids_.notify(variable.getId(), [variable](VidListener& listener) { listener.vidUpdated(variable); });
}

void GemListeners::addReportListener(std::int64_t rptid, const std::shared_ptr<ReportListener>& listener) {
  reports_.add(rptid, listener);
}
void GemListeners::removeReportListener(std::int64_t rptid, const ReportListener* listener) {
  reports_.remove(rptid, listener);
}
void GemListeners::updateReportListeners(const gem::ReportValues& report) {
  reports_.notify(report.rptid, [report](ReportListener& listener) { listener.reportUpdated(report); });
}

void GemListeners::addEventListener(std::int64_t ceid, const std::shared_ptr<EventListener>& listener) {
  events_.add(ceid, listener);
}
void GemListeners::removeEventListener(std::int64_t ceid, const EventListener* listener) {
  events_.remove(ceid, listener);
}
void GemListeners::setGlobalEventListener(std::shared_ptr<EventListener> listener) {
  const std::lock_guard lock(globalMutex_);
  globalEventListener_ = std::move(listener);
}
// The event's own listeners are only posted here, so the global listener may run before, during or
// after them; neither may rely on the other having finished.
void GemListeners::updateEventListeners(const gem::GemReportVariable& event,
                                        const std::vector<gem::ReportValues>& reports) {
  events_.notify(event.getId(),
                 [event, reports](EventListener& listener) { listener.eventReceived(event, reports); });
  std::shared_ptr<EventListener> global;
  {
    const std::lock_guard lock(globalMutex_);
    // Copied out so that the listener is called without the lock: it may replace or remove itself
    // through setGlobalEventListener, and the copy keeps it alive until its call returns.
    global = globalEventListener_;
  }
  if (global) guarded("Global event", [&] { global->eventReceived(event, reports); });
}

// All alarm listeners share the one id 0, so each hears every alarm whatever its ALID. Trace
// listeners work the same way and tell traces apart by the trid they are given.
void GemListeners::addAlarmListener(const std::shared_ptr<AlarmListener>& listener) { alarms_.add(kEveryId, listener); }
void GemListeners::removeAlarmListener(const AlarmListener* listener) { alarms_.remove(kEveryId, listener); }
void GemListeners::updateAlarmListeners(const gem::AlarmValues& alarm) {
  alarms_.notify(kEveryId, [alarm](AlarmListener& listener) { listener.alarmReceived(alarm); });
}

void GemListeners::addTraceListener(const std::shared_ptr<TraceListener>& listener) { traces_.add(kEveryId, listener); }
void GemListeners::removeTraceListener(const TraceListener* listener) { traces_.remove(kEveryId, listener); }
void GemListeners::updateTraceListeners(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables) {
  traces_.notify(kEveryId, [trid, variables](TraceListener& listener) { listener.traceReceived(trid, variables); });
}

// The model-changed listeners and the global event listener have no service, so there is nothing
// of theirs to end here.
void GemListeners::stop() {
  vids_.stop();
  reports_.stop();
  events_.stop();
  alarms_.stop();
  traces_.stop();
  connectionStatus_.stop();
}

// The table's members are defined in this source file, so each listener kind needs its
// instantiation here. Without the one for traces, code that uses the header's inline
// ensureTraceService would not link.
template class ListenerTable<VidListener>;
template class ListenerTable<ReportListener>;
template class ListenerTable<EventListener>;
template class ListenerTable<AlarmListener>;
template class ListenerTable<TraceListener>;

}  // namespace corvane::runtime
