// The classes a deployed project can name at run time ("{package}.{class}"): project
// controllers and message beans, each made by its factory when `newInstance` asks for it.
// Projects register their classes before they start; any thread may create instances. Locked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::runtime {

template <class Base>
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Base>()>;

  static ClassRegistry& instance() {
    static ClassRegistry registry;
    return registry;
  }

  // Replaces an earlier factory of the name.
  void add(const std::string& className, Factory factory) {
    const std::lock_guard lock(mutex_);
    factories_[className] = std::move(factory);
  }
  void remove(const std::string& className) {
    const std::lock_guard lock(mutex_);
    factories_.erase(className);
  }
  // Null when the class is unknown.
  std::shared_ptr<Base> create(const std::string& className) const {
    Factory factory;
    {
      const std::lock_guard lock(mutex_);
      const auto found = factories_.find(className);
      if (found == factories_.end()) return nullptr;
      factory = found->second;
    }
    return factory();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Factory> factories_;
};

}  // namespace corvane::runtime
