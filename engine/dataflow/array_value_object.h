// The array kind: an ordered list of value objects and the type code of the last element added
// ('T' while empty). Its quality and time-to-live reach into the elements. Build the list before
// publishing the array: add() is not synchronised with readers.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class ArrayValueObject : public ValueObject {
 public:
  static constexpr char NO_ELEMENT_TYPE = 'T';

  ArrayValueObject();
  explicit ArrayValueObject(ValueObjectList elements);

  // Appends `element` (not null) and takes its type code as the element type.
  void add(ValueObjectPtr element);
  const ValueObjectList& getList() const { return elements_; }
  char getElementType() const { return elementType_; }

  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  // "[" + the elements' texts joined by ", " + "]".
  std::string getStringValue() const override;
  // Each element's byte value.
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  // A new array of copies of the elements.
  ValueObjectPtr copy() const override;
  // The same kind with pairwise equal elements.
  bool equals(const ValueObjectInterface* other) const override;
  // Also raises every element whose quality is better than `quality`.
  void setQuality(int32_t quality) override;
  // Also sets every element's time-to-live.
  void setTTL(int32_t ttl) override;

  // "value" is the JSON array of the elements' JSON forms; there is no "formattedValue".
  std::string toJSON(bool includeFormatted, bool dateAsText,
                     const std::string& dateFormat) const override;
  using ValueObject::toJSON;

  // For copy().
  ArrayValueObject(Private, const ArrayValueObject& other);

 private:
  ValueObjectList elements_;
  char elementType_ = NO_ELEMENT_TYPE;
};

}  // namespace corvane::dataflow
