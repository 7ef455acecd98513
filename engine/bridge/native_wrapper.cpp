/*
 * Gives the ports of the engine's components topics in the broker. Outputs get a publisher
 * component and writable in-ports a subscription component, both kept in the bridge's own
 * container. populateServer walks the container tree through linkContainer and linkTags down to
 * addNode, which settles the topic, the first value and the directions; a changed GEM model comes
 * in through gemModelChanged and meets the walk in connectVIDs. These entries run inside linking,
 * which lets one thread link at a time and holds the first publications back until the outermost
 * call is done.
 */
#include "engine/bridge/native_wrapper.h"

#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <unordered_map>
#include <variant>

#include <log4cxx/logger.h>

#include "engine/common/ascii_case.h"
#include "engine/bridge/item_id.h"
#include "engine/bridge/bridge_setup.h"
#include "engine/bridge/native_device_server.h"
#include "engine/bridge/native_publish_server.h"
#include "engine/bridge/native_subscribe_server.h"
#include "engine/bridge/payload_decoders.h"
#include "engine/bridge/periodic_republisher.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/framework_log.h"
#include "engine/dataflow/manipulator.h"
#include "engine/dataflow/ntp_date.h"
#include "engine/dataflow/value_object.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/secs_format_value_object.h"

namespace corvane::bridge {
namespace {

using dataflow::ValueObjectPtr;

// Components of these names are published but never written.
constexpr std::array<std::string_view, 7> kPublishOnlyTagNames{
    "vid.spoolfulltime",  "vid.spoolcounttotal",  "vid.communicationsstate", "vid.controlstate",
    "vid.lastcontrolstate", "vid.spoolcountactual", "vid.spoolstarttime"};

// Components of these classes change without telling anyone: republished periodically, never written.
constexpr std::array<std::string_view, 4> kUpdateClassNames{
    "com.quintara.secs.gem.GemCLOCK", "com.quintara.secs.gem.GemAlarmsEnabled",
    "com.quintara.secs.gem.GemAlarmsSet", "com.quintara.secs.gem.GemEventsEnabled"};

// The model item topics take the data sources of the host ID bean under these names.
constexpr std::array<std::string_view, 4> kAlarmItems{"ALCD", "AlarmSet", "ALTX", "ALID"};

log4cxx::LoggerPtr wrapperLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeWrapper");
  return logger;
}
log4cxx::LoggerPtr publishListLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativePublishList");
  return logger;
}
log4cxx::LoggerPtr subscribeListLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeSubscribeList");
  return logger;
}

// Compares case exactly, so a component name has to be lower-cased before it is looked up in
// kPublishOnlyTagNames, while class names are looked up as they are.
template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string dateText() { return dataflow::NTPDate::toString(dataflow::NTPDate::now()); }

// A property read through a component's table, as a value: integers, doubles, booleans and
// numbers in text; any other kind gives an empty text.
ValueObjectPtr propertyValue(const dataflow::PropertyValue& value) {
  return std::visit(
      [](const auto& held) -> ValueObjectPtr {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, bool>) {
          return dataflow::ValueObject::getValueObject(held);
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
          return dataflow::ValueObject::getValueObject(held);
        } else if constexpr (std::is_same_v<T, double>) {
          return dataflow::ValueObject::getValueObject(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return dataflow::ValueObject::getLowestPrecisionValueObject(held);
        } else {
          // An empty text and no exception, because addNode gives a port up only when reading it
          // throws.
          return dataflow::ValueObject::getValueObject(std::string());
        }
      },
      value);
}

// The value of a port that is no output: a message bean's item, else the component's property.
ValueObjectPtr reflectedValue(const dataflow::SimpleDataSource& component, const std::string& port) {
  // A message bean is asked for an item of that name first. When it has none, the exception only
  // leads on to the property table.
  if (const auto* bean = dynamic_cast<const runtime::ORVOMessageBean*>(&component)) {
    try {
      return std::make_shared<runtime::SecsFormatValueObject>(bean->getItem(port));
    } catch (const dataflow::BadParameterException&) {
      // Not an item: maybe a property.
    }
  }
  // As the getters "get{port}Format", then "get{port}" / "is{port}".
  const dataflow::PropertyTable& table = component.getPropertyTable();
  for (const std::string& name : {port + "Format", port}) {
    if (auto value = table.read(component, name)) return propertyValue(*value);
  }
  // addNode catches this and makes no node for the port.
  throw dataflow::BadParameterException("Cannot obtain value from " + component.getName());
}

