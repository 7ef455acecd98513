/*
 * Turns SML text into items and messages in one forward pass over a shared SmlScanner.
 * readItemHere keeps open lists on its own stack and hands other formats to a LeafReader, which
 * takes the optional count, then the values or text up to '>', and then compares the two.
 * readMessage places the header, the W flag and the full stop around one such item. The cursor
 * does not go back, so the order of the calls is the grammar itself. Errors leave through
 * SmlScanner::fail, which throws, so code after a failed check may rely on the condition it
 * tested.
 */
#include "engine/secs/sml/sml_reader.h"

#include <limits>
#include <vector>

#include "engine/secs/secs_format.h"
#include "engine/secs/secs_settings.h"
#include "engine/secs/sml/sml_jis8.h"
#include "engine/secs/sml/sml_names.h"
#include "engine/secs/sml/sml_number_text.h"
#include "engine/secs/two_byte_charset.h"

namespace corvane::secs::sml {
namespace {

using detail::NumberProblem;
using detail::SmlScanner;
using detail::TextPosition;

std::string quoted(std::string_view word) {
  return "'" + std::string(word) + "'";
}

std::string tagOf(FormatCode code) {
  return std::string(detail::formatTag(code));
}

// std::to_string promotes the 8-bit types to int, so their limits come out as numbers and not as
// characters: std::uint8_t gives " (0 to 255)".
template <class Value>
std::string rangeText() {
  using Limits = std::numeric_limits<Value>;
  return " (" + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) + ")";
}

// What the brackets after a format name hold: "[3]", an element count, or, for a number
// format, "[2 bytes]", the byte length of its one value.
struct Bracket {
  // Absent when the item declares no count, which is not the same as a declared 0: "[0]" demands
  // an empty item.
  std::optional<std::size_t> count;
  // True for the "[n bytes]" form; `count` is then a width in bytes and must not be compared with
  // the number of values.
  bool bytes = false;
  // Where the count itself starts, kept so that a width found too large after the values are read
  // is still reported at the count.
  TextPosition countAt;
};

bool isNumberFormat(FormatCode code) {
  return code != FormatCode::List && code != FormatCode::Binary && code != FormatCode::Boolean &&
         code != FormatCode::Ascii && code != FormatCode::Jis8 && code != FormatCode::TwoByteText;
}

// Consumes the optional count right after the format name. Without ',' or '[' it returns an empty
// Bracket and has moved past blanks alone, so the caller goes on with the values.
Bracket readBracket(SmlScanner& scanner, FormatCode code) {
  Bracket bracket;
  scanner.skipSpace();
  // Logs write the count as "[2]" or, after a comma, as "<L,2 ...>".
  const bool comma = scanner.take(',');
  if (comma) {
    scanner.skipSpace();
  } else if (!scanner.take('[')) {
    return bracket;
  }
  scanner.skipSpace();
  // position() returns a reference to the live cursor; the copy keeps the start of the count while
  // word() moves on.
  const TextPosition at = scanner.position();
  const std::string_view word = scanner.word();
  const auto count = detail::parseInteger<std::uint64_t>(word);
  if (word.empty() || count.problem == NumberProblem::NotANumber) {
    scanner.fail(at, std::string("expected a count after '") + (comma ? "," : "[") + "', found " +
                         (word.empty() ? scanner.describeNext() : quoted(word)));
  }
  // No item holds more than three length bytes can announce; a larger count is never believed.
  if (count.problem == NumberProblem::OutOfRange || count.value > kMaxItemLength) {
    // This has to come before the casts to std::size_t below, which could cut a larger value where
    // std::size_t is narrower than 64 bits.
    scanner.fail(at, "count " + std::string(word) + " is larger than " + std::to_string(kMaxItemLength));
  }
  // The comma form has no closing character and no unit, so whatever follows the count already
  // belongs to the values.
  if (comma) {
    bracket.count = static_cast<std::size_t>(count.value);
    bracket.countAt = at;
    return bracket;
  }
  scanner.skipSpace();
  const TextPosition unitAt = scanner.position();
  const std::string_view unit = scanner.name();
  if (!unit.empty()) {
    // A unit is accepted for number formats alone: "<U4 [2 bytes] 7>" passes here, while the same
    // unit on a list or a text is reported as a missing ']'.
    if (!detail::sameName(unit, "bytes") || !isNumberFormat(code)) {
      scanner.fail(unitAt, "expected ']' to close the count, found " + quoted(unit));
    }
    // A width of 0 could not hold the one value this form requires. A plain "[0]" does not reach
    // this check and stays legal.
    if (count.value == 0) {
      scanner.fail(at, "expected a byte length of at least 1");
    }
    bracket.bytes = true;
    scanner.skipSpace();
  }
  if (!scanner.take(']')) {
    scanner.fail("expected ']' to close the count, found " + scanner.describeNext());
  }
  bracket.count = static_cast<std::size_t>(count.value);
  bracket.countAt = at;
  return bracket;
}

// Reads the rest of one item that is not a list: its values or its text and the closing '>'.
class LeafReader {
 public:
  // Construction already consumes the count, so the cursor must stand directly behind the format
  // name, and read() may be called once afterwards.
  LeafReader(SmlScanner& scanner, FormatCode code)
      : scanner_(scanner), code_(code), bracket_(readBracket(scanner, code)) {}

