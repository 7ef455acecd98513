// Components and manipulators: outputs, in-ports, property connectors, suspension and life cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/manipulator.h"
#include "recording_target.h"

namespace corvane::dataflow {
namespace {

using testing_support::RecordingTarget;
using VO = ValueObjectInterface;

// Passes only if the call throws BadParameterException with exactly this message. Returning
// normally is recorded as a failure, and an exception of another type leaves the helper and fails
// the test in gtest.
template <typename Call>
void expectBadParameter(Call call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no failure for " << message;
  } catch (const BadParameterException& failure) {
    EXPECT_EQ(failure.what(), message);
  }
}

// Gives a manipulator that has been through init and then start, for tests that need a running
// component and not the stopped one its constructor leaves.
std::shared_ptr<Manipulator> startedManipulator(const std::string& name) {
  auto component = std::make_shared<Manipulator>(name);
  component->init();
  component->start();
  return component;
}

TEST(Component, OutputsAreFoundByNameIgnoringCase) {
  auto component = std::make_shared<Manipulator>("Pump");
  auto speed = DataSource::Writable::create("Speed");
  component->addDataSource(speed);
  // Names are listed in lower case whatever their spelling at creation, with the primary output
  // first.
  EXPECT_EQ(component->getOutPortNames(), (std::vector<std::string>{"primaryoutport", "speed"}));
  EXPECT_EQ(component->getDataSource("SPEED"), speed);
  // The component is its own primary output, so looking that name up returns the very same object.
  // This is also why adding it as a further output is refused below.
  EXPECT_EQ(component->getDataSource("primaryOutPort"), component);
  EXPECT_EQ(speed->getParent(), component);
  expectBadParameter([&] { component->getDataSource("flow"); },
                     "\"flow\" is not a known data source (thrown from Pump)");
  expectBadParameter([&] { component->addConnector("flow", makeConnector(speed, "valueInput")); },
                     "\"flow\" is not a known data source");
  expectBadParameter([&] { component->addDataSource(component); },
                     "Attempt to add self as data source \"PrimaryOutPort\"");
  // "speed" collides with the existing "Speed", since duplicates are judged without regard to
  // case, as lookups are.
  expectBadParameter([&] { component->addDataSource(DataSource::Writable::create("speed")); },
                     "Attempt to add a duplicate data source \"speed\"");
  component->removeDataSource("Speed");
  EXPECT_EQ(component->getOutPortNames(), std::vector<std::string>{"primaryoutport"});
}

// A bean may hold one output per model item: the index behind the names must follow every
// addition, removal and renaming, and the outputs keep the order they were added in.
TEST(Component, ManyOutputsKeepTheirOrderThroughRemovalsAndRenaming) {
  auto component = std::make_shared<Manipulator>("Variables");
  constexpr int kOutputs = 1000;
  for (int i = 0; i < kOutputs; ++i) component->addDataSource(DataSource::Writable::create("VID.v" + std::to_string(i)));
  // Removes v0, v2 up to v998 in another spelling than they were added with, which leaves the 500
  // odd ones. Removing every second entry shifts the position of nearly all that remain, so a
  // stale index would show in the lookups below.
  for (int i = 0; i < kOutputs; i += 2) component->removeDataSource("vid.V" + std::to_string(i));
  // Removing an unknown name does nothing and does not throw.
  component->removeDataSource("VID.none");
  // Renaming must drop the old key and keep the place: "json" stays at the front, and
  // PrimaryOutPort is no longer found.
  component->setPrimaryOutPortName("JSON");
  std::vector<std::string> expected{"json"};
  for (int i = 1; i < kOutputs; i += 2) expected.push_back("vid.v" + std::to_string(i));
  EXPECT_EQ(component->getOutPortNames(), expected);
  EXPECT_EQ(component->getDataSource("json"), component);
  EXPECT_FALSE(component->hasDataSource("PrimaryOutPort"));
  EXPECT_FALSE(component->hasDataSource("VID.v0"));
  EXPECT_TRUE(component->hasDataSource("VID.V999"));
  // A removed name can be taken again, and goes to the end.
  component->addDataSource(DataSource::Writable::create("VID.v0"));
  EXPECT_EQ(component->getOutPortNames().back(), "vid.v0");
  // expected holds json and the 500 odd names, 501 in all, and the output added again makes 502.
  EXPECT_EQ(component->getDataSources().size(), expected.size() + 1);
}

TEST(Component, RefusesBlankNamesAndValuesFromOutside) {
  auto component = std::make_shared<SimpleDataSource>("c");
  expectBadParameter([&] { component->setName("  "); }, "Name   is not valid.  It must contain characters.");
  // SimpleDataSource itself turns values down; the tests that need a plain source to send through
  // use DataSource::Writable.
  expectBadParameter([&] { component->setValueObject(std::make_shared<StringValueObject>("x")); },
                     "This server (SimpleDataSource) does not allow values to be sent.");
}

TEST(Component, AnswersRequestsForItsCurrentValue) {
  auto component = startedManipulator("c");
  component->setLongValue(42);
  ValueObjectPtr answer = component->clientRequest(component, "Request Current Value", 0, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->getLongValue(), 42);
  // A request text it does not know is answered with null and not with an exception, so callers
  // have to check the answer.
  EXPECT_EQ(component->clientRequest(component, "Request Historical", 0, nullptr), nullptr);
}

TEST(Manipulator, InPortsStartFromTheClassTable) {
  struct Valve : Manipulator {
    using Manipulator::Manipulator;
    void open(const ValueChangedEvent&) {}
    const PropertyTable& getPropertyTable() const override {
      // Copies the base class's table and appends to it, so the inherited in-ports come first.
      // Being static, it is built once and the returned reference stays valid for every instance.
      static const PropertyTable table = PropertyTable(Manipulator::getPropertyTable()).addInPort("open", &Valve::open);
      return table;
    }
  };
  auto valve = std::make_shared<Valve>("valve");
  EXPECT_EQ(valve->getInPortNames(), (std::vector<std::string>{"valueInput", "open"}));
  // From here on the port names are changed on this one instance; the class table only supplied
  // the starting list.
  valve->addInPortName("close");
  expectBadParameter([&] { valve->addInPortName("close"); }, "Inport close already exists.");
  valve->removeInPortName("open");
  expectBadParameter([&] { valve->removeInPortName("open"); }, "Inport open does NOT exist.");
  EXPECT_EQ(valve->getInPortNames(), (std::vector<std::string>{"valueInput", "close"}));
}

TEST(Manipulator, ValueInputIsLocationZeroWithTheDefaultQuality) {
  auto component = startedManipulator("m");
  auto connector = makeConnector(component, "VALUEINPUT");
  // The connector's concrete type matters here: valueInput is served by a StaticConnector with a
  // numeric location, not by a connector to a property setter.
  auto* located = dynamic_cast<StaticConnector*>(connector.get());
  ASSERT_NE(located, nullptr);
  EXPECT_EQ(located->getLocation(), 0);
  EXPECT_EQ(connector->getSendIfQualityIsBetterThan(), 0);
  auto simple = std::make_shared<SimpleManipulator>("s");
  // The threshold comes from the target's class: 0 for a Manipulator, 99999 for a
  // SimpleManipulator.
  EXPECT_EQ(makeConnector(simple, "valueInput")->getSendIfQualityIsBetterThan(), 99999);

  auto source = DataSource::Writable::create("source");
  source->addConnector(connector, false);
  source->setValueObject(std::make_shared<StringValueObject>("set through the in-port"));
  EXPECT_EQ(component->getStringValue(), "set through the in-port");
}

TEST(PropertyConnector, FeedsSettersOfEverySupportedType) {
  auto target = std::make_shared<RecordingTarget>();
  auto source = DataSource::Writable::create("feed");
  source->setSendOnlyChangedValuesDefault(false);
  // One connector for each setter type, all on the same source, so a single value exercises every
  // conversion. "LEVEL" also shows that property names ignore case.
  for (const char* port : {"count", "LEVEL", "label", "enabled", "reading", "note", "small"}) {
    source->addConnector(makeConnector(target, port), false);
  }
  // The text is chosen to tell the conversions apart: it has a fraction that the integer setter
  // drops, and it exceeds the range of int16_t.
  auto value = std::make_shared<StringValueObject>("70000.5");
  source->setValueObject(value);
  EXPECT_EQ(target->getCount(), 70000);
  EXPECT_DOUBLE_EQ(target->getLevel(), 70000.5);
  EXPECT_EQ(target->getLabel(), "70000.5");
  EXPECT_TRUE(target->isEnabled());
  // The setters that take value objects receive the same object, not a converted copy; the
  // comparison is of pointers.
  EXPECT_EQ(target->getReading(), value);
  EXPECT_EQ(target->getNote(), value);
  // The narrowing wraps instead of clamping: 70000 - 65536 = 4464.
  EXPECT_EQ(target->getSmall(), static_cast<int16_t>(70000));
  // The getters read the in-port's present value back.
  const PropertyTable& table = target->getPropertyTable();
  EXPECT_EQ(table.read(*target, "COUNT"), PropertyValue{int64_t{70000}});
  // A 16-bit property is read back as the int32_t alternative, with the wrapped value 4464.
  EXPECT_EQ(table.read(*target, "small"), PropertyValue{int32_t{static_cast<int16_t>(70000)}});
  EXPECT_EQ(table.read(*target, "label"), PropertyValue{std::string("70000.5")});
  // A property can accept values and still have nothing to read, in which case read gives an empty
  // result.
  EXPECT_FALSE(table.read(*target, "record").has_value());
  EXPECT_EQ(table.read(*target, "name"), PropertyValue{std::string("recorder")});
  EXPECT_THROW(makeConnector(target, "name"), BadParameterException);  // read only
  EXPECT_EQ(table.find("note")->parameterType, std::type_index(typeid(std::shared_ptr<StringValueObject>)));
}

TEST(PropertyConnector, AValueTheSetterCannotTakeIsAnUpdateFailure) {
  auto target = std::make_shared<RecordingTarget>();
  auto source = DataSource::Writable::create("feed");
  auto note = makeConnector(target, "note");
  auto shade = makeConnector(target, "shade");
  source->addConnector(note, false);
  source->addConnector(shade, false);
  // Neither setter can take this number: note needs a StringValueObject, and shade needs a colour,
  // which the number does not have yet.
  auto number = LongValueObject::ofInt(1);
  for (const auto& connector : {note, shade}) {
    try {
      // Called directly, without going through the source, so that the exception reaches the test.
      connector->valueChanged(std::make_shared<ValueChangedEvent>(source, number));
      ADD_FAILURE() << "no failure";
    } catch (const ORVOUpdateFailedException& failure) {
      EXPECT_STREQ(failure.what(), "NULL value passed into property connector from feed");
      EXPECT_EQ(connector->getLastUpdateStatus(), Connector::UPDATE_FAILED);
    }
  }
  // With a colour set, the same number object is accepted by the shade connector, so the earlier
  // failure came from the missing colour and not from the value's type.
  number->setColor(Color{1, 2, 3});
  shade->valueChanged(std::make_shared<ValueChangedEvent>(source, number));
  EXPECT_EQ(target->getShade(), (Color{1, 2, 3}));
}

TEST(Suspension, FollowsTheOutputsThatListen) {
  auto component = std::make_shared<Manipulator>("c");
  component->setAutoSuspend(DataSource::SUSPEND_WITHOUT_LISTENERS);
  auto relay = std::make_shared<DataSource>("relay");  // an output nobody listens to
  relay->setAutoSuspend(DataSource::SUSPEND_WITHOUT_LISTENERS);
  relay->start();
  EXPECT_TRUE(relay->isSuspended());
  component->start();
  component->addConnector("primaryoutport", makeConnector(std::make_shared<Manipulator>("sink"), "valueInput"));
  // Adds a listener and takes it away again, so the component has to notice the loss of its last
  // listener and not merely start without one.
  component->removeConnector("primaryoutport", component->getConnectors().front());
  EXPECT_TRUE(component->isSuspended());

  // Built by hand at location 0, the location that valueInput has on a manipulator.
  auto toRelay = std::make_shared<StaticConnector>(relay, "valueInput", 0);
  component->addConnector("primaryoutport", toRelay);
  EXPECT_TRUE(component->isSuspended());  // its only listener is itself suspended

  auto target = std::make_shared<RecordingTarget>();
  auto toTarget = makeConnector(target, "record");
  relay->addConnector(toTarget);
  EXPECT_FALSE(relay->isSuspended());
  EXPECT_FALSE(component->isSuspended());  // the relay told it that it resumed
  EXPECT_TRUE(component->isActive());

  // The change travels back up the chain: without its target the relay suspends, and the
  // component, whose only listener is the relay, follows.
  relay->removeConnector(toTarget);
  EXPECT_TRUE(relay->isSuspended());
  EXPECT_TRUE(component->isSuspended());
  component->setHardSuspended(false);
  // A hard suspension outranks the automatic mode: even NEVER_SUSPEND does not wake the relay.
  relay->setHardSuspended(true);
  relay->setAutoSuspend(DataSource::NEVER_SUSPEND);
  EXPECT_TRUE(relay->isSuspended());
}

TEST(Suspension, ModeOneStaysActiveWhileSomethingFeedsIt) {
  auto fed = std::make_shared<DataSource::Writable>("fed");
  // Nothing ever listens to this source, so the feeding connector alone decides whether it is
  // active.
  fed->setAutoSuspend(DataSource::SUSPEND_WITHOUT_LISTENERS_OR_FEEDS);
  fed->start();
  EXPECT_TRUE(fed->isSuspended());
  auto feeder = DataSource::Writable::create("feeder");
  auto connector = makeConnector(fed, "valueInput");
  feeder->addConnector(connector, false);
  EXPECT_FALSE(fed->isSuspended());
  EXPECT_EQ(fed->getSources(), std::vector<ConnectorPtr>{connector});
  feeder->removeConnector(connector);
  EXPECT_TRUE(fed->isSuspended());
}

TEST(LifeCycle, StartPushesTheCurrentValueAndStopKeepsItAsLastUsable) {
  auto component = std::make_shared<Manipulator>("c");
  auto target = std::make_shared<RecordingTarget>();
  auto connector = makeConnector(target, "record");
  component->addConnector("primaryoutport", connector);
  // A stopped component stores the value but does not forward it; the target sees it only once
  // start pushes it.
  component->setStringValue("stored while stopped");
  EXPECT_TRUE(target->values().empty());
  component->start();
  EXPECT_EQ(target->texts(), std::vector<std::string>{"stored while stopped"});
  component->setStringValue("running");
  component->stop();
  // Stopping sends nothing further: the target still has two texts, although the stored value's
  // quality has changed.
  EXPECT_EQ(target->texts(), (std::vector<std::string>{"stored while stopped", "running"}));
  EXPECT_EQ(component->getValueObject()->getQuality(), VO::QUALITY_LAST_USABLE);
  EXPECT_EQ(component->getStringValue(), "running");
  EXPECT_TRUE(component->isSuspended());
}

TEST(LifeCycle, DestroyDisconnectsEverything) {
  auto component = startedManipulator("c");
  auto output = DataSource::Writable::create("out");
  component->addDataSource(output);
  auto feeder = DataSource::Writable::create("feeder");
  // Sets up one link of each kind that destroy has to cut: a feed into the component, a listener
  // on its primary output and a listener on the added output.
  feeder->addConnector(makeConnector(component, "valueInput"), false);
  component->addConnector("primaryoutport", makeConnector(std::make_shared<RecordingTarget>(), "record"));
  output->addConnector(makeConnector(std::make_shared<RecordingTarget>(), "record"));
  component->destroy();
  EXPECT_TRUE(feeder->getConnectors().empty());
  EXPECT_TRUE(component->getConnectors().empty());
  EXPECT_TRUE(output->getConnectors().empty());
  EXPECT_FALSE(output->isRunning());
  // The primary output's name is gone from the list, while the added output keeps its entry
  // although it is stopped and disconnected.
  EXPECT_TRUE(component->getOutPortNames() == std::vector<std::string>{"out"});
  // Destruction is final: a later start is ignored without an exception.
  component->start();
  EXPECT_FALSE(component->isRunning());
}

TEST(LifeCycle, APositiveTimebaseRefreshesWhileActive) {
  struct Counting : Manipulator {
    using Manipulator::Manipulator;
    std::mutex mutex;
    std::condition_variable refreshed;
    int count = 0;
    // The lock guards count, which the test thread reads in its wait predicate while refreshes
    // arrive.
    void refreshCurrentValue() override {
      std::lock_guard lock(mutex);
      ++count;
      refreshed.notify_all();
    }
  };
  auto component = std::make_shared<Counting>("timed");
  component->setTimebase(0.01);
  component->start();
  std::unique_lock lock(component->mutex);
  // The predicate copes with spurious wake-ups and with refreshes that came before the wait. Ten
  // seconds is only the upper limit; the wait ends at the third refresh.
  EXPECT_TRUE(component->refreshed.wait_for(lock, std::chrono::seconds(10), [&] { return component->count >= 3; }));
  // Released before stop, because a refresh under way needs this mutex to finish. Were stop to
  // wait for that refresh with the lock still held, neither could go on.
  lock.unlock();
  component->stop();
}

}  // namespace
}  // namespace corvane::dataflow
