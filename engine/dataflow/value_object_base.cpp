/*
 * Implements what the kinds of value share: metadata, properties, the JSON form, comparison, and
 * the factories that choose a kind for a plain C++ value. Scalar metadata lives in atomics with
 * relaxed order, so each field is consistent by itself but several read together are not a
 * snapshot. Colour and the property map are guarded by attributesMutex_, and getProperties() hands
 * out a shared map that can be read after the lock is released. Conversions, comparison and
 * hashing rest on the long, double and text getters of the concrete kind.
 */
#include "engine/dataflow/value_object_base.h"

#include <cmath>
#include <typeinfo>

#include "engine/common/json_text.h"
#include "engine/dataflow/detail/locale_number.h"
#include "engine/dataflow/detail/text_forms.h"
#include "engine/dataflow/value_object.h"

namespace corvane::dataflow {
namespace {

// Lists the types whose tag acquirePropertiesFrom() may overwrite; a value of any other type keeps
// its own.
bool isIntegerType(char type) {
  switch (type) {
    case ValueObjectInterface::LONGTYPE:
    case ValueObjectInterface::INTTYPE:
    case ValueObjectInterface::SHORTTYPE:
    case ValueObjectInterface::BYTETYPE:
    case ValueObjectInterface::BOOLEANTYPE:
      return true;
    default:
      return false;
  }
}

bool sameProperties(const std::shared_ptr<const PropertyMap>& a,
                    const std::shared_ptr<const PropertyMap>& b) {
  // A missing map matches only another missing map. A map that setProperty() has emptied is still
  // a map, so it differs from a missing one.
  if (!a || !b) return !a && !b;
  // Comparing the pointers first saves comparing the contents when a value and its copy still
  // share one map.
  return a == b || *a == *b;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  common::appendEscapedJSON(out, text);
  out += '"';
}

// Numbers are written bare and nested maps recurse. Everything else goes through toString() and is
// quoted, so a boolean property appears as a JSON string, not as a JSON boolean.
void appendPropertiesJSON(std::string& out, const PropertyMap& properties) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : properties) {
    if (!first) out += ',';
    first = false;
    appendQuoted(out, name);
    out += ':';
    if (const auto* integer = value.getIf<int64_t>()) {
      out += std::to_string(*integer);
    } else if (const auto* single = value.getIf<float>()) {
      out += detail::jsonNumber(*single);
    } else if (const auto* number = value.getIf<double>()) {
      out += detail::jsonNumber(*number);
    } else if (const auto* map = value.getIf<ObjectValue::Map>()) {
      appendPropertiesJSON(out, **map);
    } else {
      appendQuoted(out, value.toString());
    }
  }
  out += '}';
}

// The kind that getValueObject makes for each alternative of an object.
struct ValueObjectMaker {
  // The whole object being visited, needed by the overloads that wrap it in a GenericValueObject.
  // It is a reference, so a maker must not outlive the std::visit call it is made for.
  const ObjectValue& object;
  // An empty object has no kind: the result is a null pointer, which callers of getValueObject()
  // have to expect.
  ValueObjectPtr operator()(std::monostate) const { return nullptr; }
  ValueObjectPtr operator()(bool v) const { return ValueObject::getValueObject(v); }
  ValueObjectPtr operator()(int64_t v) const { return ValueObject::getValueObject(v); }
  ValueObjectPtr operator()(float v) const { return ValueObject::getValueObject(v); }
  ValueObjectPtr operator()(double v) const { return ValueObject::getValueObject(v); }
  ValueObjectPtr operator()(const std::string& v) const { return ValueObject::getValueObject(v); }
  // A colour becomes the content of the generic value and also its colour attribute, so getColor()
  // finds it.
  ValueObjectPtr operator()(const Color& color) const {
    auto generic = std::make_shared<GenericValueObject>(object);
    generic->setColor(color);
    return generic;
  }
  // Overload resolution prefers the exact non-template overloads above, so this one receives only
  // the alternatives they do not name, such as maps.
  ValueObjectPtr operator()(const auto&) const { return std::make_shared<GenericValueObject>(object); }
};

}  // namespace

