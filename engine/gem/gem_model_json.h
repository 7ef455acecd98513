// The JSON form of the GEM host model, in both directions: the document the application gets
// and sets, the model file, and the answer of characterization. The writer fixes every byte (key
// order, layout, escapes, number texts); the reader takes any text, from a file or the
// application, and ends either in a complete model or in a GemModelJsonError that names what
// is wrong. Stateless; any thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/common/error_kind.h"
#include "engine/gem/gem_host_model.h"

namespace corvane::gem {

class GemModelJsonError : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::GEM_MODEL_JSON; }
  using std::runtime_error::runtime_error;
};

// How large a model the reader takes: the items of all its lists together. Installing a model
// costs time and memory in proportion to its items, so a text far beyond any equipment's model
// is refused before it is built. Process-wide; any thread.
class GemModelLimits {
 public:
  static constexpr std::size_t kDefaultMaxItems = 250'000;

  static std::size_t maxItems() noexcept;
  static void setMaxItems(std::size_t items) noexcept;
};

// The model as an indented JSON object. Lists that are absent are left out; a variable's
// current value is never written. Throws GemModelJsonError for a double that is not finite.
std::string writeGemHostModelJSON(const GemHostModel& model);

// A new model from a JSON object. Keys are matched exactly; unknown keys are skipped; a missing
// key or null keeps the field's default; numbers may be given as strings holding them; an event
// or report without its type takes the kind of its list. Rejects, with GemModelJsonError: a
// text that is empty, blank or null or is no single object, a value of the wrong kind, a
// fraction or out-of-range number for an integer field, two items whose data-source names
// are equal ignoring case (they would share one data source and one topic), two items of one
// list with the same id, a format number that is no SECS format (but for a variable's two
// placeholder value types), nesting deeper than common::JsonLimits allows and more items than
// GemModelLimits allows.
GemHostModel readGemHostModelJSON(std::string_view text);

}  // namespace corvane::gem