  SecsFormatPtr read() {
    switch (code_) {
      // readItemHere handles lists before it creates a LeafReader, so the null return below is not
      // reached from there.
      case FormatCode::List: break;
      case FormatCode::Binary: return readBinary();
      case FormatCode::Boolean: return readBoolean();
      case FormatCode::Ascii: return readAscii();
      case FormatCode::Jis8: return readJis8();
      case FormatCode::TwoByteText: return readTwoByteText();
      case FormatCode::I8: return readNumbers<SecsFormat30>();
      case FormatCode::I1: return readNumbers<SecsFormat31>();
      case FormatCode::I2: return readNumbers<SecsFormat32>();
      case FormatCode::I4: return readNumbers<SecsFormat34>();
      case FormatCode::F8: return readNumbers<SecsFormat40>();
      case FormatCode::F4: return readNumbers<SecsFormat44>();
      case FormatCode::U8: return readNumbers<SecsFormat50>();
      case FormatCode::U1: return readNumbers<SecsFormat51>();
      case FormatCode::U2: return readNumbers<SecsFormat52>();
      case FormatCode::U4: return readNumbers<SecsFormat54>();
    }
    return nullptr;
  }

 private:
  // Words up to the closing '>', each turned into a value by `parse(word, position)`.
  template <class Value, class Parse>
  std::vector<Value> readValues(Parse parse) {
    // The vector grows with the values actually found; the declared count is not used to reserve
    // memory.
    std::vector<Value> values;
    while (true) {
      scanner_.skipSpace();
      // Taken before take('>') moves the cursor, because closing_ must point at the '>' itself and
      // `at` at the first character of a value.
      const TextPosition at = scanner_.position();
      if (scanner_.take('>')) {
        closing_ = at;
        return values;
      }
      const std::string_view word = scanner_.word();
      // A character that cannot start a word, such as ',' or a quote, gives an empty word and
      // leaves the cursor in place. Without this check the loop would not advance.
      if (word.empty()) {
        scanner_.fail("expected a value or '>' to close <" + tagOf(code_) + ">, found " +
                      scanner_.describeNext());
      }
      values.push_back(parse(word, at));
    }
  }

  template <class Value>
  [[noreturn]] void failNumber(NumberProblem problem, std::string_view word, const TextPosition& at) {
    const std::string tag = tagOf(code_);
    // The cases need no break after fail, which does not return. None cannot arrive here, since
    // parseNumber calls this for a real problem; NotANumber falls out to the general message
    // below.
    switch (problem) {
      case NumberProblem::OutOfRange:
        if constexpr (std::is_integral_v<Value>) {
          scanner_.fail(at, "value " + std::string(word) + " out of range for " + tag + rangeText<Value>());
        } else {
          scanner_.fail(at, "value " + std::string(word) + " out of range for " + tag);
        }
      case NumberProblem::NotANaNPattern:
        scanner_.fail(at, quoted(word) + " is not the bit pattern of a NaN for " + tag);
      case NumberProblem::None:
      case NumberProblem::NotANumber: break;
    }
    scanner_.fail(at, "expected a number for " + tag + ", found " + quoted(word));
  }

