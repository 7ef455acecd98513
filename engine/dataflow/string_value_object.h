// The string kind: a text, read as a number through its locale when asked for one (a text that is
// not a number raises NumberFormatError). Immutable value; metadata as ValueObject.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class StringValueObject : public ValueObject {
 public:
  // The empty text.
  StringValueObject();
  explicit StringValueObject(std::string text);
  // A text read and written with `locale` (null: no locale), which must outlive the value.
  StringValueObject(std::string text, const Locale* locale);

  const std::string& text() const { return text_; }

  // The numeric value not 0; "true"/"yes" and "false"/"no" (any case) for other texts.
  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  std::string getStringValue() const override;
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  // The trimmed, upper-cased text read whole by the locale's number format without grouping:
  // integers exactly, anything else as a double.
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;
  // Equal to any value object whose text form is this text.
  bool equals(const ValueObjectInterface* other) const override;
  // The numeric value as a long kind 'J' (integral) or a double kind, with this value's
  // properties; throws NumberFormatError when the text is not a number.
  ValueObjectPtr convertToLowestPrecisionNumber() const override;

  // For copy().
  StringValueObject(Private, const StringValueObject& other);

 private:
  std::string text_;
};

}  // namespace corvane::dataflow
