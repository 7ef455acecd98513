/*
 * Checks how the console's command line becomes ConsoleOptions: first the duration and endpoint
 * parsers alone, then whole argument lists. parseCommandLine returns either the options or an exit
 * code, so each case looks at which of the two came back.
 */
#include "tools/secs-console/console_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::console {
namespace {

using namespace std::chrono_literals;

TEST(Durations, SecondsOrMillisecondsAndNothingElse) {
  EXPECT_EQ(parseDuration("45"), 45'000ms);
  EXPECT_EQ(parseDuration("0.5"), 500ms);
  EXPECT_EQ(parseDuration("2s"), 2'000ms);
  EXPECT_EQ(parseDuration("250ms"), 250ms);
  // The second argument admits negative values; without it "-1" is refused, as the list below
  // shows.
  EXPECT_EQ(parseDuration("-1", true), -1'000ms);
  for (const char* bad : {"", "s", "ms", "abc", "1.5.2", "-1", "10 s", "1e30", "nan", "inf"}) {
    EXPECT_FALSE(parseDuration(bad)) << bad;
  }
}

TEST(Endpoints, HostAndPort) {
  const auto plain = parseEndpoint("127.0.0.1:5000");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "127.0.0.1");
  EXPECT_EQ(plain->port, 5000);
  // An IPv6 address needs brackets to set its own colons apart from the port's, and the parsed
  // host drops them.
  const auto v6 = parseEndpoint("[::1]:5001");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside.
  for (const char* bad : {"host", ":5000", "host:", "host:0", "host:65536", "host:50x0"}) {
    EXPECT_FALSE(parseEndpoint(bad)) << bad;
  }
}

// Puts the program name in front as argv[0]. A result of -1 means the arguments were accepted and
// options came back.
int exitCodeOf(std::vector<const char*> args) {
  args.insert(args.begin(), "corvane-secs");
  const auto parsed = parseCommandLine(static_cast<int>(args.size()), args.data());
  return std::holds_alternative<int>(parsed) ? std::get<int>(parsed) : -1;
}

TEST(CommandLine, ExactlyOneSideAndValidTimers) {
  EXPECT_EQ(exitCodeOf({}), kExitBadInput);
  EXPECT_EQ(exitCodeOf({"--active", "h:1", "--passive", "5000"}), kExitBadInput);
  EXPECT_EQ(exitCodeOf({"--active", "h"}), kExitBadInput);
  EXPECT_EQ(exitCodeOf({"--passive", "5000", "--t3", "fast"}), kExitBadInput);
  EXPECT_EQ(exitCodeOf({"--passive", "5000", "--after-limit", "-1"}), kExitBadInput);
  // A script that cannot be read is already refused while the arguments are parsed.
  EXPECT_EQ(exitCodeOf({"--passive", "5000", "--script", "/nonexistent/script.sml"}), kExitBadInput);
  EXPECT_EQ(exitCodeOf({"--help"}), kExitSuccess);

  const char* args[] = {"corvane-secs", "--active", "tool:5000", "--device-id", "7", "--t3",
                        "0.3",          "--t6",     "2",         "--link-test", "-1"};
  // The count must match the entries of args, program name included.
  const auto parsed = parseCommandLine(11, args);
  ASSERT_TRUE(std::holds_alternative<ConsoleOptions>(parsed));
  const auto& options = std::get<ConsoleOptions>(parsed);
  ASSERT_TRUE(options.active);
  EXPECT_EQ(options.active->host, "tool");
  EXPECT_EQ(options.deviceId, 7);
  EXPECT_EQ(options.t3, 300ms);
  EXPECT_EQ(options.t6, 2'000ms);
  // Not given above, so this is the default of 5 seconds.
  EXPECT_EQ(options.t8, 5'000ms);
  // Negative is accepted for the link test, unlike for --after-limit.
  EXPECT_EQ(options.linkTest, -1'000ms);
  EXPECT_FALSE(options.passivePort);
}

}  // namespace
}  // namespace corvane::console