bool hasOutput(const dataflow::SimpleDataSource& component, const std::string& port) {
  const std::vector<std::string> names = component.getOutPortNames();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return common::equalsIgnoreCase(name, port); });
}

// Whether the connector hands the target a SECS item value: such in-ports read lists from JSON.
bool takesSecsItem(const dataflow::ConnectionTarget& target, const std::string& inPort) {
  // A port with a static location is never treated as a SECS item port, whatever the property
  // table holds under its name.
  if (target.getStaticLocationFor(inPort)) return false;
  const dataflow::PropertyTable::Entry* entry = target.getPropertyTable().find(inPort);
  return entry && entry->parameterType == typeid(std::shared_ptr<runtime::SecsFormatValueObject>);
}

void logLinkFailure(const std::string& inPort, const std::exception& failure) {
  if (dynamic_cast<const dataflow::ORVOUpdateFailedException*>(&failure)) {
    LOG4CXX_ERROR(wrapperLog(), "Listener added, but the update of the listener failed. " << failure.what());
  } else {
    LOG4CXX_ERROR(wrapperLog(), "Listener not added, does not have a \"" << inPort
                                    << "\" method that takes a single ValueChangedEvent as an argument. "
                                    << failure.what());
  }
}

}  // namespace

// The mutex is held for the whole set-up, so a second caller waits and then gets the finished
// instance; its arguments are ignored. A failure inside the try block is logged and the wrapper
// still becomes the instance, so set-up is not tried again.
std::shared_ptr<NativeWrapper> NativeWrapper::getWrapper(std::shared_ptr<dataflow::PersistenceInterface> persistence,
                                                         std::string controllerName) {
  static std::mutex mutex;
  static std::shared_ptr<NativeWrapper> instance;
  const std::lock_guard lock(mutex);
  if (instance) return instance;
  // Stands outside the try block: if the process set-up throws, the exception reaches the caller,
  // no instance is kept, and the next call runs the set-up again, since a static whose initialiser
  // threw counts as not initialised.
  static const BridgeSettings settings = setUpBridgeProcess();
  auto wrapper = std::make_shared<NativeWrapper>(Passkey{}, settings);
  try {
    wrapper->init();
    if (persistence) {
      // Restored before stored, so what gets stored is the state after the restore.
      persistence->restorePersistedValues(wrapper->getDeviceServer());
      persistence->storeCurrentValues(wrapper->getDeviceServer());
    }
    {
      const std::lock_guard state(wrapper->stateMutex_);
      // The name is in place before the wrapper listens for model changes, because relinkModel
      // uses it to find the tool's container.
      wrapper->controllerName_ = controllerName;
    }
    if (!controllerName.empty()) {
      auto controller = runtime::CorvaneController::findController(controllerName);
      // With no controller of that name, or one of another type, the cast gives null and the
      // bridge runs without following model changes.
      if (auto gem = std::dynamic_pointer_cast<runtime::CorvaneGEMController>(controller)) {
        gem->listeners().addGemModelChangedListener(wrapper);
      }
    }
    wrapper->start();
  } catch (const std::exception& failure) {
    LOG4CXX_ERROR(wrapperLog(), "Bridge set-up failed: " << failure.what());
  }
  instance = wrapper;
  return instance;
}

NativeWrapper::NativeWrapper(Passkey, const BridgeSettings& settings)
    : settings_(settings), republisher_(std::make_unique<PeriodicRepublisher>(settings.periodicUpdateRate)) {}

