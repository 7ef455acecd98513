#include "engine/secs/secs1/secs1_front.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/secs/message_settings.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::secs1 {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("SecsIWrapper");
  return instance;
}
}  // namespace

Secs1Front::Secs1Front(std::string device, int baudRate, std::uint16_t deviceId, Secs1Settings settings)
    : device_(std::move(device)),
      baudRate_(effectiveBaudRate(baudRate)),
      deviceId_(deviceId),
      settings_(settings) {
  // As with the HSMS fronts: a host sends no S9F9 for a reply that did not come.
  MessageSettings::instance().setIgnoreAllTimeouts(settings.isHost);
}

Secs1Front::~Secs1Front() { disconnect(); }

bool Secs1Front::connect() {
  try {
    initializeConnection();
  } catch (const std::exception& error) {
    LOG4CXX_WARN(textLog(), "Connection failed: " << error.what());
  }
  return true;
}

void Secs1Front::initializeConnection() {
  const std::lock_guard opening(openMutex_);
  std::shared_ptr<Secs1Connection> line;
  std::uint16_t deviceId = 0;
  Secs1Settings settings;
  {
    const std::lock_guard lock(mutex_);
    if (connection_ && connection_->isOpen() && connection_->session(deviceId_)) return;
    line = std::exchange(connection_, nullptr);
    deviceId = deviceId_;
    settings = settings_;
  }
  if (line) line->close();
  try {
    line = Secs1Connection::open(device_, baudRate_, settings);
  } catch (const std::exception& error) {
    // Named after this front, so that the controller holding it hears of the failure.
    postSecsEvent(this, "SECSI " + device_, SecsEvent::PORT_ERROR, "Cannot open serial port " + device_,
                  std::string(error.what()));
    throw;
  }
  const auto session = line->createSession(deviceId);
  {
    const std::lock_guard lock(mutex_);
    session->setReplyTimeout(t3_);
    if (logger_) {
      line->setLogger(logger_);
      session->setLogger(logger_);
    }
    for (const auto& handler : handlers_) session->addMessageHandler(handler);
    if (default_ || !Session::defaultSession()) session->setDefault();
    connection_ = line;
  }
  session->setValid(true);
  postSecsEvent(session.get(), session->text(), SecsEvent::SESSION_CREATED, "Session Created", device_);
}

void Secs1Front::disconnect() {
  std::shared_ptr<Secs1Connection> line;
  {
    const std::lock_guard lock(mutex_);
    line = std::exchange(connection_, nullptr);
  }
  if (line) line->close();
}

void Secs1Front::destroy() {
  disconnect();
  const std::lock_guard lock(mutex_);
  handlers_.clear();
}

void Secs1Front::addMessageHandler(const MessageHandlerPtr& handler) {
  if (!handler) return;
  {
    const std::lock_guard lock(mutex_);
    if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) return;
    handlers_.push_back(handler);
  }
  if (const auto current = session()) current->addMessageHandler(handler);
}

void Secs1Front::removeMessageHandler(const MessageHandler* handler) {
  {
    const std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [handler](const auto& h) { return h.get() == handler; });
  }
  if (const auto current = session()) current->removeMessageHandler(handler);
}

std::uint16_t Secs1Front::getDeviceId() const {
  const std::lock_guard lock(mutex_);
  return deviceId_;
}

void Secs1Front::setDeviceId(std::uint16_t id) {
  const std::lock_guard lock(mutex_);
  deviceId_ = id;
}

void Secs1Front::setDefault(bool on) {
  const std::lock_guard lock(mutex_);
  default_ = on;
}

void Secs1Front::setLogger(LoggerPtr logger) {
  std::shared_ptr<Secs1Connection> line;
  {
    const std::lock_guard lock(mutex_);
    logger_ = logger;
    line = connection_;
  }
  if (line) line->setLogger(logger);
  if (const auto current = session()) current->setLogger(std::move(logger));
}

LoggerPtr Secs1Front::logger() const {
  const std::lock_guard lock(mutex_);
  return logger_;
}

void Secs1Front::setReplyTimeout(std::chrono::milliseconds t3) {
  {
    const std::lock_guard lock(mutex_);
    t3_ = t3;
  }
  if (const auto current = session()) current->setReplyTimeout(t3);
}

void Secs1Front::setSettings(const Secs1Settings& settings) {
  std::shared_ptr<Secs1Connection> line;
  {
    const std::lock_guard lock(mutex_);
    settings_ = settings;
    line = connection_;
  }
  if (line) line->setSettings(settings);
}

bool Secs1Front::isHost() const {
  const std::lock_guard lock(mutex_);
  return settings_.isHost;
}

std::shared_ptr<Secs1Session> Secs1Front::session() const {
  const std::lock_guard lock(mutex_);
  return connection_ ? connection_->session(deviceId_) : nullptr;
}

std::shared_ptr<Session> Secs1Front::sessionFor(std::uint16_t deviceId) const {
  const std::lock_guard lock(mutex_);
  return connection_ ? connection_->session(deviceId) : nullptr;
}

}  // namespace corvane::secs::secs1
