// The seam between a controller and the store of its connection settings (the tool's settings
// file): the store writes every setting the controller's getters give and applies saved values
// through its setters, which create or replace links as usual. The configuration object calls
// storeCurrentValues after each setting change and restorePersistedValues once when it opens
// the store. Implementations serialise their own file access; any thread.
#pragma once

namespace corvane::runtime {

class CorvaneController;

class ControllerPersistence {
 public:
  virtual ~ControllerPersistence() = default;
  virtual void storeCurrentValues(CorvaneController& controller) = 0;
  virtual void restorePersistedValues(CorvaneController& controller) = 0;
};

}  // namespace corvane::runtime
