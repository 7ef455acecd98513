/*
 * Checks the helpers behind the C interface one by one: naming the unpack directory, converting
 * listener ids to handles, deriving topic prefixes and storing callbacks.
 */
#include <gtest/gtest.h>

#include "src/corvane_wrapper/instance.h"
#include "src/corvane_wrapper/unpack.h"

namespace corvane::front {
namespace {

TEST(UnpackDirectory, IsNamedAfterTheSipHashOfTheVersion) {
  // The fixed number pins the hash, so the same version must lead to the same directory in every
  // build.
  EXPECT_EQ(unpackDirectoryName("1.3.0"), "GEMHostRuntime_5482110450282020085");
  EXPECT_NE(unpackDirectoryName("1.3.1"), unpackDirectoryName("1.3.0"));
}

TEST(SubscriptionHandle, IsTheListenerUuidReversed) {
  Uuid uuid;
  // Bytes 1 to 16 are all different, so a misplaced one would show.
  for (size_t i = 0; i < uuid.size(); ++i) uuid[i] = static_cast<uint8_t>(i + 1);
  const Handle handle = handleFromUuid(uuid);
  EXPECT_EQ(handle[0], 16);
  EXPECT_EQ(handle[15], 1);
  EXPECT_EQ(uuidFromHandle(handle), uuid);
}

// The prefix is the second path segment only: Etch/Chamber still gives etch. A missing class or an
// empty segment gives an empty prefix.
TEST(TopicPrefix, IsTheLowerCasedProjectPartOfTheControllerClass) {
  const struct {
    std::optional<std::string> className;
    const char* prefix;
  } cases[] = {{std::nullopt, ""},
               {"deploy/GEMHost/EquipmentController", "gemhost"},
               {"deploy/Etch/Chamber/EquipmentController", "etch"},
               {"deploy//EquipmentController", ""}};
  for (const auto& c : cases) EXPECT_EQ(topicPrefix(c.className), c.prefix) << c.className.value_or("(none)");
}

TEST(CallbackTable, ReplacesEqualHandlesAndTakesEntriesOnce) {
  CallbackTable table;
  Handle handle{};
  const TopicCallback first = [](const char*, ValueObject*) {};
  const TopicCallback second = [](const char*, ValueObject*) {};
  table.add(handle, {first, "a/#"});
  table.add(handle, {second, "b/#"});
  EXPECT_EQ(table.find(handle), second);
  // Taking removes the entry, so a second take finds nothing.
  const auto entry = table.take(handle);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->pattern, "b/#");
  EXPECT_FALSE(table.take(handle).has_value());
}

}  // namespace
}  // namespace corvane::front
