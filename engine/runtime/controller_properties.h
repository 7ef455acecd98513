// The engine properties the controller classes read once, when they are first used: the SECS
// format of identifiers the controller creates ("corvane.idtype"), the console trace level, the
// recipe-manager switch, the application type and global pass-through. Immutable after that
// first reading; any thread.
#pragma once

namespace corvane::runtime {

struct ControllerProperties {
  int idType = 54;
  int debugLevel = 0;
  int recipeManager = 0;
  // 0 the default application, 1 a devices-client application.
  int applicationType = 0;
  bool passThrough = false;

  static const ControllerProperties& instance();
  // Reads the properties in their fixed order, printing what cannot be read.
  static ControllerProperties read();
};

}  // namespace corvane::runtime
