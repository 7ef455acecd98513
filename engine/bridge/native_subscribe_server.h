// NativeSubscribeServer is the component that carries one topic's values into the engine: the
// device server hands it every value published to its topic, and it sets the value, or what its
// payload decoder makes of it, as its own value, which its connector writes into the engine
// component's in-port. Each delivery gets a value of its own, marked "doNotPublish"; the value the
// broker holds is never changed. A value that already carries that mark came from this bridge and
// is passed over. Made by the bridge, owned by its container; deliveries come from the bridge's
// write workers (one topic's in order), life-cycle calls from the linking thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/bridge/payload_decoders.h"
#include "engine/dataflow/simple_data_source.h"

namespace corvane::bridge {

class NativeDeviceServer;

class NativeSubscribeServer : public dataflow::SimpleDataSource {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr std::string_view DO_NOT_PUBLISH = "doNotPublish";

  // With the writable output "Topic".
  static std::shared_ptr<NativeSubscribeServer> create(std::weak_ptr<NativeDeviceServer> deviceServer);

  NativeSubscribeServer(Passkey, std::weak_ptr<NativeDeviceServer> deviceServer);

  std::string getClassName() const override { return "NativeSubscribeServer"; }

  std::string getTopic() const;
  void setTopic(const std::string& topic);
  std::shared_ptr<const NativePayloadDecoderInterface> getPayloadDecoder() const;
  void setPayloadDecoder(std::shared_ptr<const NativePayloadDecoderInterface> decoder);

  // Sets "Topic" to `topic`, then, unless `value` carries "doNotPublish", sets the decoded `raw`
  // (or a copy of `value` without a decoder) as the own value. Failures are logged.
  void messageArrived(const std::string& topic, const dataflow::ValueObjectPtr& raw,
                      const dataflow::ValueObjectPtr& value);

  // Throws broker::TopicWriteRefused when a setting this component feeds would refuse `value`,
  // or the payload decoder a payload it can never decode (a value that a decoder turns into
  // something else is never a setting's value).
  void checkWrite(const dataflow::ValueObjectInterface& value) const;

  // Takes the value as its own and passes it on.
  void setValueObject(dataflow::ValueObjectPtr value) override;
  // Also unsubscribes from the device server.
  void stop() override;

 private:
  std::weak_ptr<NativeDeviceServer> deviceServer_;
  std::shared_ptr<dataflow::DataSource::Writable> topicOutput_;
  mutable std::mutex mutex_;
  std::string topic_;
  std::shared_ptr<const NativePayloadDecoderInterface> decoder_;
};

}  // namespace corvane::bridge
