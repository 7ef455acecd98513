/*
 * Looks the level up in the engine properties on each call, so a changed property takes effect at
 * the next print.
 */
#include "engine/embedding/debug_print.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "engine/embedding/engine_properties.h"

namespace corvane::embedding {

int debugLevel() {
  const auto text = EngineProperties::global().get("corvane.debuglevel");
  if (!text) return 0;
  int level = 0;
  // Parsing stops at the first character that is no digit: "2x" gives 2, while "x", an empty text
  // or an out-of-range number gives 0.
  const auto result = std::from_chars(text->data(), text->data() + text->size(), level);
  return result.ec == std::errc() ? level : 0;
}

void debugPrint(int level, std::string_view line) {
  if (debugLevel() < level) return;
  std::string withNewline(line);
  withNewline += '\n';
  std::fwrite(withNewline.data(), 1, withNewline.size(), stdout);
  std::fflush(stdout);
}

}  // namespace corvane::embedding
