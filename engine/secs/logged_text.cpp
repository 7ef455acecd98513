#include "engine/secs/logged_text.h"

#include "engine/secs/secs_settings.h"

namespace corvane::secs {

std::string loggedText(std::string_view text) {
  const std::size_t limit = SecsSettings::instance().maxLoggedText();
  if (text.size() <= limit) return std::string(text);
  std::size_t kept = limit;
  // Back off continuation bytes so the cut leaves whole characters.
  while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  return std::string(text.substr(0, kept)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace corvane::secs
