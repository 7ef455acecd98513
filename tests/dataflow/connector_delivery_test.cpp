// Delivery from data sources through connectors: current values, filters, order, loops and
// update responses.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source.h"
#include "recording_target.h"

namespace corvane::dataflow {
namespace {

using testing_support::RecordingTarget;
using VO = ValueObjectInterface;

// Checks what a connector lets through between a writable data source and its target, and what it
// reports when it does not. Most tests link the fixture's output to its recording target, push
// values made by text(), then compare the texts received with the connector's last update status.
// Separate tests join two sources into a cycle to see the time-to-live end it. Update responses
// may arrive from a worker thread, so they are collected by a listener that can be waited on.
ValueObjectPtr text(const std::string& value, int32_t quality = VO::QUALITY_GOOD) {
  auto object = std::make_shared<StringValueObject>(value);
  object->setQuality(quality);
  return object;
}

// GoogleTest builds a new fixture for each test, so no connector, stored value or recorded text
// carries over.
class Delivery : public testing::Test {
 protected:
  std::shared_ptr<DataSource::Writable> output = DataSource::Writable::create("out");
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();

  // Pass false when only later pushes should count. The default also offers the target whatever
  // the output holds at that moment.
  std::shared_ptr<Connector> connect(bool sendCurrentValue = true) {
    auto connector = makeConnector(target, "record");
    output->addConnector(connector, sendCurrentValue);
    return connector;
  }
};

TEST_F(Delivery, AFreshOutputsInitialValueReachesNoConnector) {
  EXPECT_EQ(output->getValueObject()->getQuality(), VO::QUALITY_INITIAL);
  connect();
  // Initial quality is held back on both routes: as the current value while connecting, and here
  // as an explicit push.
  output->setValueObject(text("initial again", VO::QUALITY_INITIAL));
  EXPECT_TRUE(target->values().empty());
}

TEST_F(Delivery, TheFirstConnectorGetsTheCurrentValueAtOnce) {
  output->setValueObject(text("before"));
  connect();
  EXPECT_EQ(target->texts(), std::vector<std::string>{"before"});
  EXPECT_EQ(output->getStringValue(), "before");
}

TEST_F(Delivery, UnchangedValuesAreSkippedUnlessMarkedAlwaysSend) {
  auto connector = connect(false);
  connector->setSendOnlyChangedValues(true);
  output->setValueObject(text("a"));
  output->setValueObject(text("a"));
  // The status belongs to the latest push, so it is read before the next one overwrites it.
  EXPECT_EQ(connector->getLastUpdateStatus(), Connector::VALUE_NOT_CHANGED);
  auto again = text("a");
  // The mark sits on the value and not on the connector. It lets an equal text past the
  // changed-value filter once, and the filter stays on.
  again->setAlwaysSend(true);
  output->setValueObject(again);
  output->setValueObject(text("b"));
  EXPECT_EQ(target->texts(), (std::vector<std::string>{"a", "a", "b"}));
  // Four pushes were made and the second was skipped, so skipped values do not count as updates.
  EXPECT_EQ(connector->getUpdateCount(), 3);
}

TEST_F(Delivery, ThePlainDefaultIsToSendOnlyChangedValues) {
  auto connector = connect(false);
  EXPECT_TRUE(connector->getSendOnlyChangedValues());
  // The connector has no setting of its own here, so it follows the source's default even when
  // that changes after connecting.
  output->setSendOnlyChangedValuesDefault(false);
  EXPECT_FALSE(connector->getSendOnlyChangedValues());
}

TEST_F(Delivery, DeadbandAndHeartbeatDecideWhatCountsAsChanged) {
  auto connector = connect(false);
  connector->setDeadband(0.5);
  // The heartbeat reads the time stamped on the values, so the test can move through seconds
  // without sleeping.
  auto at = [](double value, int64_t millis) {
    auto object = std::make_shared<DoubleValueObject>(value);
    object->setTimeMillis(millis);
    return object;
  };
  output->setValueObject(at(1.0, 1000));
  output->setValueObject(at(1.3, 2000));  // within the deadband
  // The interval is in seconds while the stamps are in milliseconds: 5000 - 1000 is too short for
  // 5.0, and 7000 - 1000 is enough.
  connector->setHeartbeat(5.0);
  output->setValueObject(at(1.3, 5000));  // 4 s after the last sent: no heartbeat yet
  output->setValueObject(at(1.3, 7000));  // 6 s: the heartbeat is due
  output->setValueObject(at(1.6, 7100));  // within the deadband of the 1.3 just sent
  output->setValueObject(at(1.9, 7200));
  EXPECT_EQ(target->texts(), (std::vector<std::string>{"1", "1.3", "1.9"}));
}

TEST_F(Delivery, TheQualityWindowHoldsValuesBack) {
  struct Case {
    int32_t betterThan, worseThan, quality, status;
  };
  // A lower number is a better quality. 1600 fails a limit of 0 as inadequate, and 0 fails a lower
  // bound of 1600 as inadmissible. The bound itself passes, as the third case shows. A better-than
  // limit of -1 turns away even quality 0, with the inadmissible status and not the inadequate
  // one.
  for (const Case& c : {Case{0, 0, 1600, Connector::INADEQUATE_QUALITY},
                        Case{99999, 1600, 0, Connector::INADMISSIBLE_QUALITY},
                        Case{99999, 1600, 1600, Connector::SUCCESS},
                        Case{-1, 0, 0, Connector::INADMISSIBLE_QUALITY}}) {
    // Made directly, the connector has no threshold yet, so the first setting holds.
    auto connector = std::make_shared<PropertyConnector>(target, "record",
                                                         target->getPropertyTable().find("record")->call);
    connector->setSendIfQualityIsBetterThan(c.betterThan);
    connector->setSendIfQualityIsWorseThan(c.worseThan);
    auto source = DataSource::Writable::create("case");
    source->addConnector(connector, false);
    source->setValueObject(text("q", c.quality));
    EXPECT_EQ(connector->getLastUpdateStatus(), c.status) << c.betterThan << " " << c.quality;
  }
}

TEST_F(Delivery, AThresholdSetAtCreationStaysUnlessTheTargetIsAnIdleDataSource) {
  auto toObject = connect(false);
  EXPECT_EQ(toObject->getSendIfQualityIsBetterThan(), 0);
  toObject->setSendIfQualityIsBetterThan(2000);
  toObject->setPassQuality(Connector::PASS_ALL_VALUES);
  // The preset replaces the threshold with 99999, so the 2000 set before it does not remain.
  EXPECT_EQ(toObject->getSendIfQualityIsBetterThan(), 99999);  // presets still apply: no data source

  auto running = DataSource::Writable::create("running");
  auto toRunning = makeConnector(running, "valueInput");
  EXPECT_EQ(toRunning->getSendIfQualityIsBetterThan(), 0);
  // For a source made by create(), neither this setter nor the preset after it moves the threshold
  // from the 0 it got when the connector was made.
  toRunning->setSendIfQualityIsBetterThan(2000);
  toRunning->setPassQuality(Connector::PASS_BAD_VALUES);
  EXPECT_EQ(toRunning->getSendIfQualityIsBetterThan(), 0);

  // Built directly and not through create(), this source counts as idle, so the setter and then
  // the preset both take effect.
  auto idle = std::make_shared<DataSource::Writable>("idle");
  auto toIdle = makeConnector(idle, "valueInput");
  toIdle->setSendIfQualityIsBetterThan(2000);
  EXPECT_EQ(toIdle->getSendIfQualityIsBetterThan(), 2000);
  toIdle->setPassQuality(Connector::PASS_BAD_VALUES);
  EXPECT_EQ(toIdle->getSendIfQualityIsBetterThan(), 99999);
  // Passing bad values means the window from 1600 to 99999, the same one that refuses quality 0 in
  // the quality window test.
  EXPECT_EQ(toIdle->getSendIfQualityIsWorseThan(), 1600);
}

TEST_F(Delivery, ConnectorsDeliverInPriorityOrder) {
  std::vector<std::string> order;
  struct Named : ConnectionTarget {
    // Points at the vector local to the test, so all targets write into one shared sequence.
    std::vector<std::string>* order;
    std::string name;
    std::string getTargetName() const override { return name; }
    void take(const ValueChangedEvent&) { order->push_back(name); }
    const PropertyTable& getPropertyTable() const override {
      // The table holds member pointers and no instance, so one static copy serves every Named
      // object.
      static const PropertyTable table = PropertyTable().addInPort("take", &Named::take);
      return table;
    }
  };
  std::vector<std::shared_ptr<Named>> targets;
  // Added in the order c, a, b, so a result of a, b, c can come only from the priorities.
  for (auto [name, priority] : {std::pair{"c", 30}, std::pair{"a", 10}, std::pair{"b", 20}}) {
    auto named = std::make_shared<Named>();
    named->order = &order;
    named->name = name;
    targets.push_back(named);
    auto connector = makeConnector(named, "take");
    connector->setPriority(priority);
    output->addConnector(connector, false);
  }
  // This second connector to "c" sets no priority. It is given the highest one present plus one,
  // 30 + 1, and so "c" ends the list twice.
  auto last = makeConnector(targets[0], "take");
  output->addConnector(last, false);
  EXPECT_EQ(last->getPriority(), 31);  // after the last one
  output->setValueObject(text("x"));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "c"}));
}

