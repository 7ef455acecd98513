// What a persistence object offers the framework: store the current values of a component's
// outputs, and give them back to a component. Implementations decide where values live and
// serialise their own storage.
#pragma once

#include <memory>

namespace corvane::dataflow {

class SimpleDataSource;

class PersistenceInterface {
 public:
  virtual ~PersistenceInterface() = default;
  virtual void storeCurrentValues(const std::shared_ptr<SimpleDataSource>& component) = 0;
  virtual void restorePersistedValues(const std::shared_ptr<SimpleDataSource>& component) = 0;
};

}  // namespace corvane::dataflow