// After destroy() the device server is already null and only the republisher is left to end.
NativeWrapper::~NativeWrapper() {
  // At process end: no more passes or writes while the rest of the engine goes away.
  republisher_.reset();
  if (deviceServer_) deviceServer_->destroy();
}

void NativeWrapper::init() {
  auto server = NativeDeviceServer::create(broker::TopicBroker::getInstance(), settings_);
  server->init();
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  std::shared_ptr<dataflow::DataSourceContainer> container;
  // A refused creation is taken to mean that the container exists already, and that one is used.
  try {
    container = root->createNewChildContainer(std::string(CONTAINER_NAME));
  } catch (const dataflow::BadParameterException&) {
    container = root->getContainer(std::string(CONTAINER_NAME));
  }
  container->addComponent(server, server->getName());
  // Both members are set at the very end and together: if anything above throws, deviceServer_
  // stays null and linkable() turns all linking away.
  const std::lock_guard lock(stateMutex_);
  deviceServer_ = std::move(server);
  container_ = std::move(container);
}

void NativeWrapper::start() {
  LOG4CXX_INFO(wrapperLog(), "[NativeWrapper started]" << dateText());
  if (auto server = getDeviceServer()) server->start();
}

void NativeWrapper::stop() {
  if (auto server = getDeviceServer()) server->stop();
}

// The server is taken out under the lock but destroyed after it is released. Destroying waits for
// running writes, and one that asked for the device server would otherwise wait for this lock
// forever. A second call finds null and does nothing more.
void NativeWrapper::destroy() {
  LOG4CXX_INFO(wrapperLog(), "[NativeWrapper shutdown]" << dateText());
  std::shared_ptr<NativeDeviceServer> server;
  {
    const std::lock_guard lock(stateMutex_);
    server.swap(deviceServer_);
  }
  if (server) server->destroy();
}

std::string NativeWrapper::getControllerName() const {
  const std::lock_guard lock(stateMutex_);
  return controllerName_;
}

std::shared_ptr<NativeDeviceServer> NativeWrapper::getDeviceServer() const {
  const std::lock_guard lock(stateMutex_);
  return deviceServer_;
}

// ---- linking ----

template <class Work>
void NativeWrapper::linking(Work&& work) {
  // Runs the work under linkMutex_ and collects the publications it queues. The work can lead back
  // here on the same thread, so the mutex has to allow re-entry and linkDepth_ counts the levels:
  // an inner call goes from 2 back to 1 and leaves the queue alone, the outer one reaches 0 and
  // takes all of it.
  std::vector<std::function<void()>> publications;
  std::exception_ptr failure;
  {
    const std::lock_guard lock(linkMutex_);
    ++linkDepth_;
    try {
      work();
    } catch (const std::exception&) {
      // Held until the end, so that the depth is counted back and the topics linked before the
      // failure still get their values.
      failure = std::current_exception();
    }
    if (--linkDepth_ == 0) publications.swap(deferred_);
  }
  // Run after the mutex is released, because a publish calls the broker's listeners synchronously,
  // and these may wait for a thread that wants to link.
  for (const auto& publish : publications) publish();
  if (failure) std::rethrow_exception(failure);
}

void NativeWrapper::populateServer() { populateServer(dataflow::DataSourceContainer::getRootContainer()); }

// The container's own name is left out, so the topics of the components directly in it start with
// no path. The other overload adds it: path "GEMHost/" and a container "Tool" give
// "GEMHost/Tool/".
void NativeWrapper::populateServer(const std::shared_ptr<dataflow::DataSourceContainer>& container) {
  linking([&] {
    if (linkable()) linkContainer(container, "");
  });
}

void NativeWrapper::populateServer(const std::shared_ptr<dataflow::DataSourceContainer>& container,
                                   const std::string& path) {
  linking([&] {
    if (linkable()) linkContainer(container, path + container->getContainerName() + "/");
  });
}

// There is no server after a failed init or after destroy(). Each linking entry asks this first,
// since the code below uses the server and container_ without testing them.
bool NativeWrapper::linkable() const {
  if (getDeviceServer()) return true;
  LOG4CXX_ERROR(wrapperLog(), "Nothing linked: the bridge has no device server");
  return false;
}

