#include "engine/gem/equipment/spool_handler.h"

#include <fstream>
#include <sstream>

#include <log4cxx/logger.h>
#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"
#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_time_text.h"

namespace corvane::gem::equipment {
namespace {

using Json = nlohmann::json;

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.SpoolHandler");
  return instance;
}


// Event names of the spool, from the first one's id.
constexpr const char* kSpoolEvents[] = {"SpoolingActivated", "SpoolingDeactivated", "SpoolingTransmitFailure"};

}  // namespace

class SpoolHandler::TransmitReply final : public secs::MessageResponseInterface {
 public:
  explicit TransmitReply(std::weak_ptr<SpoolHandler> spool) : spool_(std::move(spool)) {}
  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr&, const secs::SecsMsgPtr&) override {
    if (const auto spool = spool_.lock()) spool->transmitted(status == secs::TransactionStatus::NO_ERROR);
    return true;
  }

 private:
  std::weak_ptr<SpoolHandler> spool_;
};

std::string SpoolHandler::safeName(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += kept ? c : '_';
  }
  if (safe.empty()) safe = "GemEquipment";
  return safe.substr(0, 64);
}

SpoolHandler::SpoolHandler(std::weak_ptr<GemEquipment> owner, std::string_view equipmentName, EquipmentSettings settings,
                           bool enabled)
    : owner_(std::move(owner)), settings_(std::move(settings)), fileName_(safeName(equipmentName)) {
  const std::lock_guard lock(mutex_);
  enabled_ = enabled;
  loadLocked();
}

std::filesystem::path SpoolHandler::stateFile() const {
  return settings_.spoolDirectory / (fileName_ + "SpoolHandler.json");
}

std::filesystem::path SpoolHandler::messageFolder() const { return settings_.spoolDirectory / fileName_; }

std::filesystem::path SpoolHandler::fileOf(std::uint64_t sequence) const {
  return messageFolder() / (fileName_ + std::to_string(sequence));
}

