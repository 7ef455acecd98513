#include "engine/bridge/periodic_republisher.h"

#include <exception>

#include <log4cxx/logger.h>

#include "engine/bridge/native_publish_server.h"

namespace corvane::bridge {
namespace {

log4cxx::LoggerPtr periodicLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeWrapper");
  return logger;
}

}  // namespace

PeriodicRepublisher::PeriodicRepublisher(std::chrono::milliseconds period) {
  thread_.start("Native Periodic Update Thread", [this, period](std::stop_token token) {
    while (secs::StoppableThread::sleepFor(token, period)) {
      try {
        republish();
      } catch (const std::exception& failure) {
        LOG4CXX_ERROR(periodicLog(), "Periodic update failed: " << failure.what());
      }
    }
  });
}

PeriodicRepublisher::~PeriodicRepublisher() { thread_.stop(); }

void PeriodicRepublisher::add(std::shared_ptr<dataflow::DataSource> output,
                              std::shared_ptr<NativePublishServer> publisher) {
  const std::lock_guard lock(mutex_);
  entries_.push_back({std::move(output), std::move(publisher)});
}

void PeriodicRepublisher::republish() {
  std::vector<Entry> entries;
  {
    const std::lock_guard lock(mutex_);
    entries = entries_;
  }
  for (const Entry& entry : entries) {
    try {
      dataflow::ValueObjectPtr current = entry.output->getValueObject();
      const dataflow::ValueObjectPtr published = entry.publisher->getLastValue();
      if (current->replaces(published.get(), kDeadband)) entry.publisher->setValueObject(std::move(current));
    } catch (const std::exception& failure) {
      LOG4CXX_ERROR(periodicLog(), "Periodic update of " << entry.publisher->getTopic() << " failed: " << failure.what());
    }
  }
}

}  // namespace corvane::bridge
