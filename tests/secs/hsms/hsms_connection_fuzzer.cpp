// Feeds arbitrary bytes to a passive HSMS connection as if they came from its socket, then lets
// the stream end; the connection must close cleanly whatever it read. Answers it writes are
// dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "engine/secs/hsms/hsms_connection.h"

namespace {

using namespace corvane::secs;
using namespace corvane::secs::hsms;

class InputChannel final : public ByteChannel {
 public:
  InputChannel(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  std::size_t readSome(std::span<std::uint8_t> into) override {
    const auto n = std::min(into.size(), bytes_.size() - offset_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), n, into.begin());
    offset_ += n;
    return n;
  }
  bool waitReadable(std::chrono::milliseconds) override { return true; }
  std::size_t available() override { return bytes_.size() - offset_; }
  void write(std::span<const std::uint8_t>) override {}
  void shutdown() noexcept override {}

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

struct AnyMessage : MessageHandler {
  AnyMessage() {
    table.onAnyMessage([](const SecsMsgPtr& message) {
      message->getData();  // exercises the conversion of whatever arrived
      return message->getFunction() % 4 == 1;
    });
  }
  const MessageHandlerTable& operations() const override { return table; }
  MessageHandlerTable table;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto handlers = std::make_shared<DeviceHandlerTable>();
  handlers->addDeviceId(1, std::make_shared<AnyMessage>());
  auto connection = std::make_shared<HsmsConnection>(std::make_unique<InputChannel>(data, size), 0,
                                                     HsmsConnection::kPassiveId, false, handlers);
  std::weak_ptr<HsmsConnection> alive = connection;
  connection->start();
  connection.reset();
  // The read thread ends at the end of the input and releases the connection.
  while (!alive.expired()) std::this_thread::yield();
  return 0;
}
