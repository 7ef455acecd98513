#include "src/value_object/engine_conversion.h"

#include <exception>
#include <utility>

#include "engine/common/utf8.h"
#include "engine/dataflow/object_value.h"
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

// The engine's arrays are not all ArrayValueObjects: a received SECS list is an array whose
// elements come with its object value, and so is a received binary item of more than one
// byte, whose object value is its bytes and which travels as Binary. Reading every array
// through its object value delivers both instead of refusing them.
Value::Payload arrayPayloadOf(const ValueObjectInterface& engine) {
  dataflow::ObjectValue object;
  try {
    object = engine.getObjectValue();
  } catch (...) {
    throw Failure::internal("Error getting list from value object");
  }
  if (const auto* bytes = object.getIf<std::vector<std::uint8_t>>()) return *bytes;
  const auto* list = object.getIf<dataflow::ValueObjectList>();
  if (list == nullptr) throw Failure::internal("Error getting list from value object");
  Value::Array elements;
  elements.reserve(list->size());
  for (const auto& element : *list) {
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
      return engineRead("getLongValue", [&] { return engine.getLongValue(); });
    case ValueObjectInterface::DOUBLETYPE:
    case ValueObjectInterface::FLOATTYPE:
      return engineRead("getDoubleValue", [&] { return engine.getDoubleValue(); });
    case ValueObjectInterface::BOOLEANTYPE:
      return engineRead("getBoolValue", [&] { return engine.getBoolValue(); });
    case ValueObjectInterface::BINARYTYPE:
      return engineRead("getBinaryValue", [&] { return engine.getBinaryValue(); });
    case ValueObjectInterface::ARRAYTYPE: return arrayPayloadOf(engine);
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
