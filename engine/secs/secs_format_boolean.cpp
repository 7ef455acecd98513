/*
 * Handles two storage shapes: an explicit array in array_, or length_ copies of data_ when no
 * array is held. values() hides the difference, and encoding and comparison go through it.
 * Whenever an array is stored, data_ is set to its first element, or false if it is empty, so the
 * scalar getters need not look at the array.
 */
#include "engine/secs/secs_format_boolean.h"

#include "engine/secs/secs_format_detail.h"

namespace corvane::secs {

// data_ is declared before array_ and so initialised first; swapping the members would read values
// after it was moved from.
SecsFormat11::SecsFormat11(std::vector<bool> values)
    : data_(!values.empty() && values.front()), array_(std::move(values)) {}

std::vector<bool> SecsFormat11::values() const {
  return array_ ? *array_ : std::vector<bool>(length_, data_);
}

void SecsFormat11::encodeTo(std::vector<std::uint8_t>& out) const {
  // Checked before values() builds its vector, since setLength may have set a huge length_.
  if (getLength() > kMaxItemLength) {
    throw SecsException(
        "SecsFormat11: Too much data for one message. Split into multiple messages and try again");
  }
  const std::vector<bool> elements = values();
  writeHeader(out, elements.size());
  for (const bool element : elements) {
    // Any non-zero byte that was read goes out as 1, so 5 does not survive a round trip.
    out.push_back(element ? 1 : 0);
  }
}

void SecsFormat11::setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        std::size_t length) {
  detail::requireBytes(bytes, offset, length,
                       "SecsFormat11: Not enough data provided. Byte stream is to small");
  const auto data = bytes.subspan(offset, length);
  data_ = !data.empty() && data[0] != 0;
  length_ = length;
  // A leftover array would override length_ and data_. Bytes 1, 0 then store the array true,
  // false; a single byte 5 stores just true.
  array_.reset();
  if (length > 1) {
    array_.emplace();
    array_->reserve(length);
    for (const std::uint8_t byte : data) {
      array_->push_back(byte != 0);
    }
  }
}

std::vector<SecsFormatPtr> SecsFormat11::getArray() {
  if (!array_) {
    return {self()};
  }
  std::vector<SecsFormatPtr> items;
  items.reserve(array_->size());
  for (const bool element : *array_) {
    items.push_back(std::make_shared<SecsFormat11>(element));
  }
  return items;
}

void SecsFormat11::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  // data_ is kept, so the array true, false turns into the single value true.
  if (!items) {
    array_.reset();
    length_ = 1;
    return;
  }
  // Collected apart from the members, so a bad or null element throws with this item unchanged. An
  // element that is itself an array contributes only its first value.
  std::vector<bool> elements;
  elements.reserve(items->size());
  for (const SecsFormatPtr& item : *items) {
    const auto* boolean = dynamic_cast<const SecsFormat11*>(item.get());
    if (boolean == nullptr) {
      throw SecsException("Invalid array of data (SecsFormat11 only accepts elements of SecsFormat11)");
    }
    elements.push_back(boolean->getBoolValue());
  }
  data_ = !elements.empty() && elements.front();
  length_ = elements.size();
  array_ = std::move(elements);
}

void SecsFormat11::setLength(std::int64_t length) {
  // While an array is held, a non-zero length changes only length_, and getLength goes on
  // reporting the array's size.
  length_ = detail::keptLength(length);
  // The one way to make any item zero-length, arrays included.
  if (length_ == 0) {
    array_.reset();
  }
}

std::string SecsFormat11::getStringValue() const {
  if (zeroLength()) {
    return {};
  }
  return data_ ? "true" : "false";
}

std::string SecsFormat11::toString(int indent) const {
  std::string text = indentation(indent);
  if (!array_) {
    return text + (data_ ? "<BOOLEAN 1>" : "<BOOLEAN 0>");
  }
  text += "<BOOLEAN [" + std::to_string(array_->size()) + "]";
  for (const bool element : *array_) {
    text += element ? " 1" : " 0";
  }
  return text + ">";
}

bool SecsFormat11::equals(const SecsFormat& other) const {
  const auto* boolean = dynamic_cast<const SecsFormat11*>(&other);
  // Lengths are compared before values() builds the vectors. The storage shape does not count: a
  // one-element array equals a single value of the same truth.
  return boolean != nullptr && boolean->data_ == data_ && boolean->getLength() == getLength() &&
         boolean->values() == values();
}

}  // namespace corvane::secs
