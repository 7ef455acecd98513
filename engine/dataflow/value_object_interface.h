// ValueObjectInterface is the engine's unit of data: one value with a type code, a timestamp, a
// quality code, a time-to-live counter and optional named properties. Value objects are shared
// through ValueObjectPtr; once published they are read from several threads, so their getters
// never change shared state. Metadata setters (quality, time, properties, ...) are safe to call
// concurrently with readers; the value itself is fixed when the object is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/common/error_kind.h"
#include "engine/dataflow/color.h"
#include "engine/dataflow/locale.h"
#include "engine/dataflow/ntp_date.h"
#include "engine/dataflow/object_value.h"

namespace corvane::dataflow {

// Raised when a value that is not a number is asked for its numeric value. The message reads
// "Invalid number \"{text}\" for locale {locale}".
class NumberFormatError : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::NUMBER_FORMAT; }
  using runtime_error::runtime_error;
};

// A numeric value: integers are kept exact, anything else is a double.
using Number = std::variant<int64_t, double>;

class ValueObjectInterface {
 public:
  // Type codes.
  static constexpr char LONGTYPE = 'J';
  static constexpr char INTTYPE = 'I';
  static constexpr char SHORTTYPE = 'S';
  static constexpr char BYTETYPE = 'B';
  static constexpr char CHARTYPE = 'C';
  static constexpr char DOUBLETYPE = 'D';
  static constexpr char FLOATTYPE = 'F';
  static constexpr char STRINGTYPE = 's';
  static constexpr char OBJECTTYPE = 'L';
  static constexpr char PROPERTYTYPE = 'P';
  static constexpr char ARRAYTYPE = 'a';
  static constexpr char TWODTYPE = '2';
  static constexpr char BINARYTYPE = 'b';
  static constexpr char ANYTYPE = 'A';
  static constexpr char UNSIGNEDLONGTYPE = 'j';
  static constexpr char UNSIGNEDINTTYPE = 'i';
  static constexpr char UNSIGNEDSHORTTYPE = 't';
  static constexpr char UNSIGNEDBYTETYPE = 'y';
  static constexpr char BOOLEANTYPE = 'Z';

  // Quality codes: larger is worse, 0 is the only good quality.
  static constexpr int32_t QUALITY_IMPOSSIBLE = -1;
  static constexpr int32_t QUALITY_GOOD = 0;
  static constexpr int32_t QUALITY_PROPERTYONLY = 300;
  static constexpr int32_t QUALITY_WARNING = 1000;
  static constexpr int32_t QUALITY_EGU_EXCEEDED = 1002;
  static constexpr int32_t QUALITY_TRANSITIONAL = 1003;
  static constexpr int32_t QUALITY_WRITE_IN_PROGRESS = 1004;
  static constexpr int32_t QUALITY_SIMULATED = 1010;
  static constexpr int32_t QUALITY_UNKNOWN = 1500;
  static constexpr int32_t QUALITY_LAST_USABLE = 1600;
  static constexpr int32_t QUALITY_BAD = 2000;
  static constexpr int32_t QUALITY_DEVICE_FAILURE = 2001;
  static constexpr int32_t QUALITY_COMM_FAILURE = 2002;
  static constexpr int32_t QUALITY_OUT_OF_SERVICE = 2003;
  static constexpr int32_t QUALITY_REMOTE_PROXY_INIT = 2100;
  static constexpr int32_t QUALITY_INITIAL = 2200;
  static constexpr int32_t QUALITY_SOURCE_REMOVED = 2210;
  static constexpr int32_t QUALITY_WORST = 99999;