bool SpoolHandler::inside(const std::filesystem::path& path) const {
  std::error_code error;
  const auto root = std::filesystem::weakly_canonical(settings_.spoolDirectory, error);
  if (error) return false;
  const auto full = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const auto relative = full.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

void SpoolHandler::setEnabled(bool enabled) {
  bool wasActive;
  {
    const std::lock_guard lock(mutex_);
    wasActive = active_;
    const bool switchedOn = enabled && !enabled_;
    enabled_ = enabled;
    if (switchedOn) clearLocked();
    if (!enabled) active_ = false;
  }
  if (wasActive && !enabled) announce(kSpoolEvents[1]);
  writeCounts();
}

bool SpoolHandler::isEnabled() const {
  const std::lock_guard lock(mutex_);
  return enabled_;
}

bool SpoolHandler::isActive() const {
  const std::lock_guard lock(mutex_);
  return active_;
}

std::size_t SpoolHandler::size() const {
  const std::lock_guard lock(mutex_);
  return spool_.size();
}

SpoolHandler::StreamsAnswer SpoolHandler::setStreams(const Streams& streams) {
  StreamsAnswer answer;
  if (streams.contains(1)) {
    answer.rspack = 1;
    answer.refusedStreams.push_back(1);
    return answer;
  }
  bool deactivated = false;
  {
    const std::lock_guard lock(mutex_);
    streams_ = streams;
    if (streams.empty()) {
      // What the spool holds is still the host's data: it stays, and what follows queues behind
      // it, until the host has it transmitted or purged. Only an empty spool switches off here.
      if (spool_.empty()) {
        deactivated = deactivateLocked();
      } else {
        backlog_ = true;
      }
    }
    saveStateLocked();
  }
  if (streams.empty()) {
    if (const auto owner = owner_.lock()) owner->notifyNotice("All Spooling Streams Removed");
    if (deactivated) announceDeactivation();
  }
  return answer;
}

SpoolHandler::Streams SpoolHandler::streams() const {
  const std::lock_guard lock(mutex_);
  return streams_;
}

std::uint8_t SpoolHandler::request(std::int64_t rsdc) {
  if (rsdc != 0) {
    bool deactivated;
    {
      const std::lock_guard lock(mutex_);
      clearLocked();
      deactivated = deactivateLocked();
    }
    if (deactivated) announceDeactivation();
    return 0;
  }
  {
    const std::lock_guard lock(mutex_);
    if (spool_.empty()) return 2;
    const auto owner = owner_.lock();
    const auto most = owner ? detail::integerValue(owner->model(), "MaxSpoolTransmit", 100) : 100;
    transmitLeft_ = most > 0 ? static_cast<std::size_t>(most) : 100;
    if (transmitting_) return 0;
    transmitting_ = true;
  }
  transmitNext();
  return 0;
}

void SpoolHandler::transmitNext() {
  const auto owner = owner_.lock();
  std::optional<Stored> found;
  bool deactivated = false;
  {
    // Emptied and switched off at once, so no message stored meanwhile is left behind.
    const std::lock_guard lock(mutex_);
    if (!owner || spool_.empty() || transmitLeft_ == 0) {
      transmitting_ = false;
      if (spool_.empty()) deactivated = deactivateLocked();
    } else {
      found = spool_.front();
    }
  }
  if (!found) {
    if (deactivated) announceDeactivation();
    return;
  }
  const Stored& next = *found;
  secs::SecsMsgPtr message;
  try {
    message = secs::SecsMsg::make(next.stream, next.function, secs::readItem(next.body));
    message->setReplyBit(next.wBit);
  } catch (const std::exception& failure) {
    // A stored body that no longer reads is dropped rather than blocking the rest.
    LOG4CXX_WARN(logger(), "Spooled S" << next.stream << "F" << next.function << " dropped: " << failure.what());
    transmitted(true);
    return;
  }
  const auto link = owner->link();
  try {
    if (!link) throw std::runtime_error("no link");
    (void)link->send(message, next.wBit ? std::make_shared<TransmitReply>(weak_from_this()) : nullptr);
    if (!next.wBit) transmitted(true);
  } catch (const std::exception& failure) {
    LOG4CXX_INFO(logger(), "Spooled message not sent: " << failure.what());
    // The listener heard CANNOT_SEND already for a W message.
    if (!next.wBit) transmitted(false);
  }
}

void SpoolHandler::transmitted(bool ok) {
  if (!ok) {
    {
      const std::lock_guard lock(mutex_);
      transmitting_ = false;
    }
    announce(kSpoolEvents[2]);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    if (!spool_.empty()) {
      bytes_ -= std::min(bytes_, spool_.front().body.size());
      removeFile(spool_.front().sequence);
      spool_.pop_front();
    }
    if (transmitLeft_ > 0) --transmitLeft_;
    saveStateLocked();
  }
  writeCounts();
  transmitNext();
}

void SpoolHandler::communicationChanged(CommunicationState from, CommunicationState to) {
  const bool lost = (from == CommunicationState::COMMUNICATING && to == CommunicationState::NOT_COMMUNICATING) ||
                    (from == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA &&
                     to == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY);
  if (lost) activate();
}

void SpoolHandler::sendFailed(const secs::SecsMsg& message) {
  if (message.getStream() != 1) activate();
}

void SpoolHandler::activate() {
  {
    const std::lock_guard lock(mutex_);
    if (!enabled_ || active_) return;
    active_ = true;
    total_ = 0;
    fullTime_.reset();
    startTime_ = std::chrono::system_clock::now();
    saveStateLocked();
  }
  writeCounts();
  // The spool's own event is spooled first; the notice follows it.
  announce(kSpoolEvents[0]);
  if (const auto owner = owner_.lock()) owner->notifyNotice("Spooling activated");
}

bool SpoolHandler::deactivateLocked() {
  backlog_ = false;
  if (!active_) return false;
  active_ = false;
  transmitting_ = false;
  saveStateLocked();
  return true;
}

void SpoolHandler::announceDeactivation() {
  writeCounts();
  if (const auto owner = owner_.lock()) owner->notifyNotice("Spooling deactivated");
  announce(kSpoolEvents[1]);
}

void SpoolHandler::announce(const char* eventName) {
  const auto owner = owner_.lock();
  if (!owner) return;
  const auto first = owner->model().event(kSpoolEvents[0]);
  if (!first) return;
  for (std::int64_t i = 1; i < 3; ++i) owner->model().addEvent(EquipmentEvent{first->id + i, kSpoolEvents[i], {}, true});
  (void)owner->sendCollectionEvent(eventName);
}

bool SpoolHandler::takes(const secs::SecsMsg& message) const {
  if (message.getStream() == 1 || message.getFunction() % 2 == 0 || message.getStream() == 9) return false;
  const std::lock_guard lock(mutex_);
  return active_;
}

std::size_t SpoolHandler::maxMessages() const {
  const auto owner = owner_.lock();
  const auto wanted = owner ? detail::integerValue(owner->model(), "MaxSpoolSize", 100) : 100;
  const auto most = wanted > 0 ? static_cast<std::size_t>(wanted) : std::size_t{100};
  return std::min(most, settings_.maxSpoolMessages);
}

bool SpoolHandler::store(const secs::SecsMsg& message) {
  const auto owner = owner_.lock();
  const bool overwrite = !owner || detail::integerValue(owner->model(), "OverWriteSpool", 1) != 0;
  const auto most = maxMessages();
  Stored stored;
  stored.stream = message.getStream();
  stored.function = message.getFunction();
  stored.wBit = message.getReplyBit();
  stored.systemBytes = message.getSystemBytes();
  try {
    stored.body = const_cast<secs::SecsMsg&>(message).getFormattedBytes();
  } catch (const std::exception& failure) {
    LOG4CXX_WARN(logger(), "Message not spooled, its body cannot be written: " << failure.what());
    return false;
  }
  bool kept = false;
  {
    const std::lock_guard lock(mutex_);
    // Switched off since the caller asked takes(): the message goes out instead.
    if (!active_) return false;
    ++total_;
    const auto found = streams_.find(stored.stream);
    const bool listed =
        backlog_ || (found != streams_.end() && (found->second.empty() || found->second.contains(stored.function)));
    if (listed && stored.body.size() <= settings_.maxSpoolBytes) {
      const bool full = spool_.size() >= most || bytes_ + stored.body.size() > settings_.maxSpoolBytes;
      if (full && !fullTime_) fullTime_ = std::chrono::system_clock::now();
      if (full && overwrite) {
        while (!spool_.empty() && (spool_.size() >= most || bytes_ + stored.body.size() > settings_.maxSpoolBytes)) {
          bytes_ -= std::min(bytes_, spool_.front().body.size());
          removeFile(spool_.front().sequence);
          spool_.pop_front();
        }
      }
      if (!full || overwrite) {
        stored.sequence = nextSequence_++;
        bytes_ += stored.body.size();
        writeFile(stored);
        spool_.push_back(std::move(stored));
        kept = true;
      }
    }
    saveStateLocked();
  }
  writeCounts();
  return kept;
}

void SpoolHandler::clearLocked() {
  for (const auto& stored : spool_) removeFile(stored.sequence);
  spool_.clear();
  backlog_ = false;
  bytes_ = 0;
  fullTime_.reset();
  saveStateLocked();
}

void SpoolHandler::writeCounts() {
  const auto owner = owner_.lock();
  if (!owner) return;
  std::size_t actual;
  std::uint64_t total;
  std::optional<std::chrono::system_clock::time_point> full;
  {
    const std::lock_guard lock(mutex_);
    actual = spool_.size();
    total = total_;
    full = fullTime_;
  }
  auto& model = owner->model();
  (void)detail::writeStateVariable(model, "SpoolCountActual", static_cast<std::int64_t>(actual));
  (void)detail::writeStateVariable(model, "SpoolCountTotal", static_cast<std::int64_t>(total));
  if (full) (void)model.storeValue("SpoolFullTime", detail::ascii(secs::detail::timeText(*full, false)));
}

void SpoolHandler::writeFile(const Stored& message) const {
  const auto path = fileOf(message.sequence);
  std::error_code error;
  std::filesystem::create_directories(messageFolder(), error);
  if (error || !inside(path)) {
    LOG4CXX_WARN(logger(), "Spool file not written: " << path.string());
    return;
  }
  Json document = Json::object();
  std::string body = "null";
  try {
    if (!message.body.empty()) body = secs::JSONEncodeDecode::secsFormatToJSON(*secs::readItem(message.body));
  } catch (const std::exception&) {
    body = "null";
  }
  document["jsonSecsFormat"] = common::parseJsonIfValid(body).value_or(Json());
  document["stream"] = message.stream;
  document["function"] = message.function;
  document["systemBytes"] = message.systemBytes;
  document["wBit"] = message.wBit;
  // The body exactly as it goes on the wire; the JSON form above is for people.
  document["bytes"] = detail::hex(message.body);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << document.dump(2);
}

void SpoolHandler::removeFile(std::uint64_t sequence) const {
  const auto path = fileOf(sequence);
  if (!inside(path)) return;
  std::error_code error;
  std::filesystem::remove(path, error);
}

void SpoolHandler::saveStateLocked() const {
  std::error_code error;
  std::filesystem::create_directories(settings_.spoolDirectory, error);
  if (error || !inside(stateFile())) return;
  Json state = Json::object();
  Json streams = Json::array();
  for (const auto& [stream, functions] : streams_) {
    streams.push_back(Json{{"stream", stream}, {"functions", Json(std::vector<int>(functions.begin(), functions.end()))}});
  }
  state["streams"] = std::move(streams);
  state["active"] = active_;
  state["backlog"] = backlog_;
  state["nextSequence"] = nextSequence_;
  state["spoolCountTotal"] = total_;
  std::ofstream out(stateFile(), std::ios::binary | std::ios::trunc);
  out << state.dump(2);
}

void SpoolHandler::loadLocked() {
  std::error_code error;
  if (!std::filesystem::exists(stateFile(), error) || !inside(stateFile())) return;
  try {
    std::ifstream in(stateFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Json state = common::parseJson(text.str());
    for (const auto& entry : state.at("streams")) {
      const int stream = entry.at("stream").get<int>();
      auto& functions = streams_[stream];
      for (const auto& function : entry.at("functions")) functions.insert(function.get<int>());
    }
    active_ = state.value("active", false);
    backlog_ = state.value("backlog", false);
    nextSequence_ = state.value("nextSequence", std::uint64_t{1});
    total_ = state.value("spoolCountTotal", std::uint64_t{0});
  } catch (const std::exception& failure) {
    LOG4CXX_WARN(logger(), "Spool state " << stateFile().string() << " not read: " << failure.what());
    streams_.clear();
    active_ = false;
    return;
  }
  // Messages from the last run, oldest first; a file that does not read is left out.
  std::map<std::uint64_t, Stored> found;
  for (std::uint64_t sequence = 1; sequence < nextSequence_ && found.size() < settings_.maxSpoolMessages; ++sequence) {
    const auto path = fileOf(sequence);
    if (!std::filesystem::exists(path, error)) continue;
    try {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const Json document = common::parseJson(text.str());
      Stored stored;
      stored.sequence = sequence;
      stored.stream = document.at("stream").get<int>();
      stored.function = document.at("function").get<int>();
      stored.wBit = document.at("wBit").get<bool>();
      stored.systemBytes = document.at("systemBytes").get<std::uint32_t>();
      const auto bytes = detail::unhex(document.at("bytes").get<std::string>());
      if (!bytes || bytes_ + bytes->size() > settings_.maxSpoolBytes) continue;
      stored.body = *bytes;
      bytes_ += stored.body.size();
      found.emplace(sequence, std::move(stored));
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(logger(), "Spool file " << path.string() << " not read: " << failure.what());
    }
  }
  for (auto& [sequence, stored] : found) spool_.push_back(std::move(stored));
}

}  // namespace corvane::gem::equipment