TEST_F(Delivery, ConnectionMisuseIsRefusedWithTheFrameworksTexts) {
  // Only BadParameterException is caught. A call that throws nothing is reported here, and another
  // exception type escapes and fails the test.
  auto expectFailure = [](auto call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no failure for " << message;
    } catch (const BadParameterException& failure) {
      EXPECT_EQ(failure.what(), message);
    }
  };
  auto connector = connect(false);
  expectFailure([&] { output->addConnector(nullptr); }, "Connector is Null");
  expectFailure([&] { output->addConnector(connector); }, "Duplicate Connection");
  expectFailure([&] { output->addConnector(makeConnector(output, "valueInput")); },
                "Added \"out\" to itself.");
  auto other = DataSource::Writable::create("other");
  // The connector still belongs to output at this point. This check and the duplicate check above
  // both depend on that, so they must come before the removal.
  expectFailure([&] { other->addConnector(connector); }, "Source already set.");
  output->removeConnector(connector);
  expectFailure([&] { output->removeConnector(connector); }, "Not connected to this connector");
  expectFailure([&] { makeConnector(target, "missing"); }, "No method matching \"missing\" in \"recorder\"");
  expectFailure([&] { makeConnector(nullptr, "record"); }, "Target Cannot be null");
}

TEST_F(Delivery, AMissingValueIsAnUpdateFailure) {
  auto connector = connect(false);
  try {
    // The event is handed straight to the connector, which bypasses the source and lets the
    // exception reach the test.
    connector->valueChanged(std::make_shared<ValueChangedEvent>(output, nullptr));
    FAIL() << "no failure";
  } catch (const ORVOUpdateFailedException& failure) {
    EXPECT_STREQ(failure.what(), "Null Value");
    // The status is recorded even though the call ends in an exception.
    EXPECT_EQ(connector->getLastUpdateStatus(), Connector::NULL_VALUE);
  }
}

