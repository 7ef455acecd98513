#include "engine/configuration/local_host_config.h"

#include "engine/configuration/setting_checks.h"

namespace corvane::runtime {
namespace {

using Self = LocalHostConfig;
using V = EquipmentLinkController;

}  // namespace

std::int32_t Self::getActivePort() const { return read(&V::getActivePort); }
void Self::setActivePort(std::int64_t port) {
  change<V>("ActivePort", port, checkedPort, [](V& v, std::int32_t p) { v.setActivePort(p); });
}

std::string Self::getEquipmentHostName() const { return read(&V::getEquipmentHostName).value_or(""); }
void Self::setEquipmentHostName(std::string host) {
  change<V>("EquipmentHostName", std::move(host), checkedHostName,
            [](V& v, std::string text) { v.setEquipmentHostName(std::move(text)); });
}

double Self::getActiveT1() const { return read(&V::getActiveT1); }
double Self::getActiveT2() const { return read(&V::getActiveT2); }
double Self::getActiveT3() const { return read(&V::getActiveT3); }
double Self::getActiveT4() const { return read(&V::getActiveT4); }
std::int32_t Self::getActiveT5() const { return read(&V::getActiveT5); }
std::int32_t Self::getActiveT6() const { return read(&V::getActiveT6); }
std::int32_t Self::getActiveT7() const { return read(&V::getActiveT7); }
std::int32_t Self::getActiveT8() const { return read(&V::getActiveT8); }
void Self::setActiveT1(double t) { change<V>("ActiveT1", t, checkedSeconds, [](V& v, double s) { v.setActiveT1(s); }); }
void Self::setActiveT2(double t) { change<V>("ActiveT2", t, checkedSeconds, [](V& v, double s) { v.setActiveT2(s); }); }
void Self::setActiveT3(double t) { change<V>("ActiveT3", t, checkedSeconds, [](V& v, double s) { v.setActiveT3(s); }); }
void Self::setActiveT4(double t) { change<V>("ActiveT4", t, checkedSeconds, [](V& v, double s) { v.setActiveT4(s); }); }
void Self::setActiveT5(std::int64_t t) { change<V>("ActiveT5", t, checkedCount, [](V& v, std::int32_t s) { v.setActiveT5(s); }); }
void Self::setActiveT6(std::int64_t t) { change<V>("ActiveT6", t, checkedCount, [](V& v, std::int32_t s) { v.setActiveT6(s); }); }
void Self::setActiveT7(std::int64_t t) { change<V>("ActiveT7", t, checkedCount, [](V& v, std::int32_t s) { v.setActiveT7(s); }); }
void Self::setActiveT8(std::int64_t t) { change<V>("ActiveT8", t, checkedCount, [](V& v, std::int32_t s) { v.setActiveT8(s); }); }

const std::vector<SettingCheck>& LocalHostConfig::settingChecks() const {
  static const std::vector<SettingCheck> checks = [] {
    std::vector<SettingCheck> all = passiveLinkChecks();
    all.insert(all.end(), {
        {"ActivePort", asInteger<checkedPort>},   {"EquipmentHostName", asText<checkedHostName>},
        {"ActiveT1", asSeconds<checkedSeconds>},  {"ActiveT2", asSeconds<checkedSeconds>},
        {"ActiveT3", asSeconds<checkedSeconds>},  {"ActiveT4", asSeconds<checkedSeconds>},
        {"ActiveT5", asInteger<checkedCount>},    {"ActiveT6", asInteger<checkedCount>},
        {"ActiveT7", asInteger<checkedCount>},    {"ActiveT8", asInteger<checkedCount>},
    });
    return all;
  }();
  return checks;
}

const dataflow::PropertyTable& LocalHostConfig::getPropertyTable() const {
  static const dataflow::PropertyTable table =
      dataflow::PropertyTable(LocalEquipmentConfig::getPropertyTable())
          .addProperty("ActivePort", &Self::getActivePort, &Self::setActivePort)
          .addProperty("EquipmentHostName", &Self::getEquipmentHostName, &Self::setEquipmentHostName)
          .addProperty("ActiveT1", &Self::getActiveT1, &Self::setActiveT1)
          .addProperty("ActiveT2", &Self::getActiveT2, &Self::setActiveT2)
          .addProperty("ActiveT3", &Self::getActiveT3, &Self::setActiveT3)
          .addProperty("ActiveT4", &Self::getActiveT4, &Self::setActiveT4)
          .addProperty("ActiveT5", &Self::getActiveT5, &Self::setActiveT5)
          .addProperty("ActiveT6", &Self::getActiveT6, &Self::setActiveT6)
          .addProperty("ActiveT7", &Self::getActiveT7, &Self::setActiveT7)
          .addProperty("ActiveT8", &Self::getActiveT8, &Self::setActiveT8);
  return table;
}

}  // namespace corvane::runtime
