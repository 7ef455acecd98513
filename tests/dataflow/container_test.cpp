// Containers, the simulation manager and the device component.
#include <gtest/gtest.h>

#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/device_manager_manipulator.h"
#include "engine/dataflow/simulation_manager.h"
#include "recording_target.h"

namespace corvane::dataflow {
namespace {

// Exercises the container tree, the process-wide simulation manager and the device component
// through their public calls. Container tests build below a branch of the shared root named after
// the running test, so they do not meet each other's names. Small recorders note events and
// listener calls in order, and the tests compare these logs with the expected sequence. The last
// test combines the parts: a device creates servers in its own container, links them on request
// and takes them down again.
template <typename Call>
void expectBadParameter(Call call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no failure for " << message;
  } catch (const BadParameterException& failure) {
    EXPECT_EQ(failure.what(), message);
  }
}

// Keeps each event, so a test can tell one notification from several.
struct EventRecorder : ORVOEventListener {
  std::vector<ORVOEvent> events;
  void handleORVOEvent(const ORVOEvent& event) override { events.push_back(event); }
};

struct EventfulComponent : Manipulator {
  using Manipulator::Manipulator;
  std::vector<std::pair<int32_t, int32_t>> events;
  bool hadContainerWhenAdded = false;
  void handleORVOEvent(const ORVOEvent& event) override {
    events.emplace_back(event.id, event.subId);
    // Sampled while the event is being handled, since checking after addComponent could not show
    // that the container was set before the event went out.
    if (event.subId == ORVOEvent::ADDED_TO_CONTAINER) hadContainerWhenAdded = getContainer() != nullptr;
    // Passed on so that the base class still does its own handling.
    Manipulator::handleORVOEvent(event);
  }
};

// Each test works below its own branch of the process-wide root.
class Containers : public testing::Test {
 protected:
  void SetUp() override {
    // Test names are unique within the suite, and the root outlives each test. A leftover branch
    // of the same name would make the creation below throw.
    branchName = testing::UnitTest::GetInstance()->current_test_info()->name();
    branch = DataSourceContainer::getRootContainer()->createNewChildContainer(branchName);
  }
  void TearDown() override { DataSourceContainer::getRootContainer()->removeContainer(branchName); }

