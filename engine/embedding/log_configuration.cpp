#include "engine/embedding/log_configuration.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/helpers/bytearrayinputstream.h>
#include <log4cxx/helpers/optionconverter.h>
#include <log4cxx/helpers/properties.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/propertyconfigurator.h>
#include <log4cxx/spi/loggingevent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "engine/embedding/buffered_rolling_file_appender.h"

namespace corvane::embedding {
namespace {

using log4cxx::helpers::Properties;

constexpr std::string_view kAppenderPrefix = "log4j.appender.";
// log4cxx rolls at most this many files and keeps fewer, with a line of its own, when told more.
constexpr long long kMostRolledFiles = 13;
// The keys whose values list appenders after a level: "LEVEL, A, B".
constexpr std::string_view kLoggerKeys[] = {"log4j.rootLogger", "log4j.rootCategory"};
constexpr std::string_view kLoggerPrefixes[] = {"log4j.logger.", "log4j.category."};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<long long> digits(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A size as log4cxx reads it: a count of bytes, or one followed by KB, MB or GB; at most what
// its size type holds on every platform.
bool isFileSize(std::string_view text) {
  std::string_view number = text;
  long long unit = 1;
  if (number.size() > 2) {
    const std::string_view suffix = number.substr(number.size() - 2);
    if (equalsIgnoringCase(suffix, "KB")) unit = 1LL << 10;
    if (equalsIgnoringCase(suffix, "MB")) unit = 1LL << 20;
    if (equalsIgnoringCase(suffix, "GB")) unit = 1LL << 30;
    if (unit != 1) number.remove_suffix(2);
  }
  const auto value = digits(number);
  return value && *value > 0 && *value <= 0x7fffffffLL / unit;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void load(std::string_view text, Properties& properties) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  properties.load(std::make_shared<log4cxx::helpers::ByteArrayInputStream>(bytes));
}

// log4cxx's rolling file appender, by any of the names it takes ("org.apache.log4j.RollingFileAppender",
// "org.apache.log4j.rolling.RollingFileAppender"): it finds a class by the last part of its name.
bool namesRollingFileAppender(std::string_view className) {
  className = trimmed(className);
  if (const auto dot = className.rfind('.'); dot != std::string_view::npos) className.remove_prefix(dot + 1);
  return equalsIgnoringCase(className, "RollingFileAppender");
}

// Each rolling file appender becomes the buffered one, which writes the same bytes to the same
// files with fewer writes.
void bufferRollingFiles(Properties& properties) {
  BufferedRollingFileAppender::registerClass();
  for (const std::string& key : properties.propertyNames()) {
    if (!key.starts_with(kAppenderPrefix) || key.find('.', kAppenderPrefix.size()) != std::string::npos) continue;
    if (namesRollingFileAppender(properties.getProperty(key))) {
      properties.setProperty(key, BufferedRollingFileAppender::kClassName);
    }
  }
}

// The names of the appenders that write to a file, with the file they name.
std::vector<std::pair<std::string, std::string>> fileAppenders(Properties& properties) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& key : properties.propertyNames()) {
    const std::string_view name = std::string_view(key).substr(0, key.rfind('.'));
    if (!key.starts_with(kAppenderPrefix) || name.size() <= kAppenderPrefix.size()) continue;
    const std::string_view appender = name.substr(kAppenderPrefix.size());
    if (appender.find('.') != std::string_view::npos) continue;
    if (!equalsIgnoringCase(std::string_view(key).substr(name.size() + 1), "File")) continue;
    const std::string file = std::string(trimmed(log4cxx::helpers::OptionConverter::findAndSubst(key, properties)));
    if (!file.empty()) found.emplace_back(appender, file);
  }
  return found;
}

// Why `file` cannot be opened for appending, or nothing when it can. Opening creates it, as the
// appender would, in a directory made first when missing, as the appender does.
std::optional<std::string> whyNotWritable(const std::filesystem::path& file) {
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  errno = 0;
  std::FILE* opened = std::fopen(file.string().c_str(), "a");
  if (opened != nullptr) {
    std::fclose(opened);
    return std::nullopt;
  }
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot be opened");
}

// `list` ("LEVEL, A, B") without the appenders in `dropped`.
std::string withoutAppenders(std::string_view list, const std::set<std::string, std::less<>>& dropped) {
  std::string kept;
  bool first = true;
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view entry = trimmed(list.substr(0, comma));
    if (first || !dropped.contains(entry)) {
      if (!first) kept += ", ";
      kept += entry;
    }
    first = false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return kept;
}

bool listsAppenders(std::string_view key) {
  return std::any_of(std::begin(kLoggerKeys), std::end(kLoggerKeys), [&](auto k) { return key == k; }) ||
         std::any_of(std::begin(kLoggerPrefixes), std::end(kLoggerPrefixes), [&](auto p) { return key.starts_with(p); });
}

// Copies `properties` into `kept`, leaving out the appenders in `dropped`.
void copyWithoutAppenders(Properties& properties, const std::set<std::string, std::less<>>& dropped,
                          Properties& kept) {
  for (const std::string& key : properties.propertyNames()) {
    if (key.starts_with(kAppenderPrefix)) {
      const std::string_view rest = std::string_view(key).substr(kAppenderPrefix.size());
      const std::string_view appender = rest.substr(0, rest.find('.'));
      if (dropped.contains(appender)) continue;
    }
    const std::string value = properties.getProperty(key);
    kept.setProperty(key, listsAppenders(key) ? withoutAppenders(value, dropped) : value);
  }
}

// Where the lines of a logger go whose only appender was left out: without one log4cxx takes
// the configuration for a mistake and says so on standard error, after the warning that said why.
class DiscardingAppender final : public log4cxx::AppenderSkeleton {
 public:
  void close() override {}
  bool requiresLayout() const override { return false; }