TEST_F(Delivery, AFailingTargetDoesNotStopTheOtherConnectors) {
  struct Failing : ConnectionTarget {
    std::string getTargetName() const override { return "failing"; }
    void take(const ValueChangedEvent&) { throw std::runtime_error("broken target"); }
    const PropertyTable& getPropertyTable() const override {
      static const PropertyTable table = PropertyTable().addInPort("take", &Failing::take);
      return table;
    }
  };
  auto failing = std::make_shared<Failing>();
  auto first = makeConnector(failing, "take");
  output->addConnector(first, false);
  connect(false);
  // The push returns normally although the first target throws. The failure shows only in that
  // connector's status, and the connector added after it is still served.
  output->setValueObject(text("v"));
  EXPECT_EQ(first->getLastUpdateStatus(), Connector::UPDATE_FAILED);
  EXPECT_EQ(target->texts(), std::vector<std::string>{"v"});
  // Called directly, the connector does throw, with the target's runtime_error turned into its own
  // exception type. The new text "w" keeps the changed-value filter out of the matter.
  EXPECT_THROW(first->valueChanged(std::make_shared<ValueChangedEvent>(output, text("w"))),
               ORVOUpdateFailedException);
}

TEST_F(Delivery, PushingTheStoredValueAgainNeverLooksLikeALoop) {
  auto connector = connect(false);
  // Without this the repeated pushes would be dropped as unchanged and the count would prove
  // nothing.
  connector->setSendOnlyChangedValues(false);
  output->setValueObject(text("kept"));
  for (int i = 0; i < 3 * 200; ++i) output->updateListeners();
  // One delivery from setValueObject and 600 from updateListeners. Pushing the same stored object
  // must not use up its time-to-live, or a later round would end in TTL_EXPIRED.
  EXPECT_EQ(target->values().size(), 601u);
  EXPECT_EQ(connector->getLastUpdateStatus(), Connector::SUCCESS);
}

