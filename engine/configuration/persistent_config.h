// PersistentConfig keeps a tool's connection settings in its settings table (XMLProperty): on
// opening it reads the table and writes the file; storing writes every setting the controller's
// getters give, in a fixed key order; restoring applies the saved values through the
// controller's setters, which create or replace links as usual. NativePersistentConfig, the
// library's own variant, stores the same way and restores nothing, so the values in effect are
// always the project's and those written at run time.
//
// Every request makes a new object, which opens the table again; the table itself is shared per
// tool name. Components that are no controller (the topic bridge's device server) are handed to
// the framework's persistence operations and passed over. Any thread: the table serialises its
// content and file, and the controller its settings.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/dataflow/persistence_interface.h"
#include "engine/configuration/xml_property.h"
#include "engine/runtime/controller_persistence.h"
#include "engine/runtime/corvane_controller.h"

namespace corvane::runtime {

class PersistentConfig : public dataflow::PersistenceInterface, public ControllerPersistence {
 public:
  // Opens the configuration of tool `toolName` (trimmed).
  static std::shared_ptr<PersistentConfig> getPersistentConfig(const std::string& toolName);

  explicit PersistentConfig(std::string toolName);

  // The tool name, trimmed.
  std::string getControllerName() const { return controllerName_; }
  // The registered controller of that name, or null.
  std::shared_ptr<CorvaneController> getController() const;
  // The table, or null when it could not be had.
  std::shared_ptr<XMLProperty> getTable() const;

  // Opens the tool's table: reads it, sets the controller's autoconnect, stores the values in
  // effect when there was no readable file or restores the saved ones, and writes the file.
  // Nothing happens without a registered controller; failures are logged.
  void findTool();

  void storeCurrentValues(CorvaneController& controller) override;
  void restorePersistedValues(CorvaneController& controller) override;
  void storeCurrentValues(const std::shared_ptr<dataflow::SimpleDataSource>&) override {}
  void restorePersistedValues(const std::shared_ptr<dataflow::SimpleDataSource>&) override {}

  // The GEM host model file restored last, "" when none; stored as "modelFile".
  std::string getModelFile() const;

 private:
  const std::string controllerName_;
  mutable std::mutex mutex_;
  std::shared_ptr<XMLProperty> table_;
  std::string modelFile_;
};

class NativePersistentConfig final : public PersistentConfig {
 public:
  static std::shared_ptr<NativePersistentConfig> getPersistentConfig(const std::string& toolName);

  using PersistentConfig::PersistentConfig;
  using PersistentConfig::restorePersistedValues;

  // The library never applies saved values; the file only records the values in effect.
  void restorePersistedValues(CorvaneController&) override {}
};

}  // namespace corvane::runtime
