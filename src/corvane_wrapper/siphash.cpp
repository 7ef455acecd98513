/*
 * Hashes bytes under two 64-bit keys: whole eight-byte words are mixed into four state words, a
 * last word adds the remaining bytes and the length, and the final rounds are folded into one
 * value.
 */
#include "src/corvane_wrapper/siphash.h"

#include <bit>

namespace corvane::front {
namespace {

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
  }

  void compress(uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

uint64_t littleEndianWord(std::string_view bytes, size_t count) {
  uint64_t word = 0;
  // The cast to uint8_t keeps a negative char from setting all higher bits. Bytes 01 02 give
  // 0x0201.
  for (size_t i = 0; i < count; ++i) word |= uint64_t(static_cast<uint8_t>(bytes[i])) << (8 * i);
  return word;
}

}  // namespace

uint64_t sipHash13(uint64_t key0, uint64_t key1, std::string_view bytes) {
  State s{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL,
          key0 ^ 0x6c7967656e657261ULL, key1 ^ 0x7465646279746573ULL};
  const size_t length = bytes.size();
  while (bytes.size() >= 8) {
    s.compress(littleEndianWord(bytes, 8));
    bytes.remove_prefix(8);
  }
  // At most seven bytes remain, leaving the top byte free for the length.
  s.compress(littleEndianWord(bytes, bytes.size()) | (uint64_t(length & 0xff) << 56));
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace corvane::front
