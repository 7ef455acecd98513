// TopicPattern is a subscription pattern parsed once and then matched against many topics.
// "+" stands for one non-empty level (no "/"), "#" for one or more characters of any kind, and
// every other character for itself. Patterns and topics are compared as given, so both must
// already be lower-cased by the broker's rule. Any text is a valid pattern. Matching never
// allocates for patterns of usual length and takes at most topic length x pattern length
// steps. Immutable after construction; any thread may match concurrently.
#pragma once

#include <string>
#include <string_view>

namespace corvane::broker {

class TopicPattern {
 public:
  explicit TopicPattern(std::string pattern);

  const std::string& text() const { return text_; }

  // True when the whole `topic` matches.
  bool matches(std::string_view topic) const;

 private:
  // The pattern is a literal prefix, then a part that starts and ends with a wildcard, then a
  // literal suffix. Only a middle part that mixes kinds needs the general matcher.
  enum class Middle { none, restWildcards, levelWildcards, mixed };

  std::string_view prefix() const { return std::string_view(text_).substr(0, prefixLength_); }
  std::string_view suffix() const {
    return std::string_view(text_).substr(text_.size() - suffixLength_);
  }
  std::string_view middle() const;

  std::string text_;
  size_t prefixLength_;
  size_t suffixLength_;
  Middle middleKind_;
};

}  // namespace corvane::broker
