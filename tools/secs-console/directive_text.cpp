/*
 * Cuts a text into directive lines and the SML between them in a single pass, then reads the SML
 * chunks on request. splitDirectives counts lines as it goes and stores each chunk's first line;
 * readMessages uses that number to move a reader error from its place in the chunk to its place in
 * the whole text. The parts are views, so the text must outlive them.
 */
#include "tools/secs-console/directive_text.h"

#include "engine/secs/sml/sml_reader.h"

namespace corvane::console {
namespace {

bool isBlankText(std::string_view text) {
  for (const char c : text) {
    if (!isBlank(c) && c != '\n') return false;
  }
  return true;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "é" is 0xC3 0xA9 and
  // counts once.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::vector<TextPart> splitDirectives(std::string_view text) {
  std::vector<TextPart> parts;
  std::size_t chunkStart = 0;
  std::size_t chunkLine = 1;
  const auto closeChunk = [&](std::size_t end) {
    // Leading blank lines are dropped, so that the chunk starts on the line of its first text.
    for (auto newline = text.find('\n', chunkStart);
         newline < end && isBlankText(text.substr(chunkStart, newline - chunkStart));
         newline = text.find('\n', chunkStart)) {
      chunkStart = newline + 1;
      ++chunkLine;
    }
    const auto chunk = text.substr(chunkStart, end - chunkStart);
    if (!isBlankText(chunk)) parts.push_back({std::nullopt, SmlChunk{chunk, chunkLine}});
  };
  std::size_t lineStart = 0;
  for (std::size_t line = 1; lineStart < text.size(); ++line) {
    const std::size_t newline = text.find('\n', lineStart);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    const auto content = text.substr(lineStart, lineEnd - lineStart);
    std::size_t at = 0;
    while (at < content.size() && isBlank(content[at])) ++at;
    if (content.substr(at).starts_with("--")) {
      closeChunk(lineStart);
      std::size_t keywordEnd = at + 2;
      while (keywordEnd < content.size() && !isBlank(content[keywordEnd])) ++keywordEnd;
      Directive directive;
      directive.keyword = content.substr(at + 2, keywordEnd - at - 2);
      directive.argument = content.substr(keywordEnd);
      directive.line = line;
      // One-based column of the argument's first character, which is the blank after the keyword:
      // for "--expect S1F14" keywordEnd is 8 and the column 9. The argument keeps that blank so
      // that the two agree.
      directive.argumentColumn = 1 + characterCount(content.substr(0, keywordEnd));
      parts.push_back({directive, {}});
      chunkStart = next;
      chunkLine = line + 1;
    }
    lineStart = next;
  }
  closeChunk(text.size());
  return parts;
}

std::vector<secs::sml::SmlMessage> readMessages(const SmlChunk& chunk) {
  std::vector<secs::sml::SmlMessage> messages;
  secs::sml::SmlReader reader(chunk.text);
  try {
    while (auto message = reader.readMessage()) messages.push_back(std::move(*message));
  } catch (const secs::sml::SmlError& error) {
    // The chunk starts at the beginning of a line, so only the line moves.
    throw secs::sml::SmlError(chunk.firstLine + error.line() - 1, error.column(), error.description(),
                              error.atEndOfText());
  }
  return messages;
}

}  // namespace corvane::console
