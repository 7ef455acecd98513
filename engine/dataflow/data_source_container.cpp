/*
 * Keeps a tree of named containers and, in each, a table of named components, both looked up by
 * the nameKey() form of the name. Paths are resolved by walking down the children, while full
 * paths and unanswered client requests climb through weak parent links. Adding a component tells
 * it about its container, stores it, and then wakes the listeners that were waiting for its name
 * here or, by full path, in the root. Each container has its own lock; where two are held together
 * the child's is taken before the parent's, and components and listeners are called with no lock
 * held.
 */
#include "engine/dataflow/data_source_container.h"

#include "engine/dataflow/detail/names.h"

namespace corvane::dataflow {
namespace {

ORVOEvent containerEvent(const void* source, int32_t id, int32_t subId, std::string name,
                         std::string key = "") {
  ORVOEvent event;
  event.source = source;
  event.id = id;
  event.subId = subId;
  event.name = std::move(name);
  // Only a non-empty key is attached, so a receiver must expect events without a user object, such
  // as those for removal.
  if (!key.empty()) event.userObject = std::move(key);
  return event;
}

std::string doesNotExist(const std::string& name) {
  return "A container with the name \"" + name + "\" does not exist.";
}

}  // namespace

std::shared_ptr<DataSourceContainer> DataSourceContainer::getRootContainer() {
  // Made on first use; the language guarantees a single initialisation even when several threads
  // arrive together.
  static const std::shared_ptr<DataSourceContainer> root = create(std::string(ROOT_NAME));
  return root;
}

std::shared_ptr<DataSourceContainer> DataSourceContainer::create(std::string name) {
  // Containers must live in a shared_ptr, because the tree code calls shared_from_this() and
  // weak_from_this().
  return std::make_shared<DataSourceContainer>(std::move(name));
}

DataSourceContainer::DataSourceContainer(std::string name) : name_(std::move(name)) {}

// --- The tree ---------------------------------------------------------------------------------

std::shared_ptr<DataSourceContainer> DataSourceContainer::getContainer(const std::string& path) {
  std::string key = detail::nameKey(path);
  // An empty path means the root, not this container.
  if (key.empty()) return getRootContainer();
  std::shared_ptr<DataSourceContainer> current = shared_from_this();
  std::string_view rest = key;
  if (rest.front() == '/') {
    current = getRootContainer();
    rest.remove_prefix(1);
  }
  // Takes one step per round and skips empty ones, so "/a//b/" visits a and then b. A leading
  // slash has already moved the start to the root; other paths start at this container.
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string step(rest.substr(0, slash));
    if (!step.empty()) {
      std::shared_ptr<DataSourceContainer> next;
      {
        // The lock must end before current moves on, since the mutex belongs to the container that
        // current keeps alive.
        std::lock_guard lock(current->mutex_);
        auto found = current->children_.find(step);
        if (found != current->children_.end()) next = found->second;
      }
      // The message names the unresolved rest: if b is missing in "a/b/c", it reports "b/c".
      if (!next) throw BadParameterException(doesNotExist(std::string(rest)));
      current = std::move(next);
    }
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return current;
}

std::shared_ptr<DataSourceContainer> DataSourceContainer::getContainerFromName(const std::string& fullName) {
  std::string key = detail::nameKey(fullName);
  // Cuts off the last part: "area/pump" resolves "area", "/pump" gives the root, and a plain
  // "pump" gives this container.
  size_t slash = key.rfind('/');
  if (slash == std::string::npos) return shared_from_this();
  return getContainer(slash == 0 ? "/" : key.substr(0, slash));
}

std::shared_ptr<DataSourceContainer> DataSourceContainer::createNewChildContainer(const std::string& name) {
  std::string key = detail::nameKey(name);
  auto child = create(name);
  {
    std::lock_guard lock(mutex_);
    // Check and insertion share one lock, so two threads cannot both create the same name. The
    // message uses getFullPathLocked() because the lock is already held.
    if (children_.contains(key)) {
      throw BadParameterException("Container \"" + name + "\" with parent \"" + getFullPathLocked() +
                                  "\" already exists");
    }
    child->parent_ = weak_from_this();
    children_.emplace(key, child);
  }
  return child;
}

void DataSourceContainer::addContainer(const std::shared_ptr<DataSourceContainer>& container) {
  if (!container) throw BadParameterException("Can't add null container");
  std::string name = container->getContainerName();
  std::string key = detail::nameKey(name);
  {
    std::lock_guard lock(mutex_);
    auto found = children_.find(key);
    if (found != children_.end()) {
      // Adding a container again under the name it already has here changes nothing.
      if (found->second == container) return;
      throw BadParameterException("A container with the name \"" + name + "\" already exists.");
    }
  }
  // Leaves the old parent before the new link is set, so the container is not listed under both.
  if (std::shared_ptr<DataSourceContainer> oldParent = container->getParent()) {
    oldParent->detachChild(container.get());
  }
  {
    // Never hold a parent's lock while taking a child's: paths lock child, then parent.
    std::lock_guard childLock(container->mutex_);
    container->parent_ = weak_from_this();
  }
  std::lock_guard lock(mutex_);
  children_.emplace(key, container);
}

void DataSourceContainer::detachChild(const DataSourceContainer* child) {
  std::lock_guard lock(mutex_);
  // Matches by pointer, so the entry is found whatever key it is stored under.
  std::erase_if(children_, [&](const auto& entry) { return entry.second.get() == child; });
}

void DataSourceContainer::removeContainer(const std::string& name) {
  std::string key = detail::nameKey(name);
  // Refuses the root's name at any level of the tree, not only in the root.
  if (key == detail::nameKey(ROOT_NAME)) throw BadParameterException("Can't remove default container");
  std::shared_ptr<DataSourceContainer> removed;
  {
    std::lock_guard lock(mutex_);
    if (children_.empty()) {
      throw BadParameterException("No Containers Defined, can't remove \"" + name + "\"");
    }
    auto found = children_.find(key);
    if (found == children_.end()) throw BadParameterException(doesNotExist(name));
    removed = found->second;
    children_.erase(found);
  }
  // The child's lock is taken only after this container's is released. The local pointer keeps the
  // child alive now that the map has dropped it.
  std::lock_guard lock(removed->mutex_);
  removed->parent_.reset();
}

std::vector<std::shared_ptr<DataSourceContainer>> DataSourceContainer::getChildren() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<DataSourceContainer>> children;
  for (const auto& entry : children_) children.push_back(entry.second);
  return children;
}

