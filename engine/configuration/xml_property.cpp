#include "engine/configuration/xml_property.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/common/platform.h"
#include "engine/configuration/atomic_file.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/runtime.h"

namespace corvane::runtime {
namespace {

namespace fs = std::filesystem;

log4cxx::LoggerPtr propertyLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("XMLProperty");
  return instance;
}

// Far above any settings file; a larger file is refused instead of read into memory.
constexpr std::uintmax_t kMaxFileBytes = 8u << 20;

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::optional<std::string> engineDirectory(const std::string& key) {
  auto value = embedding::EngineProperties::global().get(key);
  if (!value || isBlank(*value)) return std::nullopt;
  return value;
}

std::string fileNameOf(const std::string& tool) { return tool + "Properties.xml"; }

// The content of a file, or nothing (logged) when it cannot be read or is far too large.
std::optional<std::string> readText(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) {
    LOG4CXX_ERROR(propertyLog(), "Cannot read " << file.string() << ": " << error.message());
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    LOG4CXX_ERROR(propertyLog(), "Cannot read " << file.string() << ": " << size << " bytes is far too large for a settings file");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    LOG4CXX_ERROR(propertyLog(), "Cannot read " << file.string());
    return std::nullopt;
  }
  return content.str();
}

// An older file under the former name becomes the file, unless there is a file already.
void moveFormerFile(const std::string& tool, const fs::path& file) {
  const fs::path former = file.parent_path() / (tool + ".xml.properties");
  std::error_code error;
  if (!fs::is_regular_file(former, error)) return;
  if (fs::exists(file, error)) {
    LOG4CXX_WARN(propertyLog(), "Both " << former.string() << " and " << file.string() << " exist; the older file is left as it is");
    return;
  }
  fs::rename(former, file, error);
  if (error) {
    LOG4CXX_ERROR(propertyLog(), "Cannot move " << former.string() << " to " << file.string() << ": " << error.message());
  } else {
    LOG4CXX_INFO(propertyLog(), "Moved " << former.string() << " to " << file.string());
  }
}

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<XMLProperty>> tables;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

template <class Number>
std::optional<Number> numberOf(const XMLPropertyValue& value) {
  if (const auto* v = std::get_if<std::int32_t>(&value)) return static_cast<Number>(*v);
  if (const auto* v = std::get_if<double>(&value)) {
    if constexpr (std::is_integral_v<Number>) {
      // Out-of-range doubles would be undefined behaviour in a plain cast.
      if (!(*v >= static_cast<double>(std::numeric_limits<Number>::min()) &&
            *v <= static_cast<double>(std::numeric_limits<Number>::max()))) {
        return Number{0};
      }
    }
    return static_cast<Number>(*v);
  }
  if (const auto* v = std::get_if<std::int8_t>(&value)) return static_cast<Number>(*v);
  return std::nullopt;
}

}  // namespace

void checkToolName(const std::string& name) {
  const auto refuse = [&](const std::string& why) {
    throw InvalidToolName("The tool name \"" + name + "\" " + why + "; the settings file needs a plain file name");
  };
  if (isBlank(name)) refuse("is empty");
  if (name == "." || name == "..") refuse("names a directory");
  for (const char c : name) {
    if (c == '/' || c == '\\') refuse("holds a path separator");
    if (static_cast<unsigned char>(c) < ' ') refuse("holds a control character");
  }
}

fs::path settingsDirectory() {
  if (auto dir = engineDirectory("htmlroot.dir")) return *dir;
  if (auto dir = engineDirectory("user.dir")) return *dir;
  return fs::current_path();
}

std::shared_ptr<XMLProperty> XMLProperty::getPropertyObject(const std::string& name) {
  checkToolName(name);
  auto& tables = registry();
  const std::lock_guard lock(tables.mutex);
  auto& table = tables.tables[name];
  if (!table) {
    // The directory separator is added by the path join.
    const fs::path file = settingsDirectory() / fileNameOf(name);
    moveFormerFile(name, file);
    table = std::make_shared<XMLProperty>(name, file);
  }
  return table;
}

XMLProperty::XMLProperty(std::string name, fs::path file) : name_(std::move(name)), file_(std::move(file)) {}

bool XMLProperty::fileSaved() const {
  std::error_code error;
  return fs::exists(file_, error);
}

