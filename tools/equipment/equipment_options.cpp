/*
 * Declares the switches on a CLI11 app, parses the arguments and returns either filled options or
 * an exit code. Many values are bound straight to fields of EquipmentOptions; those that need a
 * unit, a split or a test for "not given" land in locals first and are moved over after the parse.
 * The app writes through references to these variables, so they must live until the parse is done.
 * Composite texts are split by helpers that throw CLI::ValidationError inside the same try block
 * as the parse, which gives their failures the same output and exit code as the library's own.
 */
#include "tools/equipment/equipment_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace corvane::equipment {
namespace {

// Shown by --help as plain text. The ids, defaults and exit codes in it are typed by hand, so a
// change to the sample model or to a default has to be repeated here.
constexpr const char* kFooter = R"(
Without arguments it serves the built-in sample tool on 127.0.0.1:5010: status variables
1001-1010, constants 2001-2005 with limits, data variables 3001-3003, events 7501-7503 with
reports 4001 and 4002, alarms 9001-9003 and the remote commands START, STOP, PAUSE, RESUME
and ABORT. It prints one line per state change and host request, and "ready port=N" once it
listens. SIGINT or SIGTERM stop it (exit 0); exit 1 when it cannot listen, 2 for a bad command
line or model file.

Examples:
  corvane-equipment
  corvane-equipment --port 0 --model tool.json --event 7501 --every 500 --count 100
  corvane-equipment --port 5000 --event 7501 --window 8 --count 100000
  corvane-equipment --alarm 9001 --alarm-every 3000 --command START=0 --command STOP=2
  corvane-equipment --address 0.0.0.0 --port 5000 --device-id 3 --recipes /srv/tool/recipes
  corvane-equipment --active 192.168.1.20:5000 --device-id 3
  corvane-equipment --event 7501 --every 200 --spool 6 --spool 5:1 --spool-directory /srv/tool/spool

The model file is the JSON form of the GEM host model, the same file a host uses. Beyond it the
equipment reads, where present: on a variable "value" (its value; absent: generated from the
number of events sent), "units"; on a constant (vidType 1) also "minimum", "maximum" and
"default"; at the top "mdln", "softrev" and "remoteCommands" ({"START": 0, ...}, the HCACK of
each command; any other command answers 1).
)";

// Rounds to the nearest millisecond instead of truncating, so a product that lands just below a
// whole number does not lose one: 0.25 gives 250 ms. The smallest timer the parser accepts, 0.001,
// gives 1 ms, so no timer becomes zero.
std::chrono::milliseconds seconds(double value) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(value * 1000.0)));
}

// "NAME=HCACK".
std::pair<std::string, std::uint8_t> parseCommand(const std::string& text) {
  // The last equals sign separates the parts, so a name may contain one itself: "A=B=2" gives the
  // name "A=B" and the code 2.
  const auto equals = text.rfind('=');
  unsigned code = 0;
  if (equals == std::string::npos || equals == 0) {
    throw CLI::ValidationError("--command", "expected NAME=HCACK, found \"" + text + "\"");
  }
  const char* first = text.data() + equals + 1;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, code);
  // The whole rest of the text must be the number: "STOP=" fails as empty, "STOP=2x" because
  // parsing ends early, and "STOP=300" on the range. A number too large for unsigned comes back as
  // an error from from_chars.
  if (first == last || error != std::errc() || end != last || code > 255) {
    throw CLI::ValidationError("--command", "HCACK must be a number from 0 to 255, found \"" + text + "\"");
  }
  return {text.substr(0, equals), static_cast<std::uint8_t>(code)};
}

// A number of the text from `lowest` to `highest`; nothing for anything else.
std::optional<unsigned> numberIn(std::string_view text, unsigned lowest, unsigned highest) {
  unsigned value = 0;
  // from_chars skips no blanks and takes no sign for an unsigned number, so " 5", "+5" and "-5"
  // all give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
    return std::nullopt;
  }
  return value;
}

// "HOST:PORT".
HostAddress parseHost(const std::string& text) {
  // Searching from the end leaves colons within the host alone: "::1:5000" splits into "::1" and
  // 5000. Without a colon the port stays empty, and the check below refuses the text.
  const auto colon = text.rfind(':');
  const auto port = colon == std::string::npos ? std::nullopt : numberIn(std::string_view(text).substr(colon + 1), 1, 65535);
  if (colon == 0 || !port) throw CLI::ValidationError("--active", "expected HOST:PORT, found \"" + text + "\"");
  return {text.substr(0, colon), static_cast<std::uint16_t>(*port)};
}

