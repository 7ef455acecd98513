#include "engine/runtime/logging/orvo_logger.h"

#include <iostream>
#include <map>
#include <mutex>
#include <utility>

#include "engine/common/topic_text.h"
#include "engine/dataflow/ntp_date.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/logging/hex_form.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/logged_text.h"

namespace corvane::runtime {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<ORVOLogger>> entries;
};

// Never destroyed: a tool stopped by the process's exit handlers still forgets its entries after
// the static objects made later are gone.
Registry& registry() {
  static auto* const instance = new Registry;
  return *instance;
}

std::string registryKey(const std::string& name) { return common::javaLowerCase(common::javaTrim(name)); }

std::string timeText() { return dataflow::NTPDate::toString(dataflow::NTPDate::now()) + "  "; }

// Writes the text that `makeText` builds; a failure is printed and goes no further.
template <class MakeText>
void writeTo(const ORVOLogger::Output& output, const MakeText& makeText) noexcept {
  if (!output) return;
  try {
    output->setValueObject(std::make_shared<dataflow::StringValueObject>(makeText()));
  } catch (const std::exception& failure) {
    try {
      std::cerr << "Logger output " << output->getDataSourceName() << " not written: " << failure.what() << std::endl;
    } catch (...) {
      // Nothing more can be done; the transport goes on.
    }
  }
}

}  // namespace

std::shared_ptr<ORVOLogger> ORVOLogger::create(const std::string& name,
                                               const std::shared_ptr<dataflow::SimpleDataSource>& owner) {
  auto logger = std::make_shared<ORVOLogger>(std::string(common::javaTrim(name)));
  logger->makeOutputs(owner);
  std::shared_ptr<ORVOLogger> replaced;
  {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    auto& entry = r.entries[registryKey(name)];
    replaced = std::exchange(entry, logger);
  }
  return logger;
}

std::shared_ptr<ORVOLogger> ORVOLogger::getLogger(const std::string& name) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = r.entries.find(registryKey(name));
  return found == r.entries.end() ? nullptr : found->second;
}

void ORVOLogger::removeLogger(const std::string& name) {
  std::shared_ptr<ORVOLogger> removed;
  {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.entries.find(registryKey(name));
    if (found == r.entries.end()) return;
    removed = std::move(found->second);
    r.entries.erase(found);
  }
  removed->stopOutputs();
}

ORVOLogger::ORVOLogger(std::string name) : loggerName_(std::move(name)) {}

void ORVOLogger::makeOutputs(const std::shared_ptr<dataflow::SimpleDataSource>& owner) {
  try {
    const auto make = [&](const char* suffix) {
      auto output = dataflow::DataSource::Writable::create(loggerName_ + suffix);
      output->setParent(owner);
      return output;
    };
    inMsg_ = make(".inMsg");
    inBytes_ = make(".inBytes");
    outMsg_ = make(".outMsg");
    outBytes_ = make(".outBytes");
    events_ = make(".events");
  } catch (const std::exception&) {
    std::cout << "Logger couldn't create logger servers" << std::endl;
    inMsg_ = inBytes_ = outMsg_ = outBytes_ = events_ = nullptr;
  }
}

void ORVOLogger::stopOutputs() {
  for (const auto& output : {inMsg_, inBytes_, outMsg_, outBytes_, events_}) {
    if (!output) continue;
    try {
      output->stop();
      output->destroy();
    } catch (const std::exception& failure) {
      std::cerr << "Logger output " << output->getDataSourceName() << " not stopped: " << failure.what() << std::endl;
    }
  }
}

std::string ORVOLogger::messageText(secs::SecsMsg& message) {
  std::string text;
  if (secs::hsms::HsmsSettings::instance().allIDsValid()) text = "ID" + std::to_string(message.getDeviceId()) + " ";
  return text + timeText() + secs::loggedText(message.toString());
}

void ORVOLogger::received(const secs::SecsMsgPtr& message) {
  if (!message || !displayMessages_.load()) return;
  writeTo(inMsg_, [&] { return messageText(*message); });
}

void ORVOLogger::sent(const secs::SecsMsgPtr& message) {
  if (!message || !displayMessages_.load()) return;
  writeTo(outMsg_, [&] { return messageText(*message); });
}

void ORVOLogger::received(std::span<const std::uint8_t> bytes) {
  if (!displayBytes_.load()) return;
  writeTo(inBytes_, [&] { return timeText() + hexForm(bytes); });
}

void ORVOLogger::sent(std::span<const std::uint8_t> bytes) {
  if (!displayBytes_.load()) return;
  writeTo(outBytes_, [&] { return timeText() + hexForm(bytes); });
}

void ORVOLogger::secsEvent(const secs::SecsEvent& event) {
  writeTo(events_, [&] { return timeText() + "Event: " + secs::loggedText(event.toString()); });
}

void ORVOLogger::setDisplayEvents(bool /*on*/) {
  if (const auto self = weak_from_this().lock()) secs::SecsEventHandler::defaultHandler().addListener(self);
}

std::string ORVOLogger::toString() const { return "ORVOLogger for " + loggerName_; }

}  // namespace corvane::runtime
