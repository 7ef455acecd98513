// SecsFormatValueObject is a value object that carries one received SECS-II item unchanged, so a
// data source can publish what the equipment sent while readers still see plain values. The
// value shares the item (copy() keeps the same one) and never changes it; nobody may change the
// item once it is wrapped. Like every value object, any thread may read it once published.
#pragma once

#include "engine/dataflow/value_object_base.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::runtime {

class SecsFormatValueObject : public dataflow::ValueObject {
 public:
  // Good quality, stamped now; the type code follows the item: integer formats and binary items
  // of at most one byte 'J', booleans 'Z', F4 and F8 'D', ASCII 's', lists and longer binary
  // items 'a', anything else 'L'. A null item is an empty list.
  explicit SecsFormatValueObject(secs::SecsFormatPtr item);

  const secs::SecsFormatPtr& getSecsFormat() const;

  // Integers exactly (a binary item's first byte unsigned), F4 and F8 as doubles, booleans 1 or
  // 0, texts read as decimal numbers; throws NumberFormatError for a text that is not a number
  // and for a list.
  dataflow::Number getNumericValue() const override;
  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  // The item's string value; empty when it has none.
  std::string getStringValue() const override;
  // A binary item's bytes, else the bytes of the string value.
  std::vector<uint8_t> getBinaryValue() const override;
  // The item as a plain value (see convertSecsFormat): ObjectValue cannot hold an item, which
  // getSecsFormat() hands out.
  dataflow::ObjectValue getObjectValue() const override;
  dataflow::ValueObjectPtr copy() const override;
  // The JSON form of the item's plain value, with this value's metadata.
  std::string toJSON(bool includeFormatted, bool dateAsText,
                     const std::string& dateFormat) const override;
  using ValueObject::toJSON;

  // For copy().
  SecsFormatValueObject(Private, const SecsFormatValueObject& other);

 private:
  dataflow::ValueObjectPtr plainValue() const;

  secs::SecsFormatPtr item_;
};

}  // namespace corvane::runtime
