#include "engine/gem/gem_model_json.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <atomic>

#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"
#include "engine/common/topic_text.h"
#include "engine/gem/detail/gem_model_fields.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::gem {
namespace {

using Json = nlohmann::json;

// Where in the document a value sits, rendered only when it is wrong ("vids[2].id").
struct Location {
  // Points into a caller's stack frame, so a Location must not outlive the call that made its
  // parent.
  const Location* parent = nullptr;
  std::string_view key;
  std::ptrdiff_t index = -1;  // an element of the parent list when not negative
};

// Renders the parents first. The root has no parent, key or index and gives empty text, which is
// why a top-level key gets no leading point.
std::string render(const Location& at) {
  std::string text = at.parent ? render(*at.parent) : std::string();
  if (at.index >= 0) return text + "[" + std::to_string(at.index) + "]";
  if (!text.empty()) text += '.';
  return text + std::string(at.key);
}

// A value quoted in an error, cut short so that a huge value cannot flood a log.
std::string shown(const Json& value) {
  constexpr std::size_t kLimit = 40;
  std::string text = value.dump();
  if (text.size() <= kLimit) return text;
  // text[cut] is the first byte dropped. If a three-byte character fills bytes 39 to 41, byte 40
  // is a continuation byte, so cut moves to 39 and the whole character goes.
  std::size_t cut = kLimit;
  // Never inside a UTF-8 sequence: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

// Being noreturn, it can end a function that returns a value without a dummy return.
[[noreturn]] void reject(const Location& at, const Json& value, std::string_view problem) {
  throw GemModelJsonError("Invalid GEM host model: \"" + render(at) + "\" " + shown(value) + " " +
                          std::string(problem));
}

// A number, or a string holding one ("12").
Json numberIn(const Json& value, const Location& at) {
  if (value.is_number()) return value;
  if (value.is_string()) {
    const auto number = common::parseJsonIfValid(value.get_ref<const std::string&>());
    if (number && number->is_number()) return *number;
  }
  reject(at, value, "is not a number");
}

template <class Integer>
Integer readInteger(const Json& value, const Location& at) {
  using Limits = std::numeric_limits<Integer>;
  const Json number = numberIn(value, at);
  // The unsigned case must come first: is_number_integer is also true for unsigned values, and one
  // above the int64 maximum would turn negative when read as signed.
  if (number.is_number_unsigned()) {
    const auto whole = number.get<std::uint64_t>();
    if (whole > static_cast<std::uint64_t>(Limits::max())) reject(at, value, "is out of range");
    return static_cast<Integer>(whole);
  }
  if (number.is_number_integer()) {
    const auto whole = number.get<std::int64_t>();
    if (whole < Limits::min() || whole > Limits::max()) reject(at, value, "is out of range");
    return static_cast<Integer>(whole);
  }
  // A whole number written with a fraction ("12.0") is still that number.
  const double real = number.get<double>();
  if (!std::isfinite(real) || std::trunc(real) != real) reject(at, value, "is not a whole number");
  // -min is a power of two and exact as a double, unlike max.
  const double lowest = static_cast<double>(Limits::min());
  // For a 32-bit field lowest is -2147483648, so 2147483647.0 passes and 2147483648.0 is refused.
  // The test must precede the cast, which is undefined for a value outside the type.
  if (real < lowest || real >= -lowest) reject(at, value, "is out of range");
  return static_cast<Integer>(real);
}

double readDouble(const Json& value, const Location& at) {
  const double real = numberIn(value, at).get<double>();
  if (!std::isfinite(real)) reject(at, value, "is out of range");
  return real;
}

// Only strings are read leniently: the string "1" gives false, but the number 1 is refused.
bool readBoolean(const Json& value, const Location& at) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) reject(at, value, "is not a boolean");
  // Any string but "true" (in any case) is false.
  const auto& text = value.get_ref<const std::string&>();
  return text.size() == 4 && common::javaLowerCase(text) == "true";
}

std::string readString(const Json& value, const Location& at) {
  if (value.is_string()) return value.get<std::string>();
  // A bare scalar is taken as its JSON text, so a name given as 12 becomes "12".
  if (value.is_number() || value.is_boolean()) return value.dump();
  reject(at, value, "is not a string");
}

// An unknown name means no type; the item then keeps the kind of its list.
std::optional<VariableType> readVariableType(const Json& value, const Location& at) {
  // Names match by exact case, so "ceid" counts as unknown. "UNKNOWN" is a known name and does
  // replace the kind of the list.
  const std::string name = readString(value, at);
  for (const VariableType type : {VariableType::UNKNOWN, VariableType::CEID, VariableType::RPTID}) {
    if (name == to_string(type)) return type;
  }
  return std::nullopt;
}

