#include "engine/runtime/publish_bean.h"

#include <log4cxx/logger.h>

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {

using dataflow::ValueObjectPtr;
using secs::FormatCode;

namespace {

log4cxx::LoggerPtr beanLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("PublishBean");
  return instance;
}

enum class ItemKind { Integer, Floating, Text, Binary, Boolean, List, Other };

// Formats not named here, two-byte text among them, fall to Other and are published as their
// toString text.
ItemKind kindOf(FormatCode code) {
  switch (code) {
    case FormatCode::I8: case FormatCode::I1: case FormatCode::I2: case FormatCode::I4:
    case FormatCode::U8: case FormatCode::U1: case FormatCode::U2: case FormatCode::U4:
      return ItemKind::Integer;
    case FormatCode::F8: case FormatCode::F4: return ItemKind::Floating;
    case FormatCode::Ascii: return ItemKind::Text;
    case FormatCode::Binary: return ItemKind::Binary;
    case FormatCode::Boolean: return ItemKind::Boolean;
    case FormatCode::List: return ItemKind::List;
    default: return ItemKind::Other;
  }
}

}  // namespace

PublishBean::PublishBean(std::string name) : Manipulator(std::move(name)) {}

// An unset property gives false, but one set to nothing except white space gives true. Otherwise
// the first other character decides, in either case: " No" is read as 'n' and gives false, "yes"
// gives true.
bool PublishBean::deploymentMode() {
  const auto text = embedding::EngineProperties::global().get("corvane.deployOPC");
  if (!text) return false;
  const auto first = text->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return true;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may hold.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>((*text)[first])));
  return c != '0' && c != 'f' && c != 'n';
}

void PublishBean::publish(const std::string& name, const secs::SecsFormat& item, bool doPublish) {
  if (!doPublish) return;
  const ItemKind kind = kindOf(item.formatCode());
  // Lists are exempt, so an empty list is published in both modes, while an empty text or number
  // outside deployment mode leaves the output's last value in place.
  if (kind != ItemKind::List && item.zeroLength() && !deploymentMode()) return;
  switch (kind) {
    case ItemKind::Integer:
    case ItemKind::Floating: {
      publishValue(name, convertSecsFormat(item));
      const auto elements = const_cast<secs::SecsFormat&>(item).getArray();
      // Only items with several elements get the second output: three numbers under "X" also set
      // "X_array" to three doubles, even for an integer format. A single number sets "X" alone.
      if (elements.size() > 1) {
        auto array = std::make_shared<dataflow::ArrayValueObject>();
        for (const auto& element : elements) {
          array->add(std::make_shared<dataflow::DoubleValueObject>(element->getDoubleValue()));
        }
        publishValue(name + "_array", array);
      }
      return;
    }
    case ItemKind::Text:
      publishValue(name, std::make_shared<dataflow::StringValueObject>(item.getStringValue()));
      return;
    case ItemKind::Binary:
      // The cast relies on the Binary format code belonging to SecsFormat10; the switch on the
      // code is what makes it valid.
      publishValue(name, std::make_shared<dataflow::StringValueObject>(
                             bytesText(static_cast<const secs::SecsFormat10&>(item).data())));
      return;
    case ItemKind::Boolean:
      // Published as the integer 1 or 0, the same form the plain boolean overload gives.
      publishValue(name, std::make_shared<dataflow::LongValueObject>(int64_t{item.getBoolValue() ? 1 : 0}));
      return;
    case ItemKind::List:
      if (deploymentMode()) {
        // The data-flow layer has no item kind: the list travels as its JSON text.
        publishValue(name, std::make_shared<dataflow::StringValueObject>(
                               secs::JSONEncodeDecode::secsFormatToJSON(item)));
      } else {
        publishValue(name, convertSecsFormat(item));
      }
      return;
    case ItemKind::Other:
      publishValue(name, std::make_shared<dataflow::StringValueObject>(item.toString()));
      return;
  }
}

void PublishBean::publish(const std::string& name, std::string_view text) {
  publishValue(name, std::make_shared<dataflow::StringValueObject>(std::string(text)));
}

void PublishBean::publish(const std::string& name, std::span<const std::uint8_t> bytes) {
  publishValue(name, std::make_shared<dataflow::StringValueObject>(bytesText(bytes)));
}

void PublishBean::publishWhole(const std::string& name, std::int64_t number) {
  publishValue(name, std::make_shared<dataflow::LongValueObject>(number));
}

void PublishBean::publishReal(const std::string& name, double number) {
  publishValue(name, std::make_shared<dataflow::DoubleValueObject>(number));
}

void PublishBean::publishValue(const std::string& name, ValueObjectPtr value) {
  if (value->getQuality() < getCurrentQualitySetting()) value->setQuality(getCurrentQualitySetting());
  // setOnOutput logs a refusal; an output has no caller to tell.
  (void)setOnOutput(name, std::move(value));
}

// Failures end here as a log entry and false. That covers a missing output, for which
// getDataSource throws, and an exception from setting the value, so one bad output does not stop a
// caller that publishes several.
bool PublishBean::setOnOutput(const std::string& name, ValueObjectPtr value) {
  try {
    // The cast gives null for a data source that exists but is not writable.
    auto output = std::dynamic_pointer_cast<dataflow::DataSource::Writable>(getDataSource(name));
    if (!output) {
      LOG4CXX_WARN(beanLog(), "\"" << name << "\" of " << getName() << " does not take values");
      return false;
    }
    output->setValueObject(std::move(value));
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_WARN(beanLog(), error.what());
    return false;
  }
}

// An existing source is returned as it is, without a check that it is writable and without
// touching its suspend setting. Only the exception for an unknown name leads to creation; others
// reach the caller.
std::shared_ptr<dataflow::DataSource> PublishBean::ensureOutput(const std::string& name) {
  try {
    return getDataSource(name);
  } catch (const dataflow::BadParameterException&) {
    // Not there yet: made below.
  }
  auto output = dataflow::DataSource::Writable::create(name);
  addDataSource(output);
  // Set only on outputs made here, so that they are not suspended automatically.
  output->setAutoSuspend(dataflow::DataSource::NEVER_SUSPEND);
  return output;
}

void PublishBean::setValueObject(ValueObjectPtr value) {
  // The limit itself is already unusable. A dropped value leaves the bean's former value standing.
  if (!value || value->getQuality() >= dataflow::ValueObjectInterface::QUALITY_LAST_USABLE) return;
  setValueObjectInternal(std::move(value));
}

}  // namespace corvane::runtime