// Takes the time, default TTL and default locale as they are now; changing the defaults later does
// not affect values that already exist.
ValueObject::ValueObject(char type)
    : timeMillis_(NTPDate::currentTimeMillis()),
      type_(type),
      ttl_(defaultTTL.load(std::memory_order_relaxed)),
      locale_(Locale::getDefault()) {}

// The atomics are read one by one, so copying a value while another thread changes it can mix old
// and new fields. Colour and properties are read together under the other value's mutex.
ValueObject::ValueObject(const ValueObject& other, char type)
    : timeMillis_(other.getTimeMillis()),
      type_(type),
      quality_(other.getQuality()),
      ttl_(other.getTTL()),
      alwaysSend_(other.getAlwaysSend()),
      locale_(other.getLocale()) {
  std::lock_guard lock(other.attributesMutex_);
  color_ = other.color_;
  // Property maps are never changed in place, so the copy may share the map.
  properties_ = other.properties_;
}

// --- Static helpers -------------------------------------------------------------------------

ValueObjectPtr ValueObject::getValueObject(bool value) { return LongValueObject::ofBoolean(value); }
ValueObjectPtr ValueObject::getValueObject(int8_t value) { return LongValueObject::ofByte(value); }
ValueObjectPtr ValueObject::getValueObject(char16_t value) { return LongValueObject::ofChar(value); }
ValueObjectPtr ValueObject::getValueObject(int16_t value) { return LongValueObject::ofShort(value); }
ValueObjectPtr ValueObject::getValueObject(int32_t value) { return LongValueObject::ofInt(value); }
ValueObjectPtr ValueObject::getValueObject(int64_t value) {
  return std::make_shared<LongValueObject>(value);
}
ValueObjectPtr ValueObject::getValueObject(float value) { return DoubleValueObject::ofFloat(value); }
ValueObjectPtr ValueObject::getValueObject(double value) {
  return std::make_shared<DoubleValueObject>(value);
}
ValueObjectPtr ValueObject::getValueObject(std::string value) {
  return std::make_shared<StringValueObject>(std::move(value));
}
// Without this overload a string literal would select the bool version, because pointer to bool is
// a standard conversion and ranks above the conversion to std::string. Null is read as the empty
// text, since building a std::string from a null pointer is undefined.
ValueObjectPtr ValueObject::getValueObject(const char* value) {
  return getValueObject(std::string(value != nullptr ? value : ""));
}

ValueObjectPtr ValueObject::getValueObject(const ObjectValue& value) {
  return std::visit(ValueObjectMaker{value}, value.variant());
}

// Tries the text as a number under the default locale and falls back to the string value itself:
// "42" gives a long, "abc" stays a text. The exception is the normal way to learn that a text is
// not numeric and does not reach the caller.
ValueObjectPtr ValueObject::getLowestPrecisionValueObject(const std::string& text) {
  auto string = std::make_shared<StringValueObject>(text);
  try {
    return string->convertToLowestPrecisionNumber();
  } catch (const NumberFormatError&) {
    return string;
  }
}

std::string ValueObject::getQualityString(int32_t quality) {
  switch (quality) {
    case QUALITY_GOOD: return "Good";
    case QUALITY_PROPERTYONLY: return "Property Only (ignore value)";
    case QUALITY_WARNING: return "Warning";
    case QUALITY_TRANSITIONAL: return "Transitional";
    case QUALITY_WRITE_IN_PROGRESS: return "Write In Progress";
    case QUALITY_SIMULATED: return "Simulated Value";
    case QUALITY_LAST_USABLE: return "Last Usable";
    case QUALITY_BAD: return "Bad";
    case QUALITY_DEVICE_FAILURE: return "Device Failure";
    case QUALITY_COMM_FAILURE: return "Com. Fail";
    case QUALITY_OUT_OF_SERVICE: return "Out Of Service";
    case QUALITY_INITIAL: return "Initial";
    case QUALITY_WORST: return "Worst";
    default: return "Unknown";
  }
}

