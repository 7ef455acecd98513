// The C functions that make, read, copy and release values and value objects.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "corvane/corvane.h"
#include "engine/common/utf8.h"
#include "engine/embedding/debug_print.h"
#include "src/error/c_boundary.h"
#include "src/error/error.h"
#include "src/value_object/c_buffers.h"
#include "src/value_object/value_object.h"

namespace {

using corvane::front::Failure;
using corvane::front::guardValue;
using corvane::front::kindName;
using corvane::front::reportNullArgument;
using corvane::front::ValueKind;
using corvane::front::writeErrorLine;

// Where a pointer argument comes from, for the line that reports it NULL.
struct Argument {
  // Both pointers are borrowed, not copied; the functions below fill them with string literals,
  // which outlive the call.
  const char* function;
  const char* name;
};

// Hands a new record to the application. Even a value alone is made as a whole value object,
// so that free_value can release it through its enclosing record.
Value* handOutValue(Value::Payload payload) {
  // The record belongs to the unique_ptr until release, and the application gets the address of
  // its first member. Timestamp and quality keep their defaults, 0 and good.
  return &std::make_unique<ValueObject>(std::move(payload)).release()->value;
}

// Taken by value: a temporary is moved into the new record, while a stored element or a caller's
// record is deep-copied first.
ValueObject* handOutValueObject(ValueObject valueObject) {
  return std::make_unique<ValueObject>(std::move(valueObject)).release();
}

// NULL passes through, so that the typed read reports it under the get_object_... function's own
// name.
const Value* valueOf(const ValueObject* vo) { return vo == nullptr ? nullptr : &vo->value; }

// The kind code serves as the variant index: Long is 1 and selects std::int64_t. Reordering either
// the enumeration or the payload's alternatives alone would make reads pick the wrong type.
template <ValueKind K>
using PayloadOf = std::variant_alternative_t<static_cast<std::size_t>(K), Value::Payload>;

// The value's payload when it is of kind K; NULL when it is not. Asking a value for another
// kind is an ordinary question (an application reading a topic of unknown kind), answered by the
// neutral result; only the debug prints tell it.
template <ValueKind K>
const PayloadOf<K>* payloadOf(const Value& value) {
  if (const auto* payload = std::get_if<static_cast<std::size_t>(K)>(&value.payload)) return payload;
  corvane::embedding::debugPrint(
      1, std::string(K == ValueKind::Array ? "Value is not an " : "Value is not a ") + kindName(K));
  return nullptr;
}

// Writes the report itself, so a caller that gets false has only to return its neutral result.
bool isPresent(const void* pointer, Argument argument) {
  if (pointer != nullptr) return true;
  reportNullArgument(argument.function, argument.name);
  return false;
}

// The typed reads: `read` of the payload of `v` when it is of kind K, `neutral` otherwise.
template <ValueKind K, typename T, typename Read>
T readAs(const Value* v, Argument argument, T neutral, Read read) noexcept {
  // NULL and a wrong kind both give `neutral`, after an error line. Nothing is converted: reading
  // a Double 2.0 as a Long writes "Value is not a Long" and returns 0. A stored 0 looks the same
  // to the application, which can ask get_value_type first.
  return guardValue<T>(neutral, [&]() -> T {
    if (!isPresent(v, argument)) return neutral;
    // Reached only after the NULL check, because the call dereferences `v`.
    const auto* payload = payloadOf<K>(*v);
    return payload == nullptr ? neutral : read(*payload);
  });
}

// The reads and copies of a record that only need it to be there.
template <typename T, typename Record, typename Read>
T readRecord(const Record* record, Argument argument, T neutral, Read read) noexcept {
  // No kind is checked here, so `read` must work for a value of any kind.
  return guardValue<T>(neutral, [&]() -> T { return isPresent(record, argument) ? read(*record) : neutral; });
}

// A String can hold a NUL character, for instance one that came from the engine; newCString then
// throws inside the guard. Otherwise the application gets its own copy, to be released with
// free_allocated_string.
char* stringOf(const Value* v, Argument argument) {
  return readAs<ValueKind::String, char*>(
      v, argument, nullptr, [](const std::string& text) { return corvane::front::newCString(text); });
}

std::int64_t longOf(const Value* v, Argument argument) {
  return readAs<ValueKind::Long, std::int64_t>(v, argument, 0, [](std::int64_t number) { return number; });
}

double doubleOf(const Value* v, Argument argument) {
  return readAs<ValueKind::Double, double>(v, argument, 0.0, [](double number) { return number; });
}

bool booleanOf(const Value* v, Argument argument) {
  return readAs<ValueKind::Boolean, bool>(v, argument, false, [](bool flag) { return flag; });
}

// An empty Binary gives a non-NULL buffer, so NULL here means that the read failed. The length
// comes separately, from get_binary_length.
std::uint8_t* binaryOf(const Value* v, Argument argument) {
  return readAs<ValueKind::Binary, std::uint8_t*>(
      v, argument, nullptr, [](const Value::Binary& bytes) { return corvane::front::newCBytes(bytes); });
}

std::size_t arrayLengthOf(const Value* v, Argument argument) {
  return readAs<ValueKind::Array, std::size_t>(v, argument, 0,
                                               [](const Value::Array& elements) { return elements.size(); });
}

ValueObject* arrayElementOf(const Value* v, std::size_t index, Argument argument) {
  return readAs<ValueKind::Array, ValueObject*>(
      v, argument, nullptr, [index](const Value::Array& elements) -> ValueObject* {
        // The index is unsigned, so a caller's -1 arrives as a huge number and is refused here
        // too. An array of 3 accepts 0 to 2.
        if (index >= elements.size()) {
          writeErrorLine("Array index " + std::to_string(index) + " is out of range for an array of " +
                         std::to_string(elements.size()) + " elements");
          return nullptr;
        }
        // The element is copied with everything nested in it, so the result outlives the array and
        // needs its own free_value_object.
        return handOutValueObject(elements[index]);
      });
}

}  // namespace

