/*
 * Holds one process-wide set of switches, filled from the engine properties on the first call of
 * instance() and changed later through setters. applyProperty routes each known key to a switch
 * here or to DataIdCounter, which keeps its own state.
 */
#include "engine/secs/data_item_settings.h"

#include "engine/embedding/engine_properties.h"
#include "engine/secs/data_id_counter.h"

namespace corvane::secs {

DataItemSettings& DataItemSettings::instance() {
  // Engine properties are read once, when the settings are first used.
  static DataItemSettings& settings = [] () -> DataItemSettings& {
    static DataItemSettings loaded;
    // The callback uses loaded directly, because calling instance() here would re-enter the
    // initialisation of settings, which is undefined behaviour.
    embedding::EngineProperties::global().applyEach(
        [](std::string_view key, std::string_view value) { loaded.applyProperty(key, value); });
    return loaded;
  }();
  return settings;
}

void DataItemSettings::setDataIdFormat(int formatNumber) noexcept {
  const bool known = formatNumber == 50 || formatNumber == 51 || formatNumber == 52;
  dataIdFormat_ = known ? formatNumber : kDefaultDataIdFormat;
}

bool DataItemSettings::applyProperty(std::string_view key, std::string_view value) {
  if (key == "ALTX.40Char") {
    setAltx40Char(true);
  } else if (key == "SOFTREV.20Char") {
    setSoftrev20Char(true);
  } else if (key == "secs.dataidvalue") {
    DataIdCounter::instance().configureConstant(value);
  } else {
    return false;
  }
  return true;
}

// Touches neither the DATAID counter nor its constant, and does not read the engine properties
// again.
void DataItemSettings::reset() noexcept {
  altx40Char_ = false;
  softrev20Char_ = false;
  twelveCharacterTime_ = false;
  dataIdFormat_ = kDefaultDataIdFormat;
}

}  // namespace corvane::secs