// A TRACE property on the value takes precedence over the process-wide default, even to switch
// tracing off. Only the first letter of its text counts: "yes" and "Y" trace, while "true" or an
// empty text does not.
bool ValueObject::shouldTrace(const ValueObjectInterface& value) {
  std::optional<ObjectValue> trace = value.getProperty(std::string(TRACE));
  if (!trace) return traceDefault.load(std::memory_order_relaxed);
  std::string text = trace->toString();
  return !text.empty() && (text.front() == 'y' || text.front() == 'Y');
}

std::string ValueObject::escapeJSON(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  common::appendEscapedJSON(out, text);
  return out;
}

// Applies the older source first so that the newer one has the last word on the timestamp and on
// properties of the same name. With a at 100 and b at 200, a goes first and the target ends at
// time 200 with b's entries on top. For equal times a counts as the older, so b prevails.
void ValueObject::acquireLatestPropertiesFrom(ValueObjectInterface& target,
                                              const ValueObjectInterface& a,
                                              const ValueObjectInterface& b) {
  bool aIsOlder = a.getTimeMillis() <= b.getTimeMillis();
  target.acquirePropertiesFrom(aIsOlder ? a : b);
  target.acquirePropertiesFrom(aIsOlder ? b : a);
}

// --- JSON form --------------------------------------------------------------------------------

std::string ValueObject::toJSON() const { return toJSON(false, false, ""); }

std::string ValueObject::toJSON(bool includeFormatted, bool dateAsText,
                                const std::string& dateFormat) const {
  std::string formatted;
  if (includeFormatted) formatted = getStringValue();
  // A null pointer leaves the formattedValue member out altogether, which differs from an empty
  // text written as "".
  return jsonDocument(jsonValue(), includeFormatted ? &formatted : nullptr, dateAsText, dateFormat);
}

std::string ValueObject::jsonValue() const {
  std::string out;
  appendQuoted(out, getStringValue());
  return out;
}

// The value is inserted as it stands, so it must already be valid JSON; jsonValue() meets this by
// quoting and escaping. The members formattedValue, color, properties and locale appear only when
// there is something to write, the others in every document.
std::string ValueObject::jsonDocument(std::string_view value, const std::string* formattedValue,
                                      bool dateAsText, const std::string& dateFormat) const {
  std::string out = "{\"value\":";
  out += value;
  if (formattedValue != nullptr) {
    out += ",\"formattedValue\":";
    appendQuoted(out, *formattedValue);
  }
  out += ",\"timestamp\":";
  if (dateAsText) {
    // Here the timestamp is a quoted text, with an empty format choosing NTPDate's standard form;
    // otherwise it is a bare number of milliseconds.
    appendQuoted(out, dateFormat.empty() ? NTPDate::toString(getDate())
                                         : NTPDate::format(getDate(), dateFormat));
  } else {
    out += std::to_string(getTimeMillis());
  }
  // Writes the type as its character code, so 'J' comes out as 74. Going through unsigned char
  // keeps codes above 127 from turning negative where char is signed.
  out += ",\"valueType\":" + std::to_string(static_cast<unsigned char>(getType()));
  if (std::optional<Color> color = getColor()) out += ",\"color\":" + std::to_string(color->getRGB());
  out += getAlwaysSend() ? ",\"alwaysSend\":true" : ",\"alwaysSend\":false";
  out += ",\"quality\":" + std::to_string(getQuality());
  if (std::shared_ptr<const PropertyMap> properties = getProperties()) {
    out += ",\"properties\":";
    appendPropertiesJSON(out, *properties);
  }
  if (const Locale* locale = getLocale()) {
    out += ",\"locale\":";
    appendQuoted(out, locale->language);
  }
  out += '}';
  return out;
}

// --- Conversions shared by all kinds ----------------------------------------------------------

int8_t ValueObject::getByteValue() const { return static_cast<int8_t>(getLongValue()); }
// Narrowing keeps the low bits and does not report overflow: a long value of 70000 comes back as
// the short 4464.
int16_t ValueObject::getShortValue() const { return static_cast<int16_t>(getLongValue()); }
int32_t ValueObject::getIntValue() const { return static_cast<int32_t>(getLongValue()); }
float ValueObject::getFloatValue() const { return static_cast<float>(getDoubleValue()); }

