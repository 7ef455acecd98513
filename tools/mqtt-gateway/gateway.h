// The gateway: one tool's GEM host ("GEMHost" in this process's library instance) mirrored on an
// MQTT broker. Every library topic's value becomes a JSON payload in the outgoing buffer; commands
// from the broker (writes under "set/", the model under "model/") are checked and carried out on a
// command thread of their own, in the order they came, so a slow model replacement never stalls
// the broker link; each ends with one status message. The library allows one instance per
// process, and its callbacks carry no user data, so there is at most one Gateway per process.
// Library topics outside the project ("gemhost/") are not mirrored.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/corvane.h"
#include "tools/mqtt-gateway/broker_link.h"
#include "tools/mqtt-gateway/command_line.h"
#include "tools/mqtt-gateway/gateway_settings.h"
#include "tools/mqtt-gateway/outgoing_buffer.h"
#include "tools/mqtt-gateway/topic_map.h"

namespace corvane::mqtt {

class Gateway {
 public:
  Gateway(GatewayOptions options, GatewaySettings settings);
  ~Gateway();

  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // Starts the library's project and the broker link; the failure's text, or empty.
  std::string start();

 private:
  struct PendingCommand {
    std::string topic;
    std::string payload;
  };

  static void onLibraryValue(const char* topic, ValueObject* value);
  void mirror(const char* topic, const ValueObject* value);

  void queueCommand(std::string topic, std::string payload, bool retained);
  void runCommands(std::stop_token stop);
  void execute(const PendingCommand& command);
  void write(const std::string& brokerTopic, const std::string& libraryTopic, const std::string& payload);
  void replaceModel(const std::string& brokerTopic, const std::string& model);
  void publishModel();
  void reportCommand(const std::string& brokerTopic, int result, const std::string& error);

  const GatewayOptions options_;
  const GatewaySettings settings_;
  const TopicMap topics_;
  OutgoingBuffer buffer_;
  CorvaneWrapper* library_ = nullptr;
  std::mutex unmirroredMutex_;
  std::set<std::string> unmirrored_;  // library topics without an MQTT name, each logged once

  std::mutex commandsMutex_;
  std::condition_variable_any commandsAdded_;
  std::deque<PendingCommand> commands_;
  std::jthread commandThread_;
  std::unique_ptr<BrokerLink> link_;
};

}  // namespace corvane::mqtt
