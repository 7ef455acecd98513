// The item and data-item settings take the engine properties (given as -D options at engine
// start) when they are first used. CTest runs each test in a process of its own, so the settings
// below are first used here.
#include <gtest/gtest.h>

#include "engine/embedding/engine_properties.h"
#include "engine/secs/data_item_settings.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

TEST(SettingsFromEngineProperties, ItemSettingsTakeThemWhenFirstUsed) {
  auto& properties = embedding::EngineProperties::global();
  properties.set("secsmsg.allowbrokenmessages", "yes");
  properties.set("secs.f8logprecision", "9");
  EXPECT_TRUE(SecsSettings::instance().allowBrokenMessages());
  EXPECT_EQ(SecsSettings::instance().f8LogPrecision(), 9);
}

TEST(SettingsFromEngineProperties, DataItemSettingsTakeThemWhenFirstUsed) {
  embedding::EngineProperties::global().set("ALTX.40Char", "");
  EXPECT_TRUE(DataItemSettings::instance().altx40Char());
}

}  // namespace
}  // namespace corvane::secs
