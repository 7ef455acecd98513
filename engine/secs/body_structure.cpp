/*
 * Parses the notation in one left-to-right pass and builds the tree through the factory functions,
 * which keep list flags and members consistent. parseNode and parseListRest call each other for
 * nested lists, sharing a position that only moves forward. toString walks the tree back into
 * text, and for a parsed tree that text parses to an equal one.
 */
#include "engine/secs/body_structure.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace corvane::secs {
namespace {

// Recursive descent over the notation; the catalogue's structures are a few levels deep.
class NotationParser {
 public:
  explicit NotationParser(std::string_view text) : text_(text) {}

  BodyStructure parseWhole() {
    BodyStructure result = parseNode();
    skipBlanks();
    if (pos_ != text_.size()) fail("unexpected text after the structure");
    return result;
  }

 private:
  BodyStructure parseNode() {
    skipBlanks();
    if (consume("*")) return BodyStructure::dataItem("");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (start == pos_) fail("expected a data-item name, \"*\" or a list");
    std::string name(text_.substr(start, pos_ - start));
    skipBlanks();
    // An L without a parenthesis is a data item of that name; blanks before the parenthesis are
    // allowed, so "L (SVID)" is a list.
    if (name == "L" && consume("(")) return parseListRest();
    return BodyStructure::dataItem(std::move(name));
  }

  // After "L(": members separated by commas, an optional "..." after a sole member, ")".
  BodyStructure parseListRest() {
    std::vector<BodyStructure> members;
    skipBlanks();
    // The empty list is taken here, before the loop, so "L(A,)" still fails: after a comma
    // parseNode demands another node.
    if (consume(")")) return BodyStructure::fixedList({});
    for (;;) {
      members.push_back(parseNode());
      skipBlanks();
      if (consume("...")) {
        if (members.size() != 1) fail("\"...\" may only follow the sole member of a list");
        skipBlanks();
        if (!consume(")")) fail("expected \")\" after \"...\"");
        return BodyStructure::repeatedList(std::move(members.front()));
      }
      if (consume(")")) return BodyStructure::fixedList(std::move(members));
      if (!consume(",")) fail("expected \",\" or \")\"");
    }
  }

  // Only the space counts as blank; a tab or line break ends in fail().
  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  bool consume(std::string_view token) {
    // At the end of the text substr gives an empty view, which matches no token, so callers need
    // no bounds check.
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }

  [[noreturn]] void fail(const char* what) const {
    // pos_ counts from 0: "L(A B)" fails at 4, on the B, where a comma or parenthesis was due.
    throw std::invalid_argument("Body structure \"" + std::string(text_) + "\" at " +
                                std::to_string(pos_) + ": " + what);
  }

  // A view only: the caller's notation must stay alive while parsing runs.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

BodyStructure BodyStructure::dataItem(std::string name) {
  BodyStructure node;
  node.name_ = std::move(name);
  return node;
}

BodyStructure BodyStructure::repeatedList(BodyStructure member) {
  BodyStructure node;
  node.isList_ = true;
  node.repeats_ = true;
  node.members_.push_back(std::move(member));
  return node;
}

BodyStructure BodyStructure::fixedList(std::vector<BodyStructure> members) {
  BodyStructure node;
  node.isList_ = true;
  node.members_ = std::move(members);
  return node;
}

BodyStructure BodyStructure::parse(std::string_view notation) {
  return NotationParser(notation).parseWhole();
}

std::string BodyStructure::toString() const {
  if (!isList_) return name_.empty() ? "*" : name_;
  std::string text = "L(";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (i > 0) text += ", ";
    text += members_[i].toString();
  }
  if (repeats_) text += " ...";
  return text + ")";
}

}  // namespace corvane::secs
