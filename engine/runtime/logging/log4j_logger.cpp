/*
 * Writes a link's messages, byte blocks and events to the wire log category, each kind at its own
 * level. The transport calls arrive in received, sent and secsEvent, which run their work inside
 * guarded so that no failure reaches the transport. Message texts come from describe, which tries
 * the controller's describer or beans and falls back to the message's own text form. Received
 * blocks also pass through collected_, shared by the two received methods under collectedMutex_,
 * where a control frame split over several reads is put together again.
 */
#include "engine/runtime/logging/log4j_logger.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/embedding/engine_properties.h"
#include "engine/embedding/log_configuration.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/logging/hex_form.h"
#include "engine/common/log_categories.h"
#include "engine/common/log_line.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/logged_text.h"
#include "engine/secs/secs_settings.h"

namespace corvane::runtime {

namespace {

// A local static, so the category is looked up once, on first use, and its initialisation is
// thread-safe.
log4cxx::LoggerPtr wireLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kWireLog));
  return instance;
}

// A failure here costs only the wording: the logger is still made, and describe does without the
// event describer.
MessageBeanPtr makeEventDescriber(const std::shared_ptr<CorvaneController>& controller) {
  if (!controller) return nullptr;
  try {
    return controller->makeEventDescriber();
  } catch (const std::exception& failure) {
    LOG4CXX_ERROR(wireLog(), "Error Creating Event Message for Logging " << failure.what());
    return nullptr;
  }
}

// "{tool} " when the engine asks for the tool's name in the wire log, else nothing.
std::string toolPart(const std::shared_ptr<CorvaneController>& controller) {
  // Read while the logger is constructed, so a later change of the property shows only in loggers
  // made afterwards.
  if (!controller || !embedding::EngineProperties::global().getBoolean("corvane.appendtooltologger", false)) {
    return "";
  }
  return controller->getControllerName() + " ";
}

void appendDevicePart(std::string& text, const secs::SecsMsg& message) {
  // With the setting on, a received message of device 5 starts "RECEIVED: ID5 Received:".
  if (!secs::hsms::HsmsSettings::instance().allIDsValid()) return;
  text += " ID";
  text += std::to_string(message.getDeviceId());
}

// "{prefix}{device part}{what}\n{description}", in one text.
std::string messageLine(const std::string& prefix, const secs::SecsMsg& message, std::string_view what,
                        std::string_view description) {
  std::string line;
  // The reservation is capped at the logged-text limit, so a very long description does not claim
  // memory for text that is not shown. The 16 extra characters leave room for the device part.
  const std::size_t shown = std::min(description.size(), secs::SecsSettings::instance().maxLoggedText());
  line.reserve(prefix.size() + what.size() + 16 + shown);
  line += prefix;
  appendDevicePart(line, message);
  line += what;
  secs::appendLoggedText(line, description);
  return line;
}

// "{prefix}{what}{hex of the bytes}", in one text.
std::string bytesLine(const std::string& prefix, std::string_view what, std::span<const std::uint8_t> bytes) {
  std::string line;
  // Three characters per byte, plus room for the ending appendHexForm may add.
  line.reserve(prefix.size() + what.size() + bytes.size() * 3 + 32);
  line += prefix;
  line += what;
  appendHexForm(line, bytes);
  return line;
}

// Every poster's source text starts with its class name ("HSMSSessionManager device 1 ...";
// a message's text form starts with its class, "S1F3"); the category takes it without package.
std::string eventCategory(const secs::SecsEvent& event) {
  const std::string_view text = event.sourceText;
  // Cut at the first blank before looking for a dot, so dots later in the text do not count:
  // "a.b.HSMSSessionManager device 1" gives "events.HSMSSessionManager". Without a blank the whole
  // text is taken.
  std::string_view className = text.substr(0, text.find(' '));
  if (const auto dot = className.rfind('.'); dot != std::string_view::npos) className.remove_prefix(dot + 1);
  return "events." + std::string(className);
}

}  // namespace

// The logging library makes its levels lazily and without a lock: made as the program loads,
// before any link's thread writes the wire log.
[[maybe_unused]] const bool kLevelsMade = (embedding::makeLogLevels(), true);

