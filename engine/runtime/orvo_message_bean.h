// ORVOMessageBean is the engine's object for one SECS message of a project: item fields (as its
// description says), building and sending the message on its controller's link, waiting for the
// reply, the reply status outputs "responseStatus", "goodStatus" and "errorStatus", recognising
// and decoding a received message of its kind and publishing its fields; on the equipment side,
// a host-command bean also keeps why a command it did not take was refused. ORVOInMessageBean,
// ORVOOutMessageBean and ORVOInOutMessageBean fix what happens to fields for received, sent and
// two-way messages. Beans are made by makeMessageBean and owned by their project and the
// controller's container; a bean refers to its controller by name, weakly.
//
// Threads: the dispatch decodes and notifies on the transport's threads, senders are the
// connection thread, topic writes and characterization. One bean's build, send and wait are
// serialised, so two writers cannot mix their messages and replies; the status of a send may
// arrive on a transport thread while its sender waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataflow/data_source_container.h"
#include "engine/runtime/bean_description.h"
#include "engine/runtime/checked_settings.h"
#include "engine/runtime/host_command_check.h"
#include "engine/runtime/publish_bean.h"
#include "engine/runtime/secs_defined_message.h"
#include "engine/secs/message_interfaces.h"

namespace corvane::runtime {

class CorvaneController;
class ORVOMessageBean;
using MessageBeanPtr = std::shared_ptr<ORVOMessageBean>;

// How a bean takes a received message it recognises.
struct ReceiveOptions {
  // Publishes the bean's published fields too, not only its stored ones.
  bool publish = false;
  // Writes each matching attempt to the info log; the dispatch's scan of every bean wants it,
  // a caller that knows the bean already does not.
  bool logMatching = true;
};

class ORVOMessageBean : public PublishBean, public SecsDefinedMessage, public CheckedSettings {
 public:
  static constexpr int32_t ANY_CHANGE = 0;
  static constexpr int32_t RISING_EDGE = 1;
  static constexpr int32_t FALLING_EDGE = 2;
  // The data source that holds the bean's own value: its JSON form, "{}" until a message arrives.
  static constexpr std::string_view OWN_VALUE_NAME = "JSON";

  ~ORVOMessageBean() override;

  std::string getClassName() const override;
  // Null for a hand-written bean, which overrides the message operations itself.
  const BeanDescription* description() const { return description_.get(); }

  // ---- the message ----
  int getStream() const override;
  int getFunction() const override;
  // From the fields, in the order of the description; null for a received-only bean.
  secs::SecsMsgPtr createMessage() override;
  // The automatic reply to `primary`: the bean's own message unless the bean answers by what
  // the primary holds.
  virtual secs::SecsMsgPtr createReplyTo(secs::SecsMsg& primary);
  // Whether `message` is this bean's kind; a match decodes it into the fields (a failed match
  // leaves them untouched).
  [[nodiscard]] virtual bool receiveMessage(const secs::SecsMsgPtr& message, ReceiveOptions options);
  [[nodiscard]] bool publishData(const secs::SecsMsgPtr& message) override;
  [[nodiscard]] bool processMessage(const secs::SecsMsgPtr& message) override;
  secs::SecsMsgPtr getSecsMsg() const override;
  void setSecsMsg(secs::SecsMsgPtr message);

  // ---- host commands (equipment side) ----
  // True only for S2F41 and S2F49 beans: a received command of the bean's stream and function
  // that does not match leaves the reason (HCACK and parameter errors) and the message on the
  // bean, for the controller to answer with sendErrorResponse.
  bool getHandleAsHostMessage() const { return handleAsHostMessage_.load(); }
  std::int32_t getHcack() const;
  std::vector<std::pair<secs::SecsFormatPtr, std::uint8_t>> getHostMessageErrorLists() const;
  // Answers the kept command with its acknowledge; false when there is none to answer.
  [[nodiscard]] bool sendErrorResponse();
  // Forgets the verdict and the kept message.
  void resetHostMessage();

  // ---- sending ----
  // With the controller's device id. Errors the caller must hear of are thrown (SecsException);
  // every other failure is reported as status 4.
  void sendMessage() override;
  void sendMessage(int32_t deviceId);
  // Sends and waits for the reply (at most the link's reply time-out): the bean that decoded a
  // good reply, else null; the status is on "responseStatus".
  MessageBeanPtr sendMessageAndWait();
  MessageBeanPtr sendMessageAndWait(int32_t deviceId);
  // Sends with `delegate` hearing the reply status for this send only.
  void sendMessage(const std::shared_ptr<dataflow::ConnectionTarget>& delegate);
  // The "sendMessage" in-port: sends by the trigger edge; a failure is an update failure
  // "Message Not Sent : {reason}".
  void sendMessageEvent(const dataflow::ValueChangedEvent& event);