std::int64_t XMLProperty::getFileDate() const {
  std::error_code error;
  const auto time = fs::last_write_time(file_, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

void XMLProperty::requestRefresh(bool flag) {
  const std::lock_guard lock(mutex_);
  refresh_ = flag;
}

bool XMLProperty::init() {
  const std::lock_guard lock(mutex_);
  const bool haveFile = fileSaved();
  if (std::exchange(refresh_, false) || !haveFile) {
    const auto* runtime = embedding::Runtime::instance();
    const auto defaults = runtime ? runtime->resourcePath().findFile(fileNameOf(name_)) : std::nullopt;
    if (defaults) {
      if (const auto text = readText(*defaults); text && takeLocked(*text, defaults->string())) return true;
    }
  }
  if (!haveFile) return true;
  const auto text = readText(file_);
  if (text && takeLocked(*text, file_.string())) return true;
  if (text) {
    // Kept before anything writes over it: the values in it are not lost.
    fs::path copy = file_;
    copy += ".unreadable";
    try {
      platform::writeFileNoFollow(copy, *text);
      LOG4CXX_ERROR(propertyLog(), file_.string() << " is no readable settings file; it is kept as " << copy.string()
                                                  << " and the values in effect are used");
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(propertyLog(), "Cannot keep a copy of " << file_.string() << ": " << error.what());
    }
  }
  return false;
}

bool XMLProperty::takeLocked(std::string_view text, const std::string& source) {
  auto reading = decodeXMLProperties(text);
  for (const auto& problem : reading.problems) {
    LOG4CXX_WARN(propertyLog(), source << ": " << problem);
  }
  if (!reading.wellFormed) return false;
  for (auto& [key, value] : reading.entries) storeLocked(key, std::move(value), nullptr);
  return true;
}

void XMLProperty::storeLocked(const std::string& key, XMLPropertyValue value, std::optional<XMLPropertyValue>* replaced) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.key == key; });
  if (found == entries_.end()) {
    entries_.push_back({key, std::move(value)});
    return;
  }
  if (replaced) *replaced = std::move(found->value);
  found->value = std::move(value);
}

std::optional<XMLPropertyValue> XMLProperty::setProperty(const std::string& key, XMLPropertyValue value) {
  const std::lock_guard lock(mutex_);
  std::optional<XMLPropertyValue> replaced;
  storeLocked(key, std::move(value), &replaced);
  // A failed write is logged; the value holds in memory and the next write carries it.
  (void)encodeLocked();
  return replaced;
}

void XMLProperty::setProperties(const XMLPropertyEntries& entries) {
  const std::lock_guard lock(mutex_);
  for (const auto& [key, value] : entries) storeLocked(key, value, nullptr);
  // As in setProperty: logged, and kept in memory for the next write.
  (void)encodeLocked();
}

bool XMLProperty::encode() {
  const std::lock_guard lock(mutex_);
  return encodeLocked();
}

bool XMLProperty::encodeLocked() const {
  try {
    replaceFile(file_, encodeXMLProperties(entries_));
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(propertyLog(), "Cannot write " << file_.string() << ": " << error.what());
    return false;
  }
}

std::optional<XMLPropertyValue> XMLProperty::getProperty(const std::string& key) const {
  const std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.key == key) return entry.value;
  }
  return std::nullopt;
}

XMLPropertyEntries XMLProperty::getProperties() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

bool XMLProperty::isDouble(const std::string& key) const {
  const auto value = getProperty(key);
  return value && std::holds_alternative<double>(*value);
}

bool XMLProperty::isInteger(const std::string& key) const {
  const auto value = getProperty(key);
  return value && std::holds_alternative<std::int32_t>(*value);
}

bool XMLProperty::isNumber(const std::string& key) const {
  const auto value = getProperty(key);
  return value && numberOf<double>(*value).has_value();
}

template <class Number>
Number XMLProperty::numberValue(const std::string& key) const {
  const auto value = getProperty(key);
  return value ? numberOf<Number>(*value).value_or(Number{0}) : Number{0};
}

double XMLProperty::doubleValue(const std::string& key) const { return numberValue<double>(key); }
float XMLProperty::floatValue(const std::string& key) const { return numberValue<float>(key); }
std::int64_t XMLProperty::longValue(const std::string& key) const { return numberValue<std::int64_t>(key); }
std::int32_t XMLProperty::intValue(const std::string& key) const { return numberValue<std::int32_t>(key); }
std::int16_t XMLProperty::shortValue(const std::string& key) const { return numberValue<std::int16_t>(key); }
std::int8_t XMLProperty::byteValue(const std::string& key) const { return numberValue<std::int8_t>(key); }

}  // namespace corvane::runtime
