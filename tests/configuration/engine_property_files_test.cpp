// The engine property files: which file's entries win over properties that are set already.
#include <gtest/gtest.h>

#include "engine/configuration/engine_property_files.h"
#include "tests/configuration/configuration_fixture.h"

namespace corvane::runtime::test {
namespace {

using EnginePropertyFiles = SettingsDirectory;

// An entry of corvaneruntime.properties joins when its key is new and loses to a value already
// set, while an entry of the configuration file overwrites one.
TEST_F(EnginePropertyFiles, RuntimeFileJoinsAndConfigurationFileReplaces) {
  auto& properties = embedding::EngineProperties::global();
  properties.set("corvane.test.set", "from options");
  properties.set("corvane.test.replaced", "from options");
  writeFile(dir / "corvaneruntime.properties", "corvane.test.set=from file\ncorvane.test.joined=from file\n");
  writeFile(dir / "QuintaraConfiguration.properties", "corvane.test.replaced=from configuration\n");
  // The current directory belongs to the whole process. It is put back before the checks, because
  // TearDown removes dir and later tests would otherwise start in a directory that is gone.
  const auto working = fs::current_path();
  fs::current_path(dir);
  readEnginePropertyFiles();
  fs::current_path(working);
  EXPECT_EQ(properties.get("corvane.test.set"), "from options");
  EXPECT_EQ(properties.get("corvane.test.joined"), "from file");
  EXPECT_EQ(properties.get("corvane.test.replaced"), "from configuration");
}

TEST_F(EnginePropertyFiles, AnUnreadableFileChangesNothing) {
  auto& properties = embedding::EngineProperties::global();
  properties.set("corvane.test.kept", "before");
  // The good entry stands before the broken escape, which has two hex digits instead of four.
  // Applying entries line by line would already have changed the kept value.
  writeFile(dir / "QuintaraConfiguration.properties", "corvane.test.kept=after\nbroken=\\u00\n");
  readEnginePropertyFiles();
  EXPECT_EQ(properties.get("corvane.test.kept"), "before");
}

}  // namespace
}  // namespace corvane::runtime::test
