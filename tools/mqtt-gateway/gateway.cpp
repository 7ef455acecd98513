/*
 * Carries values between the library and the broker link in both directions. Library values come
 * in through a static callback, become payloads in mirror and wait in the outgoing buffer, which
 * the link empties. Commands arrive on the link's thread, wait in a bounded queue and are carried
 * out one by one on the command thread, whose answers go into the same buffer. A process-wide
 * pointer under a shared lock leads the callbacks to the object. start() brings the parts up in a
 * fixed order, and the destructor also takes down one that stopped halfway.
 */
#include "tools/mqtt-gateway/gateway.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <variant>
#include <vector>

#include "tools/mqtt-gateway/gateway_log.h"
#include "tools/mqtt-gateway/payload_json.h"

namespace corvane::mqtt {
namespace {

// Commands waiting for the command thread, at most; more are refused, not queued without end.
constexpr std::size_t kMaxPendingCommands = 1000;
constexpr const char* kReadOnly = "the gateway is read-only: it takes no commands";

// The gateway the library's callbacks reach; the lock keeps it alive while one runs.
std::shared_mutex currentMutex;
// Null until start() sets it and again once the destructor has begun; a value that arrives then is
// freed without being mirrored.
Gateway* current = nullptr;

// Meant for non-zero codes: 0 would fall into the default and read as a refusal, so write() asks
// only after a failure.
std::string resultMeaning(TResult result) {
  switch (result) {
    case 4: return "the tool has no such topic";
    case 5: return "the tool's project is not running";
    default: return "the tool refused it";
  }
}

}  // namespace

// The parameters are moved from first, so topics_ and buffer_ read the members instead. This
// relies on the fields' order in the class: options_ and settings_ must stay declared before the
// two that use them.
Gateway::Gateway(GatewayOptions options, GatewaySettings settings)
    : options_(std::move(options)),
      settings_(std::move(settings)),
      topics_(options_.prefix, options_.tool),
      buffer_(settings_.bufferCapacity) {}

Gateway::~Gateway() {
  {
    // The exclusive lock waits for callbacks that hold the shared one; after it, no callback can
    // reach this object.
    const std::unique_lock lock(currentMutex);
    if (current == this) current = nullptr;
  }
  // The command thread ends while the link still exists, so the answers to its last commands are
  // in the buffer before the link sends what is left. After a failed start there may be no thread,
  // hence the joinable check.
  commandThread_.request_stop();
  if (commandThread_.joinable()) commandThread_.join();
  link_.reset();  // sends what is left, then "offline"
}

// A failure returns at once and leaves what was already set up, such as a running link, for the
// destructor to take down.
std::string Gateway::start() {
  if (new_wrapper(&library_) != 0) return "the library instance could not be created";
  {
    // Set before subscribing, since a value may arrive as soon as the subscription stands and
    // would be dropped while the pointer is null.
    const std::unique_lock lock(currentMutex);
    current = this;
  }
  // Subscribed before the start, so that no value of the start is missed.
  std::uint8_t handle[16];
  if (subscribe(library_, "gemhost/#", &Gateway::onLibraryValue, handle) != 0) {
    return "the library's topics could not be subscribed to";
  }
  // The link comes first: the start may wait a while for the equipment, and the broker should
  // meanwhile hear that the gateway is there. Commands wait for the start.
  std::string clientId = settings_.clientId.empty() ? "corvane-mqtt/" + topics_.base() : settings_.clientId;
  LinkTopics linkTopics{topics_.statusTopic(),
                        topics_.droppedTopic(),
                        {topics_.commandFilter(), topics_.modelSetTopic(), topics_.modelGetTopic()}};
  // The handler runs on the link's thread and merely queues, because it must not block. It holds
  // `this`, so the link has to be gone before the members it reaches; the destructor resets it for
  // that reason too.
  link_ = std::make_unique<BrokerLink>(options_.broker, settings_, std::move(clientId), std::move(linkTopics), buffer_,
                                       [this](std::string topic, std::string payload, bool retained) {
                                         queueCommand(std::move(topic), std::move(payload), retained);
                                       });
  if (const TResult result = wrapper_start_main(library_, "GEMHost"); result != 0) {
    return "the GEMHost project did not start (code " + std::to_string(result) + ")";
  }
  // Comes before the command thread starts, so the model of the start is in the buffer ahead of
  // one set by a command that was already waiting.
  publishModel();
  commandThread_ = std::jthread([this](std::stop_token stop) { runCommands(stop); });
  logLine("serving tool " + options_.tool + " under " + topics_.base() + "/" +
          (options_.readOnly ? " (read-only)" : ""));
  return "";
}

// Callbacks share the lock, so several may run side by side; just the destructor and start() shut
// them out. The value is freed here on both paths, so mirror must not keep the pointer.
void Gateway::onLibraryValue(const char* topic, ValueObject* value) {
  {
    const std::shared_lock lock(currentMutex);
    if (current) current->mirror(topic, value);
  }
  free_value_object(value);
}

void Gateway::mirror(const char* topic, const ValueObject* value) {
  auto brokerTopic = topics_.brokerTopicOf(topic);
  if (!brokerTopic) {
    const std::lock_guard lock(unmirroredMutex_);
    // insert reports true just for the first sighting, which limits the log to one line a topic.
    // The set has its own mutex because callbacks may overlap.
    if (unmirrored_.insert(topic).second) {
      logLine(std::string("the library topic ") + topic + " cannot be an MQTT topic (\"+\", \"#\" or NUL in it) and is not mirrored");
    }
    return;
  }
  // The library's topic, not the broker's, decides how the value is written and whether it is
  // retained.
  buffer_.push({std::move(*brokerTopic), payloadOf(value, carriesJson(topic)),
                retentionOf(topic) == Retention::Retained});
}

// Each command is either queued or answered with a refusal here, on the link's thread.
void Gateway::queueCommand(std::string topic, std::string payload, bool retained) {
  // A retained command would be carried out again on every reconnect of every gateway.
  if (retained) {
    reportCommand(topic, -1, "a retained command is not carried out: publish commands without the retain flag");
    return;
  }
  {
    const std::lock_guard lock(commandsMutex_);
    // The command being carried out has already left the queue, so 1000 more may wait behind it.
    // The strings are moved only on this path; the refusal below still needs the topic.
    if (commands_.size() < kMaxPendingCommands) {
      commands_.push_back({std::move(topic), std::move(payload)});
      commandsAdded_.notify_one();
      return;
    }
  }
  reportCommand(topic, -1, "too many commands are waiting; this one is refused");
}

void Gateway::runCommands(std::stop_token stop) {
  for (;;) {
    PendingCommand command;
    {
      std::unique_lock lock(commandsMutex_);
      // After a stop request wait still returns whether the queue has entries, so the thread
      // leaves only once it is empty: commands already waiting are carried out first.
      if (!commandsAdded_.wait(lock, stop, [this] { return !commands_.empty(); })) return;
      command = std::move(commands_.front());
      commands_.pop_front();
    }
    // Runs without the lock, so that a slow command does not hold up queueCommand on the link's
    // thread.
    execute(command);
  }
}

void Gateway::execute(const PendingCommand& command) {
  // Answered ahead of the read-only check, since reading the model changes nothing; the model
  // itself is the answer, without a status message.
  if (command.topic == topics_.modelGetTopic()) {
    publishModel();
    return;
  }
  const bool modelSet = command.topic == topics_.modelSetTopic();
  const auto libraryTopic = topics_.libraryTopicOfCommand(command.topic);
  if (!modelSet && !libraryTopic) return;  // not subscribed to; nothing to answer
  if (options_.readOnly) {
    reportCommand(command.topic, -1, kReadOnly);
    return;
  }
  if (modelSet) {
    replaceModel(command.topic, command.payload);
  } else {
    write(command.topic, *libraryTopic, command.payload);
  }
}

void Gateway::write(const std::string& brokerTopic, const std::string& libraryTopic, const std::string& payload) {
  // Only what the tool has can be written: nothing creates a topic from the broker.
  if (!topic_exists(library_, libraryTopic.c_str())) {
    reportCommand(brokerTopic, -1, "the tool has no topic " + libraryTopic);
    return;
  }
  // Yields either the fault's text or a Command; `command` below refers into this variable, which
  // must therefore outlive the switch.
  auto parsed = parseCommand(payload);
  if (auto* fault = std::get_if<std::string>(&parsed)) {
    reportCommand(brokerTopic, -1, "malformed command, nothing written: " + *fault);
    return;
  }
  const Command& command = std::get<Command>(parsed);
  const char* topic = libraryTopic.c_str();
  // Stands if the kind matches no case, so that such a command is reported as failed and not as
  // done.
  TResult result = 8;
  switch (command.kind) {
    case CommandKind::String:
      result = publish_string(library_, topic, command.value.get_ref<const std::string&>().c_str());
      break;
    case CommandKind::Long: result = publish_int(library_, topic, command.value.get<std::int64_t>()); break;
    case CommandKind::Double: result = publish_float(library_, topic, command.value.get<double>()); break;
    case CommandKind::Boolean: result = publish_bool(library_, topic, command.value.get<bool>()); break;
    case CommandKind::Binary: {
      // Held in a local so that the pointer stays valid during the call.
      const auto bytes = command.value.get<std::vector<std::uint8_t>>();
      result = publish_bytes(library_, topic, bytes.data(), bytes.size());
      break;
    }
    case CommandKind::Json: result = publish_json(library_, topic, command.value.dump().c_str()); break;
  }
  reportCommand(brokerTopic, result, result == 0 ? "" : resultMeaning(result));
}

void Gateway::replaceModel(const std::string& brokerTopic, const std::string& model) {
  // The library gets a C string, which would end at the first NUL and pass on a cut-off model.
  if (model.find('\0') != std::string::npos) {
    reportCommand(brokerTopic, -1, "malformed command, nothing written: the model holds a NUL");
    return;
  }
  const TResult result = set_gem_model(library_, model.c_str());
  reportCommand(brokerTopic, result, result == 0 ? "" : "the model was refused; the tool keeps its model");
  // The status is pushed first, then the new model; after a refusal the model published earlier
  // stands.
  if (result == 0) publishModel();
}

// Runs in start() and later on the command thread. The text is allocated by the library and goes
// back to it once the message is pushed.
void Gateway::publishModel() {
  char* model = nullptr;
  if (get_gem_model(library_, &model) != 0) return;
  buffer_.push({topics_.modelTopic(), model, true});
  free_allocated_string(model);
}

// The sign of `result` tells who decided: below 0 the gateway refused the command before a library
// write and "result" is null; 0 is "done"; a code such as 5 is "failed" with "result" 5.
void Gateway::reportCommand(const std::string& brokerTopic, int result, const std::string& error) {
  nlohmann::json status = nlohmann::json::object();
  status["topic"] = brokerTopic;
  if (result < 0) {
    status["status"] = "refused";
    status["result"] = nullptr;
  } else {
    status["status"] = result == 0 ? "done" : "failed";
    status["result"] = result;
  }
  if (!error.empty()) {
    status["error"] = error;
    logLine("command on " + brokerTopic + ": " + error);
  }
  // Invalid UTF-8 in a topic or error would make a plain dump() throw; `replace` puts a substitute
  // character there. Not retained, so a later subscriber is not handed an old result.
  buffer_.push({topics_.commandStatusTopic(),
                status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false});
}

}  // namespace corvane::mqtt
