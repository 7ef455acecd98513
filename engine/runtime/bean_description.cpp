/*
 * Builds the nodes of a message bean's item tree and flattens the tree into the field order beans
 * rely on.
 */
#include "engine/runtime/bean_description.h"

#include "engine/secs/secs_format.h"

namespace corvane::runtime {

// The value must not be null. Its format is read before the pointer is moved into the field; the
// other order would dereference an empty pointer.
ItemField ItemField::item(std::string name, secs::SecsFormatPtr value, bool key) {
  ItemField field;
  field.name = std::move(name);
  field.format = value->formatCode();
  field.defaultValue = std::move(value);
  field.key = key;
  return field;
}

ItemField ItemField::list(std::string name, std::vector<ItemField> members) {
  ItemField field;
  field.name = std::move(name);
  field.format = secs::FormatCode::List;
  field.defaultValue = std::make_shared<secs::SecsFormat00>();
  field.walked = true;
  field.published = false;
  field.members = std::move(members);
  return field;
}

namespace {
void collect(const ItemField& field, std::vector<const ItemField*>& out) {
  out.push_back(&field);
  for (const auto& member : field.members) collect(member, out);
}
}  // namespace

// The pointers lead into this description, so they hold only while it lives unchanged. Without a
// body the result is empty.
std::vector<const ItemField*> BeanDescription::fields() const {
  std::vector<const ItemField*> out;
  if (body) collect(*body, out);
  return out;
}

}  // namespace corvane::runtime
