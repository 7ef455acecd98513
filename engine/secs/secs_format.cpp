#include "engine/secs/secs_format.h"

#include "engine/secs/secs_format_pool.h"

namespace corvane::secs {

SecsFormatPtr createSecsFormat(FormatCode code) {
  switch (code) {
    case FormatCode::List: return makePooled<SecsFormat00>();
    case FormatCode::Binary: return makePooled<SecsFormat10>();
    case FormatCode::Boolean: return makePooled<SecsFormat11>();
    case FormatCode::Ascii: return makePooled<SecsFormat20>();
    case FormatCode::Jis8: return makePooled<SecsFormat21>();
    case FormatCode::TwoByteText: return makePooled<SecsFormat22>();
    case FormatCode::I8: return makePooled<SecsFormat30>();
    case FormatCode::I1: return makePooled<SecsFormat31>();
    case FormatCode::I2: return makePooled<SecsFormat32>();
    case FormatCode::I4: return makePooled<SecsFormat34>();
    case FormatCode::F8: return makePooled<SecsFormat40>();
    case FormatCode::F4: return makePooled<SecsFormat44>();
    case FormatCode::U8: return makePooled<SecsFormat50>();
    case FormatCode::U1: return makePooled<SecsFormat51>();
    case FormatCode::U2: return makePooled<SecsFormat52>();
    case FormatCode::U4: return makePooled<SecsFormat54>();
  }
  return makePooled<SecsFormat20>();
}

SecsFormatPtr createZeroLengthItem(FormatCode code) {
  SecsFormatPtr item = createSecsFormat(code);
  // A new boolean counts one element, so its length drops from 1 to 0, while a new binary item is
  // empty already.
  item->setLength(0);
  return item;
}

SecsFormatPtr readItem(std::span<const std::uint8_t> body) { return ItemReader(body).readItem(); }

}  // namespace corvane::secs
