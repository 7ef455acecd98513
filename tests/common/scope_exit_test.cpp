// Scope guards: ScopeExit cleans up however its scope ends, ScopeFailure only when an exception
// leaves its own scope, also when the guard lives in code that runs during another unwinding.
#include "engine/common/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::common {
namespace {

struct Ran {
  int exit = 0;
  int failure = 0;
};

void guarded(Ran& ran, bool fail) {
  const ScopeExit always([&] { ++ran.exit; });
  const ScopeFailure onFailure([&] { ++ran.failure; });
  if (fail) throw std::runtime_error("step failed");
}

TEST(ScopeGuards, ExitAlwaysRunsFailureOnlyWhenTheScopeThrows) {
  Ran ran;
  guarded(ran, false);
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.failure, 0);
  EXPECT_THROW(guarded(ran, true), std::runtime_error);
  EXPECT_EQ(ran.exit, 2);
  EXPECT_EQ(ran.failure, 1);
}

// Clean-up code that itself runs while an earlier exception unwinds: its own scope ends normally.
struct GuardInDestructor {
  Ran& ran;
  ~GuardInDestructor() { guarded(ran, false); }
};

TEST(ScopeGuards, FailureIgnoresAnUnwindingThatBeganOutsideItsScope) {
  Ran ran;
  try {
    const GuardInDestructor during{ran};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.failure, 0);
}

}  // namespace
}  // namespace corvane::common