extern "C" {

CORVANE_API Value* string_value(const char* text) {
  return guardValue<Value*>(nullptr, [&]() -> Value* {
    // Must come before the string_view is made, which reads `text` up to its terminator.
    if (!isPresent(text, {"string_value", "text"})) return nullptr;
    const std::string_view bytes(text);
    // Invalid text is refused, not repaired as textFromEngine does for engine texts.
    if (!corvane::common::isValidUtf8(bytes)) throw Failure::internal("Invalid UTF-8 string");
    return handOutValue(std::string(bytes));
  });
}

CORVANE_API Value* long_value(int64_t v) {
  // The argument's type picks the payload alternative: int64_t makes a Long here, and double and
  // bool make a Double and a Boolean in the next two functions.
  return guardValue<Value*>(nullptr, [&] { return handOutValue(v); });
}

CORVANE_API Value* double_value(double v) {
  return guardValue<Value*>(nullptr, [&] { return handOutValue(v); });
}

CORVANE_API Value* boolean_value(bool v) {
  return guardValue<Value*>(nullptr, [&] { return handOutValue(v); });
}

CORVANE_API Value* binary_value(const uint8_t* bytes, size_t count) {
  return guardValue<Value*>(nullptr, [&]() -> Value* {
    // The count is tested before the pointer, so NULL with count 0 is a valid way to make an empty
    // Binary.
    if (count == 0) return handOutValue(Value::Binary{});
    if (!isPresent(bytes, {"binary_value", "bytes"})) return nullptr;
    return handOutValue(Value::Binary(bytes, bytes + count));
  });
}

CORVANE_API Value* array_value(ValueObject* const* items, size_t count) {
  return guardValue<Value*>(nullptr, [&]() -> Value* {
    // NULL is accepted for an empty array only.
    if (count != 0 && !isPresent(items, {"array_value", "items"})) return nullptr;
    Value::Array elements;
    elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // A missing element would silently shorten the array: refuse the whole call instead.
      if (items[i] == nullptr) {
        // The name carries the index, so a NULL third item is reported as items[2]. The temporary
        // string lives until the call returns, which keeps its c_str valid. Elements copied so far
        // are destroyed on return.
        reportNullArgument("array_value", ("items[" + std::to_string(i) + "]").c_str());
        return nullptr;
      }
      // Each item is deep-copied. The caller still owns the originals and must release them, and
      // the same pointer may appear more than once.
      elements.push_back(*items[i]);
    }
    return handOutValue(std::move(elements));
  });
}

CORVANE_API Value* clone_value(const Value* v) {
  // Only the payload is copied: a value inside a record with timestamp 1000 gives a clone whose
  // enclosing record has timestamp 0.
  return readRecord<Value*>(v, {"clone_value", "v"}, nullptr,
                            [](const Value& value) { return handOutValue(value.payload); });
}

CORVANE_API ValueObject* new_value_object(const Value* v, int64_t timestamp, int32_t quality) {
  return readRecord<ValueObject*>(v, {"new_value_object", "v"}, nullptr, [&](const Value& value) {
    // The payload is copied, so `v` stays with the caller and still has to be released. The
    // quality is stored as given, without a range check.
    return handOutValueObject(ValueObject(value.payload, timestamp, quality));
  });
}

CORVANE_API ValueObject* clone_value_object(const ValueObject* vo) {
  return readRecord<ValueObject*>(vo, {"clone_value_object", "vo"}, nullptr,
                                  [](const ValueObject& record) { return handOutValueObject(record); });
}

