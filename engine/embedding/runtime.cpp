/*
 * Turns option texts into the process's one runtime. Runtime::create parses the options, sets the
 * properties they name, builds the runtime around the resource path, configures logging and only
 * then publishes the pointer that instance() reads. A mutex serializes creators; readers need just
 * the atomic pointer.
 */
#include "engine/embedding/runtime.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "engine/embedding/debug_print.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/log_configuration.h"

namespace corvane::embedding {
namespace {

constexpr std::string_view kClassPathOption = "-Djava.class.path=";

struct ParsedOptions {
  std::optional<std::string> classPath;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> ignored;
};

// -X is matched as a prefix, so -Xmx512m and -XX:+UseG1GC both pass, while -ea must match exactly:
// -ea:foo is refused.
bool isIgnoredTuningOption(std::string_view option) {
  return option.starts_with("-X") || option.starts_with("-verbose") || option == "-ea" ||
         option == "-server";
}

ParsedOptions parseOptions(const std::vector<std::string>& options) {
  ParsedOptions parsed;
  for (const std::string& option : options) {
    const std::string_view text(option);
    // Tested before the general -D case, which would otherwise take the class path for an engine
    // property. If the option is repeated, the last one counts.
    if (text.starts_with(kClassPathOption)) {
      parsed.classPath = std::string(text.substr(kClassPathOption.size()));
    } else if (text.starts_with("-D") && text.size() > 2) {
      const std::string_view assignment = text.substr(2);
      // The first equals sign splits, so -Da=b=c sets a to b=c.
      const size_t equals = assignment.find('=');
      if (equals == 0) throw RuntimeCreationError("Invalid property option: " + option);
      parsed.properties.emplace_back(std::string(assignment.substr(0, equals)),
                                     equals == std::string_view::npos
                                         ? std::string()
                                         : std::string(assignment.substr(equals + 1)));
    } else if (isIgnoredTuningOption(text)) {
      parsed.ignored.push_back(option);
    } else {
      throw RuntimeCreationError("Unrecognized option: " + option);
    }
  }
  return parsed;
}

std::mutex creationMutex;
std::atomic<Runtime*> theRuntime{nullptr};

}  // namespace

Runtime& Runtime::create(const std::vector<std::string>& options, bool debug) {
  std::lock_guard lock(creationMutex);
  if (theRuntime.load() != nullptr) {
    throw RuntimeCreationError("a runtime already exists in this process");
  }
  // Throws on a refused option before any property is touched.
  ParsedOptions parsed = parseOptions(options);
  auto& properties = EngineProperties::global();
  for (auto& [key, value] : parsed.properties) properties.set(key, std::move(value));
  if (debug) properties.set("corvane.debuglevel", std::to_string(kMostVerboseDebugLevel));

  // Owned by the process for its whole life: the runtime is never destroyed.
  static std::unique_ptr<Runtime> holder;
  holder = std::make_unique<Runtime>(Key{}, ResourcePath::fromClassPath(parsed.classPath.value_or("")));
  // Needs the properties set above, which hold the log limits, and must precede the logging of
  // ignored options below.
  configureLogging(holder->resourcePath_, properties);

  const auto logger = log4cxx::Logger::getLogger("Runtime");
  for (const std::string& option : parsed.ignored) {
    const std::string line = "Ignoring runtime option without meaning here: " + option;
    LOG4CXX_DEBUG(logger, line);
    debugPrint(1, line);
  }
  // Stored last, so a throw above leaves instance() at nullptr.
  theRuntime.store(holder.get());
  return *holder;
}

Runtime* Runtime::instance() { return theRuntime.load(); }

}  // namespace corvane::embedding
