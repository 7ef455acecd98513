// ValueObject is the common base of every value-object kind: it keeps the metadata (timestamp,
// type code, quality, time-to-live, always-send, colour, locale, properties) and implements the
// rules that all kinds share (taking over properties, the change test, order, the JSON form).
// A kind supplies its value's conversions. Scalar metadata is atomic and the colour and
// properties sit behind a small lock, so a published value may be read by many threads while one
// thread adjusts its metadata. The process-wide settings are atomics.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::dataflow {

class ValueObject : public ValueObjectInterface {
 public:
  // The number stored for a true boolean.
  static inline std::atomic<double> valueForTrue{1.0};
  // What shouldTrace answers for a value without a "TRACE" property.
  static inline std::atomic<bool> traceDefault{false};
  // The time-to-live a new value starts with.
  static inline std::atomic<int32_t> defaultTTL{200};

  ~ValueObject() override = default;
  ValueObject(const ValueObject&) = delete;
  ValueObject& operator=(const ValueObject&) = delete;

  // Factories by the C++ type of the value: the long kind for booleans and integers (type codes
  // as its named factories), the double kind for float and double, the string kind for texts.
  static ValueObjectPtr getValueObject(bool value);
  static ValueObjectPtr getValueObject(int8_t value);
  static ValueObjectPtr getValueObject(char16_t value);
  static ValueObjectPtr getValueObject(int16_t value);
  static ValueObjectPtr getValueObject(int32_t value);
  static ValueObjectPtr getValueObject(int64_t value);
  static ValueObjectPtr getValueObject(float value);
  static ValueObjectPtr getValueObject(double value);
  static ValueObjectPtr getValueObject(std::string value);
  static ValueObjectPtr getValueObject(const char* value);
  // Any object: the kind its alternative calls for; a colour gives a generic value with that
  // colour set; nothing gives null.
  static ValueObjectPtr getValueObject(const ObjectValue& value);

  // The text's lowest-precision number (a long kind 'J' when integral, else a double kind), or
  // a string kind when the text is not a number.
  static ValueObjectPtr getLowestPrecisionValueObject(const std::string& text);
  static std::string getQualityString(int32_t quality);
  // True when the "TRACE" property's text starts with 'y' or 'Y'; traceDefault without one.
  static bool shouldTrace(const ValueObjectInterface& value);
  static std::string escapeJSON(std::string_view text);
  // Takes over from the older of a and b first and from the newer last (a first on a tie).
  static void acquireLatestPropertiesFrom(ValueObjectInterface& target,
                                          const ValueObjectInterface& a,
                                          const ValueObjectInterface& b);

  std::string toJSON() const override;
  std::string toJSON(bool includeFormatted, bool dateAsText,
                     const std::string& dateFormat) const override;

  int8_t getByteValue() const override;
  int16_t getShortValue() const override;
  int32_t getIntValue() const override;
  float getFloatValue() const override;

  Date getDate() const override;
  void setDate(Date date) override;
  int64_t getTimeMillis() const override;
  void setTimeMillis(int64_t millis) override;

  void fill(ValueObjectInterface& target) const override;
  void acquirePropertiesFrom(const ValueObjectInterface& source) override;
  double getTime() const override;

  std::optional<Color> getColor() const override;
  void setColor(std::optional<Color> color) override;
  char getType() const override;
  void setType(char type) override;

  bool equals(const ValueObjectInterface* other) const override;
  int compareTo(const ValueObjectInterface& other) const override;
  size_t hashCode() const override;
  bool replaces(const ValueObjectInterface* oldValue, double deadband) const override;

  int32_t decrementTTL() override;
  int32_t getTTL() const override;
  void setTTL(int32_t ttl) override;
  int32_t getQuality() const override;
  void setQuality(int32_t quality) override;

  void setProperty(const std::string& name, ObjectValue value) override;
  std::optional<ObjectValue> getProperty(const std::string& name) const override;
  std::vector<std::string> attributeNames() const override;
  std::shared_ptr<const PropertyMap> getProperties() const override;

  void setAlwaysSend(bool alwaysSend) override;
  bool getAlwaysSend() const override;
  const Locale* getLocale() const override;
  void setLocale(const Locale* locale);

  // Values that are numbers already are their own lowest precision: a copy.
  ValueObjectPtr convertToLowestPrecisionNumber() const override;

 protected:
  // Only kinds can make this key, so a public constructor that takes it is theirs alone, while
  // std::make_shared can still call it.
  struct Private {
    explicit Private() = default;
  };

  // A new value of the given type code, stamped with the engine clock.
  explicit ValueObject(char type);
  // Copies the metadata of `other` (for copy()).
  ValueObject(const ValueObject& other, char type);

  // The base rule of equality: the same object, or a value object of another kind with the
  // same text form, or one of this kind; then equal property maps.
  bool baseEquals(const ValueObjectInterface* other) const;
  // The "value" member of the JSON form, without the key: the escaped text between quotes.
  virtual std::string jsonValue() const;
  // The whole JSON form around an already written "value" member.
  std::string jsonDocument(std::string_view value, const std::string* formattedValue,
                           bool dateAsText, const std::string& dateFormat) const;

 private:
  std::atomic<int64_t> timeMillis_;
  std::atomic<char> type_;
  std::atomic<int32_t> quality_{QUALITY_GOOD};
  std::atomic<int32_t> ttl_;
  std::atomic<bool> alwaysSend_{false};
  std::atomic<const Locale*> locale_;

  mutable std::mutex attributesMutex_;
  std::optional<Color> color_;
  std::shared_ptr<const PropertyMap> properties_;
};

}  // namespace corvane::dataflow
