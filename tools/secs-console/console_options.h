// The command line of corvane-secs: the side it plays ("--active HOST:PORT" as host,
// "--passive PORT" as equipment, or "--serial DEVICE" at "--baud N" on a SECS-I line as host or,
// with "--equipment", as equipment), the device id, the HSMS and SECS-I timers and link-test interval, the
// script, reply and log files, how long a script waits for the peer, whether the console stays
// up, answering, until it is stopped by a signal, and whether link tests are shown. Timers are seconds ("45", "0.5") or
// carry a unit ("500ms", "2s"). Parsed once at start; plain values.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::console {

// Exit codes of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitTransactionFailed = 1;  // no reply, or an expectation not met
inline constexpr int kExitBadInput = 2;           // command line, files or no connection

struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};

struct ConsoleOptions {
  std::optional<Endpoint> active;            // connect as host
  std::optional<std::uint16_t> passivePort;  // listen as equipment; 0 picks a free port
  std::optional<std::string> serial;         // a SECS-I line on this device
  int baud = 19200;
  bool equipment = false;  // on a SECS-I line: send with the R bit set, master in contention
  std::chrono::milliseconds t1{500};
  std::chrono::milliseconds t2{10'000};
  std::chrono::milliseconds t4{45'000};
  std::uint16_t deviceId = 1;
  std::chrono::milliseconds t3{45'000};
  std::chrono::milliseconds t5{10'000};
  std::chrono::milliseconds t6{5'000};
  std::chrono::milliseconds t7{10'000};
  std::chrono::milliseconds t8{5'000};
  std::chrono::milliseconds linkTest{-1};  // zero or less: off
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> replies;
  std::optional<std::filesystem::path> log;
  std::chrono::milliseconds afterLimit{60'000};  // longest wait of a script's "--after"
  bool stay = false;  // serve until stopped by a signal instead of reading the input
  bool showLinkTests = false;  // print the link tests the peer asks and answers
};

// "45", "0.5", "500ms", "2s"; absent for anything else (negative values included, unless
// `allowNegative`, which lets "-1" switch the link test off).
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text, bool allowNegative = false);

// "HOST:PORT" or "[IPv6]:PORT", port 1 to 65535; absent for anything else.
std::optional<Endpoint> parseEndpoint(std::string_view text);

// The options, or the exit code when the program should stop at once (help asked for, or a
// command line error already reported on the error stream).
std::variant<ConsoleOptions, int> parseCommandLine(int argc, const char* const* argv);

}  // namespace corvane::console