// Goes depth first. An exception from one component is logged with its path, and the walk goes on
// with the next.
void NativeWrapper::linkContainer(const std::shared_ptr<dataflow::DataSourceContainer>& container,
                                  const std::string& path) {
  for (const auto& component : container->getInstances()) {
    try {
      linkTags(path, component);
    } catch (const std::exception& failure) {
      LOG4CXX_ERROR(wrapperLog(), "Error Linking " << path << "," << component->getName() << " " << failure.what());
    }
  }
  for (const auto& child : container->getChildren()) {
    // Without this the walk would give the bridge's own publishers and subscribers topics too, and
    // each further walk would add more for those.
    if (common::equalsIgnoreCase(child->getContainerName(), CONTAINER_NAME)) continue;
    linkContainer(child, path + child->getContainerName() + "/");
  }
}

// Pairs outputs with in-ports, so that a value that can be read and written has one topic. An
// output takes the in-port of its own name or, failing that, the one with "ValueChanged" appended:
// output "alarm" pairs with in-port "alarmValueChanged". A paired in-port leaves the list and
// cannot be used twice.
void NativeWrapper::linkTags(const std::string& path, const std::shared_ptr<dataflow::SimpleDataSource>& component) {
  std::vector<std::string> inPorts;
  if (const auto manipulator = std::dynamic_pointer_cast<dataflow::Manipulator>(component)) {
    inPorts = manipulator->getInPortNames();
  }
  // Counted before pairing shrinks the list; the topic of the component's own value depends on the
  // full number.
  const std::size_t inPortCount = inPorts.size();
  for (std::string& name : inPorts) {
    // The two names stand for the component's own value. Renaming lets the in-port pair with the
    // output "primaryoutport"; subscribe translates it back for the connector.
    if (common::equalsIgnoreCase(name, "valueInput")) name = "primaryoutport";
  }
  const bool messageBean = std::dynamic_pointer_cast<runtime::ORVOMessageBean>(component) != nullptr;
  for (const std::string& output : component->getOutPortNames()) {
    if (messageBean && (output == "errorstatus" || output == "goodstatus")) continue;
    auto matching = std::find_if(inPorts.begin(), inPorts.end(),
                                 [&](const std::string& name) { return common::equalsIgnoreCase(name, output); });
    if (matching == inPorts.end()) {
      matching = std::find_if(inPorts.begin(), inPorts.end(), [&](const std::string& name) {
        return common::equalsIgnoreCase(name, output + "ValueChanged");
      });
    }
    std::optional<std::string> inPort;
    if (matching != inPorts.end()) {
      // Copied before the erase, which destroys the string the iterator refers to.
      inPort = *matching;
      inPorts.erase(matching);
    }
    addNode(component, path, output, inPort, inPort.has_value() || output == "responsestatus", inPortCount);
  }
  // What is left has no output, so these in-ports get a subscription but no publisher.
  for (const std::string& inPort : inPorts) addNode(component, path, inPort, inPort, true, inPortCount);
  if (const auto hostIds = std::dynamic_pointer_cast<runtime::HostIDBean>(component)) followAddedOutputs(path, hostIds);
}

void NativeWrapper::followAddedOutputs(const std::string& path, const std::shared_ptr<runtime::HostIDBean>& bean) {
  // An event the model lacks gets its data source while the tool runs: it is a topic like the
  // model's own events from then on.
  const std::weak_ptr<NativeWrapper> weakSelf = weak_from_this();
  // The bean keeps this listener, so a strong pointer to the bean would keep it alive through
  // itself. If the wrapper or the bean is gone, the call does nothing.
  const std::weak_ptr<runtime::HostIDBean> weakBean = bean;
  bean->setAddedDataSourceListener([weakSelf, weakBean, path](const std::string& name) {
    const auto self = weakSelf.lock();
    const auto hostIds = weakBean.lock();
    if (!self || !hostIds) return;
    self->linking([&] {
      // Linked as an output alone: no in-port, not writable, and an in-port count of 0.
      if (self->linkable()) self->addNode(hostIds, path, name, std::nullopt, false, 0);
    });
  });
}

