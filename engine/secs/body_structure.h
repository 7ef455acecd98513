// The expected shape of a message body, written in the catalogue's L(a, b ...) notation and
// parsed once into a tree: a node is either a data-item name (the empty name, written "*",
// stands for any item, kept as received) or a list, which either repeats its one member for
// every element ("L(SVID ...)") or lists its members in order ("L(MDLN, SOFTREV)", "L()").
// Structures are immutable values built at start-up; any thread may read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::secs {

class BodyStructure {
 public:
  // A position that holds the data item `name`; the empty name accepts any item.
  static BodyStructure dataItem(std::string name);
  // A list whose elements all have the description `member`, any count including zero.
  static BodyStructure repeatedList(BodyStructure member);
  // A list of at most these members, in order; no members describes an empty list.
  static BodyStructure fixedList(std::vector<BodyStructure> members);

  // Reads the notation. A name is letters and digits, "*" is any item, "..." may follow only
  // the sole member of a list. Throws std::invalid_argument naming the position of a fault.
  static BodyStructure parse(std::string_view notation);

  bool isList() const { return isList_; }
  // The data-item name of a non-list node ("" for any item).
  const std::string& dataItemName() const { return name_; }
  // True for a list that repeats its single member.
  bool repeats() const { return repeats_; }
  const std::vector<BodyStructure>& members() const { return members_; }

  // The notation again, normalised ("L(a, b)", "L(a ...)", "*").
  std::string toString() const;

  friend bool operator==(const BodyStructure&, const BodyStructure&) = default;

 private:
  BodyStructure() = default;

  bool isList_ = false;
  bool repeats_ = false;
  std::string name_;
  std::vector<BodyStructure> members_;
};

}  // namespace corvane::secs
