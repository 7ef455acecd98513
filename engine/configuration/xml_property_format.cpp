#include "engine/configuration/xml_property_format.h"

#include <charconv>
#include <optional>

#include <pugixml.hpp>

#include "engine/common/number_text.h"

namespace corvane::runtime {
namespace {

constexpr std::string_view kHashtableClass = "java.util.Hashtable";
constexpr std::string_view kColorClass = "Color";

void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void appendElement(std::string& out, std::string_view indent, std::string_view name, std::string_view text) {
  out.append(indent).append("<").append(name).append(">");
  out.append(text);
  out.append("</").append(name).append(">\n");
}

struct ValueWriter {
  std::string& out;
  static constexpr std::string_view kIndent = "    ";

  void operator()(std::monostate) const { appendElement(out, kIndent, "string", ""); }
  void operator()(const std::string& text) const {
    std::string escaped;
    appendEscaped(escaped, text);
    appendElement(out, kIndent, "string", escaped);
  }
  void operator()(std::int32_t value) const { appendElement(out, kIndent, "int", std::to_string(value)); }
  void operator()(double value) const { appendElement(out, kIndent, "double", common::javaDoubleText(value)); }
  void operator()(bool value) const { appendElement(out, kIndent, "boolean", value ? "true" : "false"); }
  void operator()(std::int8_t value) const { appendElement(out, kIndent, "byte", std::to_string(value)); }
  void operator()(const dataflow::Color& color) const {
    out.append(kIndent).append("<object class=\"Color\">\n");
    for (const int part : {int{color.red}, int{color.green}, int{color.blue}, 255}) {
      appendElement(out, "     ", "int", std::to_string(part));
    }
    out.append(kIndent).append("</object>\n");
  }
};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
  text = trimmed(text);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::int8_t> parseByte(std::string_view text) {
  const auto wide = parseNumber<int>(text);
  if (!wide || *wide < -128 || *wide > 127) return std::nullopt;
  return static_cast<std::int8_t>(*wide);
}

// One value element of an entry. Nothing, with a problem noted, for what the format lacks.
class ValueReader {
 public:
  explicit ValueReader(std::vector<std::string>& problems) : problems_(problems) {}

  // False when the element cannot be read, which spoils its entry; `value` stays empty for an
  // empty text, which gives no value.
  bool read(const pugi::xml_node& element, std::optional<XMLPropertyValue>& value) {
    const std::string_view name = element.name();
    const std::string_view text = element.text().get();
    if (name == "string") {
      if (!text.empty()) value = std::string(text);
      return true;
    }
    if (name == "int") return take(parseNumber<std::int32_t>(text), name, text, value);
    if (name == "double") return take(parseNumber<double>(text), name, text, value);
    if (name == "byte") return take(parseByte(text), name, text, value);
    if (name == "boolean") {
      value = trimmed(text) == "true";
      return true;
    }
    if (name == "object" && std::string_view(element.attribute("class").value()) == kColorClass) {
      return readColor(element, value);
    }
    if (name == "object") {
      problems_.push_back("an object of the unknown class \"" + std::string(element.attribute("class").value()) +
                          "\" is not read");
    } else {
      problems_.push_back("the element <" + std::string(name) + "> is not part of a settings file");
    }
    return false;
  }

 private:
  template <class Number>
  bool take(std::optional<Number> number, std::string_view name, std::string_view text,
            std::optional<XMLPropertyValue>& value) {
    if (!number) {
      problems_.push_back("\"" + std::string(text) + "\" is no " + std::string(name) + " value");
      return false;
    }
    value = *number;
    return true;
  }

  bool readColor(const pugi::xml_node& element, std::optional<XMLPropertyValue>& value) {
    std::vector<int> parts;
    for (const auto& part : element.children("int")) {
      const auto number = parseNumber<int>(part.text().get());
      if (!number || *number < 0 || *number > 255) break;
      parts.push_back(*number);
    }
    if (parts.size() < 3) {
      problems_.push_back("a colour needs its red, green and blue parts");
      return false;
    }
    value = dataflow::Color{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                            static_cast<std::uint8_t>(parts[2])};
    return true;
  }

  std::vector<std::string>& problems_;
};

void store(XMLPropertyEntries& entries, std::string key, XMLPropertyValue value) {
  for (auto& entry : entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries.push_back({std::move(key), std::move(value)});
}

void readPut(const pugi::xml_node& put, XMLPropertyReading& reading) {
  ValueReader reader(reading.problems);
  std::vector<XMLPropertyValue> values;
  for (const auto& element : put.children()) {
    if (element.type() != pugi::node_element) continue;
    std::optional<XMLPropertyValue> value;
    if (!reader.read(element, value)) return;
    if (value) values.push_back(std::move(*value));
  }
  if (values.empty()) return;
  // A put of one value stores it as a key with the empty text.
  XMLPropertyValue value = values.size() == 1 ? XMLPropertyValue(std::string()) : values.back();
  const XMLPropertyValue& key = values[values.size() == 1 ? 0 : values.size() - 2];
  const auto* keyText = std::get_if<std::string>(&key);
  if (keyText == nullptr) {
    reading.problems.push_back("an entry whose key is no text is not read");
    return;
  }
  if (trimmed(*keyText).empty()) return;
  store(reading.entries, *keyText, std::move(value));
}

}  // namespace

std::string encodeXMLProperties(const XMLPropertyEntries& entries) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<java version=\"1.4.0\" class=\"java.beans.XMLDecoder\">\n"
                    " <object class=\"java.util.Hashtable\">\n";
  for (const auto& [key, value] : entries) {
    out += "  <void method=\"put\">\n";
    // Keys are escaped like texts, so a key read back from a file can never break the document.
    ValueWriter{out}(key);
    std::visit(ValueWriter{out}, value);
    out += "  </void>\n";
  }
  out += " </object>\n</java>\n";
  return out;
}

XMLPropertyReading decodeXMLProperties(std::string_view text) {
  XMLPropertyReading reading;
  pugi::xml_document document;
  // Only the five predefined escapes and character references are decoded; a document type is
  // skipped, so no entity it declares is ever expanded. Text is taken byte for byte.
  constexpr unsigned kOptions = pugi::parse_escapes | pugi::parse_ws_pcdata_single;
  const auto result = document.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
  if (!result) {
    reading.problems.push_back(std::string(result.description()) + " at byte " + std::to_string(result.offset));
    return reading;
  }
  reading.wellFormed = true;
  const auto table = document.find_node([](const pugi::xml_node& node) {
    return std::string_view(node.name()) == "object" &&
           std::string_view(node.attribute("class").value()) == kHashtableClass;
  });
  if (!table) {
    reading.problems.push_back("the document holds no settings table");
    return reading;
  }
  for (const auto& element : table.children()) {
    if (element.type() != pugi::node_element) continue;
    if (std::string_view(element.name()) != "void" || std::string_view(element.attribute("method").value()) != "put") {
      reading.problems.push_back("the element <" + std::string(element.name()) + "> of the table is not read");
      continue;
    }
    readPut(element, reading);
  }
  return reading;
}

std::string textOf(const XMLPropertyValue& value) {
  struct Text {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return common::javaDoubleText(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int8_t v) const { return std::to_string(v); }
    std::string operator()(const dataflow::Color& c) const {
      return "Color[r=" + std::to_string(c.red) + ",g=" + std::to_string(c.green) + ",b=" +
             std::to_string(c.blue) + "]";
    }
  };
  return std::visit(Text{}, value);
}

}  // namespace corvane::runtime