// Decides what one port becomes: a publisher if it is an output, a subscription if it has a
// writable in-port, or both under one topic. A port whose value cannot be read gets neither, only
// a line in the log.
void NativeWrapper::addNode(const std::shared_ptr<dataflow::SimpleDataSource>& component, const std::string& path,
                            const std::string& port, const std::optional<std::string>& matchingInPort, bool readWrite,
                            std::size_t inPortCount) {
  const std::string itemId = checkForCompatibilityChanges(path, component->getName(), port, inPortCount);
  const bool output = hasOutput(*component, port);
  ValueObjectPtr initial;
  try {
    // Such a port is not read at all; its topic starts at false.
    if (common::endsWithIgnoreCase(port, "sendmessage")) {
      initial = dataflow::ValueObject::getValueObject(false);
    } else if (output) {
      initial = component->getDataSource(port)->getValueObject();
    } else {
      initial = reflectedValue(*component, port);
    }
  } catch (const std::exception& failure) {
    LOG4CXX_INFO(wrapperLog(), "No node for " << itemId << ": " << failure.what());
    return;
  }
  // Command topics start neutral instead of with the value just read. An event's
  // "gemhost/ceids/x/trigger" starts as empty text. An alarm's trigger port has been rewritten to
  // "gemhost/alids/x/set" and starts at false. The port is tested along with the topic because
  // other names, such as "AlarmSet", end in "set" too and must keep their value.
  if (common::endsWithIgnoreCase(itemId, "trigger")) {
    initial = dataflow::ValueObject::getValueObject(std::string());
  } else if ((common::endsWithIgnoreCase(itemId, "set") && common::endsWithIgnoreCase(port, "trigger")) ||
             (common::endsWithIgnoreCase(itemId, "enable") && common::endsWithIgnoreCase(port, "enabled"))) {
    initial = dataflow::ValueObject::getValueObject(false);
  }

  const bool periodic = contains(kUpdateClassNames, component->getClassName());
  if (output) {
    try {
      const auto source = component->getDataSource(port);
      const auto publisher = connectVIDs(itemId, source);
      // This output is written straight into its data source, with no in-port of the component
      // involved.
      if (common::equalsIgnoreCase(port, "responsestatus")) subscribe(source, "valueInput", itemId, initial);
      if (periodic) republisher_->add(source, publisher);
      LOG4CXX_INFO(wrapperLog(), "[creatingNode( " << itemId << ":" << component->getClassName() << " periodic "
                                                   << (periodic ? "true" : "false") << "]" << dateText());
    } catch (const std::exception& failure) {
      logLinkFailure("valueInput", failure);
    }
  }
  // Periodic components and the listed names stay read-only even when an in-port matches.
  if (readWrite && matchingInPort && !periodic &&
      !contains(kPublishOnlyTagNames, common::javaLowerCase(component->getName()))) {
    subscribe(component, *matchingInPort, itemId, initial);
  }
}

std::shared_ptr<NativePublishServer> NativeWrapper::connectVIDs(const std::string& itemId,
                                                                const std::shared_ptr<dataflow::DataSource>& output) {
  // A model installed before the tool's components are walked has its topics linked already:
  // the walk meets them again and leaves them as they are.
  if (const auto linked = container_->getInstance(itemId + "_Publish"); linked && isPublisherOf(*linked, output)) {
    return std::static_pointer_cast<NativePublishServer>(linked);
  }
  dataflow::FrameworkLog::logMessage("Publish Item id: \"" + itemId + "\"");
  LOG4CXX_INFO(publishListLog(), itemId);
  auto publisher = std::make_shared<NativePublishServer>(itemId, getDeviceServer());
  publisher->setName(itemId + "_Publish");
  publisher->setAutoSuspend(dataflow::DataSource::NEVER_SUSPEND);
  publisher->init();
  container_->addComponent(publisher, publisher->getName());
  const auto connector = dataflow::makeConnector(publisher, "valueInput");
  // Values of bad quality are held back, while repeats of an equal value are published too.
  connector->setSendIfQualityIsBetterThan(dataflow::ValueObjectInterface::QUALITY_BAD);
  connector->setSendOnlyChangedValues(false);
  output->addConnector(connector, false);
  publisher->start();
  // The output's current value gives the topic its value once linking is over.
  deferred_.push_back([output, connector] { output->sendCurrentValue(connector); });
  return publisher;
}

