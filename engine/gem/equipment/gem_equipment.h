// One GEM equipment served by this process, and the process-wide registry of them by name.
//
// How a program runs an equipment:
//   auto equipment = GemEquipment::getGemEquipmentFor("Etcher");       // made on first use
//   equipment->setModel(readEquipmentModelJSON(text));                 // the host's model file
//   equipment->setSettings(settings);                                  // timers, spool folder and caps
//   addMissingGemVariables(equipment->model(), 9000);                  // MDLN, SOFTREV, states...
//   equipment->model().setValue("MDLN", std::make_shared<secs::SecsFormat20>("ETCH-1"));
//   equipment->addListener(printer);                                   // a line per change
//   equipment->addMessageHandler(myRemoteCommands);                    // S2F41, S7Fx ...
//   auto front = secs::hsms::HsmsPassiveFront::create(5010, deviceId); // the program's link
//   equipment->registerWrapperForEquipmentControl(front);
//   front->connect();
//   equipment->setEnabled(true);                                       // GEM on: NOT_COMMUNICATING
//   equipment->sendCollectionEvent(300);                               // S6F11 from its reports
//   equipment->setAlarm(5, true);                                      // S5F1, ALCD bit 8 set
//   GemEquipment::removeGemEquipment("Etcher");                        // at the end
//
// The registry is keyed by the name in lower case; an empty name is "GemEquipment". The entry
// owns its model, its two state machines, its message server and the further handlers the
// program added; registering a link adds them all to the link (the state machines first, as
// system handlers, then the further handlers, which are offered each message before the message
// server). With an "EnableSpooling" variable in the model the link also gets a spool (S2F43,
// S6F23); traces (S2F23) run on one sampler thread. Every operation may be called from any
// thread; listeners run on the thread that caused the change (see EquipmentListener).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/equipment/communications_handler.h"
#include "engine/gem/equipment/equipment_link.h"
#include "engine/gem/equipment/equipment_listener.h"
#include "engine/gem/equipment/equipment_model.h"
#include "engine/gem/equipment/equipment_settings.h"
#include "engine/gem/equipment/event_spooler.h"
#include "engine/gem/equipment/gem_handler.h"
#include "engine/gem/equipment/online_handler.h"
#include "engine/gem/equipment/spool_handler.h"
#include "engine/gem/equipment/trace_sampler.h"
#include "engine/secs/secs_link.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/transaction.h"

namespace corvane::gem::equipment {

// How an equipment-initiated message fared.
enum class SendOutcome {
  SENT,         // on the wire; the transaction ends with the host's reply
  SPOOLED,      // stored by the spool; the transaction ended with status SPOOLED
  HELD,         // waits for the equipment's answer to an open host request; the transaction
                // ends once it was sent and answered
  NOT_ENABLED,  // the host disabled the event or alarm: nothing to send
  UNKNOWN_ID,   // the model has no such event or alarm
  BLOCKED,      // the state machines do not let it out now (detail says why)
  FAILED,       // the link could not send it (detail says why)
};

std::string_view to_string(SendOutcome outcome);

struct SendResult {
  SendOutcome outcome = SendOutcome::FAILED;
  // Set for SENT, SPOOLED and HELD; its listeners hear how it ended.
  secs::TransactionPtr transaction;
  std::string detail;
  explicit operator bool() const {
    return outcome == SendOutcome::SENT || outcome == SendOutcome::SPOOLED || outcome == SendOutcome::HELD;
  }
};

class GemEquipment final : public std::enable_shared_from_this<GemEquipment> {
 public:
  // The registry.
  static std::shared_ptr<GemEquipment> getGemEquipmentFor(std::string_view name);
  // The entry's message server, communication and control machines (entries made on first use).
  static std::shared_ptr<GemHandler> getGemEquipment(std::string_view name);
  static std::shared_ptr<CommunicationsHandler> getCommunicationsHandler(std::string_view name);
  static std::shared_ptr<OnlineHandler> getOnlineHandler(std::string_view name);
  // Whether an entry of that name exists (without making one).
  static bool hasGemEquipment(std::string_view name);
  // Takes the entry out: its handlers leave the link, its threads stop.
  static void removeGemEquipment(std::string_view name);
  // The registry key of a name: lower case, "gemequipment" for an empty one.
  static std::string registryKey(std::string_view name);

  ~GemEquipment();
  GemEquipment(const GemEquipment&) = delete;
  GemEquipment& operator=(const GemEquipment&) = delete;

  const std::string& name() const { return name_; }

  // Before the link is registered: the model (replaced whole), the timers and caps, the states
  // the machines start in, further handlers and listeners.
  void setModel(EquipmentModel model);
  EquipmentModel& model() { return *model_; }
  void setSettings(const EquipmentSettings& settings);
  EquipmentSettings settings() const;
  void setInitialStates(CommunicationState communication, ControlState control);

  // The file that keeps what the host changed in the model (constants, reports, links, enable
  // flags) across restarts: a name the program gives, never one from the wire. Empty: none.
  // Setting one restores what it holds, then saves.
  void setPersistenceFileName(std::string name);
  std::string persistenceFileName() const;
  // False (logged) when no file is set or it cannot be written; written whole or not at all.
  bool saveModel();
  // False when no file is set, there is none yet, or it cannot be read (logged; the model stays).
  bool restoreModel();
  void addMessageHandler(const secs::MessageHandlerPtr& handler);
  void addListener(const EquipmentListenerPtr& listener);
  void removeListener(const EquipmentListener* listener);