  // Property names.
  static constexpr std::string_view USER_NAME = "user";
  static constexpr std::string_view GROUP_NAME = "group";
  static constexpr std::string_view PASSWORD_DIGEST = "password";
  static constexpr std::string_view NAME = "NAME";
  static constexpr std::string_view LOG_MESSAGE = "LOG_MESSAGE";
  static constexpr std::string_view TRACE = "TRACE";
  static constexpr std::string_view ORDER = "ORDER";
  // Client request texts.
  static constexpr std::string_view REQUESTHISTORICAL = "Request Historical";
  static constexpr std::string_view INITIALVALUE = "Set Initial Value";
  static constexpr std::string_view REQUESTCURRENTVALUE = "Request Current Value";
  static constexpr std::string_view DISPLAYVALUE = "Display Value";

  virtual ~ValueObjectInterface() = default;

  // JSON form; toJSON() is toJSON(false, false, ""). An empty dateFormat means the engine's
  // date text.
  virtual std::string toJSON() const = 0;
  virtual std::string toJSON(bool includeFormatted, bool dateAsText,
                             const std::string& dateFormat) const = 0;

  // Conversions. The numeric ones throw NumberFormatError for a text that is not a number;
  // the narrow integer ones keep the low bits of the 64-bit value.
  virtual bool getBoolValue() const = 0;
  virtual int8_t getByteValue() const = 0;
  virtual int16_t getShortValue() const = 0;
  virtual int32_t getIntValue() const = 0;
  virtual int64_t getLongValue() const = 0;
  virtual float getFloatValue() const = 0;
  virtual double getDoubleValue() const = 0;
  virtual std::string getStringValue() const = 0;
  virtual std::vector<uint8_t> getBinaryValue() const = 0;
  virtual ObjectValue getObjectValue() const = 0;

  virtual Date getDate() const = 0;
  virtual void setDate(Date date) = 0;
  virtual int64_t getTimeMillis() const = 0;
  virtual void setTimeMillis(int64_t millis) = 0;

  // Makes `target` take over this value's properties (see acquirePropertiesFrom).
  virtual void fill(ValueObjectInterface& target) const = 0;
  // Takes over the timestamp, the integer type code, time-to-live, colour, always-send, the
  // worse quality and every property of `source`.
  virtual void acquirePropertiesFrom(const ValueObjectInterface& source) = 0;

  // The timestamp in seconds.
  virtual double getTime() const = 0;
  virtual ValueObjectPtr copy() const = 0;

  virtual std::optional<Color> getColor() const = 0;
  virtual void setColor(std::optional<Color> color) = 0;
  virtual char getType() const = 0;
  virtual void setType(char type) = 0;

  // Equality and order as the kinds define them; a null `other` is never equal.
  virtual bool equals(const ValueObjectInterface* other) const = 0;
  virtual int compareTo(const ValueObjectInterface& other) const = 0;
  virtual size_t hashCode() const = 0;
  virtual Number getNumericValue() const = 0;

  // True when this value, arriving after `oldValue` (may be null), is to be passed on.
  virtual bool replaces(const ValueObjectInterface* oldValue, double deadband) const = 0;

  // Returns the old counter, then decrements it.
  virtual int32_t decrementTTL() = 0;
  virtual int32_t getTTL() const = 0;
  virtual void setTTL(int32_t ttl) = 0;
  virtual int32_t getQuality() const = 0;
  virtual void setQuality(int32_t quality) = 0;

  // Setting a property to nothing removes it.
  virtual void setProperty(const std::string& name, ObjectValue value) = 0;
  virtual std::optional<ObjectValue> getProperty(const std::string& name) const = 0;
  // The property names in order; empty when there are none.
  virtual std::vector<std::string> attributeNames() const = 0;
  // A snapshot of the properties; null when none was ever set.
  virtual std::shared_ptr<const PropertyMap> getProperties() const = 0;

  virtual void setAlwaysSend(bool alwaysSend) = 0;
  virtual bool getAlwaysSend() const = 0;
  // Null when the value has no locale.
  virtual const Locale* getLocale() const = 0;

  // The value as the narrowest number kind that holds it (see ValueObject).
  virtual ValueObjectPtr convertToLowestPrecisionNumber() const = 0;
};

}  // namespace corvane::dataflow