// Subscribing needs a shared_ptr to the logger, which does not exist yet inside the constructor. A
// logger constructed directly gets no events from the bus.
std::shared_ptr<Log4JLogger> Log4JLogger::create(const std::weak_ptr<CorvaneController>& controller) {
  auto logger = std::make_shared<Log4JLogger>(controller);
  secs::SecsEventHandler::defaultHandler().addListener(logger);
  return logger;
}

Log4JLogger::Log4JLogger(const std::weak_ptr<CorvaneController>& controller)
    : category_(wireLog()),
      controller_(controller),
      eventDescriber_(makeEventDescriber(controller.lock())),
      receivePrefix_(toolPart(controller.lock()) + "RECEIVED:"),
      sendPrefix_(toolPart(controller.lock()) + "SENT:") {
  // With this room set aside, and the cap in received, collecting bytes does not allocate again.
  collected_.reserve(kMaxCollectedBytes);
}

// The methods that use it are called from link threads and are not to throw. Being noexcept, it
// would end the program if a failure got past the handlers, hence the catch-all as well.
template <class Write>
void Log4JLogger::guarded(const Write& write) noexcept {
  try {
    write();
  } catch (const std::exception& failure) {
    reportFailure("Logging Parse Error ", failure);
  } catch (...) {
    reportFailure("Logging Parse Error ", std::runtime_error("unknown failure"));
  }
}

void Log4JLogger::reportFailure(const char* text, const std::exception& failure) const noexcept {
  try {
    LOG4CXX_ERROR(category_, text << failure.what());
  } catch (...) {
    // Even the failure could not be written; the transport goes on regardless.
  }
}

// Writes the message first, then the bytes collected for it. A null message still empties the
// collection.
void Log4JLogger::received(const secs::SecsMsgPtr& message) {
  guarded([&] {
    if (message && category_->isWarnEnabled()) {
      CORVANE_LOG(category_, log4cxx::Level::getWarn(),
                  messageLine(receivePrefix_, *message, " Received:\n", describe(*message)));
    }
    std::vector<std::uint8_t> collected;
    {
      const std::lock_guard lock(collectedMutex_);
      if (collected_.empty()) return;
      // Copied, not moved, so collected_ keeps its reserved memory. The line is built and written
      // after the lock is released.
      collected.assign(collected_.begin(), collected_.end());
      collected_.clear();
    }
    if (category_->isInfoEnabled()) {
      CORVANE_LOG(category_, log4cxx::Level::getInfo(), bytesLine(receivePrefix_, " Received bytes:\n", collected));
    }
  });
}

// Each block is written as it comes, except one that completes a control frame. If 4 length bytes
// arrive and then 10 header bytes, the first block is logged alone and the second brings the
// collection to 14 bytes, which are logged together with the message's name.
void Log4JLogger::received(std::span<const std::uint8_t> bytes) {
  guarded([&] {
    if (!category_->isInfoEnabled()) return;
    std::vector<std::uint8_t> controlFrame;
    {
      const std::lock_guard lock(collectedMutex_);
      // Exactly 64 bytes are still kept; 60 collected and 10 new ones would make 70, so the
      // collection is dropped and the new block is not kept either.
      if (collected_.size() + bytes.size() > kMaxCollectedBytes) {
        collected_.clear();
      } else {
        collected_.insert(collected_.end(), bytes.begin(), bytes.end());
        // Tests the whole collection, so a control frame is recognised only when no earlier bytes
        // are still waiting in front of it.
        if (isHsmsControlFrame(collected_)) {
          controlFrame.assign(collected_.begin(), collected_.end());
          collected_.clear();
        }
      }
    }
    if (!controlFrame.empty()) {
      CORVANE_LOG(category_, log4cxx::Level::getInfo(), hexForm(controlFrame));
      return;
    }
    CORVANE_LOG(category_, log4cxx::Level::getInfo(), bytesLine(receivePrefix_, " Received Bytes\n", bytes));
  });
}

