/*
 * Runs a group of servers that live in their own container, placed next to the manipulator once it
 * is added to a container itself. Servers are made by factories registered under a class name,
 * then named, added and started; start, stop and destroy of the manipulator carry over to them.
 * Client requests are first resolved into a Link of server, target and ports, and then connect or
 * disconnect the two. Creating servers and serving those requests fail with BadParameterException
 * until the server container exists.
 */
#include "engine/dataflow/device_manager_manipulator.h"

#include <map>
#include <mutex>

#include "engine/dataflow/detail/names.h"
#include "engine/dataflow/simulation_manager.h"

namespace corvane::dataflow {
namespace {

struct ServerClasses {
  std::mutex mutex;
  std::map<std::string, DeviceManagerManipulator::ServerFactory> factories;
};

// The table is built on first use, so registrations made during static initialization find it
// ready whatever the order of the translation units.
ServerClasses& serverClasses() {
  static ServerClasses classes;
  return classes;
}

// Gives the property as text and throws when it is absent, so a Link is never built with a port
// left out by the request.
std::string requiredProperty(const ValueObjectPtr& request, const std::string& name) {
  std::optional<ObjectValue> property = request->getProperty(name);
  if (!property) throw BadParameterException("Missing property \"" + name + "\"");
  return property->toString();
}

// 0: constants that do not fire late, 1: other servers, 2: constants that fire late.
int startPass(const SimpleDataSource& server) {
  // Servers that are not simulation listeners belong to the middle pass, together with listeners
  // that are not constant.
  const auto* listener = dynamic_cast<const SimulationListener*>(&server);
  if (listener == nullptr || !listener->isConstant()) return 1;
  return listener->firesLate() ? 2 : 0;
}

// The connector of `source` that delivers to `inPort` of `target`.
std::shared_ptr<Connector> connectionTo(const DataSource& source, const std::shared_ptr<ConnectionTarget>& target,
                                        const std::string& inPort) {
  for (const ConnectorPtr& connector : source.getConnectors()) {
    if (connector->getTarget() == target && detail::equalsIgnoreCase(connector->getInPortName(), inPort)) {
      return connector;
    }
  }
  return nullptr;
}

}  // namespace

// Class names are matched exactly, case included, and a later registration under the same name
// replaces the earlier factory.
void DeviceManagerManipulator::registerServerClass(const std::string& className, ServerFactory factory) {
  ServerClasses& classes = serverClasses();
  std::lock_guard lock(classes.mutex);
  classes.factories[className] = std::move(factory);
}

DeviceManagerManipulator::DeviceManagerManipulator(std::string name) : Manipulator(std::move(name)) {}

void DeviceManagerManipulator::setName(const std::string& name) {
  Manipulator::setName(name);
  // Before the manipulator has joined a container there is nothing to rename; handleORVOEvent
  // later builds the container's name from the current one.
  if (std::shared_ptr<DataSourceContainer> servers = getServerContainer()) {
    servers->setName(name + std::string(SERVERS_SUFFIX));
  }
}

std::shared_ptr<DataSourceContainer> DeviceManagerManipulator::getServerContainer() const {
  // The parent container owns the server container and this object only observes it, so the result
  // is null before creation and after removal.
  return servers_.lock();
}

void DeviceManagerManipulator::handleORVOEvent(const ORVOEvent& event) {
  Manipulator::handleORVOEvent(event);
  if (event.id != ORVOEvent::CONTAINER_CHANGED || event.subId != ORVOEvent::ADDED_TO_CONTAINER) return;
  std::shared_ptr<DataSourceContainer> container = getContainer();
  // Once a server container exists, further events of this kind do not create another.
  if (!container || getServerContainer()) return;
  std::string name = getName() + std::string(SERVERS_SUFFIX);
  try {
    servers_ = container->createNewChildContainer(name);
  } catch (const BadParameterException&) {
    // Left by an earlier component of this name: take it over.
    servers_ = container->getContainer(detail::nameKey(name));
  }
}

std::shared_ptr<SimpleDataSource> DeviceManagerManipulator::createServer(const std::string& className,
                                                                         const std::string& name) {
  ServerFactory factory;
  {
    ServerClasses& classes = serverClasses();
    std::lock_guard lock(classes.mutex);
    auto found = classes.factories.find(className);
    // The factory is copied so that it can run after the lock is released; a factory that
    // registers a class itself would otherwise block on the same mutex.
    if (found != classes.factories.end()) factory = found->second;
  }
  if (!factory) throw BadParameterException("Unknown server class \"" + className + "\"");
  // Checked before the factory runs, so a failure here leaves no half-made server behind.
  std::shared_ptr<DataSourceContainer> servers = getServerContainer();
  if (!servers) throw BadParameterException("\"" + getName() + "\" is not in a container");
  std::shared_ptr<SimpleDataSource> server = factory();
  server->init();
  // The requested name may already be taken, so the server can end up under a different one;
  // callers should read the name from the returned server.
  std::string unique = servers->getUniqueName(name);
  server->setName(unique);
  servers->addComponent(server, unique);
  // Starting comes last, when the server is initialized, named and reachable through the
  // container.
  server->start();
  return server;
}

void DeviceManagerManipulator::deleteServer(const std::shared_ptr<SimpleDataSource>& server) {
  // The server is stopped while it is still registered, and destroyed only after lookups can no
  // longer find it.
  server->stop();
  if (std::shared_ptr<DataSourceContainer> servers = getServerContainer()) {
    servers->removeComponent(server->getName());
  }
  server->destroy();
}

std::vector<std::shared_ptr<SimpleDataSource>> DeviceManagerManipulator::getServers() const {
  std::shared_ptr<DataSourceContainer> servers = getServerContainer();
  return servers ? servers->getInstances() : std::vector<std::shared_ptr<SimpleDataSource>>{};
}

void DeviceManagerManipulator::setServers(const std::vector<std::shared_ptr<SimpleDataSource>>& servers) {
  std::shared_ptr<DataSourceContainer> container = getServerContainer();
  if (!container) throw BadParameterException("\"" + getName() + "\" is not in a container");
  // Each server is added under the name it already carries; unlike createServer, this neither
  // initializes nor starts it.
  for (const auto& server : servers) container->addComponent(server, server->getName());
}

// Walks one snapshot of the servers three times, so each is visited in the pass startPass gives
// it. For a late constant, a plain server and an ordinary constant, in that list order, the action
// sees the ordinary constant, the plain server, then the late constant.
void DeviceManagerManipulator::inStartOrder(const std::function<void(SimpleDataSource&)>& action) const {
  std::vector<std::shared_ptr<SimpleDataSource>> servers = getServers();
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& server : servers) {
      if (startPass(*server) == pass) action(*server);
    }
  }
}

