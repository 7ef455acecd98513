// The message beans a GEM host controller brings itself: for the start-up (establishing
// communications, going on line, switching spooling off, enabling alarms, defining, linking and
// enabling the model's reports and events, asking the equipment who it is), each with the bean
// that decodes its reply, and the automatic answers to the equipment's own S1F13 and S1F1. Made
// once per controller and listed with the project's beans, so the dispatch hands them their
// replies; the start-up reaches them through this record. The record is filled once and then only
// read; the beans are thread-safe.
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
  MessageBeanPtr establishCommunicationsFromTool;  // S1F13 from the equipment, answered at once
  MessageBeanPtr establishCommunicationsResponseToTool;  // S1F14: COMMACK 0, empty list
  MessageBeanPtr areYouThereFromTool;              // S1F1 from the equipment, answered at once
  MessageBeanPtr requestOnline;                    // S1F17 W
  MessageBeanPtr onlineAck;                        // S1F18: ONLACK
  MessageBeanPtr disableSpooling;                  // S2F43 W, empty list
  MessageBeanPtr spoolDataRequest;                 // S6F23 W, RSDC 0
  MessageBeanPtr enableAlarm;                      // S5F3 W: ALED, ALID
  MessageBeanPtr enableAllAlarms;                  // S5F3 W: ALED 0x80, empty ALID
  MessageBeanPtr alarmEnableAck;                   // S5F4: ACKC5
  MessageBeanPtr areYouThereFromHost;              // S1F1 W
  MessageBeanPtr areYouThereResponseFromTool;      // S1F2: (MDLN, SOFTREV)
  MessageBeanPtr areYouThereResponseFromHost;      // S1F2: empty list
  MessageBeanPtr disableEvents;                    // S2F37 W: CEED false, no CEIDs (all)
  // The lists below come from the model when the message is built, and every S2F33 and S2F35
  // carries a new DATAID in the model's DATAID format.
  MessageBeanPtr deleteReports;                    // S2F33 W: no reports (all)
  MessageBeanPtr deleteReport;                     // S2F33 W: the RPTID set on it, no VIDs
  MessageBeanPtr createReports;                    // S2F33 W: the reports to define
  MessageBeanPtr createReportsResponse;            // S2F34: DRACK
  MessageBeanPtr linkReports;                      // S2F35 W: the events to link
  MessageBeanPtr unlinkReports;                    // S2F35 W: the events with no reports
  MessageBeanPtr linkReportsResponse;              // S2F36: LRACK
  MessageBeanPtr enableEvents;                     // S2F37 W: CEED true, every CEID of the model
  MessageBeanPtr enableAllEvents;                  // S2F37 W: CEED true, no CEIDs (all)
  MessageBeanPtr enableEventsResponse;             // S2F38: ERACK

  static GemHostBeans make();
  // In the order the controller lists them.
  CorvaneController::BeanList list() const;
  // The beans of list() that answer the equipment's own primaries by themselves.
  CorvaneController::BeanList autoResponses() const;
};

}  // namespace corvane::runtime
