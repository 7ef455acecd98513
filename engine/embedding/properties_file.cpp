/*
 * Turns the bytes of a properties file into key and value pairs and stores them as engine
 * properties. The text passes through three stages: naturalLines splits it at line ends,
 * logicalLines joins continued lines and drops comments, and parsePropertiesText cuts each logical
 * line into key and value, resolving the escapes of both. applyPropertiesFile parses everything
 * before it sets the first property, so a malformed escape leaves the properties as they were.
 */
#include "engine/embedding/properties_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/common/utf8.h"
#include "engine/embedding/engine_properties.h"

namespace corvane::embedding {
namespace {

namespace fs = std::filesystem;

// Far above any property file.
constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The views point into `text`, which must outlive them. CR, LF and CR LF each end one line, and a
// line end that closes the text adds no empty line.
std::vector<std::string_view> naturalLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

// Joins natural lines into logical ones: a line ending in an odd number of backslashes goes on
// with the next line, whose leading white space is dropped. Comment and blank lines are left out.
std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool continuing = false;
  for (std::string_view natural : naturalLines(text)) {
    while (!natural.empty() && isWhite(natural.front())) natural.remove_prefix(1);
    // Tested only where a logical line starts: after a continuation, a '#' is part of the text and
    // a blank line ends the logical line.
    if (!continuing && (natural.empty() || natural.front() == '#' || natural.front() == '!')) continue;
    size_t backslashes = 0;
    while (backslashes < natural.size() && natural[natural.size() - 1 - backslashes] == '\\') ++backslashes;
    // Backslashes pair up as escapes, so only an odd one continues the line: two at the end are
    // one escaped backslash, three are that plus a continuation, whose backslash is removed.
    continuing = backslashes % 2 == 1;
    if (continuing) natural.remove_suffix(1);
    line.append(natural);
    if (!continuing) lines.push_back(std::exchange(line, {}));
  }
  if (continuing) lines.push_back(line);
  return lines;
}

// Expects `at` just past the 'u' and moves it past four hex digits, each shifting in four bits:
// 00e9 gives 0xE9. `at` stays put when it throws.
char32_t hexEscape(std::string_view line, size_t& at) {
  if (at + 4 > line.size()) throw std::invalid_argument("Malformed \\uxxxx encoding.");
  char32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = line[at + i];
    code <<= 4;
    if (c >= '0' && c <= '9') code |= static_cast<char32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') code |= static_cast<char32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') code |= static_cast<char32_t>(c - 'A' + 10);
    else throw std::invalid_argument("Malformed \\uxxxx encoding.");
  }
  at += 4;
  return code;
}

// Reads escapes from `at` until `stop` says a key ends (or to the end for a value).
template <class Stop>
std::string unescape(std::string_view line, size_t& at, Stop stop) {
  std::string out;
  while (at < line.size()) {
    const char c = line[at];
    if (c != '\\') {
      if (stop(c)) break;
      // Bytes are ISO 8859-1 characters.
      common::appendUtf8(out, static_cast<unsigned char>(c));
      ++at;
      continue;
    }
    ++at;
    if (at == line.size()) break;
    // An escaped character is taken without asking `stop`, so `a\=b=c` has the key "a=b" and the
    // value "c".
    const char escaped = line[at++];
    switch (escaped) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'u': common::appendUtf8(out, hexEscape(line, at)); break;
      default: common::appendUtf8(out, static_cast<unsigned char>(escaped));
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parsePropertiesText(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& line : logicalLines(text)) {
    size_t at = 0;
    std::string key = unescape(line, at, [](char c) { return c == '=' || c == ':' || isWhite(c); });
    while (at < line.size() && isWhite(line[at])) ++at;
    // At most one separator is skipped, so "a = = b" gives the value "= b"; "a b" needs none, and
    // "a" alone has an empty value.
    if (at < line.size() && (line[at] == '=' || line[at] == ':')) ++at;
    while (at < line.size() && isWhite(line[at])) ++at;
    std::string value = unescape(line, at, [](char) { return false; });
    entries.emplace_back(std::move(key), std::move(value));
  }
  return entries;
}

bool applyPropertiesFile(const fs::path& file, bool replace) {
  std::error_code error;
  // With an error code this does not throw; a directory or a path that cannot be examined is
  // passed over like a missing file.
  if (!fs::is_regular_file(file, error)) return false;
  const auto size = fs::file_size(file, error);
  if (error) throw std::runtime_error("Cannot read " + file.string() + ": " + error.message());
  if (size > kMaxFileBytes) throw std::runtime_error("Cannot read " + file.string() + ": the file is far too large");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // Tests `in`, not `content`: copying an empty file sets the fail bit of `content`, yet such a
  // file is valid and has no entries.
  if (!in) throw std::runtime_error("Cannot read " + file.string());
  std::vector<std::pair<std::string, std::string>> entries;
  try {
    entries = parsePropertiesText(content.str());
  } catch (const std::invalid_argument& malformed) {
    throw std::runtime_error("Cannot read " + file.string() + ": " + malformed.what());
  }
  auto& properties = EngineProperties::global();
  for (auto& [key, value] : entries) {
    // For a key repeated in the file, the last value stays with `replace`; without it the first
    // does, because that one is already set when the next arrives.
    if (replace || !properties.get(key)) properties.set(key, std::move(value));
  }
  return true;
}

}  // namespace corvane::embedding
