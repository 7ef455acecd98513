/*
 * Builds a record from an engine object by reading its type code, then the one payload getter that
 * suits the code, then the timestamp and quality. Arrays recurse: convert asks payloadOf for the
 * payload, payloadOf asks elementsOf, and elementsOf calls convert for each element. An exception
 * from a getter leaves as a Failure, and the elements gathered so far are destroyed on the way
 * out.
 */
#include "src/value_object/engine_conversion.h"

#include <exception>
#include <utility>

#include "engine/common/utf8.h"
#include "engine/dataflow/array_value_object.h"
#include "src/error/error.h"

namespace corvane::front {
namespace {

using dataflow::ValueObjectInterface;

// Runs one engine read; its failure ends the conversion, naming the read.
template <typename Read>
auto engineRead(const char* name, Read read) {
  // Only the text of the exception survives: a getLongValue that throws "bad" gives the detail
  // "Error calling getLongValue on value object: bad".
  try {
    return read();
  } catch (const std::exception& error) {
    throw Failure::internal(std::string("Error calling ") + name + " on value object: " + error.what());
  } catch (...) {
    throw Failure::internal(std::string("Error calling ") + name + " on value object: unknown error");
  }
}

ValueObject convert(const ValueObjectInterface& engine);

Value::Array elementsOf(const ValueObjectInterface& engine) {
  // The cast, not the type code, proves that getList is there, so another class reporting
  // ARRAYTYPE ends in a Failure.
  const auto* array = dynamic_cast<const dataflow::ArrayValueObject*>(&engine);
  if (array == nullptr) throw Failure::internal("Error getting list from value object");
  Value::Array elements;
  elements.reserve(array->getList().size());
  for (const auto& element : array->getList()) {
    // A null element is refused, not skipped, since skipping would shift the index of every later
    // element.
    if (element == nullptr) throw Failure::internal("Error getting list from value object");
    elements.push_back(convert(*element));
  }
  return elements;
}

Value::Payload payloadOf(const ValueObjectInterface& engine) {
  switch (engineRead("getType", [&] { return engine.getType(); })) {
    case ValueObjectInterface::BYTETYPE:
    case ValueObjectInterface::INTTYPE:
    case ValueObjectInterface::LONGTYPE:
    case ValueObjectInterface::SHORTTYPE:
      // All four integer widths share this getter, so a byte 7 and a long 7 both become Long 7.
      return engineRead("getLongValue", [&] { return engine.getLongValue(); });
    case ValueObjectInterface::DOUBLETYPE:
    case ValueObjectInterface::FLOATTYPE:
      return engineRead("getDoubleValue", [&] { return engine.getDoubleValue(); });
    case ValueObjectInterface::BOOLEANTYPE:
      return engineRead("getBoolValue", [&] { return engine.getBoolValue(); });
    case ValueObjectInterface::BINARYTYPE:
      return engineRead("getBinaryValue", [&] { return engine.getBinaryValue(); });
    case ValueObjectInterface::ARRAYTYPE: return elementsOf(engine);
    default:
      // Characters, texts, objects and the unsigned integers (which a signed 64-bit number
      // cannot always hold) all travel as their text.
      return textFromEngine(engineRead("getStringValue", [&] { return engine.getStringValue(); }));
  }
}

ValueObject convert(const ValueObjectInterface& engine) {
  Value::Payload payload = payloadOf(engine);
  const std::int64_t timestamp = engineRead("getTimeMillis", [&] { return engine.getTimeMillis(); });
  const std::int32_t quality = engineRead("getQuality", [&] { return engine.getQuality(); });
  return ValueObject(std::move(payload), timestamp,
                     quality == ValueObjectInterface::QUALITY_GOOD ? kQualityGood : kQualityBad);
}

}  // namespace

std::unique_ptr<ValueObject> fromEngine(const ValueObjectInterface& engine) {
  return std::make_unique<ValueObject>(convert(engine));
}

std::string textFromEngine(std::string text) {
  // The parameter is the function's own copy, so a valid text is moved out instead of copied
  // again.
  if (common::isValidUtf8(text)) return text;
  writeErrorLine("Warning: string value contained invalid utf8 characters, returning a lossy string");
  return common::toLossyUtf8(text);
}

}  // namespace corvane::front
