/*
 * Keeps a connection to an MQTT broker on a thread of its own, sending what the outgoing buffer
 * holds and passing received messages to the command handler. Each round of the thread makes a new
 * Session and client, connects, serves until the link drops or a stop is requested, hands
 * unacknowledged messages back to the buffer and waits before the next try. The mosquitto
 * callbacks run inside the library calls made on that thread, so they share the Session without a
 * lock, through session_, which is valid only during a round. A message interrupted before its
 * acknowledgement may be sent twice.
 */
#include "tools/mqtt-gateway/broker_link.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "tools/mqtt-gateway/gateway_log.h"

namespace corvane::mqtt {
namespace {

using Clock = std::chrono::steady_clock;

// Messages handed to the broker and not yet acknowledged, at most.
constexpr std::size_t kWindow = 256;
// How long a stopping gateway goes on sending what is buffered.
constexpr auto kDrainTime = std::chrono::seconds(3);
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

struct ClientDeleter {
  void operator()(mosquitto* client) const { mosquitto_destroy(client); }
};

// With MOSQ_ERR_ERRNO the cause is in errno, which later calls may overwrite, so ask for the text
// right after the failure.
std::string failureText(int code) {
  if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(code);
}

}  // namespace

// The state of one connection attempt, thrown away with its client; message ids mean nothing on
// the next one. The callbacks fill in the answer, the connected flag and the acknowledgements, and
// the loops read them between calls. ~0 in droppedAnnounced means nothing said yet, so a new
// connection announces even a count of 0.
struct BrokerLink::Session {
  std::unique_ptr<mosquitto, ClientDeleter> client;
  bool connected = false;
  int refusal = -1;                        // the CONNACK code once answered
  std::map<int, std::uint64_t> inFlight;   // message id -> buffer sequence
  std::uint64_t droppedAnnounced = ~0ULL;  // what the dropped topic last said on this connection
  int offlineId = -1;                      // the "offline" publish of a stopping gateway
  bool offlineAcknowledged = false;
};

// The thread starts inside the initializer list and uses the other members at once, so thread_
// must stay declared after all that run() touches.
BrokerLink::BrokerLink(BrokerAddress address, GatewaySettings settings, std::string clientId, LinkTopics topics,
                       OutgoingBuffer& buffer, CommandHandler onCommand)
    : address_(std::move(address)),
      settings_(std::move(settings)),
      clientId_(std::move(clientId)),
      topics_(std::move(topics)),
      buffer_(buffer),
      onCommand_(std::move(onCommand)),
      thread_([this](std::stop_token stop) { run(stop); }) {}

// The stop request also wakes a pause between attempts. The join may still take some seconds while
// finish() delivers what is left.
BrokerLink::~BrokerLink() {
  thread_.request_stop();
  thread_.join();
}

// The wait doubles after each failed attempt up to the maximum: with 500 and 3000 ms it goes 500,
// 1000, 2000, 3000. A connection that was accepted sets it back to the minimum.
void BrokerLink::run(std::stop_token stop) {
  auto delay = settings_.reconnectMin;
  while (!stop.stop_requested()) {
    Session session;
    session_ = &session;
    const bool served = connectOnce(session, stop);
    if (served) serve(session, stop);
    session_ = nullptr;
    buffer_.resendUnacknowledged();
    if (stop.stop_requested()) break;
    if (served) delay = settings_.reconnectMin;
    pause(delay, stop);
    delay = std::min(delay * 2, settings_.reconnectMax);
  }
}

// True only when the broker has answered with code 0. The client asks for a clean session, so the
// broker keeps no subscriptions from earlier connections and onConnect makes them anew.
bool BrokerLink::connectOnce(Session& session, std::stop_token stop) {
  session.client.reset(mosquitto_new(clientId_.c_str(), true, this));
  mosquitto* client = session.client.get();
  if (!client) {
    reportFailure("cannot create a broker client: " + failureText(MOSQ_ERR_ERRNO));
    return false;
  }
  mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_max_inflight_messages_set(client, 0);  // the window is ours
  mosquitto_connect_callback_set(client, &BrokerLink::onConnect);
  mosquitto_disconnect_callback_set(client, &BrokerLink::onDisconnect);
  mosquitto_publish_callback_set(client, &BrokerLink::onPublish);
  mosquitto_message_callback_set(client, &BrokerLink::onMessage);
  // The will travels in the connect packet and so must be set before mosquitto_connect. The broker
  // publishes it, retained, if the link ends without a proper disconnect.
  mosquitto_will_set(client, topics_.status.c_str(), static_cast<int>(std::strlen(kOffline)), kOffline, 1, true);
  if (!settings_.username.empty()) {
    mosquitto_username_pw_set(client, settings_.username.c_str(),
                              settings_.password.empty() ? nullptr : settings_.password.reveal().c_str());
  }
  if (address_.tls) {
    int rc = MOSQ_ERR_SUCCESS;
    // Without a CA file the system's certificates are used, and mosquitto_tls_set is then called
    // only when there is a client certificate to hand over.
    if (settings_.caFile.empty()) {
      rc = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
    if (rc == MOSQ_ERR_SUCCESS && (!settings_.caFile.empty() || !settings_.certFile.empty())) {
      rc = mosquitto_tls_set(client, settings_.caFile.empty() ? nullptr : settings_.caFile.c_str(), nullptr,
                             settings_.certFile.empty() ? nullptr : settings_.certFile.c_str(),
                             settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str(), nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
      reportFailure("the TLS settings are refused: " + failureText(rc));
      return false;
    }
  }
  const std::string where = address_.host + ":" + std::to_string(address_.port);
  const int rc = mosquitto_connect(client, address_.host.c_str(), address_.port,
                                   static_cast<int>(settings_.keepAlive.count()));
  if (rc != MOSQ_ERR_SUCCESS) {
    reportFailure("cannot reach the broker at " + where + ": " + failureText(rc));
    return false;
  }
  // The broker's answer arrives through mosquitto_loop, where onConnect replaces the -1 in
  // refusal. Slices of 50 ms let a stop request be noticed while waiting.
  const auto deadline = Clock::now() + settings_.keepAlive;
  while (session.refusal < 0 && !stop.stop_requested() && Clock::now() < deadline) {
    if (mosquitto_loop(client, 50, 1) != MOSQ_ERR_SUCCESS) break;
  }
  if (session.refusal != 0) {
    reportFailure("the broker at " + where + " did not accept the connection: " +
            (session.refusal < 0 ? std::string("no answer") : std::string(mosquitto_connack_string(session.refusal))));
    return false;
  }
  logLine("connected to the broker at " + where + " as " + clientId_);
  // Forgotten after a success, so the same failure is logged again if it returns later.
  lastFailure_.clear();
  return true;
}

void BrokerLink::serve(Session& session, std::stop_token stop) {
  mosquitto* client = session.client.get();
  while (session.connected && !stop.stop_requested()) {
    pump(session);
    const bool busy = !session.inFlight.empty();
    // The timeout bounds how long a newly buffered message waits for the next pump: about 10 ms
    // when idle, 1 ms while acknowledgements are outstanding.
    const int rc = mosquitto_loop(client, busy ? 1 : 10, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      logLine("the broker connection was lost: " + failureText(rc));
      return;
    }
  }
  if (session.connected) finish(session);
}

// Announces a changed drop count, then fills the window up to kWindow messages. The count is noted
// as announced only if the publish was accepted, so a failed one is tried again on the next pass.
void BrokerLink::pump(Session& session) {
  mosquitto* client = session.client.get();
  if (const auto dropped = buffer_.dropped(); dropped != session.droppedAnnounced) {
    const std::string count = std::to_string(dropped);
    if (mosquitto_publish(client, nullptr, topics_.dropped.c_str(), static_cast<int>(count.size()), count.data(), 1,
                          true) == MOSQ_ERR_SUCCESS) {
      if (dropped > 0 && session.droppedAnnounced != ~0ULL) {
        logLine("the broker was away too long: " + count + " messages dropped so far");
      }
      session.droppedAnnounced = dropped;
    }
  }
  while (session.inFlight.size() < kWindow) {
    auto next = buffer_.nextToSend();
    if (!next) return;
    auto& [sequence, message] = *next;
    int id = 0;
    const int rc = mosquitto_publish(client, &id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), 1, message.retained);
    if (rc == MOSQ_ERR_PAYLOAD_SIZE || rc == MOSQ_ERR_MALFORMED_UTF8) {
      // The broker could never take it; keeping it would stop everything behind it.
      logLine("a message for " + message.topic + " cannot be sent and is dropped: " + failureText(rc));
      buffer_.acknowledge(sequence);
      continue;
    }
    // Other failures end this pass. The message was already taken from the buffer, which is
    // therefore told to offer the unacknowledged ones again.
    if (rc != MOSQ_ERR_SUCCESS) {
      buffer_.resendUnacknowledged();
      return;
    }
    // Acknowledgements are handled in a later mosquitto_loop on this same thread, so the id is
    // stored before onPublish looks for it.
    session.inFlight.emplace(id, sequence);
  }
}

// Runs on a stop while still connected: up to three seconds to empty the buffer and the window,
// then up to one more for "offline" to be acknowledged. A lost connection ends either wait early.
void BrokerLink::finish(Session& session) {
  mosquitto* client = session.client.get();
  const auto deadline = Clock::now() + kDrainTime;
  while (session.connected && Clock::now() < deadline && (buffer_.size() > 0 || !session.inFlight.empty())) {
    pump(session);
    if (mosquitto_loop(client, 1, 1) != MOSQ_ERR_SUCCESS) return;
  }
  if (buffer_.size() > 0) logLine(std::to_string(buffer_.size()) + " messages were not delivered before the stop");
  // A clean disconnect sends no last will, so the gateway says it itself.
  mosquitto_publish(client, &session.offlineId, topics_.status.c_str(), static_cast<int>(std::strlen(kOffline)),
                    kOffline, 1, true);
  const auto offlineDeadline = Clock::now() + std::chrono::seconds(1);
  while (session.connected && !session.offlineAcknowledged && Clock::now() < offlineDeadline) {
    if (mosquitto_loop(client, 10, 1) != MOSQ_ERR_SUCCESS) return;
  }
  mosquitto_disconnect(client);
  logLine("disconnected from the broker");
}

void BrokerLink::reportFailure(const std::string& text) {
  // A broker that stays away would otherwise fill the log with one line per attempt.
  if (text == lastFailure_) return;
  lastFailure_ = text;
  logLine(text + "; trying again every " + std::to_string(settings_.reconnectMin.count()) + " to " +
          std::to_string(settings_.reconnectMax.count()) + " ms");
}

// The predicate is constantly false, so only the timeout or a stop request ends the wait, and a
// spurious wake-up does not shorten it.
void BrokerLink::pause(std::chrono::milliseconds delay, std::stop_token stop) {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, stop, delay, [] { return false; });
}

// Storing the code ends the wait in connectOnce, whether the broker accepted or refused. The
// retained "online" replaces an "offline" left by an earlier connection.
void BrokerLink::onConnect(mosquitto* client, void* self, int code) {
  auto& link = *static_cast<BrokerLink*>(self);
  Session& session = *link.session_;
  session.refusal = code;
  if (code != 0) return;
  session.connected = true;
  mosquitto_publish(client, nullptr, link.topics_.status.c_str(), static_cast<int>(std::strlen(kOnline)), kOnline, 1,
                    true);
  for (const auto& topic : link.topics_.subscriptions) mosquitto_subscribe(client, nullptr, topic.c_str(), 1);
}

void BrokerLink::onDisconnect(mosquitto*, void* self, int) { static_cast<BrokerLink*>(self)->session_->connected = false; }

// Also called for the status and drop count publishes, whose ids are not in the map and are passed
// over. Real message ids are positive, so the initial -1 of offlineId matches none.
void BrokerLink::onPublish(mosquitto*, void* self, int id) {
  auto& link = *static_cast<BrokerLink*>(self);
  Session& session = *link.session_;
  if (id == session.offlineId) session.offlineAcknowledged = true;
  const auto found = session.inFlight.find(id);
  if (found == session.inFlight.end()) return;
  link.buffer_.acknowledge(found->second);
  session.inFlight.erase(found);
}

// An empty message still reaches the handler, with an empty payload. The handler runs on the
// link's thread, so a slow one holds up sending and acknowledgements.
void BrokerLink::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& link = *static_cast<BrokerLink*>(self);
  std::string payload;
  if (message->payload && message->payloadlen > 0) {
    payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
  }
  link.onCommand_(message->topic, std::move(payload), message->retain);
}

}  // namespace corvane::mqtt
