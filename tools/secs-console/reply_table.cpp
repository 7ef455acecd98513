/*
 * Builds the reply table from a file's text and looks up replies in file order. While parsing,
 * `key` is set from an --on line until its reply has been read, and endEntry closes that span, by
 * a valid entry or by an error.
 */
#include "tools/secs-console/reply_table.h"

#include "engine/secs/sml/sml_error.h"
#include "tools/secs-console/directive_text.h"

namespace corvane::console {
namespace {

using secs::sml::SmlError;

// For the key S1F3 this accepts S1F4 and S1F0, and refuses S1F6 or S2F4.
void checkReply(const StreamFunction& key, const secs::sml::SmlMessage& reply, std::size_t line) {
  const StreamFunction header{reply.stream, reply.function};
  if (reply.stream != key.stream || (reply.function != key.function + 1 && reply.function != 0)) {
    throw SmlError(line, 1,
                   "expected S" + std::to_string(key.stream) + "F" + std::to_string(key.function + 1) +
                       " (or S" + std::to_string(key.stream) + "F0) to answer " + to_string(key) +
                       ", found " + to_string(header),
                   false);
  }
  if (reply.replyBit) throw SmlError(line, 1, "the reply " + to_string(header) + " cannot carry W", false);
}

}  // namespace

// The first fit wins, so a key with an item must stand before a bare key for the same primary. The
// pointer leads into entries_ and is valid only while the table keeps them.
const secs::sml::SmlMessage* ReplyTable::find(int stream, int function,
                                              const secs::SecsFormatPtr& body) const {
  for (const auto& entry : entries_) {
    if (entry.key.matches(stream, function, body)) return &entry.reply;
  }
  return nullptr;
}

ReplyTable parseReplyTable(std::string_view text) {
  std::vector<ReplyEntry> entries;
  std::optional<Directive> key;
  MessagePattern pattern;
  // Needs `key` to be set. A wrong number of replies is reported at the --on line, a wrong reply
  // at `line`. checkReply runs before the moves, which empty both arguments.
  const auto endEntry = [&](std::vector<secs::sml::SmlMessage> replies, std::size_t line) {
    if (replies.size() != 1) {
      throw SmlError(key->line, 1,
                     "expected one reply message after --on " + pattern.text + ", found " +
                         std::to_string(replies.size()),
                     false);
    }
    checkReply(*pattern.header, replies.front(), line);
    entries.push_back({std::move(pattern), std::move(replies.front())});
    key.reset();
  };
  for (const auto& part : splitDirectives(text)) {
    if (part.directive) {
      const auto& directive = *part.directive;
      if (directive.keyword != "on") {
        throw SmlError(directive.line, 1,
                       "unknown directive --" + std::string(directive.keyword) + "; a reply table knows --on",
                       false);
      }
      // A key still open here had no reply, so the empty list makes endEntry throw. This comes
      // before `pattern` is overwritten, because the error quotes the old one.
      if (key) endEntry({}, key->line);
      pattern = parsePattern(directive.argument, directive.line, directive.argumentColumn, true);
      // The header is present because parsePattern was told to require it. Function 0 is even and
      // so refused too.
      if (pattern.header->function % 2 == 0) {
        throw SmlError(directive.line, pattern.column,
                       "expected a primary (odd function) to answer, found " + to_string(*pattern.header),
                       false);
      }
      key = directive;
      continue;
    }
    auto replies = readMessages(part.chunk);
    if (!key) {
      if (replies.empty()) continue;  // comments only
      throw SmlError(part.chunk.firstLine, 1, "expected --on and the primary to answer before a reply",
                     false);
    }
    // With a key open, a chunk holding no message is not skipped: it fails as 0 replies.
    endEntry(std::move(replies), part.chunk.firstLine);
  }
  if (key) endEntry({}, key->line);
  return ReplyTable(std::move(entries));
}

}  // namespace corvane::console