void DeviceManagerManipulator::start() {
  Manipulator::start();
  inStartOrder([](SimpleDataSource& server) { server.start(); });
}

void DeviceManagerManipulator::stop() {
  // The reverse of start: servers stop before the manipulator does, in list order and without
  // passes.
  for (const auto& server : getServers()) server->stop();
  Manipulator::stop();
}

void DeviceManagerManipulator::destroy() {
  // getServers returns a separate vector, so deleteServer can take entries out of the container
  // during the loop.
  for (const auto& server : getServers()) deleteServer(server);
  if (std::shared_ptr<DataSourceContainer> servers = getServerContainer()) {
    if (std::shared_ptr<DataSourceContainer> parent = servers->getParent()) {
      // The parent's table holds the container, so it must be removed there; resetting servers_
      // alone would leave it in the tree.
      parent->removeContainer(servers->getContainerName());
    }
  }
  servers_.reset();
  Manipulator::destroy();
}

// --- Client requests --------------------------------------------------------------------------

ValueObjectPtr DeviceManagerManipulator::clientRequest(const std::shared_ptr<DataSource>& target,
                                                       const std::string& request, int32_t id,
                                                       const ValueObjectPtr& value) {
  // The link is resolved completely before anything is connected, so an incomplete request throws
  // without changing a connection. The request value itself is the answer.
  if (request == "PrepareServer") {
    prepareServer(linkOf(value), id);
    return value;
  }
  if (request == "ReleaseServer") {
    releaseServer(linkOf(value), id);
    return value;
  }
  return Manipulator::clientRequest(target, request, id, value);
}

DeviceManagerManipulator::Link DeviceManagerManipulator::linkOf(const ValueObjectPtr& request) const {
  if (!request) throw BadParameterException("A server request needs a value");
  std::shared_ptr<DataSourceContainer> servers = getServerContainer();
  if (!servers) throw BadParameterException("\"" + getName() + "\" is not in a container");
  Link link;
  // The value's own text names the server, while its properties name the target and the two ports.
  std::string serverName = request->getStringValue();
  link.server = servers->getInstance(serverName);
  if (!link.server) throw BadParameterException("Unknown server \"" + serverName + "\"");
  std::string targetName = requiredProperty(request, "Target");
  // The lookup starts in the server container, so a server can be linked to another server by its
  // plain name or to an output as "name>output".
  link.target = servers->getDataSource(targetName);
  if (!link.target) throw BadParameterException("Target Cannot be null");
  link.inPort = requiredProperty(request, "InPort");
  link.outPort = requiredProperty(request, "OutPort");
  return link;
}

// The id gives the direction: with 0 the server's output feeds the target, with any other id the
// target's output feeds the server. A stopped server is started before it is connected.
void DeviceManagerManipulator::prepareServer(const Link& link, int32_t id) {
  if (!link.server->isRunning()) link.server->start();
  if (id == 0) {
    link.server->addConnector(link.outPort, makeConnector(link.target, link.inPort));
    return;
  }
  auto component = std::dynamic_pointer_cast<SimpleDataSource>(link.target);
  // A target that is not a component is itself the output, and the out port is then not used.
  std::shared_ptr<DataSource> output = component ? component->getDataSource(link.outPort) : link.target;
  output->addConnector(makeConnector(link.server, link.inPort));
}

void DeviceManagerManipulator::releaseServer(const Link& link, int32_t id) {
  if (id == 0) {
    std::shared_ptr<DataSource> output = link.server->getDataSource(link.outPort);
    if (ConnectorPtr connector = connectionTo(*output, link.target, link.inPort)) {
      output->removeConnector(connector);
    }
    // The server stops only when none of its outputs has a connector left. With two outputs,
    // releasing the last link of one leaves it running while the other still has a receiver.
    bool idle = true;
    for (const auto& each : link.server->getDataSources()) idle = idle && each->getConnectors().empty();
    if (idle) link.server->stop();
    return;
  }
  if (ConnectorPtr connector = connectionTo(*link.target, link.server, link.inPort)) {
    link.target->removeConnector(connector);
  }
}

}  // namespace corvane::dataflow
