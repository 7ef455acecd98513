/*
 * Parses the command line into ConsoleOptions, or into an exit code when the program should end at
 * once. parseCommandLine first declares the options; their callbacks run during app.parse and
 * write through references into the local options object, with parseDuration and parseEndpoint
 * reading the text values. Those two return nothing for bad text, which the callbacks turn into a
 * ValidationError. Parse errors, including the one from the check after parsing, end in the same
 * catch block.
 */
#include "tools/secs-console/console_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

namespace corvane::console {

// Plain numbers and the suffix s mean seconds: "45" and "45s" give 45000 ms, while "0.5" and
// "500ms" both give 500.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text, bool allowNegative) {
  double scale = 1000.0;
  // Tested before "s", because "500ms" ends with that as well.
  if (text.ends_with("ms")) {
    scale = 1.0;
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    text.remove_suffix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the text: "5x" stops early and "s" alone leaves nothing, so both are
  // refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const double millis = value * scale;
  // A day is far beyond any HSMS timer; the bound also keeps the conversion defined.
  if (!std::isfinite(millis) || millis > 86'400'000.0 || (millis < 0 && !allowNegative) || millis < -1.0e9) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(millis)));
}

std::optional<Endpoint> parseEndpoint(std::string_view text) {
  // The last colon splits, so the colons of an IPv6 host stay in it: "[::1]:5000" gives host ::1
  // and port 5000.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view portText = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // Port 0 is refused here although --passive takes it: one can listen on a port still to be
  // picked, but not connect to one.
  if (host.empty() || error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
      port > 65535) {
    return std::nullopt;
  }
  return Endpoint{std::string(host), static_cast<std::uint16_t>(port)};
}

std::variant<ConsoleOptions, int> parseCommandLine(int argc, const char* const* argv) {
  ConsoleOptions options;
  CLI::App app{"corvane-secs: an HSMS and SECS-I console that speaks SML", "corvane-secs"};

  auto* side = app.add_option_group("side", "the side of the link this console plays");
  side->add_option_function<std::string>(
      "--active",
      [&](const std::string& text) {
        options.active = parseEndpoint(text);
        if (!options.active)
          throw CLI::ValidationError("--active", "expected HOST:PORT, found \"" + text + "\"");
      },
      "connect to the equipment at HOST:PORT and select, as host");
  side->add_option_function<std::uint16_t>(
      "--passive", [&](std::uint16_t port) { options.passivePort = port; },
      "listen on PORT as equipment (0: a free port, printed at start)");
  side->add_option("--serial", options.serial, "speak SECS-I on the serial DEVICE (for example /dev/ttyUSB0)");
  // Exactly one side must be given; makeHsmsFront relies on this when it reads options.active.
  side->require_option(1);
  auto* baud = app.add_option("--baud", options.baud, "baud rate of the serial line")->capture_default_str();
  auto* equipment =
      app.add_flag("--equipment", options.equipment, "on the serial line, play the equipment (default: host)");

  app.add_option("--device-id", options.deviceId, "device id of the session")->capture_default_str();
  // target refers to a field of options, which outlives the parse; name and allowNegative are
  // copied because these parameters end with the call, before the callback runs.
  const auto timer = [&](const char* name, std::chrono::milliseconds& target, const char* help,
                         bool allowNegative) {
    app.add_option_function<std::string>(
        name,
        [&target, name, allowNegative](const std::string& text) {
          const auto value = parseDuration(text, allowNegative);
          if (!value)
            throw CLI::ValidationError(name,
                                       "expected seconds such as 45, 0.5 or 500ms, found \"" + text + "\"");
          target = *value;
        },
        help);
  };
  timer("--t1", options.t1, "SECS-I inter-character time-out (default 0.5 s)", false);
  timer("--t2", options.t2, "SECS-I protocol time-out: the answer to ENQ or a block (default 10 s)", false);
  timer("--t3", options.t3, "reply time-out (default 45 s)", false);
  timer("--t4", options.t4, "SECS-I inter-block time-out (default 45 s)", false);
  timer("--t5", options.t5, "connect separation: wait between connection attempts (default 10 s)", false);
  timer("--t6", options.t6, "control transaction time-out (default 5 s)", false);
  timer("--t7", options.t7, "time a passive connection may stay unselected (default 10 s)", false);
  timer("--t8", options.t8, "network inter-character time-out (default 5 s)", false);
  timer("--link-test", options.linkTest, "interval between link tests; -1 or 0: off (default off)", true);
  timer("--after-limit", options.afterLimit, "longest wait of a script's --after step (default 60 s)", false);

  app.add_option("--script", options.script,
                 "run the script in FILE: send its messages, check their replies, wait for the peer's "
                 "primaries; then exit, unless --stay")
      ->check(CLI::ExistingFile);
  app.add_option("--reply", options.replies, "answer primaries from the reply table in FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--log", options.log, "write every console line to FILE as well");
  app.add_flag("--show-link-tests", options.showLinkTests,
               "print a line for every link test the peer asks for or answers");
  app.add_flag("--stay", options.stay,
               "after the script, or at once without one, keep answering from the reply table until "
               "stopped by SIGINT or SIGTERM; the input is not read");

  try {
    app.parse(argc, argv);
    // Checked after parsing, so the order of the options on the command line does not matter.
    // count() tells a given --baud from its default value.
    if (!options.serial && (baud->count() > 0 || equipment->count() > 0)) {
      throw CLI::ValidationError(baud->count() > 0 ? "--baud" : "--equipment", "only with --serial");
    }
  } catch (const CLI::ParseError& error) {
    // exit prints the help or the error. A request for help yields code 0 and becomes
    // kExitSuccess; any other code becomes kExitBadInput.
    const int code = app.exit(error);
    return code == 0 ? kExitSuccess : kExitBadInput;
  }
  return options;
}

}  // namespace corvane::console
