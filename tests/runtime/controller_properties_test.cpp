// The engine properties of the controller classes: their defaults, what an unreadable value
// prints, and that an unreadable level keeps the later properties at their defaults.
#include <gtest/gtest.h>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/controller_properties.h"

namespace corvane::runtime {
namespace {

using embedding::EngineProperties;

// The properties are process-wide: each test sets every one it depends on.
void setReadable() {
  // Gives every property a value that can be parsed. Tests call this first and then spoil or
  // change the ones they are about, so no value left by an earlier test has an influence.
  EngineProperties::global().set("corvane.idtype", "54");
  EngineProperties::global().set("corvane.debuglevel", "0");
  EngineProperties::global().set("corvane.recipemanager", "0");
  EngineProperties::global().set("corvane.applicationtype", "0");
  EngineProperties::global().set("corvane.passthrough", "false");
}

// Blanks around a number are ignored, and "Yes" counts as true, so the flag is not limited to the
// word "true".
TEST(ControllerProperties, ReadTheirValuesInOrder) {
  setReadable();
  EngineProperties::global().set("corvane.idtype", " 52 ");
  EngineProperties::global().set("corvane.applicationtype", "1");
  EngineProperties::global().set("corvane.passthrough", "Yes");
  const auto read = ControllerProperties::read();
  EXPECT_EQ(read.idType, 52);
  EXPECT_EQ(read.applicationType, 1);
  EXPECT_TRUE(read.passThrough);
}

// An unreadable id type is reported and reading goes on; an unreadable debug level ends it. That
// is why the application type is set to 1 here: the 0 read back shows that the valid value was
// never reached.
TEST(ControllerProperties, UnreadableValuesPrintAndKeepTheDefaults) {
  setReadable();
  EngineProperties::global().set("corvane.idtype", "U4");
  EngineProperties::global().set("corvane.debuglevel", "high");
  EngineProperties::global().set("corvane.applicationtype", "1");
  testing::internal::CaptureStdout();
  const auto read = ControllerProperties::read();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Format type for \"corvane.idtype\" is not valid.  Using Format 54."), std::string::npos);
  EXPECT_EQ(read.idType, 54);
  EXPECT_EQ(read.debugLevel, 0);
  EXPECT_EQ(read.applicationType, 0);
}

// The fallback itself cannot be told from a regular 0, so the printed message is what proves that
// the bad text was noticed.
TEST(ControllerProperties, AnUnreadableApplicationTypeSaysSo) {
  setReadable();
  EngineProperties::global().set("corvane.applicationtype", "devices");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ControllerProperties::read().applicationType, 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Application type \"corvane.applicationtype\" is not valid.  Using Default"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane::runtime
