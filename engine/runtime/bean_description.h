// What a generated message bean is, as data: its message (stream, function, W bit), whether it
// is received, sent or both, the tree of its item fields with their fixed formats, default
// values and key items, and the name of the reply bean the controller answers it with. A bean
// keeps one field per node of the tree. Descriptions are immutable values built when a project
// registers its beans and shared by every bean made from them; any thread may read them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/secs/secs_format_interface.h"

namespace corvane::runtime {

enum class BeanDirection { In, Out, InOut };

struct ItemField {
  std::string name;
  secs::FormatCode format = secs::FormatCode::List;
  // The project's value; for a walked list, an empty list.
  secs::SecsFormatPtr defaultValue;
  // The received value must equal the bean's value for the message to be this bean's.
  bool key = false;
  // Published as an output and written into the bean's JSON form.
  bool published = true;
  // A list walked member by member; otherwise the item (a list too) is taken whole.
  bool walked = false;
  std::vector<ItemField> members;

  // A field taken whole, of the value's format.
  static ItemField item(std::string name, secs::SecsFormatPtr value, bool key = false);
  // A list whose members are matched by position.
  static ItemField list(std::string name, std::vector<ItemField> members);
};

struct BeanDescription {
  std::string name;
  int stream = 0;
  int function = 0;
  bool replyBit = false;
  BeanDirection direction = BeanDirection::InOut;
  std::optional<ItemField> body;
  // The bean the controller answers this bean's messages with; empty when the application
  // answers (or no answer is due).
  std::string responseName;

  // Every node of the body, depth first, parents before their members: the order of a bean's
  // fields.
  std::vector<const ItemField*> fields() const;
};

}  // namespace corvane::runtime