// The detailed description wins when it is not empty; describe, which may search the controller's
// beans, runs only without one.
void Log4JLogger::sent(const secs::SecsMsgPtr& message) {
  guarded([&] {
    if (!message || !category_->isWarnEnabled()) return;
    const std::string& detailed = message->detailedDescription();
    CORVANE_LOG(category_, log4cxx::Level::getWarn(),
                messageLine(sendPrefix_, *message, " Sent:\n", detailed.empty() ? describe(*message) : detailed));
  });
}

// Sent blocks are not collected, so a control message is named only when it is handed over in one
// block.
void Log4JLogger::sent(std::span<const std::uint8_t> bytes) {
  guarded([&] {
    if (!category_->isInfoEnabled()) return;
    CORVANE_LOG(category_, log4cxx::Level::getInfo(), bytesLine(sendPrefix_, " Sent bytes:\n", bytes));
  });
}

void Log4JLogger::secsEvent(const secs::SecsEvent& event) {
  guarded([&] {
    // The wire log's DEBUG level gates both outputs: with it off, the "events." category gets
    // nothing either.
    if (!category_->isDebugEnabled()) return;
    const std::string text = "Event: " + secs::loggedText(event.toString());
    LOG4CXX_DEBUG(category_, text);
    const auto events = log4cxx::Logger::getLogger(eventCategory(event));
    if (events->isInfoEnabled()) LOG4CXX_INFO(events, text);
  });
}

std::string Log4JLogger::describe(secs::SecsMsg& message) const {
  // Holding the shared_ptr until the method returns keeps the controller alive while its describer
  // or beans are at work.
  const auto controller = controller_.lock();
  // The describer reads the controller's model: it is used only while the controller lives.
  if (controller && eventDescriber_ && message.getStream() == 6 && message.getFunction() == 11) {
    try {
      if (auto text = eventDescriber_->describeMessage(message)) return *std::move(text);
    } catch (const std::exception& failure) {
      reportFailure("Event Message Parse Error ", failure);
    }
    // An S6F11 that the describer could not put into words goes straight to its text form; the
    // beans are asked about S6F11 only when there is no describer.
    return message.toString();
  }
  if (controller) {
    try {
      if (auto text = describeByBeans(message, *controller)) return *std::move(text);
    } catch (const std::exception& failure) {
      reportFailure("Message Parse Error ", failure);
    }
  }
  return message.toString();
}

std::optional<std::string> Log4JLogger::describeByBeans(secs::SecsMsg& message, CorvaneController& controller) const {
  for (const auto& bean : controller.getAllMessages()) {
    if (!bean || bean->getStream() != message.getStream() || bean->getFunction() != message.getFunction()) continue;
    // A matching bean that gives no text does not end the search. One that throws does, and
    // describe then reports it and uses the text form.
    if (auto text = bean->describeMessage(message)) return text;
  }
  return std::nullopt;
}

void Log4JLogger::info(const std::string& text) { LOG4CXX_INFO(category_, text); }
void Log4JLogger::fatal(const std::string& text) { LOG4CXX_FATAL(category_, text); }
// The two texts are joined without a separator, so `text` should bring its own trailing blank.
void Log4JLogger::error(const std::string& text, const std::exception& failure) {
  LOG4CXX_ERROR(category_, text << failure.what());
}

bool Log4JLogger::isEnabledFor(const log4cxx::LevelPtr& level) const { return category_->isEnabledFor(level); }
void Log4JLogger::setAccessLevel(const log4cxx::LevelPtr& level) { category_->setLevel(level); }

bool Log4JLogger::belongsTo(const CorvaneController& controller) const {
  const std::weak_ptr<const CorvaneController> other = controller.weak_from_this();
  // Neither pointer ordering before the other means both share one owner, found without locking
  // either. The expired test is needed because two empty pointers also compare as equal: a logger
  // made without a controller would otherwise match a controller that no shared_ptr owns.
  return !controller_.owner_before(other) && !other.owner_before(controller_) && !other.expired();
}

std::string Log4JLogger::toString() const {
  std::string level;
  // The effective level is the inherited one when the category has none of its own.
  category_->getEffectiveLevel()->toString(level);
  return "Log4JLogger: " + level;
}

}  // namespace corvane::runtime
