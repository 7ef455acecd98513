/*
 * Walks detail::kModelFields, the table the reader uses as well, and sends each key and value to
 * one PrettyJsonWriter that gathers the text. Table order is therefore key order, and a new table
 * entry is written and read without further code as long as its type has a writeValue overload and
 * a readValue branch. Each begin call needs its end call, and a name must come before its value.
 */
#include "engine/gem/gem_model_json.h"

#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "engine/gem/detail/gem_model_fields.h"
#include "engine/gem/detail/pretty_json_writer.h"

namespace corvane::gem {
namespace {

using detail::PrettyJsonWriter;

// Widened explicitly because a 32-bit integer converts equally well to the 64-bit, bool and double
// overloads, and the call would be ambiguous.
void writeValue(PrettyJsonWriter& out, std::int32_t number) { out.value(std::int64_t{number}); }
void writeValue(PrettyJsonWriter& out, std::int64_t number) { out.value(number); }
void writeValue(PrettyJsonWriter& out, bool flag) { out.value(flag); }
void writeValue(PrettyJsonWriter& out, double number) { out.value(number); }
void writeValue(PrettyJsonWriter& out, const std::string& text) { out.value(std::string_view(text)); }
void writeValue(PrettyJsonWriter& out, VariableType type) { out.value(to_string(type)); }

void writeValue(PrettyJsonWriter& out, const std::vector<std::int64_t>& ids) {
  out.beginArray();
  for (const std::int64_t id : ids) out.value(id);
  out.endArray();
}

template <class Owner, class Fields>
void writeFields(PrettyJsonWriter& out, const Owner& owner, const Fields& fields);

// Plain fields are written even when they hold their defaults, such as an id of -1.
template <class Owner, class Get, class Set>
void writeField(PrettyJsonWriter& out, const Owner& owner, const detail::Field<Get, Set>& field) {
  out.name(field.key);
  writeValue(out, std::invoke(field.get, owner));
}

template <class Present, class Live, class Blank, class ItemFields>
void writeField(PrettyJsonWriter& out, const GemHostModel& model,
                const detail::ListField<Present, Live, Blank, ItemFields>& list) {
  const auto& items = std::invoke(list.present, model);
  // Leaves before the name is written, so no key is left without a value. A list that is present
  // but empty still gets its key and an empty array.
  if (!items) return;
  out.name(list.key);
  out.beginArray();
  for (const auto& item : *items) {
    out.beginObject();
    writeFields(out, item, list.itemFields);
    out.endObject();
  }
  out.endArray();
}

template <class Owner, class Fields>
void writeFields(PrettyJsonWriter& out, const Owner& owner, const Fields& fields) {
  std::apply([&](const auto&... field) { (writeField(out, owner, field), ...); }, fields);
}

}  // namespace

std::string writeGemHostModelJSON(const GemHostModel& model) {
  PrettyJsonWriter out;
  out.beginObject();
  try {
    writeFields(out, model, detail::kModelFields);
  } catch (const std::invalid_argument& failure) {
    // The text gathered so far is dropped with the writer, so a failure never returns half a
    // document.
    throw GemModelJsonError(failure.what());
  }
  out.endObject();
  return out.take();
}

}  // namespace corvane::gem