std::vector<std::shared_ptr<DataSourceContainer>> DataSourceContainer::getAllContainers() const {
  // Depth first: each child is followed by its own descendants, and this container is not in the
  // list. For a with child b, next to c, one possible result is a, b, c.
  std::vector<std::shared_ptr<DataSourceContainer>> all;
  for (const auto& child : getChildren()) {
    all.push_back(child);
    for (auto& below : child->getAllContainers()) all.push_back(std::move(below));
  }
  return all;
}

std::string DataSourceContainer::getFullPathLocked() const {
  std::shared_ptr<DataSourceContainer> parent = parent_.lock();
  // Without a parent the path is "/" whatever the name, so a detached container reports the same
  // path as the root. Below the root, pump in area gives "/area/pump/". The caller must hold this
  // container's lock; the recursion then locks each parent in turn.
  if (!parent) return "/";
  return parent->getFullPath() + name_ + "/";
}

std::string DataSourceContainer::getFullPath() const {
  std::lock_guard lock(mutex_);
  return getFullPathLocked();
}

std::string DataSourceContainer::getContainerName() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void DataSourceContainer::setName(const std::string& name) {
  std::string oldKey;
  std::shared_ptr<DataSourceContainer> parent;
  {
    std::lock_guard lock(mutex_);
    oldKey = detail::nameKey(name_);
    parent = parent_.lock();
  }
  std::string key = detail::nameKey(name);
  // The parent's map is rekeyed only if the key really changes; a spelling with the same key
  // changes just name_. A name in use raises before anything is altered.
  if (parent && key != oldKey) {
    std::lock_guard lock(parent->mutex_);
    if (parent->children_.contains(key)) {
      throw BadParameterException("A container with the name \"" + name + "\" already exists.");
    }
    // Moves the existing map node to its new key. The node is empty if the container was removed
    // from the parent meanwhile.
    auto node = parent->children_.extract(oldKey);
    if (!node.empty()) {
      node.key() = key;
      parent->children_.insert(std::move(node));
    }
  }
  std::lock_guard lock(mutex_);
  name_ = name;
}

