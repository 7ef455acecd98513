#include "engine/runtime/gem_host_beans.h"

#include <optional>
#include <utility>

#include "engine/runtime/bean_description.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

MessageBeanPtr bean(std::string name, int stream, int function, bool w, BeanDirection direction,
                    std::optional<ItemField> body) {
  auto d = std::make_shared<BeanDescription>();
  d->name = name;
  d->stream = stream;
  d->function = function;
  d->replyBit = w;
  d->direction = direction;
  d->body = std::move(body);
  return makeDescribedBean(std::move(name), std::move(d));
}

secs::SecsFormatPtr text() { return std::make_shared<secs::SecsFormat20>(std::string()); }
secs::SecsFormatPtr binaryZero() { return std::make_shared<secs::SecsFormat10>(std::uint8_t{0}); }

ItemField identity(std::string name) {
  return ItemField::list(std::move(name), {ItemField::item("MDLN", text()), ItemField::item("SOFTREV", text())});
}
ItemField emptyList(std::string name) { return ItemField::item(std::move(name), std::make_shared<secs::SecsFormat00>()); }

}  // namespace

GemHostBeans GemHostBeans::make() {
  using enum BeanDirection;
  GemHostBeans beans;
  beans.establishCommunications = bean("EstablishCommunications", 1, 13, true, Out, emptyList("S1F13"));
  beans.establishCommunicationsResponse =
      bean("EstablishCommunicationsResponse", 1, 14, false, In,
           ItemField::list("S1F14", {ItemField::item("COMMACK", binaryZero()), identity("MDLNSOFTREV")}));
  beans.requestOnline = bean("RequestOnline", 1, 17, true, Out, std::nullopt);
  beans.onlineAck = bean("OnlineAck", 1, 18, false, In, ItemField::item("ONLACK", binaryZero()));
  beans.disableSpooling = bean("DisableSpooling", 2, 43, true, Out, emptyList("S2F43"));
  beans.spoolDataRequest = bean("SpoolDataRequest", 6, 23, true, Out,
                                ItemField::item("RSDC", std::make_shared<secs::SecsFormat51>(std::uint8_t{0})));
  const auto alarmEnable = [](std::uint8_t aled) {
    return ItemField::list("S5F3", {ItemField::item("ALED", std::make_shared<secs::SecsFormat10>(aled)),
                                    ItemField::item("ALID", std::make_shared<secs::SecsFormat54>())});
  };
  beans.enableAlarm = bean("EnableAlarm", 5, 3, true, Out, alarmEnable(kAlarmOn));
  beans.enableAllAlarms = bean("EnableAllAlarms", 5, 3, true, Out, alarmEnable(kAlarmOn));
  beans.alarmEnableAck = bean("AlarmEnableAck", 5, 4, false, In, ItemField::item("ACKC5", binaryZero()));
  beans.areYouThereFromHost = bean("AreYouThereFromHost", 1, 1, true, Out, std::nullopt);
  beans.areYouThereResponseFromTool = bean("AreYouThereResponseFromTool", 1, 2, false, In, identity("S1F2"));
  return beans;
}

CorvaneController::BeanList GemHostBeans::list() const {
  return {establishCommunications, establishCommunicationsResponse, areYouThereFromHost, areYouThereResponseFromTool,
          requestOnline, onlineAck, disableSpooling, spoolDataRequest, enableAlarm, enableAllAlarms, alarmEnableAck};
}

}  // namespace corvane::runtime
