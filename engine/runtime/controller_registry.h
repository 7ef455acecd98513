// The process-wide registry of running tools: controller name to controller, in the order the
// tools registered (so the single controller of a one-tool process is that tool). Entering a new
// name also marks it a non-sharable resource of the simulation manager. Locked; any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::runtime {

class CorvaneController;

class ControllerRegistry {
 public:
  static ControllerRegistry& instance();

  // Ignored for an empty name or a null controller; replaces an earlier entry of the name.
  void add(const std::string& name, const std::shared_ptr<CorvaneController>& controller);
  // True when it entered `controller` because no entry had the name.
  [[nodiscard]] bool addIfAbsent(const std::string& name, const std::shared_ptr<CorvaneController>& controller);
  void remove(const std::string& name);
  std::shared_ptr<CorvaneController> find(const std::string& name) const;
  // The first entry; null when there is none.
  std::shared_ptr<CorvaneController> first() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<CorvaneController>>> entries_;
};

}  // namespace corvane::runtime
