// The connection-status listeners of a GEM host controller and the one thread that tells them.
// The thread ("Connection Status Listener Notification") starts with the first listener; an
// update posts one task that calls the listeners in the order they were added, so they see the
// states in order and a slow listener delays only these notices. Updates made while no listener
// was ever added are dropped. Listeners are held weakly: one that is destroyed is no longer
// called. Any thread may add, remove and update; stop ends the thread and drops what waits.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/connection_states.h"
#include "engine/secs/dispatch_executor.h"

namespace corvane::runtime {

class ConnectionStatusListeners {
 public:
  // Ignored when the listener is registered already.
  void add(const std::shared_ptr<ConnectionStatusListener>& listener);
  void remove(const ConnectionStatusListener* listener);
  void update(ConnectionStates state, const std::string& comment);
  void stop();

 private:
  struct Registration {
    const ConnectionStatusListener* key;
    std::weak_ptr<ConnectionStatusListener> listener;
  };
  using Registrations = std::vector<Registration>;

  std::mutex mutex_;
  // Copied on change, so a posted task reads the list as it stood without a lock.
  std::shared_ptr<const Registrations> registrations_ = std::make_shared<Registrations>();
  std::unique_ptr<secs::DispatchExecutor> service_;
};

}  // namespace corvane::runtime