// Builds the way from a topic to one in-port. An exception is logged here and goes no further, so
// the caller's other ports are still linked.
void NativeWrapper::subscribe(const std::shared_ptr<dataflow::ConnectionTarget>& target, const std::string& inPort,
                              const std::string& itemId, const ValueObjectPtr& initialValue) {
  try {
    const auto server = getDeviceServer();
    // The topic gets the engine's value once linking is over; the engine's own publishing is never
    // written back, so the subscription below may come first.
    deferred_.push_back([server, itemId, initialValue] { server->publish(itemId, initialValue); });
    auto component = NativeSubscribeServer::create(server);
    component->setTopic(itemId);
    component->setName(itemId + "_Subscribe");
    component->setAutoSuspend(dataflow::DataSource::NEVER_SUSPEND);
    component->init();
    container_->addComponent(component, component->getName());
    const std::size_t maxBytes = settings_.maxPayloadBytes;
    // The ending of the topic picks the decoder, or none, in which case values are copied as they
    // are.
    if (common::endsWithIgnoreCase(itemId, "trigger")) {
      component->setPayloadDecoder(std::make_shared<TriggerPayloadDecoder>(maxBytes));
    } else if (common::endsWithIgnoreCase(itemId, "sendmessage")) {
      component->setPayloadDecoder(std::make_shared<SendMessagePayloadDecoder>(maxBytes));
    }
    // Undoes the renaming done in linkTags.
    const std::string targetPort = common::equalsIgnoreCase(inPort, "primaryoutport") ? "valueinput" : inPort;
    const auto connector = dataflow::makeConnector(target, targetPort);
    connector->setSendIfQualityIsBetterThan(dataflow::ValueObjectInterface::QUALITY_BAD);
    // Unlike on the publishing side, an equal value is not written into the engine again.
    connector->setSendOnlyChangedValues(true);
    component->addConnector(connector);
    // Comes after the choice by topic and replaces it: what the in-port accepts outweighs the
    // topic's ending.
    if (takesSecsItem(*target, targetPort)) {
      component->setPayloadDecoder(std::make_shared<SecsFormat00PayloadDecoder>(maxBytes));
    }
    component->start();
    // Subscribed last, so no value arrives before the component can pass it on.
    server->subscribe(component, itemId);
    dataflow::FrameworkLog::logMessage("Subscribe Item id: \"" + itemId + "\"");
    LOG4CXX_INFO(subscribeListLog(), itemId);
  } catch (const std::exception& failure) {
    logLinkFailure(inPort, failure);
  }
}

// ---- model changes ----

bool NativeWrapper::isPublisherOf(const dataflow::SimpleDataSource& component,
                                  const std::shared_ptr<dataflow::DataSource>& source) {
  // Both the type and the feeding source are tested, and the source by identity, so a replaced
  // data source does not count even under the same name.
  if (!dynamic_cast<const NativePublishServer*>(&component)) return false;
  const auto feeds = component.getSources();
  return std::any_of(feeds.begin(), feeds.end(),
                     [&](const dataflow::ConnectorPtr& feed) { return feed->getSource() == source; });
}