  // The transaction layer's report for a message this bean sent.
  [[nodiscard]] bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr& primary,
                        const secs::SecsMsgPtr& response);
  // A message of this bean's kind arrived (the controller calls it): 0 (reply) or -1 (primary)
  // on "responseStatus" and "goodStatus", the JSON form as the bean's value.
  void notifyReceive();

  // ---- reply beans ----
  MessageBeanPtr getResponse() override;
  // The bean that decoded the reply to the last primary; an auto-answered bean's reply bean
  // from the shared table instead.
  virtual MessageBeanPtr getResponseMessage();
  virtual std::string getResponseMessageName() const;
  // Set by the dispatch when a reply was decoded; cleared with each reply status.
  void setResponseMessage(const MessageBeanPtr& bean);
  // The process-wide table of shared reply beans.
  static void setResponse(const std::string& name, const MessageBeanPtr& bean);
  static MessageBeanPtr getResponse(const std::string& name);
  static void resetAutoResponseTable();

  // Connects the listener's "valueInput" to "responseStatus" (every value, not only changes).
  void addValueChangedListener(const std::shared_ptr<dataflow::ConnectionTarget>& listener);
  void removeValueChangedListener(const std::shared_ptr<dataflow::ConnectionTarget>& listener);

  // ---- properties ----
  void setControllerName(const std::string& name);
  std::string getControllerName() const;
  int32_t getControllerPort() const { return controllerPort_.load(); }
  void setControllerPort(int32_t port) { controllerPort_.store(port); }
  bool getPeepOnly() const { return peepOnly_.load(); }
  void setPeepOnly(bool flag) { peepOnly_.store(flag); }
  bool getConnectOnSend() const { return connectOnSend_.load(); }
  void setConnectOnSend(bool flag) { connectOnSend_.store(flag); }
  int32_t getTriggerEdge() const { return triggerEdge_.load(); }
  void setTriggerEdge(int32_t edge) { triggerEdge_.store(edge); }
  // The controller's container, or the root while the bean has no controller name.
  std::shared_ptr<dataflow::DataSourceContainer> getPublishedAccessorContainer() const;

  // The item fields by name (without regard to case): get{item}, set{item}, get{item}Format,
  // set{item}Format. Unknown names throw dataflow::BadParameterException; a value that does not
  // fit the field's format throws dataflow::ORVOUpdateFailedException.
  secs::SecsFormatPtr getItem(const std::string& name) const;
  void setItem(const std::string& name, secs::SecsFormatPtr item);
  int getItemFormat(const std::string& name) const;
  void setItemFormat(const std::string& name, int formatNumber);
  // Item in-ports: a field's name and the field's name + "Format".
  std::optional<int32_t> getStaticLocationFor(std::string_view inPortName) const override;
  void valueChanged(int32_t location, const dataflow::ValueChangedEvent& event) override;
  const dataflow::PropertyTable& getPropertyTable() const override;
  // Refuses a text for an ASCII item field that holds a byte outside ASCII, before a topic
  // stores it: the item would carry bytes the equipment cannot read as the text that was meant.
  // Every other in-port takes anything here.
  void checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const override;

  // "{name} (S{stream}F{function})".
  std::string toString() const;
  // The message of this bean's stream and function described for the wire log, when this bean
  // can describe it; most beans cannot. Throws when the message cannot be read.
  virtual std::optional<std::string> describeMessage(secs::SecsMsg& /*message*/) { return std::nullopt; }
  // "{\n" + the published fields as toJSONString(key, item) joined by ",\n" + "\n}\n"; "{}" for
  // a bean without description.
  virtual std::string toJSONString() const;
  static std::string toJSONString(const std::string& key, const secs::SecsFormat& item);

  // Process-wide GEM flag, set by the controller.
  static void setGemCompliant(bool on);
  static bool gemCompliant();

  // Takes link 2 for a described bean and resolves the controller.
  void init() override;
  // Registers the published fields as outputs (and in-ports, by kind), sets the trigger edge
  // and enters the instance table.
  void start() override;

 protected:
  ORVOMessageBean(std::string name, std::shared_ptr<const BeanDescription> description);

  // Makes the status outputs; makeMessageBean calls it once the bean is shared.
  virtual void setUpOutputs();
  // What registering a published field does for this kind of bean (at start).
  virtual void registerItem(const std::string& name, const secs::SecsFormat& item) = 0;
  // The resolved controller; throws SecsException("{name} does not yet exist").
  std::shared_ptr<CorvaneController> resolveController();

