// For the test programs that start the GEMHost project through the C interface: a test
// environment that stops the project before the process ends, so none of its threads is still at
// work while the process tears down what they use. Including the header registers it once.
#pragma once

#include <gtest/gtest.h>

#include "engine/runtime/corvane_controller.h"

namespace corvane::deploy::test {

class StopTheProject : public testing::Environment {
 public:
  void TearDown() override {
    if (const auto tool = runtime::CorvaneController::findController("GEMHost")) {
      tool->stop();
      tool->destroy();
    }
  }
};

[[maybe_unused]] inline testing::Environment* const stopTheProject =
    testing::AddGlobalTestEnvironment(new StopTheProject);

}  // namespace corvane::deploy::test
