// The life cycle every framework component goes through: init, start, stop, destroy (final).
// Callers serialise the life-cycle calls of one object.
#pragma once

namespace corvane::dataflow {

class LifeCycle {
 public:
  virtual ~LifeCycle() = default;
  virtual void init() = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void destroy() = 0;
};

}  // namespace corvane::dataflow