  // Parses one word in the value type of the format, so the range check is that of the type: 300
  // read as std::uint8_t ends in failNumber with "(0 to 255)".
  template <class Value>
  Value parseNumber(std::string_view word, const TextPosition& at) {
    detail::NumberParse<Value> parsed;
    if constexpr (std::is_integral_v<Value>) {
      parsed = detail::parseInteger<Value>(word);
    } else {
      parsed = detail::parseFloat<Value>(word);
    }
    if (parsed.problem != NumberProblem::None) {
      failNumber<Value>(parsed.problem, word, at);
    }
    return parsed.value;
  }

  template <class Item>
  SecsFormatPtr readNumbers() {
    using Value = typename Item::value_type;
    // The values are read before either meaning of the bracket is checked, because both checks
    // need their number and the position of the closing '>'.
    const std::vector<Value> values = readValues<Value>(
        [this](std::string_view word, const TextPosition& at) { return parseNumber<Value>(word, at); });
    if (bracket_.bytes) {
      // One value never takes more bytes than its format holds: a wider item would not read back
      // from the wire as one value, and a short text must not make an item of megabytes.
      if (*bracket_.count > Item::kElementSize) {
        scanner_.fail(bracket_.countAt, "expected a byte length of at most " +
                                            std::to_string(Item::kElementSize) + " for " + tagOf(code_) +
                                            ", found " + std::to_string(*bracket_.count));
      }
      if (values.size() != 1) {
        scanner_.fail(closing_, "expected exactly one value in <" + tagOf(code_) + " [" +
                                    std::to_string(*bracket_.count) + " bytes]>, found " +
                                    std::to_string(values.size()));
      }
      // The item is built from its value first and then given the declared width: "[2 bytes]" on a
      // four-byte format calls setLength(2).
      auto item = std::make_shared<Item>(values.front());
      item->setLength(static_cast<std::int64_t>(*bracket_.count));
      return item;
    }
    checkCount(values.size(), "values");
    // None, one and several values are built in three different ways: createZeroLengthItem, the
    // single-value constructor and the vector constructor. numbersText in the writer tells arrays
    // from single values, so a lone value should not be passed as a vector of one.
    if (values.size() == 1) {
      return std::make_shared<Item>(values.front());
    }
    return values.empty() ? createZeroLengthItem(Item::kCode) : std::make_shared<Item>(values);
  }

  SecsFormatPtr readBinary() {
    // Bytes go through the same number parser as U1, so "31" and "0x1F" give the same byte and 256
    // is out of range. An empty item needs no separate path here: the empty vector goes to the
    // constructor.
    std::vector<std::uint8_t> bytes =
        readValues<std::uint8_t>([this](std::string_view word, const TextPosition& at) {
          return parseNumber<std::uint8_t>(word, at);
        });
    checkCount(bytes.size(), "bytes");
    return std::make_shared<SecsFormat10>(std::move(bytes));
  }

  SecsFormatPtr readBoolean() {
    const std::vector<bool> values = readValues<bool>([this](std::string_view word, const TextPosition& at) {
      // sameName decides whether two words match, so the accepted spellings depend on it. Numbers
      // such as 1 or 0 match none of the four words and fail.
      if (detail::sameName(word, "TRUE") || detail::sameName(word, "T")) {
        return true;
      }
      if (!detail::sameName(word, "FALSE") && !detail::sameName(word, "F")) {
        scanner_.fail(at, "expected TRUE or FALSE for BOOLEAN, found " + quoted(word));
      }
      return false;
    });
    checkCount(values.size(), "values");
    if (values.size() == 1) {
      return std::make_shared<SecsFormat11>(values.front());
    }
    return values.empty() ? createZeroLengthItem(FormatCode::Boolean)
                          : std::make_shared<SecsFormat11>(values);
  }

