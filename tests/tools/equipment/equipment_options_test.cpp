/*
 * Turns command line words into EquipmentOptions and checks both outcomes of parseCommandLine,
 * which returns a variant holding either the options or an exit code. Accepted lines go through
 * parsed(), which unwraps the options for a check of the settings concerned. Refused lines are
 * read from the variant directly and must carry kExitBadInput. The defaults have a test of their
 * own, since a script that passes no arguments depends on them.
 */
#include "tools/equipment/equipment_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane::equipment {
namespace {

using namespace std::chrono_literals;

// A refusal is recorded as a failure and default options are returned, so the caller's checks
// still run and the remaining cases of a table are not lost.
EquipmentOptions parsed(const std::vector<std::string>& arguments) {
  auto result = parseCommandLine(arguments);
  if (const int* code = std::get_if<int>(&result)) {
    ADD_FAILURE() << "refused with " << *code;
    return {};
  }
  return std::get<EquipmentOptions>(result);
}

TEST(EquipmentCommandLine, NoArgumentsServeTheSampleToolOnTheLoopbackPort5010) {
  const auto options = parsed({});
  EXPECT_EQ(options.address, "127.0.0.1");
  EXPECT_EQ(options.port, 5010);
  EXPECT_EQ(options.deviceId, 1);
  EXPECT_FALSE(options.modelFile);
  EXPECT_EQ(options.controlState, InitialControlState::HOST_OFFLINE);
  EXPECT_TRUE(options.scenario.events.empty());
  EXPECT_TRUE(options.scenario.alarms.empty());
  EXPECT_FALSE(options.allowUnsafeControlStateChanges);
  EXPECT_FALSE(options.allowControlStateViolations);
  EXPECT_TRUE(unsafeSwitchWarnings(options).empty());
  EXPECT_FALSE(options.active) << "it listens";
  EXPECT_TRUE(options.spoolStreams.empty());
}

// `check` looks at the settings its arguments touch; the others are left to the test of the
// defaults.
struct Accepted {
  std::vector<std::string> arguments;
  std::function<void(const EquipmentOptions&)> check;
};

TEST(EquipmentCommandLine, OptionsReachTheirSettings) {
  const std::vector<Accepted> cases{
      {{"--port", "0"}, [](const auto& o) { EXPECT_EQ(o.port, 0); }},
      {{"--address", "0.0.0.0", "--device-id", "7"},
       [](const auto& o) {
         EXPECT_EQ(o.address, "0.0.0.0");
         EXPECT_EQ(o.deviceId, 7);
       }},
      {{"--t3", "0.5", "--t7", "2", "--establish-communications", "10"},
       [](const auto& o) {
         // These times are given in seconds and may have a fraction: "0.5" becomes 500 ms. The
         // periods of --every and --alarm-every below are whole milliseconds instead, so "250" is
         // 250 ms.
         EXPECT_EQ(o.t3, 500ms);
         EXPECT_EQ(o.t7, 2000ms);
         EXPECT_EQ(o.establishCommunications, 10s);
       }},
      {{"--event", "7501", "--event", "7502", "--every", "250", "--count", "40"},
       [](const auto& o) {
         // A repeated --event adds to the list and keeps the order of the command line.
         EXPECT_EQ(o.scenario.events, (std::vector<std::int64_t>{7501, 7502}));
         EXPECT_EQ(o.scenario.period, 250ms);
         // A period leaves the window unset; giving both is refused, as the table of bad lines
         // shows.
         EXPECT_FALSE(o.scenario.window);
         EXPECT_EQ(o.scenario.count, 40u);
       }},
      {{"--event", "7501", "--window", "8"}, [](const auto& o) { EXPECT_EQ(o.scenario.window, 8u); }},
      {{"--alarm", "9001", "--alarm-every", "300"},
       [](const auto& o) {
         EXPECT_EQ(o.scenario.alarms, (std::vector<std::int64_t>{9001}));
         EXPECT_EQ(o.scenario.alarmPeriod, 300ms);
       }},
      {{"--command", "START=0", "--command", "STOP=2", "--command", "A=B=5"},
       [](const auto& o) {
         // The code stands after the last '=', so "A=B=5" is the command "A=B" with code 5.
         EXPECT_EQ(o.commands, (std::map<std::string, std::uint8_t>{{"START", 0}, {"STOP", 2}, {"A=B", 5}}));
       }},
      {{"--control-state", "remote", "--local"},
       [](const auto& o) {
         EXPECT_EQ(o.controlState, InitialControlState::REMOTE_ONLINE);
         EXPECT_TRUE(o.localByDefault);
       }},
      {{"--recipes", "/tmp/programs", "--mdln", "ETCH-20", "--softrev", "2.1"},
       [](const auto& o) {
         EXPECT_EQ(o.recipeDirectory, "/tmp/programs");
         EXPECT_EQ(o.mdln, "ETCH-20");
         EXPECT_EQ(o.softrev, "2.1");
       }},
      {{"--active", "tool-host.example:5000", "--device-id", "3"},
       [](const auto& o) {
         // A failed ASSERT leaves this lambda alone, before the empty optional is read, and the
         // next case still runs.
         ASSERT_TRUE(o.active);
         EXPECT_EQ(o.active->host, "tool-host.example");
         EXPECT_EQ(o.active->port, 5000);
       }},
      {{"--active", "[::1]:5000"}, [](const auto& o) { EXPECT_EQ(o.active->host, "[::1]"); }},
      {{"--spool", "6", "--spool", "5:1", "--spool", "6:11", "--spool-directory", "/tmp/spool"},
       [](const auto& o) {
         // An empty set stands for the whole stream. "6" comes first and "6:11" after it must not
         // narrow stream 6 to one function, while "5:1" selects function 1 of stream 5.
         EXPECT_EQ(o.spoolStreams, (std::map<int, std::set<int>>{{5, {1}}, {6, {}}})) << "stream 6 whole";
         EXPECT_EQ(o.spoolDirectory, "/tmp/spool");
       }},
      {{"--allowUnsafeGEMControlStateChanges", "--allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel"},
       [](const auto& o) {
         EXPECT_TRUE(o.allowUnsafeControlStateChanges);
         EXPECT_TRUE(o.allowControlStateViolations);
         const auto warnings = unsafeSwitchWarnings(o);
         // The size is settled before the indexing below, which has no bounds check of its own.
         ASSERT_EQ(warnings.size(), 2u);
         EXPECT_NE(warnings[0].find("allowUnsafeGEMControlStateChanges"), std::string::npos);
         EXPECT_NE(warnings[1].find("allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel"),
                   std::string::npos);
       }},
  };
  for (const auto& accepted : cases) {
    SCOPED_TRACE(testing::PrintToString(accepted.arguments));
    accepted.check(parsed(accepted.arguments));
  }
}

TEST(EquipmentCommandLine, BadCommandLinesAreRefusedWithCode2) {
  // Several cases sit just past an edge: port 65536 is one above 16 bits, START=256 one above a
  // byte, and stream 128 one above the seven bits of a SECS stream number. Port 0 is fine for
  // listening, where the system picks one, but "host:0" gives --active nothing to connect to.
  // --active also excludes --port and --address, which belong to a listening equipment.
  const std::vector<std::vector<std::string>> cases{
      {"--port", "65536"},
      {"--port", "-1"},
      {"--port", "five"},
      {"--device-id", "70000"},
      {"--model", "/nonexistent/model.json"},
      {"--t3", "0"},
      {"--every", "0"},
      {"--every", "100", "--window", "4"},
      {"--window", "0"},
      {"--command", "START"},
      {"--command", "=0"},
      {"--command", "START=256"},
      {"--command", "START=x"},
      {"--control-state", "sideways"},
      {"--mdln", "a model name longer than twenty"},
      {"--active", "5000"},
      {"--active", ":5000"},
      {"--active", "host:0"},
      {"--active", "host:70000"},
      {"--active", "host:5000", "--port", "5001"},
      {"--active", "host:5000", "--address", "0.0.0.0"},
      {"--spool", "1"},
      {"--spool", "6:0"},
      {"--spool", "6:"},
      {"--spool", "128"},
      {"--spool", "six"},
      {"--no-such-option"},
      {"stray"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = parseCommandLine(arguments);
    // std::get<int> would throw on an accepted line, so the alternative is checked first; the
    // trace names the arguments.
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_EQ(std::get<int>(result), kExitBadInput);
  }
}

}  // namespace
}  // namespace corvane::equipment
