// Clean-ups bound to a scope, so that code which must undo a step when what follows throws says
// so once instead of catching and rethrowing. ScopeExit runs its clean-up however the scope
// ends; ScopeFailure only when an exception leaves it. A clean-up must not throw: it runs in a
// destructor, possibly during unwinding. Local objects of one thread.
#pragma once

#include <exception>
#include <utility>

namespace corvane::common {

template <class CleanUp>
class ScopeExit {
 public:
  explicit ScopeExit(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { cleanUp_(); }

 private:
  CleanUp cleanUp_;
};

template <class CleanUp>
class ScopeFailure {
 public:
  explicit ScopeFailure(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
  ScopeFailure(const ScopeFailure&) = delete;
  ScopeFailure& operator=(const ScopeFailure&) = delete;
  // More exceptions in flight than at construction: this scope is being left by one.
  ~ScopeFailure() {
    if (std::uncaught_exceptions() > uncaught_) cleanUp_();
  }

 private:
  CleanUp cleanUp_;
  int uncaught_ = std::uncaught_exceptions();
};

}  // namespace corvane::common
