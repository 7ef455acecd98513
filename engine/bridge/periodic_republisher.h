// PeriodicRepublisher runs the thread "Native Periodic Update Thread", which republishes the
// outputs of components that change without telling anyone (a clock, for instance): on every
// pass, each output whose value differs from what its publish component published last is set
// on that publish component, which publishes it. Unchanged values are not published again.
// Entries are added by the linking thread while the pass runs; the pass works on a snapshot.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/dataflow/data_source.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::bridge {

class NativePublishServer;

class PeriodicRepublisher {
 public:
  // Deadband of the change test: smaller numeric changes are no change.
  static constexpr double kDeadband = 0.001;

  explicit PeriodicRepublisher(std::chrono::milliseconds period);
  ~PeriodicRepublisher();
  PeriodicRepublisher(const PeriodicRepublisher&) = delete;
  PeriodicRepublisher& operator=(const PeriodicRepublisher&) = delete;

  void add(std::shared_ptr<dataflow::DataSource> output, std::shared_ptr<NativePublishServer> publisher);
  // One pass, as the thread makes it.
  void republish();

 private:
  struct Entry {
    std::shared_ptr<dataflow::DataSource> output;
    std::shared_ptr<NativePublishServer> publisher;
  };

  std::mutex mutex_;
  std::vector<Entry> entries_;
  secs::StoppableThread thread_;  // last: stopped before the entries go
};

}  // namespace corvane::bridge
