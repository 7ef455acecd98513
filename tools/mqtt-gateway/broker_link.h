// The gateway's connection to the MQTT broker, on a thread of its own that alone touches the
// client library: it connects (TLS and login as the settings say), announces "online" on the
// status topic with a retained last will of "offline", subscribes to the command topics, hands the
// buffer's messages to the broker as QoS 1 with a bounded window in flight, and takes them out of
// the buffer as the broker acknowledges them. A lost or refused connection is tried again after a
// pause that doubles from reconnect.min up to reconnect.max; messages meanwhile wait in the buffer,
// and those not acknowledged go again, in order, on the next connection (a subscriber may then see
// one twice, as QoS 1 allows, but never loses one). Each connection uses a new client, so nothing
// of a lost one is sent behind the buffer's back. Received commands go to `onCommand`, on the link
// thread: it must not block.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "tools/mqtt-gateway/command_line.h"
#include "tools/mqtt-gateway/gateway_settings.h"
#include "tools/mqtt-gateway/outgoing_buffer.h"

struct mosquitto;
struct mosquitto_message;

namespace corvane::mqtt {

struct LinkTopics {
  std::string status;                      // "online" / "offline", retained; the last will
  std::string dropped;                     // the count of messages dropped past the buffer's cap
  std::vector<std::string> subscriptions;  // the command topics
};

class BrokerLink {
 public:
  // `retained`: the broker kept the message and hands it to every new subscriber.
  using CommandHandler = std::function<void(std::string topic, std::string payload, bool retained)>;

  BrokerLink(BrokerAddress address, GatewaySettings settings, std::string clientId, LinkTopics topics,
             OutgoingBuffer& buffer, CommandHandler onCommand);
  // Sends what is left in the buffer (for a short while), announces "offline" and disconnects.
  ~BrokerLink();

  BrokerLink(const BrokerLink&) = delete;
  BrokerLink& operator=(const BrokerLink&) = delete;

 private:
  // One connection's client and what is in flight on it.
  struct Session;

  void run(std::stop_token stop);
  bool connectOnce(Session& session, std::stop_token stop);
  void serve(Session& session, std::stop_token stop);
  void pump(Session& session);
  void finish(Session& session);
  void pause(std::chrono::milliseconds delay, std::stop_token stop);
  void reportFailure(const std::string& text);

  static void onConnect(mosquitto* client, void* self, int code);
  static void onDisconnect(mosquitto* client, void* self, int code);
  static void onPublish(mosquitto* client, void* self, int mid);
  static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);

  const BrokerAddress address_;
  const GatewaySettings settings_;
  const std::string clientId_;
  const LinkTopics topics_;
  OutgoingBuffer& buffer_;
  const CommandHandler onCommand_;
  Session* session_ = nullptr;  // the one being served; touched on the link thread only
  std::string lastFailure_;     // the failure last logged, until a connection succeeds
  std::mutex pauseMutex_;
  std::condition_variable_any pauseWake_;  // woken only by the stop
  std::jthread thread_;
};

}  // namespace corvane::mqtt
