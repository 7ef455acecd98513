// A SEMI E5 data item ("CEID", "ACKC6", ...): one item checked against the data-item table,
// standing wherever an item can (in lists, in message bodies) by delegating every item
// operation to the item it holds. Data items are made through the factories below, which apply
// the table's formats, length rules and code texts. Like items, data items are shared as
// std::shared_ptr; they are plain values, used by one thread at a time.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/secs/data_item_table.h"
#include "engine/secs/secs_format.h"

namespace corvane::secs {

class SecsDataStructure;
using SecsDataStructurePtr = std::shared_ptr<SecsDataStructure>;

class SecsDataStructure final : public SecsFormat {
 public:
  using Clock = std::chrono::system_clock;

  // All factories throw SecsException for an unknown name, a format the item does not accept
  // ("CEID DataStructure only understands Secs Format 20, 3x, 5x") or a value kind it is not
  // made from.

  // Wraps a received or built item (a data item is unwrapped first). The received forms of
  // MDLN, SOFTREV and DSPER are brought to their length rule.
  static SecsDataStructurePtr fromItem(std::string_view name, SecsFormatPtr item);

  static SecsDataStructurePtr make(std::string_view name, std::string_view text);
  static SecsDataStructurePtr make(std::string_view name, const char* text) {
    return make(name, std::string_view(text));
  }
  static SecsDataStructurePtr make(std::string_view name, bool value);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  static SecsDataStructurePtr make(std::string_view name, T value) {
    // The bit pattern, sign-extended, so that the made item holds the plain conversion.
    const auto bits = static_cast<std::uint64_t>(value);
    if constexpr (sizeof(T) == 1) return makeInteger(name, ValueKind::Int8, bits);
    if constexpr (sizeof(T) == 2) return makeInteger(name, ValueKind::Int16, bits);
    if constexpr (sizeof(T) == 4) return makeInteger(name, ValueKind::Int32, bits);
    if constexpr (sizeof(T) == 8) return makeInteger(name, ValueKind::Int64, bits);
  }
  static SecsDataStructurePtr make(std::string_view name, float value);
  static SecsDataStructurePtr make(std::string_view name, double value);
  static SecsDataStructurePtr make(std::string_view name, std::vector<std::uint8_t> bytes);
  static SecsDataStructurePtr make(std::string_view name, Clock::time_point time);
  // The items that are made without a value: DATAID (the next DATAID), TIME and STIME (now),
  // MDLN and SOFTREV ("NotSet").
  static SecsDataStructurePtr make(std::string_view name);

  const DataItemType& type() const noexcept { return *type_; }
  std::string_view name() const noexcept { return type_->name; }
  // The held item.
  const SecsFormatPtr& theData() const noexcept { return theData_; }

  // For code items: true when the code is non-zero.
  bool booleanValue() const { return theData_->getBoolValue(); }
  // For TIME and STIME: the time the text stands for, absent when it is none.
  std::optional<Clock::time_point> timeValue() const;

  // The code text for code items ("Not Initialized" when there is no data), otherwise the
  // item's text form.
  std::string toString() const override;
  std::string toString(int indent) const override { return theData_->toString(indent); }
  // Same data item and equal text forms of the items.
  bool equals(const SecsFormat& other) const override;

  bool isDataItem() const noexcept override { return true; }
  FormatCode formatCode() const noexcept override { return theData_->formatCode(); }
  SecsFormatPtr clone() const override;
  void encodeTo(std::vector<std::uint8_t>& out) const override { theData_->encodeTo(out); }
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override {
    theData_->setDataFromByteArray(bytes, offset, length);
  }
  std::vector<SecsFormatPtr> getArray() override { return theData_->getArray(); }
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override {
    theData_->setArray(items);
  }
  bool zeroLength() const override { return theData_->zeroLength(); }
  std::size_t getLength() const override { return theData_->getLength(); }
  void setLength(std::int64_t length) override { theData_->setLength(length); }
  // Only 1, 2 or 3: the automatic choice belongs to plain items.
  void setNumberOfLengthBytes(int count) override;
  int getNumberOfLengthBytes() const noexcept override { return theData_->getNumberOfLengthBytes(); }

  bool getBoolValue() const override { return theData_->getBoolValue(); }
  std::string getStringValue() const override { return theData_->getStringValue(); }
  std::int64_t getLongValue() const override { return theData_->getLongValue(); }
  std::int32_t getIntValue() const override { return theData_->getIntValue(); }
  std::int16_t getShortValue() const override { return theData_->getShortValue(); }
  std::int8_t getByteValue() const override { return theData_->getByteValue(); }
  double getDoubleValue() const override { return theData_->getDoubleValue(); }
  float getFloatValue() const override { return theData_->getFloatValue(); }

  // Only the factories can make the key, so every data item has been checked.
  class Checked {
    friend class SecsDataStructure;
    Checked() = default;
  };
  SecsDataStructure(Checked, const DataItemType& type, SecsFormatPtr item)
      : type_(&type), theData_(std::move(item)) {}

 private:
  static SecsDataStructurePtr makeInteger(std::string_view name, ValueKind kind,
                                          std::uint64_t bits);

  const DataItemType* type_;
  SecsFormatPtr theData_;
};

}  // namespace corvane::secs
