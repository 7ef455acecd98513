// NativeWrapper is the topic bridge of a running project, one per process (getWrapper): it
// makes every output of every component in the container tree a topic it publishes, every
// in-port a topic whose values it writes into that in-port, and every item of the GEM host model
// a published topic, relinked whenever the controller installs a new model (topics whose data
// source stays are kept as they are). Its device server
// and the publish and subscription components live in the container "SECSNativeContainer".
// The singleton lives until the process ends. Linking and relinking may come from any thread;
// one link runs at a time. Values flow on the threads that change outputs, on the device server's
// write workers and on the periodic republisher.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/bridge/bridge_settings.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/persistence_interface.h"
#include "engine/gem/gem_model_changed.h"
#include "engine/runtime/host_id_bean.h"

namespace corvane::bridge {

class NativeDeviceServer;
class NativePublishServer;
class PeriodicRepublisher;

class NativeWrapper : public gem::GemModelChangedListener, public std::enable_shared_from_this<NativeWrapper> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr std::string_view CONTAINER_NAME = "SECSNativeContainer";

  // The bridge, made and started on the first call: the persistence object (may be null)
  // restores and then stores the device server's values, and the bridge follows the model of the
  // GEM controller named `controllerName`. Later calls answer the same bridge. Failures are
  // logged; a bridge is returned in any case.
  static std::shared_ptr<NativeWrapper> getWrapper(std::shared_ptr<dataflow::PersistenceInterface> persistence,
                                                   std::string controllerName = {});

  NativeWrapper(Passkey, const BridgeSettings& settings);
  ~NativeWrapper() override;

  // Makes the device server in a new "SECSNativeContainer" under the root container.
  void init();
  void start();
  void stop();
  void destroy();

  // Links every component below the root, or below `container`; `path` is the path of the
  // container's parent ("GEMHost/"), none for a container linked as the top. Failures are logged
  // per component and the others are linked.
  void populateServer();
  void populateServer(const std::shared_ptr<dataflow::DataSourceContainer>& container);
  void populateServer(const std::shared_ptr<dataflow::DataSourceContainer>& container, const std::string& path);

  // Replaces the model item topics; a failure with the fixed alarm items is thrown to the caller.
  void gemModelChanged(const gem::GemModelChangedEvent& event) override;

  std::string getControllerName() const;
  std::shared_ptr<NativeDeviceServer> getDeviceServer() const;

 private:
  // False (logged) once the bridge is destroyed, or when it could not be made.
  bool linkable() const;
  void linkContainer(const std::shared_ptr<dataflow::DataSourceContainer>& container, const std::string& path);
  void linkTags(const std::string& path, const std::shared_ptr<dataflow::SimpleDataSource>& component);
  // Links the outputs the host ID bean adds from now on.
  void followAddedOutputs(const std::string& path, const std::shared_ptr<runtime::HostIDBean>& bean);
  void addNode(const std::shared_ptr<dataflow::SimpleDataSource>& component, const std::string& path,
               const std::string& port, const std::optional<std::string>& matchingInPort, bool readWrite,
               std::size_t inPortCount);
  std::shared_ptr<NativePublishServer> connectVIDs(const std::string& itemId,
                                                   const std::shared_ptr<dataflow::DataSource>& output);
  void subscribe(const std::shared_ptr<dataflow::ConnectionTarget>& target, const std::string& inPort,
                 const std::string& itemId, const dataflow::ValueObjectPtr& initialValue);
  // Model item topics with the data sources that feed them.
  using ModelTopics = std::vector<std::pair<std::string, std::shared_ptr<dataflow::DataSource>>>;
  static bool isPublisherOf(const dataflow::SimpleDataSource& component,
                            const std::shared_ptr<dataflow::DataSource>& source);
  // Removes the components below `prefix` but the publishers of `wanted` topics still fed by their
  // data source; answers the topics kept.
  std::set<std::string> keepModelTopics(const std::string& prefix, const ModelTopics& wanted);
  // The model item topics of `model`, under the link lock.
  void relinkModel(const gem::GemHostModel& model);

  const BridgeSettings settings_;
  std::unique_ptr<PeriodicRepublisher> republisher_;
  // Runs `work` holding the link lock; the values it gives topics reach the broker once the lock
  // is released, as publishing runs the application's callbacks.
  template <class Work>
  void linking(Work&& work);

  // One link at a time.
  std::recursive_mutex linkMutex_;
  // Under the link lock: how deep linking is nested, and the publications waiting for its end.
  int linkDepth_ = 0;
  std::vector<std::function<void()>> deferred_;
  mutable std::mutex stateMutex_;
  std::string controllerName_;
  std::shared_ptr<NativeDeviceServer> deviceServer_;
  std::shared_ptr<dataflow::DataSourceContainer> container_;
};

}  // namespace corvane::bridge
