// The process-wide table of started bean instances: beans equal by controller name and bean
// name share one ordered list, which received-message notifications walk. Beans enter when they
// start; a controller's stop and destroy remove its entries. Locked; any thread. Entries hold
// beans weakly, so a forgotten bean never lingers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::runtime {

class ORVOMessageBean;

class BeanInstances {
 public:
  static BeanInstances& instance();

  void add(const std::shared_ptr<ORVOMessageBean>& bean);
  // The live instances equal to `bean`, in the order they started.
  std::vector<std::shared_ptr<ORVOMessageBean>> of(const ORVOMessageBean& bean) const;
  bool has(const ORVOMessageBean& bean) const { return !of(bean).empty(); }
  void removeController(const std::string& controllerName);

 private:
  using Key = std::pair<std::string, std::string>;
  static Key keyOf(const ORVOMessageBean& bean);

  mutable std::mutex mutex_;
  std::map<Key, std::vector<std::weak_ptr<ORVOMessageBean>>> instances_;
};

}  // namespace corvane::runtime
