// The command line of corvane-equipment: where the equipment listens (or which host it
// connects to), which model it serves (a
// file in the JSON form of the GEM host model, or the built-in sample tool), its identity and
// timers, the scenario it plays once the host has enabled its events (events at a period or as
// fast as the host acknowledges, alarms set and cleared in turn), the remote-command answers,
// the recipe directory, the spool and the two unsafe control-state switches. Parsed once at start; plain
// values.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace corvane::equipment {

// Exit codes of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;  // the port cannot be listened on, the engine fails
inline constexpr int kExitBadInput = 2;   // the command line or the model file

// Where the control state starts.
enum class InitialControlState { EQUIPMENT_OFFLINE, HOST_OFFLINE, LOCAL_ONLINE, REMOTE_ONLINE };

struct Scenario {
  std::vector<std::int64_t> events;           // CEIDs sent in turn
  std::chrono::milliseconds period{1000};     // between two events, unless paced by the host
  std::optional<std::size_t> window;          // as fast as the host acknowledges, so many open
  std::size_t count = 0;                      // events sent in all; 0: no end
  std::vector<std::int64_t> alarms;           // ALIDs set and cleared in turn
  std::chrono::milliseconds alarmPeriod{2000};  // between two alarm changes
};

// The host an equipment connects to itself.
struct HostAddress {
  std::string host;
  std::uint16_t port = 0;
};

struct EquipmentOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 5010;  // 0: a free port, printed in the ready line
  // Set: the equipment connects to this host (again and again while it has no session) instead
  // of listening.
  std::optional<HostAddress> active;
  std::uint16_t deviceId = 1;
  std::optional<std::filesystem::path> modelFile;  // absent: the built-in sample tool
  std::optional<std::string> mdln;                  // over the model file's
  std::optional<std::string> softrev;
  std::chrono::milliseconds t3{45'000};
  std::chrono::milliseconds t6{5'000};
  std::chrono::milliseconds t7{10'000};
  std::chrono::milliseconds t8{5'000};
  // Above zero the equipment asks for communication itself, waiting so long between attempts.
  std::chrono::seconds establishCommunications{0};
  InitialControlState controlState = InitialControlState::HOST_OFFLINE;
  bool localByDefault = false;  // S1F17 brings it to LOCAL_ONLINE instead of REMOTE_ONLINE
  Scenario scenario;
  std::map<std::string, std::uint8_t> commands;  // over the model file's table
  std::filesystem::path recipeDirectory = "equipment-recipes";
  // The streams spooled while the host is away, as if the host had asked for them with S2F43
  // before each loss of communication (stream -> functions, none: the whole stream); empty: no
  // spool unless the model has one.
  std::map<int, std::set<int>> spoolStreams;
  std::filesystem::path spoolDirectory = "equipment-spool";
  bool allowUnsafeControlStateChanges = false;
  bool allowControlStateViolations = false;
};

// The options, or the exit code when the program must stop at once: 0 after --help, 2 for a bad
// command line (described on standard error). `arguments` excludes the program name.
std::variant<EquipmentOptions, int> parseCommandLine(const std::vector<std::string>& arguments);

// The warnings the unsafe switches call for, one line each; empty when none is set.
std::vector<std::string> unsafeSwitchWarnings(const EquipmentOptions& options);

}  // namespace corvane::equipment
