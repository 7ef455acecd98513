/*
 * Builds the SML text of an item tree or a whole message. writeItem walks the tree depth first,
 * writes list brackets itself and passes other items to leafText, which picks a function by format
 * code. Those functions cast to the class that belongs to the code; a mismatch would throw
 * std::bad_cast. Data items must be unwrapped before the format code is used.
 */
#include "engine/secs/sml/sml_writer.h"

#include <vector>

#include "engine/secs/secs_data_structure.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/sml/sml_jis8.h"
#include "engine/secs/sml/sml_names.h"
#include "engine/secs/sml/sml_number_text.h"
#include "engine/secs/sml/sml_text_escape.h"

namespace corvane::secs::sml {
namespace {

// Loops because a data item may hold another one. The result is borrowed from `item`, and
// theData() must not be null, as it is dereferenced.
const SecsFormat& unwrapped(const SecsFormat& item) {
  const SecsFormat* inner = &item;
  while (inner->isDataItem()) {
    inner = static_cast<const SecsDataStructure&>(*inner).theData().get();
  }
  return *inner;
}

std::string opening(FormatCode code) {
  return "<" + std::string(detail::formatTag(code));
}

template <class Value>
std::string valueText(Value value) {
  if constexpr (std::is_floating_point_v<Value>) {
    return detail::floatText(value);
  } else {
    // 8-bit values are promoted to int here, so 65 is written as "65" and not as a letter.
    return std::to_string(value);
  }
}

template <class Item>
std::string numbersText(const SecsFormat& item) {
  const auto& numbers = dynamic_cast<const Item&>(item);
  std::string text = opening(Item::kCode);
  const std::size_t length = numbers.getLength();
  // A single value stored in fewer bytes than its format holds needs its width in the text: the
  // value 7 in two bytes becomes "<U4 [2 bytes] 7>", and readNumbers restores the width from it.
  // Arrays and full-width values have nothing to add.
  if (!numbers.isArray() && length != 0 && length != Item::kElementSize) {
    text += " [" + std::to_string(length) + " bytes]";
  }
  for (const auto value : numbers.values()) {
    text += " " + valueText(value);
  }
  return text + ">";
}

std::string binaryText(const SecsFormat& item) {
  std::string text = opening(FormatCode::Binary);
  for (const std::uint8_t byte : dynamic_cast<const SecsFormat10&>(item).data()) {
    text += " " + detail::byteText(byte);
  }
  return text + ">";
}

std::string booleanText(const SecsFormat& item) {
  std::string text = opening(FormatCode::Boolean);
  for (const bool value : dynamic_cast<const SecsFormat11&>(item).values()) {
    text += value ? " TRUE" : " FALSE";
  }
  return text + ">";
}

std::string asciiText(const SecsFormat& item) {
  const auto& ascii = dynamic_cast<const SecsFormat20&>(item);
  return opening(FormatCode::Ascii) + " " + detail::quotedText(ascii.value(), detail::TextBytes::Ascii) + ">";
}

std::string jis8Text(const SecsFormat& item) {
  const auto& text = dynamic_cast<const SecsFormat21&>(item);
  return opening(FormatCode::Jis8) + " " + detail::quotedJis8(text.value()) + ">";
}

std::string twoByteText(const SecsFormat& item) {
  const auto& text = dynamic_cast<const SecsFormat22&>(item);
  std::string out = opening(FormatCode::TwoByteText);
  // The code is left out for kUtf8 because readTwoByteText assumes that code when no digit comes
  // first.
  if (text.encodingCode() != SecsFormat22::kUtf8) {
    out += " " + std::to_string(text.encodingCode());
  }
  return out + " " + detail::quotedText(text.value(), detail::TextBytes::Utf8) + ">";
}

std::string leafText(const SecsFormat& item) {
  switch (item.formatCode()) {
    // writeItem handles lists itself, so it does not reach the empty result below with one.
    case FormatCode::List: break;
    case FormatCode::Binary: return binaryText(item);
    case FormatCode::Boolean: return booleanText(item);
    case FormatCode::Ascii: return asciiText(item);
    case FormatCode::Jis8: return jis8Text(item);
    case FormatCode::TwoByteText: return twoByteText(item);
    case FormatCode::I8: return numbersText<SecsFormat30>(item);
    case FormatCode::I1: return numbersText<SecsFormat31>(item);
    case FormatCode::I2: return numbersText<SecsFormat32>(item);
    case FormatCode::I4: return numbersText<SecsFormat34>(item);
    case FormatCode::F8: return numbersText<SecsFormat40>(item);
    case FormatCode::F4: return numbersText<SecsFormat44>(item);
    case FormatCode::U8: return numbersText<SecsFormat50>(item);
    case FormatCode::U1: return numbersText<SecsFormat51>(item);
    case FormatCode::U2: return numbersText<SecsFormat52>(item);
    case FormatCode::U4: return numbersText<SecsFormat54>(item);
  }
  return {};
}

}  // namespace

// A list of the numbers 1 and 2 gives the line "<L [2]", one deeper line for each number and a
// last line ">". No line break follows the last line.
std::string writeItem(const SecsFormat& item, int indent) {
  // Open lists live on this stack rather than the call stack, so a deep tree costs no recursion.
  struct OpenList {
    std::vector<SecsFormatPtr> elements;
    std::size_t next = 0;
  };
  std::vector<OpenList> open;
  std::string out;
  const SecsFormat* current = &item;
  while (true) {
    const SecsFormat& shown = unwrapped(*current);
    out += indentation(indent + static_cast<int>(open.size()));
    if (shown.formatCode() == FormatCode::List) {
      // This vector holds shared pointers, so the elements stay alive while the raw pointer
      // `current` refers to them.
      std::vector<SecsFormatPtr> elements = dynamic_cast<const SecsFormat00&>(shown).elements();
      out += "<L [" + std::to_string(elements.size()) + "]";
      // An empty list is closed on its own line and not pushed; the loop below would put its '>'
      // on a separate line.
      if (elements.empty()) {
        out += ">";
      } else {
        open.push_back({std::move(elements)});
      }
    } else {
      out += leafText(shown);
    }
    // A loop, because finishing one element can complete several lists at once. The size after
    // pop_back is the level of the closed list, so its '>' lines up with its '<'.
    while (!open.empty() && open.back().next == open.back().elements.size()) {
      open.pop_back();
      out += "\n" + indentation(indent + static_cast<int>(open.size())) + ">";
    }
    if (open.empty()) {
      return out;
    }
    out += "\n";
    // `next` moves on before the element is written, so the check above sees the last element as
    // done once its text is out.
    current = open.back().elements[open.back().next++].get();
  }
}

std::string writeMessage(const SmlMessage& message) {
  std::string out = "S" + std::to_string(message.stream) + "F" + std::to_string(message.function);
  if (message.replyBit) {
    out += " W";
  }
  // Without a body the full stop follows the header line directly: "S1F13 W" and then "." on the
  // next line.
  if (message.body) {
    out += "\n" + writeItem(*message.body);
  }
  return out + "\n.";
}

}  // namespace corvane::secs::sml
