// The C interface's characterize against the third-party equipment in ../shared/peers: the
// application, on the header alone, points the running GEMHost project at the equipment and gets
// its status variables, constants and alarms with their ids, names and formats; the host then
// runs with that model, and a second characterization answers the same JSON. Skipped with the
// reason where the equipment is absent. The engine starts once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvane/corvane.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/support/third_party_equipment.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

struct Statuses {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::int64_t> seen;
};

Statuses& statuses() {
  static Statuses instance;
  return instance;
}

void onStatus(const char*, ValueObject* value) {
  {
    const std::lock_guard lock(statuses().mutex);
    statuses().seen.push_back(get_object_long_value(value));
  }
  statuses().changed.notify_all();
  free_value_object(value);
}

// Waits until the last status the host reported since the `from`th is OPERATIONAL (0).
bool operationalSince(std::size_t from) {
  std::unique_lock lock(statuses().mutex);
  return statuses().changed.wait_for(lock, 30s, [&] {
    return statuses().seen.size() > from && statuses().seen.back() == 0;
  });
}

std::optional<std::string> characterized(CorvaneWrapper* w) {
  char* json = nullptr;
  if (characterize(w, &json) != 0 || json == nullptr) return std::nullopt;
  std::string text = json;
  free_allocated_string(json);
  return text;
}

std::string model(CorvaneWrapper* w) {
  char* json = nullptr;
  EXPECT_EQ(get_gem_model(w, &json), 0);
  std::string text = json ? json : "";
  free_allocated_string(json);
  return text;
}

const Json* withId(const Json& items, std::int64_t id) {
  for (const auto& item : items) {
    if (item.at("id") == id) return &item;
  }
  return nullptr;
}

TEST(CharacterizeCall, FindsTheThirdPartyEquipmentsModelAndRunsWithIt) {
  // The project speaks as device 1.
  corvane::test::ThirdPartyEquipment equipment({"--device-id", "1"});
  if (equipment.unavailable()) GTEST_SKIP() << *equipment.unavailable();

  CorvaneWrapper* w = nullptr;
  ASSERT_EQ(new_wrapper(&w), 0);
  std::uint8_t handle[16];
  ASSERT_EQ(subscribe(w, "gemhost/configuration/connectionstatus", onStatus, handle), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(wrapper_start_main(w, "GEMHost"), 0);
  testing::internal::GetCapturedStdout();
  // The equipment leaves unknown requests unanswered; a short T3 keeps those steps short.
  ASSERT_EQ(publish_int(w, "gemhost/configuration/activet3", 3), 0);
  ASSERT_EQ(publish_int(w, "gemhost/configuration/activeport", equipment.port()), 0);
  ASSERT_TRUE(operationalSince(0)) << "the host never became operational";

  std::size_t before = 0;
  {
    const std::lock_guard lock(statuses().mutex);
    before = statuses().seen.size();
  }
  const auto first = characterized(w);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, model(w));
  const Json found = Json::parse(*first);

  const struct {
    const char* list;
    std::int64_t id;
    const char* name;
    int valueType;
  } expected[] = {
      {"vids", 1001, "ChamberTemperature", 44}, {"vids", 1003, "ProcessState", 51},
      {"vids", 1005, "PPExecName", 20},         {"vids", 2001, "TempSetpoint", 44},
      {"vids", 2004, "ProcessTimeout", 54},
  };
  for (const auto& row : expected) {
    SCOPED_TRACE(row.name);
    const Json* item = withId(found.at(row.list), row.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->at("name"), row.name);
    EXPECT_EQ(item->at("valueType"), row.valueType);
  }
  const Json* alarm = withId(found.at("alids"), 9001);
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->at("name"), "Chamber temperature above limit");

  EXPECT_TRUE(operationalSince(before)) << "the host did not run with the found model";
  EXPECT_EQ(characterized(w), first);
}

}  // namespace
