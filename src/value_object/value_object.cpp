/*
 * Gives each kind code its fixed name; a number outside the enumeration, which a cast could
 * produce, ends at the final "String".
 */
#include "src/value_object/value_object.h"

namespace corvane::front {

const char* kindName(ValueKind kind) noexcept {
  switch (kind) {
    case ValueKind::String: return "String";
    case ValueKind::Long: return "Long";
    case ValueKind::Array: return "Array";
    case ValueKind::Binary: return "Binary";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Double: return "Double";
  }
  return "String";
}

}  // namespace corvane::front