std::vector<std::int64_t> readIds(const Json& value, const Location& at) {
  if (!value.is_array()) reject(at, value, "is not a list");
  std::vector<std::int64_t> ids;
  ids.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Location element{&at, {}, static_cast<std::ptrdiff_t>(i)};
    // An id in a list has no default to fall back on, so null is refused here although a null
    // field is accepted.
    if (value[i].is_null()) reject(element, value[i], "is not an id");
    ids.push_back(readInteger<std::int64_t>(value[i], element));
  }
  return ids;
}

// The field's value, or nothing for null (the field keeps its default).
template <class T>
std::optional<T> readValue(const Json& value, const Location& at) {
  // Must come before the conversions, which refuse null.
  if (value.is_null()) return std::nullopt;
  // bool has to be tested before the integral branch, because it is an integral type too.
  if constexpr (std::is_same_v<T, bool>) {
    return readBoolean(value, at);
  } else if constexpr (std::is_integral_v<T>) {
    return readInteger<T>(value, at);
  } else if constexpr (std::is_same_v<T, double>) {
    return readDouble(value, at);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return readString(value, at);
  } else if constexpr (std::is_same_v<T, VariableType>) {
    return readVariableType(value, at);
  } else {
    // A field of a new type stops the build here until it gets a branch of its own.
    static_assert(std::is_same_v<T, std::vector<std::int64_t>>);
    return readIds(value, at);
  }
}

// Declared ahead because the calls are mutual: readFields calls readField, and readField for a
// list calls readFields for each item.
template <class Owner, class Fields>
void readFields(const Json& object, Owner& owner, const Fields& fields, const Location& at);

template <class Owner, class Get, class Set>
void readField(const Json& object, Owner& owner, const detail::Field<Get, Set>& field,
               const Location& at) {
  const auto found = object.find(std::string(field.key));
  if (found == object.end()) return;
  using Value = std::remove_cvref_t<std::invoke_result_t<Get, const Owner&>>;
  const Location here{&at, field.key};
  // The setter runs only when there is a value, so a missing key, a null or an unknown type name
  // leaves the owner as it was.
  if (auto value = readValue<Value>(*found, here)) std::invoke(field.set, owner, std::move(*value));
}

template <class Present, class Live, class Blank, class ItemFields>
void readField(const Json& object, GemHostModel& model,
               const detail::ListField<Present, Live, Blank, ItemFields>& list, const Location& at) {
  const auto found = object.find(std::string(list.key));
  // Returns before list.live is called, so a missing or null list leaves the model's list
  // untouched.
  if (found == object.end() || found->is_null()) return;
  const Location here{&at, list.key};
  if (!found->is_array()) reject(here, *found, "is not a list");
  auto& items = std::invoke(list.live, model);
  items.reserve(found->size());
  for (std::size_t i = 0; i < found->size(); ++i) {
    const Json& element = (*found)[i];
    const Location place{&here, {}, static_cast<std::ptrdiff_t>(i)};
    if (!element.is_object()) reject(place, element, "is not an object");
    // Each element starts as a fresh blank item, so keys it lacks keep that item's defaults and
    // nothing carries over from the element before.
    auto item = list.blank();
    readFields(element, item, list.itemFields, place);
    items.push_back(std::move(item));
  }
}

template <class Owner, class Fields>
void readFields(const Json& object, Owner& owner, const Fields& fields, const Location& at) {
  // Fields are read in table order, so when several are wrong the error names the first in the
  // table, not the first in the text.
  std::apply([&](const auto&... field) { (readField(object, owner, field, at), ...); }, fields);
}

// Data sources and topics are found without regard to case, so such items would share one.
void rejectNameCollisions(const GemHostModel& model) {
  // One map serves all the lists. Prefixes keep most kinds apart, but an entry of the event list
  // whose type is RPTID is named like a report and can clash with one.
  std::unordered_map<std::string, std::string> seen;  // lower-cased name -> name
  const auto check = [&seen](const auto& list) {
    if (!list) return;
    for (const auto& item : *list) {
      std::string name = item.getDataSourceName();
      // try_emplace leaves an existing entry alone, so first->second still holds the earlier
      // spelling for the message. "VID.Temp" and "VID.temp" clash; "VID.Temp" and "ALID.Temp" do
      // not.
      const auto [first, fresh] = seen.try_emplace(common::javaLowerCase(name), name);
      if (!fresh) {
        throw GemModelJsonError("Invalid GEM host model: the names \"" + first->second +
                                "\" and \"" + name + "\" are the same ignoring case");
      }
    }
  };
  check(model.vids());
  check(model.trids());
  check(model.alids());
  check(model.ceids());
  check(model.rptids());
  check(model.limitids());
}