// Default for kinds that do not override it: the result is a separate object, so changing its
// metadata leaves this value alone.
ValueObjectPtr ValueObject::convertToLowestPrecisionNumber() const { return copy(); }

// --- Metadata ---------------------------------------------------------------------------------

Date ValueObject::getDate() const { return Date{std::chrono::milliseconds{getTimeMillis()}}; }
void ValueObject::setDate(Date date) { setTimeMillis(date.time_since_epoch().count()); }
int64_t ValueObject::getTimeMillis() const { return timeMillis_.load(std::memory_order_relaxed); }
void ValueObject::setTimeMillis(int64_t millis) { timeMillis_.store(millis, std::memory_order_relaxed); }
// Seconds with a fraction: 1500 milliseconds give 1.5.
double ValueObject::getTime() const { return static_cast<double>(getTimeMillis()) / 1000.0; }

char ValueObject::getType() const { return type_.load(std::memory_order_relaxed); }
void ValueObject::setType(char type) { type_.store(type, std::memory_order_relaxed); }

// Returns the TTL from before the decrement: at 1 it returns 1 and leaves 0. There is no floor, so
// further calls go below zero.
int32_t ValueObject::decrementTTL() { return ttl_.fetch_sub(1, std::memory_order_relaxed); }
int32_t ValueObject::getTTL() const { return ttl_.load(std::memory_order_relaxed); }
void ValueObject::setTTL(int32_t ttl) { ttl_.store(ttl, std::memory_order_relaxed); }
int32_t ValueObject::getQuality() const { return quality_.load(std::memory_order_relaxed); }
void ValueObject::setQuality(int32_t quality) { quality_.store(quality, std::memory_order_relaxed); }

void ValueObject::setAlwaysSend(bool alwaysSend) {
  alwaysSend_.store(alwaysSend, std::memory_order_relaxed);
}
bool ValueObject::getAlwaysSend() const { return alwaysSend_.load(std::memory_order_relaxed); }
const Locale* ValueObject::getLocale() const { return locale_.load(std::memory_order_relaxed); }
// Stores the pointer only, so the locale must outlive this value and its copies, which take over
// the same pointer. Null means no locale.
void ValueObject::setLocale(const Locale* locale) { locale_.store(locale, std::memory_order_relaxed); }

std::optional<Color> ValueObject::getColor() const {
  std::lock_guard lock(attributesMutex_);
  return color_;
}

void ValueObject::setColor(std::optional<Color> color) {
  std::lock_guard lock(attributesMutex_);
  color_ = color;
}

void ValueObject::setProperty(const std::string& name, ObjectValue value) {
  std::lock_guard lock(attributesMutex_);
  // A none value asks for removal. When there is nothing to remove, returning here avoids copying
  // the map, or creating one where none existed.
  if (value.isNone() && (!properties_ || !properties_->contains(name))) return;
  // Copy on write: readers holding a snapshot keep seeing the map they took.
  auto updated = properties_ ? std::make_shared<PropertyMap>(*properties_)
                             : std::make_shared<PropertyMap>();
  if (value.isNone()) {
    // Removing the last entry leaves an empty map rather than a null one, so getProperties() still
    // returns a map.
    updated->erase(name);
  } else {
    (*updated)[name] = std::move(value);
  }
  properties_ = std::move(updated);
}

