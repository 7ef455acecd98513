// DeviceManagerManipulator is a component that manages tag servers: components it creates by
// class name and keeps in its own container "{name}_Servers", made next to it in its container.
// It starts, stops and destroys them with itself and connects them to other components on the
// client requests "PrepareServer" and "ReleaseServer". Server classes are registered
// process-wide by name. Linked from one thread; its container is safe for lookups from others.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/manipulator.h"

namespace corvane::dataflow {

class DeviceManagerManipulator : public Manipulator {
 public:
  using ServerFactory = std::function<std::shared_ptr<SimpleDataSource>()>;
  static constexpr std::string_view SERVERS_SUFFIX = "_Servers";

  // Makes `className` known to createServer.
  static void registerServerClass(const std::string& className, ServerFactory factory);

  explicit DeviceManagerManipulator(std::string name = "");

  std::string getClassName() const override { return "DeviceManagerManipulator"; }
  // Also renames the servers container.
  void setName(const std::string& name) override;

  // Null until the component is in a container.
  std::shared_ptr<DataSourceContainer> getServerContainer() const;
  // Makes, initialises, names uniquely, adds and starts a server; fails with
  // "Unknown server class \"{className}\"".
  std::shared_ptr<SimpleDataSource> createServer(const std::string& className, const std::string& name);
  void deleteServer(const std::shared_ptr<SimpleDataSource>& server);
  std::vector<std::shared_ptr<SimpleDataSource>> getServers() const;
  // Adds the servers to the servers container under their names.
  void setServers(const std::vector<std::shared_ptr<SimpleDataSource>>& servers);

  // "PrepareServer" and "ReleaseServer" (the value is the server's name; the properties
  // "Target", "InPort" and "OutPort" say what to connect); anything else as a component.
  ValueObjectPtr clientRequest(const std::shared_ptr<DataSource>& target, const std::string& request,
                               int32_t id, const ValueObjectPtr& value) override;

  void start() override;
  void stop() override;
  void destroy() override;
  // Makes the servers container when the component is added to a container.
  void handleORVOEvent(const ORVOEvent& event) override;

 private:
  struct Link {
    std::shared_ptr<SimpleDataSource> server;
    std::shared_ptr<DataSource> target;
    std::string inPort;
    std::string outPort;
  };

  Link linkOf(const ValueObjectPtr& request) const;
  void prepareServer(const Link& link, int32_t id);
  void releaseServer(const Link& link, int32_t id);
  // Calls `action` on the servers: constants that do not fire late, the others, late constants.
  void inStartOrder(const std::function<void(SimpleDataSource&)>& action) const;

  std::weak_ptr<DataSourceContainer> servers_;
};

}  // namespace corvane::dataflow
