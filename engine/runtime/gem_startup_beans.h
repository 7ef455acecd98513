// The two kinds of host bean that a plain description cannot express. A ModelBuiltBean is a
// message the host sends whose lists come from the controller's GEM model as it stands when the
// message is built (the report definitions, links and events of the start-up); when the model
// gives nothing to send it builds no message, which its send reports as status 4. A
// ToolPrimaryBean is a primary the equipment sends on its own and the controller answers at once
// with a reply bean of the same controller; it takes only a body of exactly its described shape
// and may hand what it decoded to the controller. Both are made by GemHostBeans and owned by it;
// like every bean they may be used from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/gem/gem_host_model.h"
#include "engine/runtime/orvo_message_bean.h"

namespace corvane::runtime {

class CorvaneGEMController;

class ModelBuiltBean final : public ORVOOutMessageBean {
 public:
  // Sets the bean's fields for the model and answers the message's detailed description (empty
  // for none); absent when there is nothing to send.
  using Fill = std::function<std::optional<std::string>(const gem::GemHostModel&, ORVOMessageBean&)>;

  ModelBuiltBean(std::string name, std::shared_ptr<const BeanDescription> description, Fill fill)
      : ORVOOutMessageBean(std::move(name), std::move(description)), fill_(std::move(fill)) {}

  // Null when the controller is no GEM host or its model gives nothing to send.
  secs::SecsMsgPtr createMessage() override;

 private:
  const Fill fill_;
};

class ToolPrimaryBean final : public ORVOInMessageBean {
 public:
  // Runs once the controller has taken the message, with the fields decoded.
  using Taken = std::function<void(CorvaneGEMController&, const ORVOMessageBean&)>;

  ToolPrimaryBean(std::string name, std::shared_ptr<const BeanDescription> description, MessageBeanPtr answer,
                  Taken taken)
      : ORVOInMessageBean(std::move(name), std::move(description)),
        answer_(std::move(answer)),
        taken_(std::move(taken)) {}

  [[nodiscard]] bool receiveMessage(const secs::SecsMsgPtr& message, ReceiveOptions options) override;
  [[nodiscard]] bool publishData(const secs::SecsMsgPtr& message) override;
  MessageBeanPtr getResponseMessage() override { return answer_; }

 private:
  const MessageBeanPtr answer_;
  const Taken taken_;
};

}  // namespace corvane::runtime