CORVANE_API Value* get_value(const ValueObject* vo) {
  // Returns a copy, not a pointer into `vo`: it stays valid after `vo` is released and needs its
  // own free_value.
  return readRecord<Value*>(vo, {"get_value", "vo"}, nullptr,
                            [](const ValueObject& record) { return handOutValue(record.value.payload); });
}

CORVANE_API int64_t get_timestamp(const ValueObject* vo) {
  return readRecord<std::int64_t>(vo, {"get_timestamp", "vo"}, 0,
                                  [](const ValueObject& record) { return record.timestamp; });
}

CORVANE_API int32_t get_quality(const ValueObject* vo) {
  return readRecord<std::int32_t>(vo, {"get_quality", "vo"}, 0,
                                  [](const ValueObject& record) { return record.quality; });
}

CORVANE_API uint8_t get_value_type(const Value* v) {
  // A NULL `v` gives 0, which is also the code of String; only the error line tells the two apart.
  return readRecord<std::uint8_t>(v, {"get_value_type", "v"}, 0,
                                  [](const Value& value) { return static_cast<std::uint8_t>(value.kind()); });
}

CORVANE_API char* get_string_value(const Value* v) { return stringOf(v, {"get_string_value", "v"}); }

CORVANE_API int64_t get_long_value(const Value* v) { return longOf(v, {"get_long_value", "v"}); }

CORVANE_API double get_double_value(const Value* v) { return doubleOf(v, {"get_double_value", "v"}); }

CORVANE_API bool get_boolean_value(const Value* v) { return booleanOf(v, {"get_boolean_value", "v"}); }

CORVANE_API uint8_t* get_binary_value(const Value* v) { return binaryOf(v, {"get_binary_value", "v"}); }

CORVANE_API size_t get_binary_length(const Value* v) {
  // 0 stands for an empty Binary as well as for a failed read; get_binary_value tells them apart
  // by its pointer.
  return readAs<ValueKind::Binary, std::size_t>(v, {"get_binary_length", "v"}, 0,
                                                [](const Value::Binary& bytes) { return bytes.size(); });
}

CORVANE_API size_t get_array_length(const Value* v) { return arrayLengthOf(v, {"get_array_length", "v"}); }

CORVANE_API ValueObject* get_array_element(const Value* v, size_t index) {
  return arrayElementOf(v, index, {"get_array_element", "v"});
}

CORVANE_API char* get_object_string_value(const ValueObject* vo) {
  // The get_object_... reads look at the value inside the record directly, which spares the copy
  // and the free_value that going through get_value would cost.
  return stringOf(valueOf(vo), {"get_object_string_value", "vo"});
}

CORVANE_API int64_t get_object_long_value(const ValueObject* vo) {
  return longOf(valueOf(vo), {"get_object_long_value", "vo"});
}

CORVANE_API double get_object_double_value(const ValueObject* vo) {
  return doubleOf(valueOf(vo), {"get_object_double_value", "vo"});
}

CORVANE_API bool get_object_boolean_value(const ValueObject* vo) {
  return booleanOf(valueOf(vo), {"get_object_boolean_value", "vo"});
}

CORVANE_API uint8_t* get_object_binary_value(const ValueObject* vo) {
  return binaryOf(valueOf(vo), {"get_object_binary_value", "vo"});
}

CORVANE_API size_t get_object_array_length(const ValueObject* vo) {
  return arrayLengthOf(valueOf(vo), {"get_object_array_length", "vo"});
}

CORVANE_API ValueObject* get_object_array_element(const ValueObject* vo, size_t index) {
  // The index check and the copy are those of get_array_element; `vo` itself is left unchanged.
  return arrayElementOf(valueOf(vo), index, {"get_object_array_element", "vo"});
}

// Destroying the record also destroys its text, bytes and nested elements, so elements inside an
// array are not released one by one. NULL does nothing.
CORVANE_API void free_value_object(ValueObject* vo) { const std::unique_ptr<ValueObject> owned(vo); }

CORVANE_API void free_value(Value* v) {
  // NULL is kept away from the cast. The whole enclosing record is released, and it shares its
  // address with the value, so a record read as a Value* must go to one of the two free functions,
  // not both.
  free_value_object(v == nullptr ? nullptr : &ValueObject::enclosing(*v));
}

// Nothing of this interface hands out a contiguous array of value-object records, so there is
// no allocation these could belong to; releasing them would corrupt whatever they really are.
CORVANE_API void free_value_object_array(ValueObject* /*items*/, size_t /*count*/) {}

// Takes only texts made by newCString: the release is delete[], which does not match memory from
// malloc.
CORVANE_API void free_allocated_string(char* text) { corvane::front::deleteCString(text); }

// The length is part of the signature for callers that need it; the buffer knows its own size.
CORVANE_API void free_binary(uint8_t* bytes, size_t /*count*/) { corvane::front::deleteCBytes(bytes); }

}  // extern "C"
