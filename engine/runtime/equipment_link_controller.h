// EquipmentLinkController is the controller with the active link on which the engine connects to the
// equipment, and with pass-through, in which an upstream host on the passive link is relayed to
// the equipment and back. Its active settings (host, port, time-outs) are part of the
// controller's LinkSettings; each setter creates or replaces the active link as the settings
// say. Shared and threaded as CorvaneController.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/pass_through_relay.h"
#include "engine/secs/secs_event_handler.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::runtime {

class EquipmentLinkController : public CorvaneController {
 public:
  EquipmentLinkController();
  ~EquipmentLinkController() override;

  // Also follows the equipment link's connection errors, for pass-through reconnects.
  void start() override;
  void stop() override;

  Link activeLink() const override;
  void connect(bool sendingMessage) override;
  void disconnect() override;
  void disconnectActive();
  std::chrono::milliseconds replyTimeout(int port) const override;
  std::string toString() const override;

  std::optional<std::string> getEquipmentHostName() const;
  void setEquipmentHostName(std::optional<std::string> host);
  int32_t getActivePort() const;
  void setActivePort(int32_t port);
  // A negative port drops the passive link; a port of 0 or more opens it (and sets autoconnect).
  void setPort(int32_t port) override;

  double getActiveT1() const; double getActiveT2() const; double getActiveT3() const;
  double getActiveT4() const;
  int32_t getActiveT5() const; int32_t getActiveT6() const; int32_t getActiveT7() const;
  int32_t getActiveT8() const;
  void setActiveT1(double v); void setActiveT2(double v); void setActiveT3(double v);
  void setActiveT4(double v);
  void setActiveT5(int32_t v); void setActiveT6(int32_t v); void setActiveT7(int32_t v);
  void setActiveT8(int32_t v);
  std::string getActiveToolTarget() const;
  void setActiveToolTarget(const std::string& name);

  // Pass-through: on by the engine property "corvane.passthrough" or when switched on here.
  // Switching it on makes every bean peep-only; off clears that again.
  bool isPassThroughMode() const override;
  void setPassThroughMode(bool on);

  // Relayed messages waiting for their reply, per direction.
  std::size_t relayedToActive() const { return relay_.toActive(); }
  std::size_t relayedToPassive() const { return relay_.toPassive(); }

 protected:
  friend class PassThroughRelay;

  void setTimeouts() override;
  [[nodiscard]] bool dispatchUnmatched(const secs::SecsMsgPtr& message, int port) override;
  [[nodiscard]] bool passThroughPreStep(const secs::SecsMsgPtr& message, int port, bool& answer) override;
  int linkOf(const secs::SecsMsg& message) const override;
  // Whether the active link of a controller with GEM on reconnects by itself at the retry
  // interval; a GEM host controller's does not, for its connection thread reconnects and a
  // start-up must come with each new connection.
  virtual bool givesNewLinkRetryInterval() const { return true; }
  // The active link was closed to make way for one to another host, port or device id (told
  // once the connect lock is released); its own closing event no longer names a link of this
  // controller.
  virtual void activeLinkDropped() {}

 private:
  class PortErrors;

  // connect under the connect lock; `droppedLink` tells that the active link was replaced.
  void connectLocked(bool sendingMessage, bool& droppedLink);

  // A failed connection to the equipment while an upstream host may be connected drops the
  // host's link and starts the "Reconnect Thread" (one at a time), which brings the equipment
  // link back first and the host's link after it.
  void portError(const secs::SecsEvent& event);
  void reconnectLoop(std::stop_token token);

  // Creates the active link the settings describe.
  void createActiveLink(const LinkSettings& s);
  // The same for a serial port index, in the host role.
  void createSerialLink(const LinkSettings& s);
  // Replaces the stored link; answers the one it replaced.
  Link exchangeActive(Link link);

  Link activeLink_;
  std::string activeHost_;
  int32_t activeLinkPort_ = 0;
  std::atomic<bool> passThrough_{false};
  PassThroughRelay relay_{*this};
  std::shared_ptr<PortErrors> portErrors_;
  secs::StoppableThread reconnectThread_;
};

}  // namespace corvane::runtime
