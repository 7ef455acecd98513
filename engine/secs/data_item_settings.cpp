#include "engine/secs/data_item_settings.h"

#include "engine/secs/data_id_counter.h"

namespace corvane::secs {

DataItemSettings& DataItemSettings::instance() {
  static DataItemSettings settings;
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

void DataItemSettings::reset() noexcept {
  altx40Char_ = false;
  softrev20Char_ = false;
  twelveCharacterTime_ = false;
  dataIdFormat_ = kDefaultDataIdFormat;
}

}  // namespace corvane::secs
