// XMLProperty is the settings table of one tool, kept in the file "{tool}Properties.xml" of the
// settings directory (the engine property "htmlroot.dir", else "user.dir", else the working
// directory). There is one table per tool name for the process: getPropertyObject makes it on
// first request, moving an older "{tool}.xml.properties" to the new name, and hands the same
// object out afterwards, content included.
//
// Every change writes the whole file: the text goes to a temporary file in the same directory,
// which is then renamed over the old one, so a crash never leaves half a file behind. A file
// that cannot be read is kept beside as "{file}.unreadable" before it is ever written over.
// Any thread; one lock per table serialises its content and its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/common/error_kind.h"
#include "engine/configuration/xml_property_format.h"

namespace corvane::runtime {

// A tool name that would put the settings file anywhere but in the settings directory.
class InvalidToolName : public std::invalid_argument, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::INVALID_TOOL_NAME; }
  using std::invalid_argument::invalid_argument;
};

// Throws InvalidToolName unless `name` is a plain file name: not empty or blank, not "." or "..",
// without path separators or control characters.
void checkToolName(const std::string& name);

// Where the settings files live, by the engine properties as they stand now.
std::filesystem::path settingsDirectory();

class XMLProperty {
 public:
  // The table of tool `name`. Throws InvalidToolName.
  static std::shared_ptr<XMLProperty> getPropertyObject(const std::string& name);

  XMLProperty(std::string name, std::filesystem::path file);
  XMLProperty(const XMLProperty&) = delete;
  XMLProperty& operator=(const XMLProperty&) = delete;

  const std::string& getName() const { return name_; }
  const std::filesystem::path& getFile() const { return file_; }
  // Whether the file exists.
  bool fileSaved() const;
  // The file's modification time in milliseconds since 1970, 0 without file.
  std::int64_t getFileDate() const;
  // Makes the next init() prefer the project's defaults on the resource path over the file.
  void requestRefresh(bool flag);

  // Fills the table from the file, or from the project's defaults "{tool}Properties.xml" on the
  // resource path when a refresh was asked or there is no file. False, with a log line, when
  // the file exists but is no readable settings file: none of its values are taken then.
  [[nodiscard]] bool init();

  // Stores the value and writes the file; answers the value it replaced.
  std::optional<XMLPropertyValue> setProperty(const std::string& key, XMLPropertyValue value);
  // Stores every entry in turn, then writes the file once.
  void setProperties(const XMLPropertyEntries& entries);
  // Writes the file; false, with a log line, when it could not be written.
  [[nodiscard]] bool encode();

  std::optional<XMLPropertyValue> getProperty(const std::string& key) const;
  XMLPropertyEntries getProperties() const;

  bool isDouble(const std::string& key) const;
  bool isInteger(const std::string& key) const;
  bool isNumber(const std::string& key) const;
  // A number entry converted as a narrowing cast would; 0 for anything else.
  double doubleValue(const std::string& key) const;
  float floatValue(const std::string& key) const;
  std::int64_t longValue(const std::string& key) const;
  std::int32_t intValue(const std::string& key) const;
  std::int16_t shortValue(const std::string& key) const;
  std::int8_t byteValue(const std::string& key) const;

 private:
  template <class Number>
  Number numberValue(const std::string& key) const;
  void storeLocked(const std::string& key, XMLPropertyValue value, std::optional<XMLPropertyValue>* replaced);
  [[nodiscard]] bool encodeLocked() const;
  // Takes the entries of a text; false when it is no readable settings file.
  [[nodiscard]] bool takeLocked(std::string_view text, const std::string& source);

  const std::string name_;
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  XMLPropertyEntries entries_;
  bool refresh_ = false;
};

}  // namespace corvane::runtime