// Searches a snapshot outside the lock and returns a copy of the entry, so the result stays valid
// whatever setProperty() does next. No map and no such name both give nullopt.
std::optional<ObjectValue> ValueObject::getProperty(const std::string& name) const {
  std::shared_ptr<const PropertyMap> properties = getProperties();
  if (!properties) return std::nullopt;
  auto found = properties->find(name);
  if (found == properties->end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> ValueObject::attributeNames() const {
  std::vector<std::string> names;
  if (std::shared_ptr<const PropertyMap> properties = getProperties()) {
    for (const auto& entry : *properties) names.push_back(entry.first);
  }
  return names;
}

// The lock covers only the copying of the pointer. The result is null until a first property is
// set, acquired or copied.
std::shared_ptr<const PropertyMap> ValueObject::getProperties() const {
  std::lock_guard lock(attributesMutex_);
  return properties_;
}

// --- Rules shared by all kinds ----------------------------------------------------------------

void ValueObject::fill(ValueObjectInterface& target) const { target.acquirePropertiesFrom(*this); }

// Merges metadata field by field under different rules. The timestamp is overwritten, quality can
// only rise (own 1 and source 3 give 3, own 3 and source 1 stay 3), alwaysSend can only be
// switched on, and a colour is taken only if none is set. Calling it for several sources therefore
// depends on their order, which acquireLatestPropertiesFrom() makes use of.
void ValueObject::acquirePropertiesFrom(const ValueObjectInterface& source) {
  setTimeMillis(source.getTimeMillis());
  // The ARRAYTYPE tag is not passed on, because a single integer that acquires metadata from an
  // array does not become one.
  if (source.getType() != ARRAYTYPE && isIntegerType(getType())) setType(source.getType());
  // A TTL equal to the current default counts as not set. One set on purpose to that same number
  // cannot be told apart and is replaced too.
  if (getTTL() == defaultTTL.load(std::memory_order_relaxed)) setTTL(source.getTTL());
  if (!getColor()) {
    if (std::optional<Color> color = source.getColor()) setColor(color);
  }
  if (source.getAlwaysSend()) setAlwaysSend(true);
  if (getQuality() < source.getQuality()) setQuality(source.getQuality());
  if (std::shared_ptr<const PropertyMap> properties = source.getProperties()) {
    // The source's map was fetched before this lock is taken, so two values acquiring from each
    // other do not hold one mutex while waiting for the other.
    std::lock_guard lock(attributesMutex_);
    auto merged = properties_ ? std::make_shared<PropertyMap>(*properties_)
                              : std::make_shared<PropertyMap>();
    // The source wins for names both maps hold; names found only in this value stay.
    for (const auto& [name, value] : *properties) (*merged)[name] = value;
    properties_ = std::move(merged);
  }
}

bool ValueObject::baseEquals(const ValueObjectInterface* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  // Text forms are compared only across different classes; between two objects of one class the
  // properties alone decide here.
  if (typeid(*other) != typeid(*this) && other->getStringValue() != getStringValue()) return false;
  return sameProperties(getProperties(), other->getProperties());
}

bool ValueObject::equals(const ValueObjectInterface* other) const { return baseEquals(other); }

// Compares as numbers if both sides convert, and as texts as soon as one does not: 9 comes before
// 10, but "9x" comes after "10x". A NaN is neither less nor greater, so it compares as 0 with any
// number.
int ValueObject::compareTo(const ValueObjectInterface& other) const {
  try {
    double mine = getDoubleValue();
    double theirs = other.getDoubleValue();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
  } catch (const NumberFormatError&) {
    int order = getStringValue().compare(other.getStringValue());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
}

// Values of different classes with the same text form get the same hash, which fits the text
// comparison in baseEquals().
size_t ValueObject::hashCode() const { return std::hash<std::string>{}(getStringValue()); }

// Decides whether this value should take the place of the old one. A value marked alwaysSend, or
// the lack of an old value, settles it before anything is compared.
bool ValueObject::replaces(const ValueObjectInterface* oldValue, double deadband) const {
  if (getAlwaysSend() || oldValue == nullptr) return true;
  bool changed = !equals(oldValue);
  if (changed && deadband > 0) {
    try {
      // The test is strict: with a deadband of 0.5, going from 10.0 to 10.4 is suppressed, while
      // 10.5 counts as a change.
      if (std::fabs(getDoubleValue() - oldValue->getDoubleValue()) < deadband) changed = false;
    } catch (const NumberFormatError&) {
      // Not numbers: the deadband does not apply.
    }
  }
  // An equal value, or one inside the deadband, still replaces the old one when its colour or
  // quality differs, so a change of status gets through.
  if (!changed) return getColor() != oldValue->getColor() || getQuality() != oldValue->getQuality();
  return changed;
}

}  // namespace corvane::dataflow