  // The optional quoted texts, joined as logs split a long one ("a" "b" is "ab"), and the
  // closing '>'.
  std::string readText() {
    scanner_.skipSpace();
    std::string text;
    bool quotedText = false;
    // peek() gives '\0' at the end of the text, which ends the loop without a bound check.
    // skipSpace between the pieces is what lets a long text go on over several lines, as a single
    // quoted text must close on its own line. With no piece at all the result is an empty text.
    while (scanner_.peek() == '"' || scanner_.peek() == '\'') {
      quotedText = true;
      text += scanner_.quotedText();
      scanner_.skipSpace();
    }
    // Set before the '>' is taken, so that checkCount, which runs after this method, reports at
    // the closing bracket.
    closing_ = scanner_.position();
    if (!scanner_.take('>')) {
      scanner_.fail("expected " + std::string(quotedText ? "" : "a quoted text or ") + "'>' to close <" +
                    tagOf(code_) + ">, found " + scanner_.describeNext());
    }
    return text;
  }

  SecsFormatPtr readAscii() {
    auto item = std::make_shared<SecsFormat20>(readText());
    // The count is compared with the length of the finished item, after pieces are joined and
    // escapes resolved: "\x41" counts as one character, not four.
    checkCount(item->getLength(), "characters");
    return item;
  }

  SecsFormatPtr readJis8() {
    scanner_.skipSpace();
    // Conversion runs on the joined text, where the place of a single character in the source is
    // no longer known, so an unmapped one is reported at the start of the text.
    const TextPosition textAt = scanner_.position();
    auto [bytes, unmapped] = detail::jis8FromText(readText());
    if (unmapped) {
      scanner_.fail(textAt, "no JIS-8 character for '" + *unmapped + "' in <J>; two-byte text goes in <W>");
    }
    auto item = std::make_shared<SecsFormat21>(std::move(bytes));
    // The length comes from the converted item, not from the UTF-8 text, in which a character may
    // take several bytes.
    checkCount(item->getLength(), "characters");
    return item;
  }

  SecsFormatPtr readTwoByteText() {
    scanner_.skipSpace();
    const TextPosition codeAt = scanner_.position();
    std::uint16_t code = SecsFormat22::kUtf8;
    // Only a digit announces a character-set code. A quote or '>' leaves the default kUtf8 in
    // place, which matches the writer, who omits the code in that case.
    if (scanner_.peek() >= '0' && scanner_.peek() <= '9') {
      const std::string_view word = scanner_.word();
      const auto parsed = detail::parseInteger<std::uint16_t>(word);
      if (parsed.problem != NumberProblem::None) {
        scanner_.fail(codeAt, "expected a character-set code (0 to 65535) for W, found " + quoted(word));
      }
      code = parsed.value;
    }
    const std::string text = readText();
    auto item = twoByteItem(text, code, codeAt);
    checkCount(item->getLength(), "characters");
    return item;
  }

  // Builds the item in one of two ways: a standard code goes straight to the constructor with the
  // UTF-8 text, while another code needs a registered name and a converter. Failures of the second
  // way are reported at the code, since the code selects the character set.
  std::shared_ptr<SecsFormat22> twoByteItem(const std::string& text, std::uint16_t code,
                                            const TextPosition& codeAt) {
    if (secs::detail::isStandardCharsetCode(code)) {
      return std::make_shared<SecsFormat22>(text, code);
    }
    // A registered character set: the item takes its code the way a received item does.
    const std::optional<std::string> charset = secs::detail::charsetName(code);
    if (!charset) {
      scanner_.fail(codeAt, "unknown character-set code " + std::to_string(code) + " for W");
    }
    const auto encoded = secs::detail::encodeFromUtf8(*charset, text);
    if (!encoded) {
      scanner_.fail(codeAt,
                    "no converter for character set " + *charset + " of code " + std::to_string(code));
    }
    // The item data starts with the code, high byte first, and the encoded text follows: code 258
    // is 0x0102 and gives the bytes 0x01, 0x02.
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    data.insert(data.end(), encoded->begin(), encoded->end());
    auto item = std::make_shared<SecsFormat22>();
    try {
      item->setDataFromByteArray(data, 0, data.size());
    } catch (const SecsException& failure) {
      // Turns the item's own exception into an SmlError, so that callers also get line and column
      // for this failure.
      scanner_.fail(codeAt, failure.what());
    }
    return item;
  }