  // Serves the link: its sessions get the state machines, the further handlers and the message
  // server; link events drive the communication machine. A link registered before is released.
  void registerWrapperForEquipmentControl(const secs::SecsLinkPtr& link);
  // Releases the link (its sessions no longer see this equipment's handlers).
  void unregisterWrapper();
  std::shared_ptr<EquipmentLink> link() const;

  // GEM on (NOT_COMMUNICATING, the establish-communications delay starts) or off (DISABLED).
  void setEnabled(bool enabled);

  CommunicationsHandler& communications() { return *communications_; }
  OnlineHandler& online() { return *online_; }
  GemHandler& messageServer() { return *server_; }
  // The spool, made when a link is registered and the model has "EnableSpooling"; else null.
  std::shared_ptr<SpoolHandler> spool() const;
  // The event spooler of the registered link, unless the settings switched it off; else null.
  std::shared_ptr<EventSpooler> eventSpooler() const;
  // The traces the host started (made with the first one).
  TraceSampler& traces();

  // Sets a variable or constant by id or by name; writes to the state variables are operator
  // inputs of the control machine. False when the model has no such variable.
  bool setValue(std::int64_t vid, secs::SecsFormatPtr value);
  bool setValue(std::string_view name, secs::SecsFormatPtr value);

  // Sends the event's S6F11 (W) built from its linked reports. `listener` hears the outcome of
  // a SENT or SPOOLED message.
  SendResult sendCollectionEvent(std::int64_t ceid,
                                 std::shared_ptr<secs::MessageResponseInterface> listener = nullptr);
  SendResult sendCollectionEvent(std::string_view name,
                                 std::shared_ptr<secs::MessageResponseInterface> listener = nullptr);
  // Sets or clears the alarm and, when the host enabled it, sends S5F1 (W).
  SendResult setAlarm(std::int64_t alid, bool set,
                      std::shared_ptr<secs::MessageResponseInterface> listener = nullptr);
  // Sends any primary the equipment makes through the state machines' outgoing filters; an
  // event message waits while a host request is open (see EventSpooler).
  SendResult sendPrimary(const secs::SecsMsgPtr& message,
                         std::shared_ptr<secs::MessageResponseInterface> listener = nullptr);
  // For the event spooler: sends at once, through the control state's filters of `under` when given.
  SendResult sendNow(const secs::SecsMsgPtr& message, std::shared_ptr<secs::MessageResponseInterface> listener,
                     std::optional<ControlState> under);
  // The control state a held event now going out was made under (see EventSpooler).
  std::optional<ControlState> releasedUnder(const secs::SecsMsg& message) const;

  // For the handlers: listeners of every kind.
  void notifyCommunication(CommunicationState from, CommunicationState to);
  void notifyControl(ControlState from, ControlState to);
  void notifyHostRequest(const secs::SecsMsgPtr& request);
  void notifyNotice(const std::string& text);

 private:
  explicit GemEquipment(std::string name);
  static std::shared_ptr<GemEquipment> make(std::string name);
  void valueChanged(const EquipmentVariable& variable);
  SendResult spoolOrDrop(SpoolHandler& spool, const secs::SecsMsgPtr& message,
                         const std::shared_ptr<secs::MessageResponseInterface>& listener);
  // Why the machines' outgoing filters stop the message now (under `under` when given), or empty.
  std::string filterError(const secs::SecsMsg& message, std::optional<ControlState> under) const;
  void attachHandlers(secs::SecsLink& front);
  void detachHandlers(secs::SecsLink& front);
  std::vector<EquipmentListenerPtr> listenerSnapshot() const;

  const std::string name_;
  std::shared_ptr<EquipmentModel> model_ = std::make_shared<EquipmentModel>();
  std::shared_ptr<CommunicationsHandler> communications_;
  std::shared_ptr<OnlineHandler> online_;
  std::shared_ptr<GemHandler> server_;

  mutable std::mutex mutex_;
  EquipmentSettings settings_;
  std::shared_ptr<EquipmentLink> link_;
  std::shared_ptr<SpoolHandler> spool_;
  std::shared_ptr<EventSpooler> eventSpooler_;
  std::shared_ptr<TraceSampler> traces_;
  std::vector<secs::MessageHandlerPtr> further_;
  std::vector<EquipmentListenerPtr> listeners_;
  std::string persistenceFile_;
  // One save or restore at a time: the file is never read while it is half written.
  std::mutex persistenceMutex_;
};

// Adds the variables the state machines and the identity answers need and the model lacks
// ("CommunicationsState", "ControlState", "LastControlState", "LocalRemoteState",
// "OnlineOfflineState", "EstablishCommunicationsTimeout", "MDLN", "SOFTREV",
// "SxF0InOnlineLocal"), each with the next free id from `firstId`, and the control-state events
// (six from the next free event id from `firstId`) when "ControlState" has none.
void addMissingGemVariables(EquipmentModel& model, std::int64_t firstId);

}  // namespace corvane::gem::equipment