// The host finds an item by its id within its list (a report's VIDs, an event's reports, an
// alarm), so a second item of the same id would never get a value of its own.
void rejectIdCollisions(const GemHostModel& model) {
  const auto check = [](const auto& list, std::string_view key) {
    if (!list) return;
    std::unordered_map<std::int64_t, std::size_t> seen;  // id -> index of its first item
    seen.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
      const auto& item = (*list)[i];
      const auto [first, fresh] = seen.try_emplace(item.getId(), i);
      if (fresh) continue;
      const auto place = [key](std::size_t index) { return std::string(key) + "[" + std::to_string(index) + "]"; };
      throw GemModelJsonError("Invalid GEM host model: \"" + place(i) + "\" (\"" + item.getName() +
                              "\") has the id " + std::to_string(item.getId()) + " of \"" + place(first->second) +
                              "\" (\"" + (*list)[first->second].getName() + "\")");
    }
  };
  check(model.vids(), "vids");
  check(model.trids(), "trids");
  check(model.alids(), "alids");
  check(model.ceids(), "ceids");
  check(model.rptids(), "rptids");
  check(model.limitids(), "limitids");
}

bool isSecsFormat(std::int32_t number) { return secs::formatCodeFromNumber(number).has_value(); }

// A format number that names no SECS format would build no item, or silently another one.
void rejectUnknownFormats(const GemHostModel& model) {
  const auto check = [](std::string_view key, std::int32_t number) {
    if (isSecsFormat(number)) return;
    throw GemModelJsonError("Invalid GEM host model: \"" + std::string(key) + "\" " + std::to_string(number) +
                            " is not a SECS format number");
  };
  check("ceidSecsFormat", model.getCeidSecsFormat());
  check("vidSecsFormat", model.getVidSecsFormat());
  check("dataIdSecsFormat", model.getDataIdSecsFormat());
  check("alidSecsFormat", model.getAlidSecsFormat());
  check("rptidSecsFormat", model.getRptidSecsFormat());
  check("tridSecsFormat", model.getTridSecsFormat());
  check("totsmpSecsFormat", model.getTotsmpSecsFormat());
  if (!model.vids()) return;
  const auto& vids = *model.vids();
  for (std::size_t i = 0; i < vids.size(); ++i) {
    const std::int32_t type = vids[i].getValueType();
    // A variable without a type, and one characterization has not yet seen a value of, carry
    // these two placeholders; both hold text until the equipment says otherwise.
    if (type == kBlankValueType || type == kUnseenValueType || isSecsFormat(type)) continue;
    throw GemModelJsonError("Invalid GEM host model: \"vids[" + std::to_string(i) + "].valueType\" (\"" +
                            vids[i].getName() + "\") " + std::to_string(type) + " is not a SECS format number");
  }
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The document, refused while it is parsed when it nests too deep or holds too many items, so a
// huge model costs no more than its text before it is refused.
Json parseModel(std::string_view text) {
  const std::size_t maxItems = GemModelLimits::maxItems();
  std::size_t items = 0;
  constexpr std::size_t kItemDepth = 2;  // the document, a list, its items
  try {
    return common::parseJson(text, [&](std::size_t depth) {
      if (depth == kItemDepth && ++items > maxItems) {
        throw GemModelJsonError("Invalid GEM host model: more than " + std::to_string(maxItems) +
                                " items, the most a model may hold");
      }
    });
  } catch (const Json::exception& failure) {
    throw GemModelJsonError(std::string("Invalid GEM host model: ") + failure.what());
  } catch (const common::JsonNestingError& failure) {
    throw GemModelJsonError(std::string("Invalid GEM host model: ") + failure.what());
  }
}

std::atomic<std::size_t>& maxItemsSetting() {
  static std::atomic<std::size_t> items = GemModelLimits::kDefaultMaxItems;
  return items;
}

}  // namespace

GemHostModel readGemHostModelJSON(std::string_view text) {
  if (isBlank(text)) throw GemModelJsonError("Invalid GEM host model: the text is empty");
  const Json document = parseModel(text);
  if (!document.is_object()) {
    throw GemModelJsonError("Invalid GEM host model: the document is " + shown(document) +
                            ", not an object");
  }
  GemHostModel model;
  readFields(document, model, detail::kModelFields, Location{});
  rejectNameCollisions(model);
  rejectIdCollisions(model);
  rejectUnknownFormats(model);
  return model;
}

std::size_t GemModelLimits::maxItems() noexcept { return maxItemsSetting().load(); }

void GemModelLimits::setMaxItems(std::size_t items) noexcept { maxItemsSetting().store(items); }

}  // namespace corvane::gem