std::shared_ptr<DataSourceContainer> DataSourceContainer::getParent() const {
  std::lock_guard lock(mutex_);
  return parent_.lock();
}

// --- Components -------------------------------------------------------------------------------

void DataSourceContainer::addComponent(const std::shared_ptr<SimpleDataSource>& component,
                                       const std::string& name) {
  std::string key = detail::nameKey(name);
  if (key.empty()) throw BadParameterException("Invalid zero length name");
  {
    std::lock_guard lock(mutex_);
    auto found = instances_.find(key);
    // A first check, so an ordinary duplicate fails before the component is touched. The same
    // component under the same name is accepted.
    if (found != instances_.end() && found->second != component) {
      throw BadParameterException("Duplicate Name \"" + key + "\"");
    }
  }
  // The component learns its container before it is stored.
  component->setContainer(shared_from_this());
  component->handleORVOEvent(containerEvent(this, ORVOEvent::CONTAINER_CHANGED,
                                            ORVOEvent::ADDED_TO_CONTAINER, "Added To Container"));
  {
    std::lock_guard lock(mutex_);
    // Checked again because the lock was released for the calls to the component, and another
    // thread may have taken the name since.
    auto [found, inserted] = instances_.emplace(key, component);
    if (!inserted && found->second != component) {
      throw BadParameterException("Duplicate Name \"" + key + "\"");
    }
  }
  // The component is stored by now, so a woken listener can look it up at once. Adding "pump" in
  // "/area/" wakes those waiting here for "pump" and those waiting in the root for "/area/pump". A
  // listener registered in both places is called twice.
  std::vector<std::shared_ptr<ORVOEventListener>> waiting = takeWaiters(key);
  std::shared_ptr<DataSourceContainer> root = getRootContainer();
  for (auto& listener : root->takeWaiters(detail::nameKey(getFullPath() + key))) waiting.push_back(std::move(listener));
  ORVOEvent created = containerEvent(this, ORVOEvent::TAG_NAME_CREATED, 0, "New Name Registered", key);
  for (const auto& listener : waiting) listener->handleORVOEvent(created);
}

void DataSourceContainer::removeComponent(const std::string& name) {
  std::shared_ptr<SimpleDataSource> removed;
  {
    std::lock_guard lock(mutex_);
    auto found = instances_.find(detail::nameKey(name));
    // An unknown name is ignored without an error.
    if (found == instances_.end()) return;
    removed = found->second;
    instances_.erase(found);
  }
  // The link is cleared first, so the component no longer has this container when it handles the
  // two events.
  removed->setContainer(nullptr);
  removed->handleORVOEvent(containerEvent(this, ORVOEvent::CONTAINER_CHANGED,
                                          ORVOEvent::REMOVED_FROM_CONTAINER, "Removed From Container"));
  removed->handleORVOEvent(containerEvent(this, ORVOEvent::TAG_NAME_REMOVED, 0, "Tag Name Updated"));
}

std::shared_ptr<SimpleDataSource> DataSourceContainer::getInstance(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = instances_.find(detail::nameKey(name));
  return found == instances_.end() ? nullptr : found->second;
}

std::shared_ptr<DataSource> DataSourceContainer::getDataSource(const std::string& name) const {
  // Splits at the first '>': "pump>speed" asks component pump for its output speed, and "a>b>c"
  // asks a for "b>c". Without '>' the component itself is the answer.
  size_t wrapped = name.find('>');
  std::shared_ptr<SimpleDataSource> component = getInstance(name.substr(0, wrapped));
  if (!component || wrapped == std::string::npos) return component;
  try {
    return component->getDataSource(name.substr(wrapped + 1));
  } catch (const BadParameterException&) {
    // An unknown output gives the same null as an unknown component.
    return nullptr;
  }
}