  std::string branchName;
  std::shared_ptr<DataSourceContainer> branch;
};

TEST_F(Containers, PathsAreWalkedFromTheRootOrFromHere) {
  auto a = branch->createNewChildContainer("A");
  auto b = a->createNewChildContainer("b");
  std::string prefix = "/" + branchName + "/";
  EXPECT_EQ(b->getFullPath(), prefix + "A/b/");
  EXPECT_EQ(DataSourceContainer::getRootContainer()->getFullPath(), "/");
  // Surrounding blanks are dropped and case is ignored: "a/B" finds the containers created as "A"
  // and "b".
  EXPECT_EQ(branch->getContainer(" " + prefix + "a/B "), b);
  EXPECT_EQ(branch->getContainer("a/b/"), b);
  EXPECT_EQ(branch->getContainer(""), DataSourceContainer::getRootContainer());
  // The last part is taken as a component name and cut off. No "pump" exists here, so it is not
  // looked up.
  EXPECT_EQ(branch->getContainerFromName(prefix + "a/b/pump"), b);
  // From the root the message names only the part that is missing, "c". The relative path below is
  // quoted whole as "x/y".
  expectBadParameter([&] { a->getContainer("/" + branchName + "/a/c"); },
                     "A container with the name \"c\" does not exist.");
  expectBadParameter([&] { branch->getContainer("x/y"); }, "A container with the name \"x/y\" does not exist.");
  expectBadParameter([&] { branch->createNewChildContainer("a"); },
                     "Container \"a\" with parent \"" + prefix + "\" already exists");
  // The list goes down the tree: b is a child of a, not of branch, and still appears after its
  // parent.
  EXPECT_EQ(branch->getAllContainers(), (std::vector<std::shared_ptr<DataSourceContainer>>{a, b}));
}

TEST_F(Containers, ContainersMoveRenameAndGo) {
  auto a = branch->createNewChildContainer("a");
  auto loose = DataSourceContainer::create("loose");
  a->addContainer(loose);
  EXPECT_EQ(loose->getParent(), a);
  // Adding a container elsewhere moves it. It leaves its old parent without a separate removal.
  branch->addContainer(loose);
  EXPECT_TRUE(a->getChildren().empty());
  loose->setName("Renamed");
  // The parent finds the child under its new name, so renaming also updates the parent's lookup.
  EXPECT_EQ(branch->getContainer("renamed"), loose);
  expectBadParameter([&] { branch->addContainer(nullptr); }, "Can't add null container");
  expectBadParameter([&] { branch->addContainer(DataSourceContainer::create("A")); },
                     "A container with the name \"A\" already exists.");
  // a lost its only child in the move above, and a container without children answers with a
  // different message than one that merely lacks the name.
  expectBadParameter([&] { a->removeContainer("x"); }, "No Containers Defined, can't remove \"x\"");
  expectBadParameter([&] { branch->removeContainer("x"); }, "A container with the name \"x\" does not exist.");
  // Default names are refused before any lookup. This branch was given no such child, yet the
  // message is not the one for a missing name.
  expectBadParameter([&] { branch->removeContainer("Servers"); }, "Can't remove default container");
  branch->removeContainer("RENAMED");
  EXPECT_EQ(loose->getParent(), nullptr);
}

TEST_F(Containers, ComponentNamesIgnoreCaseAndMustBeUnique) {
  auto pump = std::make_shared<EventfulComponent>("Pump");
  branch->addComponent(pump, " Pump ");
  EXPECT_TRUE(pump->hadContainerWhenAdded);
  EXPECT_EQ(pump->getContainer(), branch);
  // Adding the same component under its own name is accepted, but it sends the added event a
  // second time, which the list at the end counts.
  branch->addComponent(pump, "PUMP");  // the same component again
  expectBadParameter([&] { branch->addComponent(std::make_shared<Manipulator>("p"), "pUMP"); },
                     "Duplicate Name \"pump\"");
  // The name is trimmed first, so a single blank becomes a name of length zero.
  expectBadParameter([&] { branch->addComponent(pump, " "); }, "Invalid zero length name");
  EXPECT_EQ(branch->getInstance("pump"), pump);
  EXPECT_EQ(branch->getAllNames(), std::vector<std::string>{"pump"});
  EXPECT_EQ(branch->getInstanceCount(), 1u);
  auto speed = DataSource::Writable::create("speed");
  pump->addDataSource(speed);
  // The part before ">" names the component and the part after it the data source, both without
  // regard to case. An unknown data source gives null and no exception.
  EXPECT_EQ(branch->getDataSource("pump>Speed"), speed);
  EXPECT_EQ(branch->getDataSource("pump>flow"), nullptr);

  branch->removeComponent("Pump");
  EXPECT_EQ(branch->getInstance("pump"), nullptr);
  EXPECT_EQ(pump->getContainer(), nullptr);
  using Event = std::pair<int32_t, int32_t>;
  // Only two event ids are kept, so other events the component hears do not disturb the
  // comparison.
  std::vector<Event> containerEvents;
  for (const Event& event : pump->events) {
    if (event.first == ORVOEvent::CONTAINER_CHANGED || event.first == ORVOEvent::TAG_NAME_REMOVED) {
      containerEvents.push_back(event);
    }
  }
  // Two added events for the two accepted calls, then the removal from the container, then the
  // removal of the name. The refused calls leave no event.
  EXPECT_EQ(containerEvents, (std::vector<Event>{{2010, 2}, {2010, 2}, {2010, 1}, {1030, 0}}));
}

TEST_F(Containers, UniqueNamesAppendTheGrowingCounter) {
  branch->addComponent(std::make_shared<Manipulator>(), "x");
  branch->addComponent(std::make_shared<Manipulator>(), "x1");
  EXPECT_EQ(branch->getUniqueName("y"), "y");
  // Each failed try raises the counter and appends it to the name tried so far: "x" is taken, "x1"
  // is taken, and adding 2 gives "x12".
  EXPECT_EQ(branch->getUniqueName("x"), "x12");
  // The search starts again from "x", but with the counter now at 3.
  EXPECT_EQ(branch->getUniqueName("x"), "x3");  // the counter goes on from where it was
}

TEST_F(Containers, WaitersHearOfTheirNameOnce) {
  auto here = std::make_shared<EventRecorder>();
  auto byPath = std::make_shared<EventRecorder>();
  auto gone = std::make_shared<EventRecorder>();
  // Registered with a capital letter and created without one, so waiting ignores case too.
  branch->registerForNameCreation(here, "Valve");
  branch->registerForNameCreation(gone, "valve");
  branch->unregisterForNameCreation(gone);
  // Registered at the root under a full path, yet the event comes from a component added to the
  // branch.
  DataSourceContainer::getRootContainer()->registerForNameCreation(byPath, "/" + branchName + "/valve");
  branch->addComponent(std::make_shared<Manipulator>(), "valve");
  branch->removeComponent("valve");
  // A waiter is dropped once it has been told, so creating the name again must not add a second
  // event.
  branch->addComponent(std::make_shared<Manipulator>(), "valve");
  ASSERT_EQ(here->events.size(), 1u);
  EXPECT_EQ(here->events[0].id, ORVOEvent::TAG_NAME_CREATED);
  EXPECT_EQ(here->events[0].name, "New Name Registered");
  EXPECT_EQ(byPath->events.size(), 1u);
  EXPECT_TRUE(gone->events.empty());
}

TEST_F(Containers, ConnectorsAreMadeForTargetsByName) {
  auto pump = std::make_shared<Manipulator>("pump");
  branch->addComponent(pump, "pump");
  // The cast checks the concrete connector type chosen for this in-port, which the returned
  // pointer type does not show.
  EXPECT_NE(dynamic_cast<StaticConnector*>(branch->getConnectorFor("pump", "valueInput").get()), nullptr);
  expectBadParameter([&] { branch->getConnectorFor("nobody", "valueInput"); }, "Target Cannot be null");
}

struct OrderedListener : SimulationListener {
  OrderedListener(std::vector<std::string>* log, std::string name, bool constant, bool late)
      : log(log), name(std::move(name)), constant(constant), late(late) {}
  std::vector<std::string>* log;
  std::string name;
  bool constant, late;
  void simulationStateChanged(const SimulationEvent& event) override {
    log->push_back(name + (event.simulating ? "+" : "-"));
    // Thrown after logging, so the entry proves the listener was called, and later entries prove
    // that its exception did not stop the round.
    if (name == "failing") throw std::runtime_error("listener failure");
  }
  bool isConstant() const override { return constant; }
  bool firesLate() const override { return late; }
};

TEST(SimulationManager, EndingSimulationTellsConstantsFirstAndLateOnesLast) {
  SimulationManager& manager = SimulationManager::getSimulationManager();
  std::vector<std::string> log;
  std::vector<std::shared_ptr<OrderedListener>> listeners{
      std::make_shared<OrderedListener>(&log, "plain", false, false),
      std::make_shared<OrderedListener>(&log, "late", true, true),
      std::make_shared<OrderedListener>(&log, "failing", false, false),
      std::make_shared<OrderedListener>(&log, "constant", true, false)};
  manager.setSimulating(true);
  // Adding a listener tells it the current state at once. That is why the first log follows the
  // order of adding and ignores the constant and late flags.
  for (const auto& listener : listeners) manager.addSimulationListener(listener);
  EXPECT_EQ(log, (std::vector<std::string>{"plain+", "late+", "failing+", "constant+"}));
  log.clear();
  manager.setSimulating(false);
  EXPECT_FALSE(manager.getCurrentSimulationState());
  // Constant listeners go first, ordinary ones follow in the order added, and late ones close. The
  // listener "late" is both constant and late, and being late decides.
  EXPECT_EQ(log, (std::vector<std::string>{"constant-", "plain-", "failing-", "late-"}));
  // The manager serves the whole process while the listeners write to a log local to this test, so
  // they must be gone before it ends.
  for (const auto& listener : listeners) manager.removeSimulationListener(listener);
  log.clear();
  manager.setSimulating(true);
  EXPECT_TRUE(log.empty());
  manager.addNonSharableResource("COM1");
  EXPECT_TRUE(manager.hasNonSharableResource());
  manager.removeNonSharableResource("COM1");
  EXPECT_FALSE(manager.hasNonSharableResource());
}

class TagServer : public Manipulator {
 public:
  using Manipulator::Manipulator;
  std::string getClassName() const override { return "TagServer"; }
};

TEST_F(Containers, DeviceComponentPreparesAndReleasesServers) {
  // Servers are created by class name through this factory, so it has to be registered before the
  // first createServer call.
  DeviceManagerManipulator::registerServerClass("TagServer", [] { return std::make_shared<TagServer>(); });
  auto device = std::make_shared<DeviceManagerManipulator>("Device");
  branch->addComponent(device, "device");
  std::shared_ptr<DataSourceContainer> servers = device->getServerContainer();
  // Adding the device to a container is enough to create its server container, beside the device
  // and not below it. The check is fatal because the pointer is used next.
  ASSERT_NE(servers, nullptr);
  EXPECT_EQ(servers->getParent(), branch);
  EXPECT_EQ(servers->getContainerName(), "Device_Servers");

  auto first = device->createServer("TagServer", "tag");
  auto second = device->createServer("TagServer", "tag");
  EXPECT_EQ(first->getName(), "tag");
  // The name was taken, so the second server gets a number. The request below relies on exactly
  // this name.
  EXPECT_EQ(second->getName(), "tag1");
  EXPECT_TRUE(first->isRunning());
  expectBadParameter([&] { device->createServer("Nothing", "n"); }, "Unknown server class \"Nothing\"");

  // The text names the sending server and the properties the receiving end: the out-port of "tag"
  // is to feed the in-port of "tag1".
  auto request = std::make_shared<StringValueObject>("tag");
  request->setProperty("Target", "tag1");
  request->setProperty("InPort", "valueInput");
  request->setProperty("OutPort", "PrimaryOutPort");
  device->clientRequest(device, "PrepareServer", 0, request);
  ASSERT_EQ(first->getConnectors().size(), 1u);
  // The cast is unchecked and holds because the registered factory makes TagServer objects.
  std::static_pointer_cast<TagServer>(first)->setStringValue("through");
  EXPECT_EQ(second->getStringValue(), "through");
  // The same request describes the link to take away. It was the only one, so the server also
  // stops.
  device->clientRequest(device, "ReleaseServer", 0, request);
  EXPECT_TRUE(first->getConnectors().empty());
  EXPECT_FALSE(first->isRunning());  // nothing left to serve

  device->setName("Renamed");
  EXPECT_EQ(servers->getContainerName(), "Renamed_Servers");
  // Releasing stopped the first server but did not drop it from the device's list.
  EXPECT_EQ(device->getServers().size(), 2u);
  // Destroying the device also destroys its servers and takes their container out of the tree.
  device->destroy();
  EXPECT_TRUE(first->isDestroyed());
  EXPECT_EQ(servers->getParent(), nullptr);
}

}  // namespace
}  // namespace corvane::dataflow
