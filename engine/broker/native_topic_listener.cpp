/*
 * Keeps one process-wide map from random UUID bytes to listeners, and that map holds a reference
 * to each listener until it is removed by those bytes. Creation draws the bytes and enters the
 * listener under two separate locks, so the listener is built with no lock held. The wrapper id
 * and the dispatcher are independent atomics outside the map, so a delivery never waits for the
 * registry's mutex.
 */
#include "engine/broker/native_topic_listener.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>

namespace corvane::broker {
namespace {

// The listeners by UUID and the one generator all UUIDs are drawn from, seeded once.
class UUIDRegistry {
 public:
  static UUIDRegistry& instance() {
    // Engine threads may still subscribe while the process exits, so this is never destroyed.
    static UUIDRegistry* const registry = std::make_unique<UUIDRegistry>().release();
    return *registry;
  }

  UUIDRegistry() {
    std::random_device device;
    // The seed sequence spreads eight device words over the generator's large state; a single word
    // would limit the number of possible UUID streams.
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    rand_.seed(seed);
  }

  ListenerUUID drawUUID() {
    std::lock_guard lock(mutex_);
    ListenerUUID uuid;
    std::generate(uuid.begin(), uuid.end(),
                  [this] { return static_cast<std::uint8_t>(byte_(rand_)); });
    return uuid;
  }

  void enter(std::shared_ptr<NativeTopicListener> listener) {
    std::lock_guard lock(mutex_);
    // std::move is only a cast here: the pointer is emptied inside the assignment, after the key
    // has been read through it.
    uuidMap_[listener->getListenerUUID()] = std::move(listener);
  }

  std::shared_ptr<NativeTopicListener> remove(std::span<const std::uint8_t> uuidBytes) {
    ListenerUUID uuid;
    // Checked before the copy, which would otherwise write past the 16-byte array for a longer
    // span.
    if (uuidBytes.size() != uuid.size()) return nullptr;
    std::copy(uuidBytes.begin(), uuidBytes.end(), uuid.begin());
    std::lock_guard lock(mutex_);
    const auto entry = uuidMap_.find(uuid);
    if (entry == uuidMap_.end()) return nullptr;
    // Moved out before the erase, so the map's reference passes to the caller and is not dropped
    // under the lock.
    auto listener = std::move(entry->second);
    uuidMap_.erase(entry);
    return listener;
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 rand_;
  std::uniform_int_distribution<unsigned> byte_{0, 255};
  std::map<ListenerUUID, std::shared_ptr<NativeTopicListener>> uuidMap_;
};

std::atomic<std::int32_t> wrapperUID{0};
std::atomic<NativeTopicListener::Dispatcher> dispatcher{nullptr};

}  // namespace

std::shared_ptr<NativeTopicListener> NativeTopicListener::create() {
  UUIDRegistry& registry = UUIDRegistry::instance();
  auto listener = std::make_shared<NativeTopicListener>(Passkey{}, registry.drawUUID());
  registry.enter(listener);
  return listener;
}

std::shared_ptr<NativeTopicListener> NativeTopicListener::removeUUID(
    std::span<const std::uint8_t> uuidBytes) {
  return UUIDRegistry::instance().remove(uuidBytes);
}

void NativeTopicListener::setWrapperUID(std::int32_t id) { wrapperUID.store(id); }

std::int32_t NativeTopicListener::getWrapperUID() { return wrapperUID.load(); }

void NativeTopicListener::registerNatives(Dispatcher function) { dispatcher.store(function); }

void NativeTopicListener::topicValueChanged(const std::string& topic,
                                            const dataflow::ValueObjectPtr& value) {
  // Loaded once, so the null test and the call see the same pointer even if registerNatives runs
  // in between.
  if (const Dispatcher function = dispatcher.load()) function(*this, topic, value);
}

}  // namespace corvane::broker
