// The payload decoders of subscription components: what a topic value written by the application
// becomes before it goes into the engine. SecsFormat00PayloadDecoder reads a SECS list from its
// JSON text (a blank text is refused); TriggerPayloadDecoder makes an always-send trigger value whose properties are the
// data-variable values of the payload; SendMessagePayloadDecoder sets the message parameters of
// the payload on the bean that sends, then makes an always-send trigger. A payload that is too
// large, malformed or of the wrong kind is logged and decodes to nothing, so nothing is written
// and nothing is sent. Decoders are immutable; any thread may decode.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::bridge {

class NativeSubscribeServer;

class NativePayloadDecoderInterface {
 public:
  virtual ~NativePayloadDecoderInterface() = default;
  // The value to write into the engine for `raw`, published to `topic`; null when there is none
  // (the decoder has logged why).
  virtual dataflow::ValueObjectPtr decode(const NativeSubscribeServer& component, const std::string& topic,
                                          const dataflow::ValueObjectPtr& raw) const = 0;
  // Throws broker::TopicWriteRefused for a payload that can never decode to anything, so the
  // publish is refused before the topic stores it. Every other payload passes.
  virtual void check(const dataflow::ValueObjectInterface& /*raw*/) const {}
};

// Decoders that read a text payload, at most `maxPayloadBytes` long.
class TextPayloadDecoder : public NativePayloadDecoderInterface {
 public:
  explicit TextPayloadDecoder(std::size_t maxPayloadBytes) : maxPayloadBytes_(maxPayloadBytes) {}

 protected:
  std::size_t maxPayloadBytes() const { return maxPayloadBytes_; }

 private:
  std::size_t maxPayloadBytes_;
};

// A blank text, or one that does not read as a list, is refused: an empty list in its place
// would change the item.
class SecsFormat00PayloadDecoder final : public TextPayloadDecoder {
 public:
  using TextPayloadDecoder::TextPayloadDecoder;
  dataflow::ValueObjectPtr decode(const NativeSubscribeServer& component, const std::string& topic,
                                  const dataflow::ValueObjectPtr& raw) const override;
  void check(const dataflow::ValueObjectInterface& raw) const override;
};

class TriggerPayloadDecoder final : public TextPayloadDecoder {
 public:
  using TextPayloadDecoder::TextPayloadDecoder;
  dataflow::ValueObjectPtr decode(const NativeSubscribeServer& component, const std::string& topic,
                                  const dataflow::ValueObjectPtr& raw) const override;
};

// Setting parameters is serialised process-wide, so two payloads never mix on one bean. A blank
// text sets nothing, so the message goes again with the parameters it last had; a text that
// does not read as parameters is refused.
class SendMessagePayloadDecoder final : public TextPayloadDecoder {
 public:
  using TextPayloadDecoder::TextPayloadDecoder;
  dataflow::ValueObjectPtr decode(const NativeSubscribeServer& component, const std::string& topic,
                                  const dataflow::ValueObjectPtr& raw) const override;
  void check(const dataflow::ValueObjectInterface& raw) const override;
};

}  // namespace corvane::bridge