// Sorts the components already linked below the prefix. One that publishes a wanted topic from the
// same source stays; the others, subscriptions included, are taken down. The topics returned are
// those relinkModel need not connect again.
std::set<std::string> NativeWrapper::keepModelTopics(const std::string& prefix, const ModelTopics& wanted) {
  // By the name of the publisher component each topic has, as the container keys it.
  std::unordered_map<std::string, const ModelTopics::value_type*> byPublisher;
  // Topic "gemhost/variables/vid/clock" gets the key "gemhost/variables/vid/clock_publish". Of two
  // entries with the same key the first counts. The map points into the caller's list, which must
  // therefore stay unchanged while it is used.
  for (const auto& each : wanted) byPublisher.emplace(common::javaLowerCase(each.first + "_Publish"), &each);
  std::set<std::string> kept;
  for (const std::string& name : container_->getAllNames()) {
    // Compares case exactly; the caller passes the prefix in lower case, like the topics
    // themselves.
    if (!name.starts_with(prefix)) continue;
    const auto component = container_->getInstance(name);
    if (!component) continue;
    const auto topic = byPublisher.find(common::javaLowerCase(name));
    if (topic != byPublisher.end() && isPublisherOf(*component, topic->second->second) &&
        kept.insert(topic->second->first).second) {
      continue;
    }
    // Stopped while still in the container, so that a subscription first leaves the device server,
    // and destroyed only once nobody can find it there.
    component->stop();
    container_->removeComponent(name);
    component->destroy();
  }
  return kept;
}

void NativeWrapper::gemModelChanged(const gem::GemModelChangedEvent& event) {
  linking([&] { relinkModel(event.getModel()); });
}

// Compares the topics the new model calls for with those already linked and changes only the
// difference. A missing "Variables" bean ends the work with an exception before any topic is
// touched.
void NativeWrapper::relinkModel(const gem::GemHostModel& model) {
  if (!linkable()) return;
  const std::string tool = getControllerName();
  const auto toolContainer = dataflow::DataSourceContainer::getRootContainer()->getContainer(tool);
  const auto hostIdBean = toolContainer->getInstance("Variables");
  if (!hostIdBean) throw dataflow::BadParameterException("No host ID bean \"Variables\" in " + tool);
  const std::string variables = tool + "/variables/";

  // The list is complete before anything is taken down, so an exception while it is built leaves
  // the former topics linked.
  ModelTopics wanted;
  const auto want = [&](const std::string& kind, const std::string& name, const std::string& dataSource) {
    // With tool "GEMHost", kind "vid" and name "Clock" the topic is "gemhost/variables/vid/clock".
    wanted.emplace_back(common::javaLowerCase(variables + kind + "/" + name), hostIdBean->getDataSource(dataSource));
  };
  if (model.vids()) {
    for (const gem::GemValueVariable& vid : *model.vids()) {
      // A variable that fails is logged and left out of the list, so a topic it had before is
      // removed below. Failures for alarms, events, reports and traces are not caught here and end
      // the relinking.
      try {
        want("vid", vid.getName(), vid.getDataSourceName());
      } catch (const std::exception& failure) {
        LOG4CXX_ERROR(wrapperLog(), "Linking variable " << vid.getName() << " failed: " << failure.what());
      }
    }
  }
  // The alarm items are published among the variables: data source "Alarm.ALCD" feeds the topic
  // ending in "/vid/alcd".
  for (std::string_view alarm : kAlarmItems) want("vid", std::string(alarm), "Alarm." + std::string(alarm));
  if (model.ceids()) {
    for (const auto& ceid : *model.ceids()) want("ceid", ceid.getName(), "CEID." + ceid.getName());
  }
  if (model.rptids()) {
    for (const auto& report : *model.rptids()) want("rptid", report.getName(), "RPTID." + report.getName());
  }
  if (model.trids()) {
    for (const auto& trace : *model.trids()) want("trid", trace.getName(), "TRID." + trace.getName());
  }

  // A topic whose data source stays is left as it is: a value decoded meanwhile is neither lost
  // nor published twice.
  const std::set<std::string> kept = keepModelTopics(common::javaLowerCase(variables), wanted);
  for (const auto& [topic, source] : wanted) {
    // Model topics get publishers only; nothing written to them goes into the model through here.
    if (!kept.contains(topic)) connectVIDs(topic, source);
  }
}

}  // namespace corvane::bridge
