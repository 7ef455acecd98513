#include "engine/secs/secs1/secs1_connection.h"

#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "engine/secs/message_settings.h"
#include "engine/secs/secs1/secs1_session.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_format_binary.h"

namespace corvane::secs::secs1 {

namespace {

// A connection whose owner let go of it while one of its line's threads was working for it must
// not be destroyed on that thread, which the line's end waits for: another thread ends it.
void releaseOffTheLine(std::shared_ptr<Secs1Connection> self) {
  if (self.use_count() == 1) std::thread([last = std::move(self)] {}).detach();
}

}  // namespace

std::shared_ptr<Secs1Connection> Secs1Connection::open(const std::string& device, int baudRate,
                                                       const Secs1Settings& settings) {
  std::shared_ptr<Secs1Connection> connection(new Secs1Connection(device, baudRate));
  const std::weak_ptr<Secs1Connection> weak = connection;
  connection->link_ = std::make_unique<Secs1Link>(
      device, baudRate, settings,
      [weak](Secs1Message message) {
        auto self = weak.lock();
        if (!self) return;
        self->route(std::move(message));
        releaseOffTheLine(std::move(self));
      },
      [weak](const std::string&) {
        auto self = weak.lock();
        if (!self) return;
        self->endSessions();
        releaseOffTheLine(std::move(self));
      });
  return connection;
}

Secs1Connection::~Secs1Connection() { close(); }

bool Secs1Connection::isOpen() const { return link_ && link_->isOpen(); }

std::shared_ptr<Secs1Session> Secs1Connection::createSession(std::uint16_t deviceId) {
  auto session = std::make_shared<Secs1Session>(deviceId, shared_from_this());
  std::shared_ptr<Secs1Session> replaced;
  {
    const std::lock_guard lock(mutex_);
    auto& slot = sessions_[deviceId];
    replaced = std::exchange(slot, session);
  }
  if (replaced) replaced->endSession(false);
  return session;
}

std::shared_ptr<Secs1Session> Secs1Connection::session(std::uint16_t deviceId) const {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(deviceId);
  return found == sessions_.end() ? nullptr : found->second;
}

std::function<void()> Secs1Connection::replyReader() const {
  if (!link_ || !link_->onProcessThread()) return {};
  return [weak = weak_from_this()] {
    if (const auto self = weak.lock()) (void)self->link_->deliverQueuedReply();
  };
}

void Secs1Connection::route(Secs1Message message) {
  if (closing_) return;
  if (const auto target = session(message.header.deviceId)) {
    target->receive(message.header, std::move(message.body));
    return;
  }
  answerUnknownDevice(message);
}

void Secs1Connection::answerUnknownDevice(const Secs1Message& message) {
  const auto head = message.header.encode();
  postSecsEvent(this, "SECSI " + device_, SecsEvent::INVALID_DEVICE_ID_WARNING, "Invalid Device ID",
                std::vector<std::uint8_t>(head.begin(), head.end()));
  const auto handler = MessageSettings::instance().unrecoverableErrorHandler();
  if (message.header.stream == 9 || (handler && handler->invalidDeviceId(nullptr, head))) return;
  // Answered under the device id it came with, through a session that only exists for this.
  const auto stranger = std::make_shared<Secs1Session>(message.header.deviceId, shared_from_this());
  try {
    auto report = SecsMsg::make(9, 1, std::make_shared<SecsFormat10>(std::vector<std::uint8_t>(head.begin(), head.end())),
                                stranger);
    report->setReplyBit(false);
    stranger->writeDataMessage(report, nullptr);
  } catch (const std::exception& error) {
    postSecsEvent(this, "SECSI " + device_, SecsEvent::WARNING, "SECS Exception", std::string(error.what()));
  }
}

void Secs1Connection::endSessions() {
  std::map<std::uint16_t, std::shared_ptr<Secs1Session>> ended;
  {
    const std::lock_guard lock(mutex_);
    ended.swap(sessions_);
  }
  for (const auto& [id, session] : ended) session->endSession(false);
}

void Secs1Connection::close() {
  closing_ = true;
  // Sessions first: a handler on the process thread that waits for a reply wakes, so the line's
  // threads can end.
  endSessions();
  if (link_) link_->close();
}

}  // namespace corvane::secs::secs1
