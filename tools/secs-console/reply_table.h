// The canned replies of a reply file, which turn the console into a small scripted peer. Each
// entry is a "--on" line naming the primary it answers, with an optional item the primary's body
// must equal or hold, followed by the reply in SML:
//
//   --on S1F3 <U4 1>
//   S1F4 <L [1] <U4 42>> .
//
// The first entry whose key fits a received primary gives the reply; a primary without one is
// left to the transport. Built once from the file's text, then read by the read threads.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/secs/sml/sml_message.h"
#include "tools/secs-console/message_pattern.h"

namespace corvane::console {

struct ReplyEntry {
  MessagePattern key;
  secs::sml::SmlMessage reply;
};

class ReplyTable {
 public:
  ReplyTable() = default;
  explicit ReplyTable(std::vector<ReplyEntry> entries) : entries_(std::move(entries)) {}

  // The reply for a primary; null when no entry fits.
  const secs::sml::SmlMessage* find(int stream, int function, const secs::SecsFormatPtr& body) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<ReplyEntry> entries_;
};

// Throws SmlError naming line and column for anything that is not a reply table: SML before the
// first "--on", a key that is not a primary, a reply that does not answer its key (the next
// function of the stream, or function 0 to abort), a reply with W, or anything but one reply
// after a key.
ReplyTable parseReplyTable(std::string_view text);

}  // namespace corvane::console