// "STREAM" or "STREAM:FUNCTION"; stream 1 is never spooled.
std::pair<int, std::optional<int>> parseSpooled(const std::string& text) {
  const auto colon = text.find(':');
  const auto stream = numberIn(std::string_view(text).substr(0, colon), 2, 127);
  // Without a colon the 0 is only a placeholder that gets past the check below, and the return
  // turns it into "no function". So "6" gives stream 6 alone and "5:1" gives stream 5 with
  // function 1, while "5:" and "5:0" are refused.
  const auto function =
      colon == std::string::npos ? std::optional<unsigned>(0) : numberIn(std::string_view(text).substr(colon + 1), 1, 255);
  if (!stream || !function) {
    throw CLI::ValidationError("--spool", "expected STREAM or STREAM:FUNCTION (stream 2 to 127), found \"" + text + "\"");
  }
  return {static_cast<int>(*stream), colon == std::string::npos ? std::nullopt : std::optional<int>(*function)};
}

}  // namespace

std::variant<EquipmentOptions, int> parseCommandLine(const std::vector<std::string>& arguments) {
  EquipmentOptions options;
  CLI::App app{"corvane-equipment: a GEM equipment on an HSMS port, served from a model file",
               "corvane-equipment"};
  app.footer(kFooter);

  // The option pointers are kept so that --active can exclude --address and --port; both must be
  // declared before it.
  auto* addressOption =
      app.add_option("--address", options.address, "the address listened on (127.0.0.1; 0.0.0.0 for every one)")
          ->capture_default_str();
  auto* portOption = app.add_option("--port", options.port, "the HSMS port (0: a free one, named in the ready line)")
                         ->capture_default_str();
  std::string active;
  app.add_option("--active", active,
                 "HOST:PORT: connect to the host there (again every few seconds while not connected) instead of "
                 "listening, e.g. --active 127.0.0.1:5000")
      ->excludes(portOption)
      ->excludes(addressOption);
  app.add_option("--device-id", options.deviceId, "the HSMS session id the equipment answers to")
      ->capture_default_str();
  std::string model;
  app.add_option("--model", model, "the model file (JSON form of the GEM host model)")->check(CLI::ExistingFile);
  // The callback runs only when the switch is given, so the optional stays empty otherwise and the
  // caller can tell "not given" from a given text.
  app.add_option_function<std::string>(
      "--mdln", [&](const std::string& text) { options.mdln = text; }, "the model name MDLN (at most 20 characters)");
  app.add_option_function<std::string>(
      "--softrev", [&](const std::string& text) { options.softrev = text; },
      "the software revision SOFTREV (at most 20 characters)");

  // Timers are read in seconds into these locals and always copied over the options after the
  // parse. These initial values therefore decide the defaults, not the ones in EquipmentOptions,
  // and the two sets must be changed together.
  double t3 = 45, t6 = 5, t7 = 10, t8 = 5;
  const auto timer = CLI::Range(0.001, 86'400.0);
  app.add_option("--t3", t3, "reply time-out of the equipment's own messages, seconds")->check(timer)->capture_default_str();
  app.add_option("--t6", t6, "control transaction time-out, seconds")->check(timer)->capture_default_str();
  app.add_option("--t7", t7, "time a connection may stay unselected, seconds")->check(timer)->capture_default_str();
  app.add_option("--t8", t8, "longest gap between the bytes of a message, seconds")->check(timer)->capture_default_str();
  unsigned establish = 0;
  app.add_option("--establish-communications", establish,
                 "ask the host for communication (S1F13) every so many seconds; 0: wait for the host's")
      ->check(CLI::Range(0u, 86'400u))
      ->capture_default_str();

  const std::map<std::string, InitialControlState> states{
      {"equipment-offline", InitialControlState::EQUIPMENT_OFFLINE},
      {"host-offline", InitialControlState::HOST_OFFLINE},
      {"local", InitialControlState::LOCAL_ONLINE},
      {"remote", InitialControlState::REMOTE_ONLINE}};
  // The transformer replaces the word with the enum's number before CLI11 converts the text to the
  // field's type, so an unknown word fails during the parse.
  app.add_option("--control-state", options.controlState,
                 "where the control state starts: equipment-offline, host-offline (default), local, remote")
      ->transform(CLI::CheckedTransformer(states));
  app.add_flag("--local", options.localByDefault, "the host's S1F17 brings the equipment on line local, not remote");

  auto& scenario = options.scenario;
  app.add_option("--event", scenario.events, "a CEID the scenario sends once the host enabled it (repeat for more, sent in turn)");
  // Like the timers, the two periods start from the values here and overwrite those of Scenario
  // after the parse.
  std::int64_t every = 1000;
  auto* everyOption = app.add_option("--every", every, "milliseconds between two events")
                          ->check(CLI::Range(std::int64_t{1}, std::int64_t{86'400'000}))
                          ->capture_default_str();
  // Zero means the switch was not given. It cannot come from the user, since the accepted range
  // starts at 1, so the test after the parse is unambiguous. A window and a period contradict each
  // other as ways of pacing, hence the exclusion.
  std::size_t window = 0;
  app.add_option("--window", window, "send events as fast as the host acknowledges, with so many awaiting their reply")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1024}))
      ->excludes(everyOption);
  app.add_option("--count", scenario.count, "events sent in all (0: no end)")->capture_default_str();
  app.add_option("--alarm", scenario.alarms, "an ALID the scenario sets and clears in turn (repeat for more)");
  std::int64_t alarmEvery = 2000;
  app.add_option("--alarm-every", alarmEvery, "milliseconds between two alarm changes")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{86'400'000}))
      ->capture_default_str();

  std::vector<std::string> commands;
  app.add_option("--command", commands, "NAME=HCACK: the answer to the remote command NAME (repeatable)");
  // Starts as the default path from the options, so the help shows it and copying the local back
  // after the parse changes nothing when the switch is absent.
  std::string recipes = options.recipeDirectory.string();
  app.add_option("--recipes", recipes, "the directory of the process programs (S7F3, S7F5, S7F17, S7F19)")
      ->capture_default_str();

  std::vector<std::string> spooled;
  app.add_option("--spool", spooled,
                 "STREAM or STREAM:FUNCTION: spooled whenever the host is away, as if it had asked for it with "
                 "S2F43 (also after a start-up that switched spooling off), e.g. --spool 6 (repeatable)");
  std::string spoolDirectory = options.spoolDirectory.string();
  app.add_option("--spool-directory", spoolDirectory, "the directory the spool keeps its messages in")
      ->capture_default_str();

  app.add_flag("--allowUnsafeGEMControlStateChanges", options.allowUnsafeControlStateChanges,
               "let the operator set any control state directly, skipping the GEM transitions (unsafe)");
  app.add_flag("--allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel",
               options.allowControlStateViolations,
               "let the control state break the GEM model, as some old hosts need (unsafe)");

  // CLI11's parse of a vector takes the arguments from the back and consumes them, so it needs a
  // reversed copy. In the given order, "--port 5000" would be read as the value before its switch.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
    for (const auto& command : commands) {
      auto [name, hcack] = parseCommand(command);
      // When a command is named twice, the later answer replaces the earlier one.
      options.commands.insert_or_assign(std::move(name), hcack);
    }
    if (!active.empty()) options.active = parseHost(active);
    // Whole streams are gathered apart and applied after the loop, so the order of the switches
    // does not matter: "--spool 6 --spool 6:11" and the reverse both end with an empty function
    // set for stream 6. Clearing it inside the loop would let a later "6:11" narrow the stream to
    // one function.
    std::set<int> wholeStreams;
    for (const auto& text : spooled) {
      const auto [stream, function] = parseSpooled(text);
      if (function) {
        options.spoolStreams[stream].insert(*function);
      } else {
        wholeStreams.insert(stream);
      }
    }
    // A whole stream takes in every function also named for it (no function listed: all of them).
    for (const auto stream : wholeStreams) options.spoolStreams[stream].clear();
  } catch (const CLI::ParseError& error) {
    // exit() prints the help or the error and returns CLI11's own code, which is zero for a help
    // request. Its various error codes are folded into the program's single code for bad input.
    const int code = app.exit(error);
    return code == 0 ? kExitSuccess : kExitBadInput;
  }
  // The loop runs over the addresses of the two fields, so comparing the pointer tells which
  // switch to name in the message. The length is counted in bytes, and a switch that was not given
  // is skipped.
  for (const auto* text : {&options.mdln, &options.softrev}) {
    if (*text && text->value().size() > 20) {
      std::fprintf(stderr, "corvane-equipment: --%s: at most 20 characters\n", text == &options.mdln ? "mdln" : "softrev");
      return kExitBadInput;
    }
  }
  // Left unset without --model, which is how the options ask for the built-in sample tool.
  if (!model.empty()) options.modelFile = model;
  options.t3 = seconds(t3);
  options.t6 = seconds(t6);
  options.t7 = seconds(t7);
  options.t8 = seconds(t8);
  options.establishCommunications = std::chrono::seconds(establish);
  scenario.period = std::chrono::milliseconds(every);
  // Setting the optional only for a given window keeps the scenario on its period otherwise.
  if (window > 0) scenario.window = window;
  scenario.alarmPeriod = std::chrono::milliseconds(alarmEvery);
  options.recipeDirectory = recipes;
  options.spoolDirectory = spoolDirectory;
  return options;
}

// Each switch is tested on its own, so with both set there are two warnings, the one about direct
// state changes first.
std::vector<std::string> unsafeSwitchWarnings(const EquipmentOptions& options) {
  std::vector<std::string> warnings;
  if (options.allowUnsafeControlStateChanges) {
    warnings.emplace_back(
        "WARNING: allowUnsafeGEMControlStateChanges is set: the control state can be set to any state directly, "
        "skipping the transitions the GEM control state model requires");
  }
  if (options.allowControlStateViolations) {
    warnings.emplace_back(
        "WARNING: allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel is set: the equipment may act "
        "on host messages its control state should refuse");
  }
  return warnings;
}

}  // namespace corvane::equipment