TEST_F(Delivery, ReadersSeeAValueStoredWhileNothingIsPushed) {
  connect(false);
  output->setValueObject(text("pushed"));
  // Hard suspension stops the push but not the storing, so the reader and the target may hold
  // different values from here on.
  output->setHardSuspended(true);
  output->setValueObject(text("stored"));
  EXPECT_EQ(output->getStringValue(), "stored");
  EXPECT_EQ(target->texts(), std::vector<std::string>{"pushed"});
}

TEST_F(Delivery, TheLastConnectorIsRecordedOnTheEvent) {
  auto connector = connect(false);
  output->setValueObject(text("v"));
  // The target copies the connector from the event it receives, so this shows that the connector
  // enters itself before calling the target.
  EXPECT_EQ(target->lastConnector(), connector);
}

TEST_F(Delivery, AConditionFiltersNumbersOrTexts) {
  auto connector = connect(false);
  connector->setSendOnlyChangedValues(false);
  connector->setCondition(">=");
  connector->setValueString("10");
  // As text, "9" sorts after "10" and would pass. Its absence from the result shows that two
  // numeric texts are compared as numbers.
  for (const char* value : {"9", "10", "11.5", "abc"}) output->setValueObject(text(value));
  EXPECT_EQ(target->texts(), (std::vector<std::string>{"10", "11.5", "abc"}));  // "abc" >= "10" as text
  EXPECT_EQ(connector->getSequenceNumber() > 0, true);
  connector->setCondition("<>");
  connector->setValueString("x");
  output->setValueObject(text("x"));
  // The value equals the comparison text, so "<>" refuses it and the status names the filter as
  // the reason.
  EXPECT_EQ(connector->getLastUpdateStatus(), Connector::FAILED_FILTER);
}