  // Passes when no count was declared. It must run after readValues or readText, which set
  // closing_; before that, an error would point at the start of the text.
  void checkCount(std::size_t found, std::string_view unit) const {
    if (bracket_.count && *bracket_.count != found) {
      scanner_.fail(closing_, "expected " + std::to_string(*bracket_.count) + " " + std::string(unit) +
                                  " in <" + tagOf(code_) + " [" + std::to_string(*bracket_.count) +
                                  "]>, found " + std::to_string(found));
    }
  }

  SmlScanner& scanner_;
  FormatCode code_;
  Bracket bracket_;
  TextPosition closing_;
};

// "S1F13" as stream and function; absent when the name is no such header.
std::optional<std::pair<std::uint64_t, std::uint64_t>> header(std::string_view name) {
  if (name.size() < 4 || (name[0] != 'S' && name[0] != 's')) {
    return std::nullopt;
  }
  const std::size_t f = name.find_first_of("Ff");
  if (f == std::string_view::npos) {
    return std::nullopt;
  }
  const auto stream = detail::parseInteger<std::uint64_t>(name.substr(1, f - 1));
  const auto function = detail::parseInteger<std::uint64_t>(name.substr(f + 1));
  // parseInteger alone would let hexadecimal through: "S0x1F13" would become stream 1, function
  // 13.
  const auto digitsOnly = [](std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digitsOnly(name.substr(1, f - 1)) || !digitsOnly(name.substr(f + 1)) ||
      stream.problem != NumberProblem::None || function.problem != NumberProblem::None) {
    return std::nullopt;
  }
  return std::pair{stream.value, function.value};
}

}  // namespace

// Moves the cursor past blanks and comments before it answers, so a caller may take the position
// of the next token right afterwards.
bool SmlReader::atEnd() {
  scanner_.skipSpace();
  return scanner_.atEnd();
}

SecsFormatPtr SmlReader::readItem() {
  return atEnd() ? nullptr : readItemHere();
}

// A pass of the loop either opens a list or finishes an item, and a finished item goes into the
// innermost open list or is returned when none is open. For "<L [2] <U1 1> <L>>" the passes are:
// open, add the number, open the inner list, close and add it, close the outer list with 2
// elements and return it.
SecsFormatPtr SmlReader::readItemHere() {
  // Open lists live on this stack rather than the call stack, so nesting costs no recursion.
  struct OpenList {
    std::shared_ptr<SecsFormat00> list;
    Bracket bracket;
  };
  std::vector<OpenList> open;
  const std::size_t maxDepth = SecsSettings::instance().maxListDepth();
  while (true) {
    scanner_.skipSpace();
    const TextPosition at = scanner_.position();
    SecsFormatPtr item;
    // '>' closes something only while a list is open; at the outermost level it falls through to
    // the error for a missing '<'.
    if (!open.empty() && scanner_.take('>')) {
      const OpenList& closed = open.back();
      if (closed.bracket.count && *closed.bracket.count != closed.list->size()) {
        const std::string count = std::to_string(*closed.bracket.count);
        scanner_.fail(at, "expected " + count + " elements in <L [" + count + "]>, found " +
                              std::to_string(closed.list->size()));
      }
      // `closed` refers into the stack, so the list pointer must be copied out before pop_back
      // destroys the entry.
      item = closed.list;
      open.pop_back();
    } else {
      if (!scanner_.take('<')) {
        scanner_.fail(std::string(open.empty() ? "expected '<' to open an item"
                                               : "expected '<' to open an item or '>' to close <L>") +
                      ", found " + scanner_.describeNext());
      }
      scanner_.skipSpace();
      const TextPosition nameAt = scanner_.position();
      const std::string_view name = scanner_.name();
      const std::optional<FormatCode> code = detail::formatFromTag(name);
      if (!code) {
        scanner_.fail(nameAt,
                      (name.empty() ? "expected a format name after '<', found " + scanner_.describeNext()
                                    : "unknown format " + quoted(name)) +
                          "; the formats are " + std::string(detail::formatTagList()));
      }
      if (*code == FormatCode::List) {
        // The size is the depth before this list is added: with a limit of 2, two lists may be
        // open and a third one inside them fails.
        if (open.size() >= maxDepth) {
          scanner_.fail(at, "lists nested deeper than " + std::to_string(maxDepth) + " levels");
        }
        // Braced initialisers are evaluated from left to right, and the count is consumed here,
        // before the loop looks for the first element.
        open.push_back({std::make_shared<SecsFormat00>(), readBracket(scanner_, *code)});
        continue;
      }
      item = LeafReader(scanner_, *code).read();
    }
    if (open.empty()) {
      return item;
    }
    open.back().list->add(std::move(item));
  }
}

