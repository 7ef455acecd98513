#include "engine/broker/topic_pattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::broker {
namespace {

constexpr char kLevelWildcard = '+';
constexpr char kRestWildcard = '#';
constexpr std::string_view kWildcards = "+#";

bool isWildcard(char atom) { return atom == kLevelWildcard || atom == kRestWildcard; }

bool atomAccepts(char atom, char c) {
  switch (atom) {
    case kRestWildcard:
      return true;
    case kLevelWildcard:
      return c != '/';
    default:
      return atom == c;
  }
}

// Topics under one tree share long heads and differ near the ends of their levels, so texts
// are compared from the end: most subscriptions are rejected after a byte or two.
bool sameFromEnd(std::string_view a, std::string_view b) {
  for (size_t i = a.size(); i > 0; --i) {
    if (a[i - 1] != b[i - 1]) return false;
  }
  return true;
}

// A set of matcher states, one bit per position in the pattern.
class StateSet {
 public:
  explicit StateSet(std::span<uint64_t> words) : words_(words) {}

  void clear() { std::fill(words_.begin(), words_.end(), uint64_t{0}); }
  void add(size_t state) { words_[state / 64] |= uint64_t{1} << (state % 64); }
  bool contains(size_t state) const { return (words_[state / 64] >> (state % 64)) & 1; }

  template <typename Visit>
  void forEach(Visit visit) const {
    for (size_t w = 0; w < words_.size(); ++w) {
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        visit(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
      }
    }
  }

 private:
  std::span<uint64_t> words_;
};

// Runs the pattern as a non-deterministic automaton, all live states at once: state i means
// "the first i atoms have matched". A wildcard atom consumes one character and may stay to
// consume more. Each topic character costs at most one step per pattern atom.
bool runAutomaton(std::string_view atoms, std::string_view topic, std::span<uint64_t> storage) {
  const size_t words = storage.size() / 2;
  StateSet current(storage.first(words));
  StateSet next(storage.last(words));
  current.clear();
  current.add(0);
  for (const char c : topic) {
    next.clear();
    bool alive = false;
    current.forEach([&](size_t state) {
      if (state == atoms.size() || !atomAccepts(atoms[state], c)) return;
      next.add(state + 1);
      if (isWildcard(atoms[state])) next.add(state);
      alive = true;
    });
    if (!alive) return false;
    std::swap(current, next);
  }
  return current.contains(atoms.size());
}

bool matchWildcards(std::string_view atoms, std::string_view topic) {
  // Usual patterns fit on the stack; longer ones share one buffer per thread.
  constexpr size_t kInlineWords = 4;
  const size_t words = (atoms.size() + 1 + 63) / 64;
  if (words <= kInlineWords) {
    std::array<uint64_t, 2 * kInlineWords> storage;
    return runAutomaton(atoms, topic, std::span(storage).first(2 * words));
  }
  thread_local std::vector<uint64_t> storage;
  storage.resize(std::max(storage.size(), 2 * words));
  return runAutomaton(atoms, topic, std::span(storage).first(2 * words));
}

}  // namespace

TopicPattern::TopicPattern(std::string pattern) : text_(std::move(pattern)) {
  const size_t first = text_.find_first_of(kWildcards);
  if (first == std::string::npos) {
    prefixLength_ = text_.size();
    suffixLength_ = 0;
    middleKind_ = Middle::none;
    return;
  }
  prefixLength_ = first;
  suffixLength_ = text_.size() - 1 - text_.find_last_of(kWildcards);
  const std::string_view atoms = middle();
  const auto all = [atoms](char atom) {
    return atoms.find_first_not_of(atom) == std::string_view::npos;
  };
  middleKind_ = all(kRestWildcard)    ? Middle::restWildcards
                : all(kLevelWildcard) ? Middle::levelWildcards
                                      : Middle::mixed;
}

std::string_view TopicPattern::middle() const {
  return std::string_view(text_).substr(prefixLength_,
                                        text_.size() - prefixLength_ - suffixLength_);
}

bool TopicPattern::matches(std::string_view topic) const {
  if (middleKind_ == Middle::none) return topic.size() == text_.size() && sameFromEnd(topic, text_);
  // Every atom consumes at least one character, so the wildcard part of the topic is at least
  // as long as the middle of the pattern.
  if (topic.size() < text_.size()) return false;
  if (!sameFromEnd(topic.substr(topic.size() - suffixLength_), suffix()) ||
      !sameFromEnd(topic.substr(0, prefixLength_), prefix())) {
    return false;
  }
  const std::string_view rest =
      topic.substr(prefixLength_, topic.size() - prefixLength_ - suffixLength_);
  switch (middleKind_) {
    case Middle::restWildcards:
      return true;
    case Middle::levelWildcards:
      return rest.find('/') == std::string_view::npos;
    default:
      return matchWildcards(middle(), rest);
  }
}

}  // namespace corvane::broker
