// SecsFormat00, the list item: an ordered sequence of items, never holding a null element. The
// list shares its elements (std::shared_ptr); its element operations lock the list, so several
// threads may use one list at once.
#pragma once

#include <mutex>

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

class SecsFormat00 final : public SecsFormat {
 public:
  SecsFormat00() = default;
  explicit SecsFormat00(std::size_t capacity);
  explicit SecsFormat00(SecsFormatPtr item);
  explicit SecsFormat00(std::vector<SecsFormatPtr> items);
  // A copy shares the other list's elements; clone() copies them too.
  SecsFormat00(const SecsFormat00& other);
  SecsFormat00& operator=(const SecsFormat00& other);

  // Null elements throw std::invalid_argument("Cannot add null element to SecsFormat00");
  // indexes outside the list throw std::out_of_range.
  void add(SecsFormatPtr item);
  void insert(std::size_t index, SecsFormatPtr item);
  void set(std::size_t index, SecsFormatPtr item);
  void remove(std::size_t index);
  void clear();
  SecsFormatPtr elementAt(std::size_t index) const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // A snapshot of the elements.
  std::vector<SecsFormatPtr> elements() const;

  std::string toSMLString() const { return toString(0); }

  FormatCode formatCode() const noexcept override { return FormatCode::List; }
  SecsFormatPtr clone() const override;
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t>, std::size_t, std::size_t) override {}
  std::vector<SecsFormatPtr> getArray() override { return {self()}; }
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  bool zeroLength() const override { return empty(); }
  std::size_t getLength() const override { return size(); }
  void setLength(std::int64_t length) override;

  bool getBoolValue() const override { return false; }
  // The JSON form while the process-wide JSON flag is on, else the empty text.
  std::string getStringValue() const override;
  std::int64_t getLongValue() const override { return 0; }
  std::int32_t getIntValue() const override { return 0; }
  std::int16_t getShortValue() const override { return 0; }
  std::int8_t getByteValue() const override { return 0; }
  double getDoubleValue() const override { return 0; }
  float getFloatValue() const override { return 0; }

  std::string toString(int indent) const override;
  // The JSON form while the JSON flag is on, else the text form.
  std::string toString() const override;
  bool equals(const SecsFormat& other) const override;

 private:
  static void requireElement(const SecsFormatPtr& item);
  static SecsFormatPtr checked(SecsFormatPtr item);

  mutable std::mutex mutex_;
  std::vector<SecsFormatPtr> elements_;
};

}  // namespace corvane::secs
