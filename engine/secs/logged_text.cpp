/*
 * Shortens over-long texts for log lines; loggedText starts from an empty string and leaves the
 * cutting to appendLoggedText.
 */
#include "engine/secs/logged_text.h"

#include "engine/secs/secs_settings.h"

namespace corvane::secs {

void appendLoggedText(std::string& out, std::string_view text) {
  const std::size_t limit = SecsSettings::instance().maxLoggedText();
  if (text.size() <= limit) {
    out += text;
    return;
  }
  // text[kept] is the first byte dropped, in range because size exceeds limit; with limit 4,
  // "abcéx" keeps "abc".
  std::size_t kept = limit;
  // Back off continuation bytes so the cut leaves whole characters.
  while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  out += text.substr(0, kept);
  out += "... (";
  out += std::to_string(text.size());
  out += " bytes)";
}

std::string loggedText(std::string_view text) {
  std::string out;
  appendLoggedText(out, text);
  return out;
}

}  // namespace corvane::secs
