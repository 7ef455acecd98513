#include "engine/secs/two_byte_charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>

#include "engine/common/utf8.h"

namespace corvane::secs::detail {
namespace {

// SECS-II character-set codes 1..14 by the platform converter's names. ISCII (code 7) has no
// converter on this platform; its items are refused as an unknown encoding.
constexpr std::array<std::string_view, 15> kStandardCharsets = {
    "",           "UCS-2BE", "UTF-8",  "ANSI_X3.4-1968", "ISO-8859-1",
    "ISO-8859-11", "TIS-620", "ISCII", "SHIFT_JIS",      "EUC-JP",
    "EUC-KR",     "ISO-2022-CN", "EUC-CN", "BIG5",       "EUC-TW"};

struct Registry {
  std::mutex mutex;
  std::map<std::uint16_t, std::string> names;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// One open converter, closed when it goes out of scope.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) {
      iconv_close(handle_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `input`; `onInvalid` appends a replacement for input the converter
  // refuses and says how many bytes of it to skip.
  template <class OnInvalid>
  std::string run(std::string_view input, OnInvalid onInvalid) {
    std::string output;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
      if (!step(&in, &inLeft, output) && errno != E2BIG) {
        const std::size_t skipped = std::min(inLeft, onInvalid(output));
        in += skipped;
        inLeft -= skipped;
      }
    }
    // Ends a shift state of stateful sets.
    while (!step(nullptr, nullptr, output) && errno == E2BIG) {
    }
    return output;
  }

 private:
  bool step(char** in, std::size_t* inLeft, std::string& output) {
    std::array<char, 1024> chunk;
    char* out = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t result = iconv(handle_, in, inLeft, &out, &outLeft);
    output.append(chunk.data(), chunk.size() - outLeft);
    return result != static_cast<std::size_t>(-1);
  }

  iconv_t handle_;
};

}  // namespace

bool isStandardCharsetCode(std::uint16_t code) noexcept {
  return code >= 1 && code < kStandardCharsets.size();
}

std::optional<std::string> charsetName(std::uint16_t code) {
  if (isStandardCharsetCode(code)) {
    return std::string(kStandardCharsets[code]);
  }
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = r.names.find(code);
  if (found == r.names.end()) {
    return std::nullopt;
  }
  return found->second;
}

void registerCharset(std::uint16_t code, std::string name) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.names[code] = std::move(name);
}

std::optional<std::string> decodeToUtf8(const std::string& charset,
                                        std::span<const std::uint8_t> bytes) {
  Converter converter("UTF-8", charset);
  if (!converter.valid()) {
    return std::nullopt;
  }
  const std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return converter.run(input, [](std::string& output) {
    output += "\xEF\xBF\xBD";
    return std::size_t{1};
  });
}

std::optional<std::vector<std::uint8_t>> encodeFromUtf8(const std::string& charset,
                                                        std::string_view text) {
  Converter converter(charset + "//TRANSLIT", "UTF-8");
  if (!converter.valid()) {
    return std::nullopt;
  }
  // Only well-formed UTF-8 reaches the converter, and transliteration turns what the set
  // cannot hold into "?", so nothing is refused.
  const std::string encoded = converter.run(common::toLossyUtf8(text), [](std::string&) {
    return std::size_t{1};
  });
  return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

}  // namespace corvane::secs::detail