TEST(ConnectorLoop, TheTimeToLiveStopsACycleAndTheConnectorProtectsItself) {
  auto a = DataSource::Writable::create("a");
  auto b = DataSource::Writable::create("b");
  auto aToB = makeConnector(b, "valueInput");
  auto bToA = makeConnector(a, "valueInput");
  // Both filters have to be off. Otherwise the second arrival of the same text would be dropped as
  // unchanged and the time-to-live would never run out.
  aToB->setSendOnlyChangedValues(false);
  bToA->setSendOnlyChangedValues(false);
  a->addConnector(aToB, false);
  b->addConnector(bToA, false);
  try {
    // The whole cycle runs inside this call. Unlike a failure in a target, an expired time-to-live
    // travels back out to the caller.
    a->setValueObject(text("ping"));
    FAIL() << "the loop was not stopped";
  } catch (const ORVOUpdateFailedException& failure) {
    EXPECT_STREQ(failure.what(), "TTL Expired");
    EXPECT_EQ(failure.getStatus(), Connector::TTL_EXPIRED);
  }
  // One of the two connectors found the loop and now sends only changed values.
  int protectedConnectors = (aToB->getLastUpdateStatus() == Connector::TTL_EXPIRED) +
                            (bToA->getLastUpdateStatus() == Connector::TTL_EXPIRED);
  // Which connector meets the limit is left open, but it must be exactly one, so the other keeps
  // its settings.
  EXPECT_EQ(protectedConnectors, 1);
  EXPECT_TRUE(aToB->getSendOnlyChangedValues() || bToA->getSendOnlyChangedValues());
  // A new value flows again and stops at the protected connector instead of looping.
  EXPECT_NO_THROW(a->setValueObject(text("pong")));
  // Whichever connector is protected, "pong" is new to it and passes once. Only its return is
  // stopped, so b still ends up with the value.
  EXPECT_EQ(b->getStringValue(), "pong");
}

TEST(ConnectorLoop, AConnectorThatSendsOnlyChangesStopsPassingAnything) {
  auto a = DataSource::Writable::create("a");
  auto b = DataSource::Writable::create("b");
  auto aToB = makeConnector(b, "valueInput");
  auto bToA = makeConnector(a, "valueInput");
  a->addConnector(aToB, false);
  b->addConnector(bToA, false);
  // Always-send values defeat the changed-value filter, so only the time-to-live ends the cycle.
  auto ping = text("ping");
  ping->setAlwaysSend(true);
  EXPECT_THROW(a->setValueObject(ping), ORVOUpdateFailedException);
  // The test does not fix which connector hits the limit, so it picks the one whose status says
  // so.
  const auto& looped = aToB->getLastUpdateStatus() == Connector::TTL_EXPIRED ? aToB : bToA;
  // This connector already sent only changes, so that protection was used up. The limit of -1 is
  // the stronger one, refusing even quality 0 as in the quality window test.
  EXPECT_EQ(looped->getSendIfQualityIsBetterThan(), -1);
}

// Collects outcomes under a mutex because they may come from a worker as well as from the pushing
// thread.
class ResponseRecorder : public UpdateResponseListener {
 public:
  void updateResponse(const ValueChangedEvent&, bool succeeded) override {
    std::lock_guard lock(mutex_);
    outcomes_.push_back(succeeded);
    changed_.notify_all();
  }
  // Waits until at least count outcomes exist in total, not count new ones. After ten seconds it
  // returns what there is, so a lost response fails the comparison and does not hang the run.
  std::vector<bool> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return outcomes_.size() >= count; });
    return outcomes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> outcomes_;
};

TEST_F(Delivery, AnUpdateResponseIsToldOnceForEveryPush) {
  auto connector = connect(false);
  auto responses = std::make_shared<ResponseRecorder>();
  output->updateListeners(text("x"), responses);
  output->updateListeners(text("x"), responses);  // unchanged: not delivered
  // The delivery runs on a worker, the refusal on this thread: either may be heard first.
  std::vector<bool> outcomes = responses->waitFor(2);
  // Sorting puts false before true and so removes the arrival order from the comparison.
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
  EXPECT_EQ(target->texts(), std::vector<std::string>{"x"});
  output->updateListeners(text("bad", VO::QUALITY_BAD), responses);  // outside the window
  // The first two outcomes have already been waited for, so the third can only belong to this
  // push.
  EXPECT_EQ(responses->waitFor(3).back(), false);
  auto lonely = DataSource::Writable::create("lonely");
  lonely->updateListeners(text("y"), responses);
  // With no connector there is nothing to refuse the value, and the response reports success.
  EXPECT_EQ(responses->waitFor(4).back(), true);
}

}  // namespace
}  // namespace corvane::dataflow
