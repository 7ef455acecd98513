#include "engine/gem/detail/received_items.h"

#include "engine/common/log_categories.h"
#include "engine/secs/secs_data_structure.h"

namespace corvane::gem::detail {

const log4cxx::LoggerPtr& beanLogger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kMessageBeanInfo));
  return instance;
}

secs::SecsFormatPtr plainItem(const secs::SecsFormatPtr& item) {
  // The cast gives null for a null item too, so null goes in and comes out unchanged. One level of
  // wrapping is removed.
  if (const auto* dataItem = dynamic_cast<const secs::SecsDataStructure*>(item.get())) {
    return dataItem->theData();
  }
  return item;
}

secs::SecsFormatPtr bodyOf(secs::SecsMsg& message) {
  try {
    return plainItem(message.getDataFormats());
  } catch (const secs::SecsException& failure) {
    LOG4CXX_INFO(beanLogger(), "Unreadable body of " << message.className() << ": " << failure.what());
    return nullptr;
  }
}

std::optional<std::vector<secs::SecsFormatPtr>> listElements(const secs::SecsFormatPtr& item) {
  const auto* list = dynamic_cast<const secs::SecsFormat00*>(plainItem(item).get());
  if (list == nullptr) return std::nullopt;
  std::vector<secs::SecsFormatPtr> elements = list->elements();
  // Works on the local copy of the vector, so the received list keeps its wrappers.
  for (secs::SecsFormatPtr& element : elements) element = plainItem(element);
  return elements;
}

bool isIdItem(const secs::SecsFormatPtr& item) {
  if (item == nullptr) return false;
  // Bytes of one value of the item's type. A U4 item of length 4 holds one id; length 8 would be
  // two values and length 0 none, and both are refused.
  std::size_t width = 0;
  switch (item->formatCode()) {
    case secs::FormatCode::I1:
    case secs::FormatCode::U1:
      width = 1;
      break;
    case secs::FormatCode::I2:
    case secs::FormatCode::U2:
      width = 2;
      break;
    case secs::FormatCode::I4:
    case secs::FormatCode::U4:
      width = 4;
      break;
    case secs::FormatCode::I8:
    case secs::FormatCode::U8:
      width = 8;
      break;
    default:
      return false;
  }
  // A zero-length or array item names no single id.
  return item->getLength() == width;
}

std::string noMatchAt(std::string_view element) { return "No match at \"" + std::string(element) + "\""; }

}  // namespace corvane::gem::detail
