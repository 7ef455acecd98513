// The listener registry of a GEM host controller: connection status, model replacement, per VID,
// per RPTID and per CEID, the global event listener, and the alarm and trace listeners. Each kind
// with a service has its own, made with the kind's first listener ("VID Listener Notification",
// "Report Listener Notification", "Event Listener Notification", "Alarm Listener Notification",
// "Trace Control", "Connection Status Listener Notification"); an update posts one task that
// calls the kind's listeners in the order they were added, each with its own copy of the
// payload. Updates of a kind without a service are dropped, not kept. The global event listener
// and the model-changed listeners are called at once on the updating thread. A listener that
// throws is logged and the others still run. Listeners are held until removed, except the
// connection status and model-changed ones, which are held weakly. Any thread may add, remove and
// update; stop ends every service.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gem/gem_model_changed.h"
#include "engine/gem/gem_variables.h"
#include "engine/gem/report_writes.h"
#include "engine/runtime/connection_status_listeners.h"
#include "engine/runtime/notification_service.h"

namespace corvane::runtime {

// Each called on its kind's notification thread, except a global event listener, which is
// called on the thread that decoded the event; a listener should not block for long.
class VidListener {
 public:
  virtual ~VidListener() = default;
  virtual void vidUpdated(const gem::GemValueVariable& variable) = 0;
};

class ReportListener {
 public:
  virtual ~ReportListener() = default;
  virtual void reportUpdated(const gem::ReportValues& report) = 0;
};

class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void eventReceived(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports) = 0;
};

class AlarmListener {
 public:
  virtual ~AlarmListener() = default;
  virtual void alarmReceived(const gem::AlarmValues& alarm) = 0;
};

class TraceListener {
 public:
  virtual ~TraceListener() = default;
  virtual void traceReceived(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables) = 0;
};

// The listeners of one kind by id (kinds without ids use one id) and the kind's service.
template <class Listener>
class ListenerTable {
 public:
  explicit ListenerTable(std::string serviceName) : serviceName_(std::move(serviceName)) {}

  // Ignored when the listener is registered for the id already.
  void add(std::int64_t id, const std::shared_ptr<Listener>& listener);
  // Removing an id's last listener removes the id.
  void remove(std::int64_t id, const Listener* listener);
  // Posts `call` for each listener of the id; dropped when the kind has no service yet.
  void notify(std::int64_t id, std::function<void(Listener&)> call);
  void ensureService();
  void stop();

 private:
  using Listeners = std::vector<std::shared_ptr<Listener>>;

  const std::string serviceName_;
  std::mutex mutex_;
  std::map<std::int64_t, Listeners> listeners_;
  // Shared with the posts in flight, which run outside the lock.
  std::shared_ptr<NotificationService> service_;
};

class GemListeners {
 public:
  void addConnectionStatusListener(const std::shared_ptr<ConnectionStatusListener>& listener);
  void removeConnectionStatusListener(const ConnectionStatusListener* listener);
  void updateConnectionStatusListeners(ConnectionStates state, const std::string& comment);

  void addGemModelChangedListener(const std::shared_ptr<gem::GemModelChangedListener>& listener);
  void removeGemModelChangedListener(const gem::GemModelChangedListener* listener);
  // Rethrows the first listener's failure once every listener was called.
  void updateGemModelChangedListeners(const gem::GemHostModel& model);

  // Adding a listener twice changes nothing; removing an id's last listener forgets the id.
  void addVidListener(std::int64_t vid, const std::shared_ptr<VidListener>& listener);
  void removeVidListener(std::int64_t vid, const VidListener* listener);
  void updateVidListeners(const gem::GemValueVariable& variable);

  void addReportListener(std::int64_t rptid, const std::shared_ptr<ReportListener>& listener);
  void removeReportListener(std::int64_t rptid, const ReportListener* listener);
  void updateReportListeners(const gem::ReportValues& report);

  void addEventListener(std::int64_t ceid, const std::shared_ptr<EventListener>& listener);
  void removeEventListener(std::int64_t ceid, const EventListener* listener);
  // Null removes it.
  void setGlobalEventListener(std::shared_ptr<EventListener> listener);
  // The event's own listeners on the event service, then the global listener on this thread. The
  // controller's updateEventListeners adds trace control to this.
  void updateEventListeners(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports);

  void addAlarmListener(const std::shared_ptr<AlarmListener>& listener);
  void removeAlarmListener(const AlarmListener* listener);
  void updateAlarmListeners(const gem::AlarmValues& alarm);

  void addTraceListener(const std::shared_ptr<TraceListener>& listener);
  void removeTraceListener(const TraceListener* listener);
  void updateTraceListeners(std::int64_t trid, const std::vector<gem::GemValueVariable>& variables);
  // Trace control makes the trace service, so the traces it starts are delivered.
  void ensureTraceService() { traces_.ensureService(); }

  // Ends every service at once; what waits is dropped.
  void stop();

 private:
  // The one id of the kinds that have none.
  static constexpr std::int64_t kEveryId = 0;

  ConnectionStatusListeners connectionStatus_;
  gem::GemModelChangedListeners modelChanged_;
  ListenerTable<VidListener> vids_{"VID Listener Notification"};
  ListenerTable<ReportListener> reports_{"Report Listener Notification"};
  ListenerTable<EventListener> events_{"Event Listener Notification"};
  ListenerTable<AlarmListener> alarms_{"Alarm Listener Notification"};
  ListenerTable<TraceListener> traces_{"Trace Control"};
  std::mutex globalMutex_;
  std::shared_ptr<EventListener> globalEventListener_;
};

}  // namespace corvane::runtime