std::vector<std::string> DataSourceContainer::getAllNames() const {
  std::lock_guard lock(mutex_);
  // These are the stored keys, which may differ from the names as they were first given.
  std::vector<std::string> names;
  for (const auto& entry : instances_) names.push_back(entry.first);
  return names;
}

std::vector<std::shared_ptr<SimpleDataSource>> DataSourceContainer::getInstances() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<SimpleDataSource>> instances;
  for (const auto& entry : instances_) instances.push_back(entry.second);
  return instances;
}

size_t DataSourceContainer::getInstanceCount() const {
  std::lock_guard lock(mutex_);
  return instances_.size();
}

std::string DataSourceContainer::getUniqueName(const std::string& base) {
  std::lock_guard lock(mutex_);
  std::string candidate = base;
  while (instances_.contains(detail::nameKey(candidate))) {
    // The number is added to the last candidate, not to the base. With a new counter and "pump"
    // taken, it tries "pump1" and then "pump12". The counter is shared by all bases and is not
    // reset. The result is not reserved, so another thread may still take it before it is added.
    candidate += std::to_string(++uniqueCounter_);
  }
  return candidate;
}

// --- Waiting for names ------------------------------------------------------------------------

void DataSourceContainer::registerForNameCreation(const std::shared_ptr<ORVOEventListener>& listener,
                                                  const std::string& name) {
  std::lock_guard lock(mutex_);
  // Only a later addComponent() triggers the call; a name that already exists is not reported
  // here.
  waiters_[detail::nameKey(name)].push_back(listener);
}

void DataSourceContainer::unregisterForNameCreation(const std::shared_ptr<ORVOEventListener>& listener,
                                                    const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = waiters_.find(detail::nameKey(name));
  if (found == waiters_.end()) return;
  std::erase_if(found->second, [&](const auto& weak) {
    auto held = weak.lock();
    // Expired listeners are cleared out along with the one asked for.
    return !held || held == listener;
  });
  if (found->second.empty()) waiters_.erase(found);
}

void DataSourceContainer::unregisterForNameCreation(const std::shared_ptr<ORVOEventListener>& listener) {
  std::lock_guard lock(mutex_);
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    std::erase_if(it->second, [&](const auto& weak) {
      auto held = weak.lock();
      return !held || held == listener;
    });
    // Erasing returns the next entry, so the loop goes on without using an invalid iterator.
    it = it->second.empty() ? waiters_.erase(it) : std::next(it);
  }
}

std::vector<std::shared_ptr<ORVOEventListener>> DataSourceContainer::takeWaiters(const std::string& key) {
  std::vector<std::shared_ptr<ORVOEventListener>> listeners;
  std::lock_guard lock(mutex_);
  auto found = waiters_.find(key);
  if (found == waiters_.end()) return listeners;
  for (const auto& weak : found->second) {
    if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
  }
  // Taking the entry out makes a registration good for one call; a listener that wants the next
  // creation must register again.
  waiters_.erase(found);
  return listeners;
}

// --- Connections and requests -----------------------------------------------------------------

std::shared_ptr<Connector> DataSourceContainer::getConnectorFor(
    const std::shared_ptr<ConnectionTarget>& target, const std::string& inPortName) {
  return makeConnector(target, inPortName);
}

std::shared_ptr<Connector> DataSourceContainer::getConnectorFor(const std::string& targetName,
                                                                const std::string& inPortName) {
  // An unknown name yields a null target, which makeConnector() rejects with its own error.
  return makeConnector(getDataSource(targetName), inPortName);
}

ValueObjectPtr DataSourceContainer::clientRequest(const std::shared_ptr<DataSource>& target,
                                                  const std::string& request, int32_t id,
                                                  const ValueObjectPtr& value) {
  // Climbs parent by parent; a container without one ends the search with null.
  std::shared_ptr<DataSourceContainer> parent = getParent();
  return parent ? parent->clientRequest(target, request, id, value) : nullptr;
}

}  // namespace corvane::dataflow