  template <class Bean, class... Args>
  friend std::shared_ptr<Bean> makeMessageBean(Args&&... args);

 private:
  struct Waiter;

  void sendLocked(int32_t deviceId);
  void reportStatus(int32_t status);
  // A transaction's status goes to "goodStatus" or "errorStatus"; a received message's to
  // "goodStatus".
  void writeStatus(int32_t status, bool fromTransaction);
  std::optional<std::vector<secs::SecsFormatPtr>> decode(const secs::SecsMsg& message, bool logMatching);
  std::size_t fieldIndex(const std::string& name) const;
  // Throws dataflow::ORVOUpdateFailedException when `value` cannot be written into field `index`.
  void checkFieldValue(std::size_t index, const dataflow::ValueObjectInterface& value) const;
  // Only S2F41 and S2F49 beans judge host commands.
  void applySpecialMessageRules();
  void judgeHostCommand(const secs::SecsMsgPtr& message, bool matched);
  std::chrono::milliseconds replyWait();

  const std::shared_ptr<const BeanDescription> description_;
  std::vector<const ItemField*> fieldNodes_;

  mutable std::mutex fieldsMutex_;
  std::vector<secs::SecsFormatPtr> fields_;
  std::string controllerName_;
  std::weak_ptr<CorvaneController> controller_;
  secs::SecsMsgPtr secsMsg_;
  MessageBeanPtr responseMessage_;
  MessageBeanPtr response_;
  std::optional<bool> lastTrigger_;
  HostCommandVerdict hostVerdict_;

  std::atomic<int32_t> controllerPort_{0};
  std::atomic<bool> connectOnSend_{true};
  std::atomic<bool> peepOnly_{false};
  std::atomic<int32_t> triggerEdge_{ANY_CHANGE};
  std::atomic<bool> handleAsHostMessage_{true};

  // Serialises build, send and wait of this bean.
  std::recursive_mutex sendMutex_;
  // The reply status of the send being waited for.
  std::mutex waitMutex_;
  std::condition_variable statusArrived_;
  bool waiting_ = false;
  secs::SecsMsgPtr awaited_;
  std::optional<int32_t> awaitedStatus_;
  MessageBeanPtr awaitedResponse_;

  std::mutex listenersMutex_;
  std::vector<std::pair<std::shared_ptr<dataflow::ConnectionTarget>, dataflow::ConnectorPtr>> listeners_;

  std::shared_ptr<dataflow::DataSource> responseStatus_;
  std::shared_ptr<dataflow::DataSource> goodStatus_;
  std::shared_ptr<dataflow::DataSource> errorStatus_;
};

// A bean received from the equipment: its published fields are outputs the dispatch fills.
class ORVOInMessageBean : public ORVOMessageBean {
 public:
  ORVOInMessageBean(std::string name, std::shared_ptr<const BeanDescription> description)
      : ORVOMessageBean(std::move(name), std::move(description)) {}
  secs::SecsMsgPtr createMessage() override { return nullptr; }
  void publishValue(const std::string& name, dataflow::ValueObjectPtr value) override;
  void init() override;

 protected:
  void registerItem(const std::string& name, const secs::SecsFormat& item) override;
};

// A bean sent to the equipment: its fields are outputs with in-ports of the same name, and
// received messages never change them.
class ORVOOutMessageBean : public ORVOMessageBean {
 public:
  // Its own value is no output: the bean only sends, so it has nothing of its own to show.
  ORVOOutMessageBean(std::string name, std::shared_ptr<const BeanDescription> description)
      : ORVOMessageBean(std::move(name), std::move(description)) {
    removeDataSource(std::string(OWN_VALUE_NAME));
  }
  void publishValue(const std::string&, dataflow::ValueObjectPtr) override {}

 protected:
  void registerItem(const std::string& name, const secs::SecsFormat& item) override;
};

// A bean that is both: outputs the dispatch fills and in-ports the application writes.
class ORVOInOutMessageBean : public ORVOMessageBean {
 public:
  ORVOInOutMessageBean(std::string name, std::shared_ptr<const BeanDescription> description)
      : ORVOMessageBean(std::move(name), std::move(description)) {}
  void publishValue(const std::string& name, dataflow::ValueObjectPtr value) override;

 protected:
  void registerItem(const std::string& name, const secs::SecsFormat& item) override;
};

template <class Bean, class... Args>
std::shared_ptr<Bean> makeMessageBean(Args&&... args) {
  auto bean = std::make_shared<Bean>(std::forward<Args>(args)...);
  bean->setUpOutputs();
  return bean;
}

// The bean of a description's direction.
MessageBeanPtr makeDescribedBean(std::string name, std::shared_ptr<const BeanDescription> description);

}  // namespace corvane::runtime
