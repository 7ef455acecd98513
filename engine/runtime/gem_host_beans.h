// The message beans a GEM host controller brings itself for the start-up: establishing
// communications, going on line, switching spooling off, enabling alarms and asking the
// equipment who it is, each
// with the bean that decodes its reply. Made once per controller at init and listed with the
// project's beans, so the dispatch hands them their replies; the start-up reaches them by name
// through this record. The record is filled once and then only read; the beans are thread-safe.
#pragma once

#include <cstdint>

#include "engine/runtime/corvane_controller.h"

namespace corvane::runtime {

// ALED as equipment reads it: bit 8 set enables the alarm, clear disables it.
inline constexpr std::uint8_t kAlarmOn = 0x80;
inline constexpr std::uint8_t kAlarmOff = 0x00;

struct GemHostBeans {
  MessageBeanPtr establishCommunications;          // S1F13 W, empty list
  MessageBeanPtr establishCommunicationsResponse;  // S1F14: COMMACK, (MDLN, SOFTREV)
  MessageBeanPtr requestOnline;                    // S1F17 W
  MessageBeanPtr onlineAck;                        // S1F18: ONLACK
  MessageBeanPtr disableSpooling;                  // S2F43 W, empty list
  MessageBeanPtr spoolDataRequest;                 // S6F23 W, RSDC 0
  MessageBeanPtr enableAlarm;                      // S5F3 W: ALED, ALID
  MessageBeanPtr enableAllAlarms;                  // S5F3 W: ALED 0x80, empty ALID
  MessageBeanPtr alarmEnableAck;                   // S5F4: ACKC5
  MessageBeanPtr areYouThereFromHost;              // S1F1 W
  MessageBeanPtr areYouThereResponseFromTool;      // S1F2: (MDLN, SOFTREV)

  static GemHostBeans make();
  // In the order the controller lists them.
  CorvaneController::BeanList list() const;
};

}  // namespace corvane::runtime