 protected:
  void append(const log4cxx::spi::LoggingEventPtr&, log4cxx::helpers::Pool&) override {}
};

void discardWhereNothingWrites() {
  const auto discarding = std::make_shared<DiscardingAppender>();
  const auto root = log4cxx::LogManager::getRootLogger();
  if (root->getAllAppenders().empty()) root->addAppender(discarding);
  for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) {
    if (!logger->getAdditivity() && logger->getAllAppenders().empty()) logger->addAppender(discarding);
  }
}

// log4cxx 1.0 frees a rolling appender's policy through the wrong type when the appender goes,
// at a new configuration or at the process's exit: harmless with the system's allocator, but
// undefined, and the sanitizers stop the process there. The appenders a configuration makes
// therefore live as long as the process; a process configures once.
void keepAppenders() {
  static std::mutex mutex;
  static auto* const kept = new std::vector<log4cxx::AppenderPtr>();  // never destroyed, see above
  const std::lock_guard lock(mutex);
  const auto keep = [](const log4cxx::LoggerPtr& logger) {
    for (const auto& appender : logger->getAllAppenders()) {
      if (std::find(kept->begin(), kept->end(), appender) == kept->end()) kept->push_back(appender);
    }
  };
  keep(log4cxx::LogManager::getRootLogger());
  for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) keep(logger);
}

}  // namespace

LogFileLimits LogFileLimits::fromEngineProperties(const EngineProperties& properties, std::ostream& warnings) {
  LogFileLimits limits;
  if (const auto size = properties.get(std::string(kMaxFileSizeKey))) {
    if (isFileSize(trimmed(*size))) {
      limits.maxFileSize = trimmed(*size);
    } else {
      warnings << kMaxFileSizeKey << ": \"" << *size << "\" is no file size (such as 10MB); " << limits.maxFileSize
               << " is used\n";
    }
  }
  if (const auto count = properties.get(std::string(kMaxBackupIndexKey))) {
    const auto value = digits(trimmed(*count));
    if (value && *value >= 0 && *value <= kMostRolledFiles) {
      limits.maxBackupIndex = static_cast<int>(*value);
    } else {
      warnings << kMaxBackupIndexKey << ": \"" << *count << "\" is no count of files from 0 to " << kMostRolledFiles << "; "
               << limits.maxBackupIndex << " is used\n";
    }
  }
  return limits;
}

std::string withLogFileLimits(std::string text, const LogFileLimits& limits) {
  replaceAll(text, "${" + std::string(LogFileLimits::kMaxFileSizeKey) + "}", limits.maxFileSize);
  replaceAll(text, "${" + std::string(LogFileLimits::kMaxBackupIndexKey) + "}", std::to_string(limits.maxBackupIndex));
  return text;
}

void makeLogLevels() {
  log4cxx::Logger::getRootLogger();
  for (const auto& level : {log4cxx::Level::getFatal(), log4cxx::Level::getError(), log4cxx::Level::getWarn(),
                            log4cxx::Level::getInfo(), log4cxx::Level::getDebug(), log4cxx::Level::getTrace(),
                            log4cxx::Level::getOff(), log4cxx::Level::getAll()}) {
    level->toString();
  }
}

void configureLogging(std::string_view text, std::ostream& warnings) {
  makeLogLevels();
  Properties properties;
  load(text, properties);
  bufferRollingFiles(properties);
  std::set<std::string, std::less<>> dropped;
  for (const auto& [appender, file] : fileAppenders(properties)) {
    if (const auto reason = whyNotWritable(file)) {
      warnings << "Log file \"" << file << "\" cannot be opened (" << *reason
               << "); the library goes on without it\n";
      dropped.insert(appender);
    }
  }
  log4cxx::LogManager::resetConfiguration();
  if (dropped.empty()) {
    log4cxx::PropertyConfigurator::configure(properties);
  } else {
    Properties kept;
    copyWithoutAppenders(properties, dropped, kept);
    log4cxx::PropertyConfigurator::configure(kept);
    discardWhereNothingWrites();
  }
  keepAppenders();
}

void configureLogging(const ResourcePath& path, const EngineProperties& properties) {
  const auto text = path.read("log4j.properties");
  if (!text) return;
  configureLogging(withLogFileLimits(*text, LogFileLimits::fromEngineProperties(properties, std::cerr)), std::cerr);
}

}  // namespace corvane::embedding
