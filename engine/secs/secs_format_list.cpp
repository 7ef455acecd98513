#include "engine/secs/secs_format_list.h"

#include <algorithm>
#include <stdexcept>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {

SecsFormat00::SecsFormat00(std::size_t capacity) { elements_.reserve(capacity); }

SecsFormat00::SecsFormat00(SecsFormatPtr item) { elements_.push_back(checked(std::move(item))); }

SecsFormat00::SecsFormat00(std::vector<SecsFormatPtr> items) {
  for (const SecsFormatPtr& item : items) {
    requireElement(item);
  }
  elements_ = std::move(items);
}

SecsFormat00::SecsFormat00(const SecsFormat00& other) : SecsFormat(other), elements_(other.elements()) {}

SecsFormat00& SecsFormat00::operator=(const SecsFormat00& other) {
  if (this != &other) {
    // Read the other list before locking this one: the two mutexes are then never held together,
    // so a = b in one thread and b = a in another cannot deadlock.
    std::vector<SecsFormatPtr> copied = other.elements();
    const std::lock_guard lock(mutex_);
    SecsFormat::operator=(other);
    elements_ = std::move(copied);
  }
  return *this;
}

void SecsFormat00::requireElement(const SecsFormatPtr& item) {
  if (!item) {
    throw std::invalid_argument("Cannot add null element to SecsFormat00");
  }
}

SecsFormatPtr SecsFormat00::checked(SecsFormatPtr item) {
  requireElement(item);
  return item;
}

void SecsFormat00::add(SecsFormatPtr item) {
  item = checked(std::move(item));
  const std::lock_guard lock(mutex_);
  elements_.push_back(std::move(item));
}

void SecsFormat00::insert(std::size_t index, SecsFormatPtr item) {
  item = checked(std::move(item));
  const std::lock_guard lock(mutex_);
  // An index equal to the size is allowed and appends; beyond that the iterator arithmetic below
  // would be undefined.
  if (index > elements_.size()) {
    throw std::out_of_range("SecsFormat00 index " + std::to_string(index) + " out of range");
  }
  elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

void SecsFormat00::set(std::size_t index, SecsFormatPtr item) {
  item = checked(std::move(item));
  const std::lock_guard lock(mutex_);
  elements_.at(index) = std::move(item);
}

void SecsFormat00::remove(std::size_t index) {
  const std::lock_guard lock(mutex_);
  // Unlike insert, the size itself is refused, since no element sits there to erase.
  if (index >= elements_.size()) {
    throw std::out_of_range("SecsFormat00 index " + std::to_string(index) + " out of range");
  }
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(index));
}

void SecsFormat00::clear() {
  const std::lock_guard lock(mutex_);
  elements_.clear();
}

SecsFormatPtr SecsFormat00::elementAt(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  return elements_.at(index);
}

std::size_t SecsFormat00::size() const {
  const std::lock_guard lock(mutex_);
  return elements_.size();
}

std::vector<SecsFormatPtr> SecsFormat00::elements() const {
  const std::lock_guard lock(mutex_);
  return elements_;
}

SecsFormatPtr SecsFormat00::clone() const {
  // The copy constructor shares the elements; the loop then swaps each for its own clone, which
  // for a nested list repeats this one level down.
  auto copy = std::make_shared<SecsFormat00>(*this);
  const std::lock_guard lock(copy->mutex_);
  for (SecsFormatPtr& element : copy->elements_) {
    element = element->clone();
  }
  return copy;
}

void SecsFormat00::encodeTo(std::vector<std::uint8_t>& out) const {
  // One snapshot feeds both the header and the loop, so the announced count matches what follows
  // even if another thread changes the list meanwhile. The count is in elements, not bytes.
  const std::vector<SecsFormatPtr> snapshot = elements();
  writeHeader(out, snapshot.size());
  for (const SecsFormatPtr& element : snapshot) {
    element->encodeTo(out);
  }
}

void SecsFormat00::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  if (!items || items->empty()) {
    clear();
    return;
  }
  // getArray returns the list itself as a single entry, and that shape is accepted back here. A
  // null entry makes the cast yield nullptr and throws too.
  const auto* list = items->size() == 1 ? dynamic_cast<const SecsFormat00*>(items->front().get()) : nullptr;
  if (list == nullptr) {
    throw SecsException(
        "Invalid array of data (SecsFormat00 only accepts 1 element and it must be a SecsFormat00)");
  }
  if (list != this) {
    std::vector<SecsFormatPtr> taken = list->elements();
    const std::lock_guard lock(mutex_);
    elements_ = std::move(taken);
  }
}

void SecsFormat00::setLength(std::int64_t length) {
  const std::lock_guard lock(mutex_);
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
  // Shortens only, as growing with resize would add null pointers. With 5 elements, 3 keeps the
  // first three, 8 changes nothing and -1 empties the list.
  if (elements_.size() > keep) {
    elements_.resize(keep);
  }
}

std::string SecsFormat00::getStringValue() const {
  return SecsSettings::instance().json() ? JSONEncodeDecode::secsFormat00ToJSON(*this) : std::string();
}

std::string SecsFormat00::toString(int indent) const {
  const std::vector<SecsFormatPtr> snapshot = elements();
  const std::string prefix = indentation(indent);
  std::string text = prefix + "<L[" + std::to_string(snapshot.size()) + "]\n";
  for (const SecsFormatPtr& element : snapshot) {
    text += element->toString(indent + 1);
    text += '\n';
  }
  text += prefix + "> ";
  return text;
}

std::string SecsFormat00::toString() const {
  return SecsSettings::instance().json() ? JSONEncodeDecode::secsFormat00ToJSON(*this) : toString(0);
}

bool SecsFormat00::equals(const SecsFormat& other) const {
  if (this == &other) {
    return true;
  }
  const auto* list = dynamic_cast<const SecsFormat00*>(&other);
  if (list == nullptr) {
    return false;
  }
  // The copies are taken one after the other, each under its own list's lock, so two threads
  // comparing the same lists in opposite order cannot deadlock.
  const std::vector<SecsFormatPtr> mine = elements();
  const std::vector<SecsFormatPtr> theirs = list->elements();
  if (mine.size() != theirs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!mine[i]->equals(*theirs[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace corvane::secs