std::optional<SmlMessage> SmlReader::readMessage() {
  if (atEnd()) {
    return std::nullopt;
  }
  const TextPosition at = scanner_.position();
  // name() takes letters and digits together, so the flag must be set apart from the header:
  // "S1F13W" is one name and not a valid header.
  const std::string_view name = scanner_.name();
  const auto streamAndFunction = header(name);
  if (!streamAndFunction) {
    scanner_.fail(at, "expected a message header such as S1F13, found " +
                          (name.empty() ? scanner_.describeNext() : quoted(name)));
  }
  const auto [stream, function] = *streamAndFunction;
  // Both ranges are checked on the 64-bit values, before the casts to int below could change them.
  // The stream has seven bits because the eighth bit of its header byte carries the reply bit.
  if (stream > 127) {
    scanner_.fail(at, "stream " + std::to_string(stream) + " out of range (0 to 127)");
  }
  if (function > 255) {
    scanner_.fail(at, "function " + std::to_string(function) + " out of range (0 to 255)");
  }
  SmlMessage message;
  message.stream = static_cast<int>(stream);
  message.function = static_cast<int>(function);
  scanner_.skipSpace();
  const TextPosition flagAt = scanner_.position();
  const std::string_view flag = scanner_.name();
  if (!flag.empty()) {
    if (!detail::sameName(flag, "W")) {
      scanner_.fail(flagAt,
                    "expected W, an item or '.' after " + std::string(name) + ", found " + quoted(flag));
    }
    message.replyBit = true;
    scanner_.skipSpace();
  }
  // The body is optional, and '<' alone decides whether there is one; any other character is left
  // for the check of the full stop.
  if (scanner_.peek() == '<') {
    message.body = readItemHere();
    scanner_.skipSpace();
  }
  if (!scanner_.take('.')) {
    scanner_.fail("expected '.' to end the message, found " + scanner_.describeNext());
  }
  return message;
}

void SmlReader::expectEnd(std::string_view what) {
  if (!atEnd()) {
    scanner_.fail("expected the end of the text after the " + std::string(what) + ", found " +
                  scanner_.describeNext());
  }
}

SecsFormatPtr parseItem(std::string_view text) {
  SmlReader reader(text);
  // Uses readItemHere and not readItem, so an empty text fails with "expected '<' to open an item"
  // and does not return null.
  reader.scanner_.skipSpace();
  SecsFormatPtr item = reader.readItemHere();
  reader.expectEnd("item");
  return item;
}

SmlMessage parseMessage(std::string_view text) {
  SmlReader reader(text);
  std::optional<SmlMessage> message = reader.readMessage();
  // readMessage treats an empty text as a normal end, which suits reading message after message;
  // here exactly one message is required, so absence becomes an error.
  if (!message) {
    reader.scanner_.fail("expected a message header such as S1F13, found the end of the text");
  }
  reader.expectEnd("message");
  return std::move(*message);
}

}  // namespace corvane::secs::sml
