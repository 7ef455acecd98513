// DataSourceContainer is a node of the tree that holds the framework's components: named child
// containers and named component instances, both keyed by the lower-cased, trimmed name. The
// process-wide root is "Servers" (path "/"); a child's path is its parent's path, its name and
// "/". Listeners may wait for a name to be created. Containers are shared; every table is
// guarded, and listeners and components are told about changes outside the locks, so linking
// on one thread and lookups on others are safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/orvo_event.h"
#include "engine/dataflow/simple_data_source.h"

namespace corvane::dataflow {

class DataSourceContainer : public std::enable_shared_from_this<DataSourceContainer> {
 public:
  static constexpr std::string_view ROOT_NAME = "Servers";

  // The process-wide root, made on first use.
  static std::shared_ptr<DataSourceContainer> getRootContainer();
  // A container outside any tree (add it with addContainer).
  static std::shared_ptr<DataSourceContainer> create(std::string name);

  explicit DataSourceContainer(std::string name);
  DataSourceContainer(const DataSourceContainer&) = delete;
  DataSourceContainer& operator=(const DataSourceContainer&) = delete;

  // The root for an empty path; from the root for a path starting with "/", else from this
  // container; fails with "A container with the name \"{rest}\" does not exist.".
  std::shared_ptr<DataSourceContainer> getContainer(const std::string& path);
  // The container of a component's full name ("/a/b/name" is in "/a/b").
  std::shared_ptr<DataSourceContainer> getContainerFromName(const std::string& fullName);
  std::shared_ptr<DataSourceContainer> createNewChildContainer(const std::string& name);
  // Moves `container` here from its old parent.
  void addContainer(const std::shared_ptr<DataSourceContainer>& container);
  void removeContainer(const std::string& name);

  void addComponent(const std::shared_ptr<SimpleDataSource>& component, const std::string& name);
  void removeComponent(const std::string& name);
  std::shared_ptr<SimpleDataSource> getInstance(const std::string& name) const;
  // A component by name, or one of its outputs as "{component}>{output}"; null when unknown.
  std::shared_ptr<DataSource> getDataSource(const std::string& name) const;
  // The instance keys.
  std::vector<std::string> getAllNames() const;
  std::vector<std::shared_ptr<SimpleDataSource>> getInstances() const;
  // Every container below this one, depth first.
  std::vector<std::shared_ptr<DataSourceContainer>> getAllContainers() const;
  std::vector<std::shared_ptr<DataSourceContainer>> getChildren() const;
  size_t getInstanceCount() const;
  // `base` when free, else `base` with the container's counter appended until it is.
  std::string getUniqueName(const std::string& base);

  std::string getFullPath() const;
  std::string getContainerName() const;
  void setName(const std::string& name);
  std::shared_ptr<DataSourceContainer> getParent() const;

  // `listener` hears "New Name Registered" once a component of that name is added (here, or,
  // in the root, under that full path).
  void registerForNameCreation(const std::shared_ptr<ORVOEventListener>& listener, const std::string& name);
  void unregisterForNameCreation(const std::shared_ptr<ORVOEventListener>& listener, const std::string& name);
  // Under every name.
  void unregisterForNameCreation(const std::shared_ptr<ORVOEventListener>& listener);

  static std::shared_ptr<Connector> getConnectorFor(const std::shared_ptr<ConnectionTarget>& target,
                                                    const std::string& inPortName);
  // The target is looked up in this container first ("Target Cannot be null" when unknown).
  std::shared_ptr<Connector> getConnectorFor(const std::string& targetName, const std::string& inPortName);

  // Requests no component answered go up the tree; the root answers nothing.
  ValueObjectPtr clientRequest(const std::shared_ptr<DataSource>& target, const std::string& request,
                               int32_t id, const ValueObjectPtr& value);

 private:
  using Waiters = std::map<std::string, std::vector<std::weak_ptr<ORVOEventListener>>>;

  std::vector<std::shared_ptr<ORVOEventListener>> takeWaiters(const std::string& key);
  std::string getFullPathLocked() const;
  void detachChild(const DataSourceContainer* child);

  mutable std::mutex mutex_;
  std::string name_;
  std::weak_ptr<DataSourceContainer> parent_;
  std::map<std::string, std::shared_ptr<DataSourceContainer>> children_;
  std::map<std::string, std::shared_ptr<SimpleDataSource>> instances_;
  Waiters waiters_;
  int64_t uniqueCounter_ = 0;
};

}  // namespace corvane::dataflow
