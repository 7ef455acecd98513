#include "engine/secs/secs_format.h"

namespace corvane::secs {

SecsFormatPtr createSecsFormat(FormatCode code) {
  switch (code) {
    case FormatCode::List: return std::make_shared<SecsFormat00>();
    case FormatCode::Binary: return std::make_shared<SecsFormat10>();
    case FormatCode::Boolean: return std::make_shared<SecsFormat11>();
    case FormatCode::Ascii: return std::make_shared<SecsFormat20>();
    case FormatCode::Jis8: return std::make_shared<SecsFormat21>();
    case FormatCode::TwoByteText: return std::make_shared<SecsFormat22>();
    case FormatCode::I8: return std::make_shared<SecsFormat30>();
    case FormatCode::I1: return std::make_shared<SecsFormat31>();
    case FormatCode::I2: return std::make_shared<SecsFormat32>();
    case FormatCode::I4: return std::make_shared<SecsFormat34>();
    case FormatCode::F8: return std::make_shared<SecsFormat40>();
    case FormatCode::F4: return std::make_shared<SecsFormat44>();
    case FormatCode::U8: return std::make_shared<SecsFormat50>();
    case FormatCode::U1: return std::make_shared<SecsFormat51>();
    case FormatCode::U2: return std::make_shared<SecsFormat52>();
    case FormatCode::U4: return std::make_shared<SecsFormat54>();
  }
  return std::make_shared<SecsFormat20>();
}

SecsFormatPtr createZeroLengthItem(FormatCode code) {
  SecsFormatPtr item = createSecsFormat(code);
  item->setLength(0);
  return item;
}

SecsFormatPtr readItem(std::span<const std::uint8_t> body) { return ItemReader(body).readItem(); }

}  // namespace corvane::secs
