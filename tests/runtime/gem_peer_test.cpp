// The GEM host controller against the third-party GEM equipment (run by its own python on
// 127.0.0.1): the start-up configures the equipment as the model says, which the equipment's own
// account of the exchange confirms; its event reports land in the host ID bean's data sources
// under the model's names and in the formats the equipment sent; an alarm it sets reaches the
// alarm data sources. Skipped, with the reason, where the equipment is not there.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/secs_format_value_object.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/test_tool.h"
#include "tests/support/third_party_equipment.h"

namespace corvane::runtime::test {
namespace {

using corvane::test::kWaferModel;
using corvane::test::ThirdPartyEquipment;

constexpr auto kPeerDeadline = 10s;

// Records the connection states the controller reports and waits for one with a deadline.
class Heard : public ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    states_.emplace_back(state, comment);
    changed_.notify_all();
  }
  std::optional<std::string> waitForState(std::int32_t state) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> comment;
    changed_.wait_for(lock, kPeerDeadline, [&] {
      for (const auto& [seen, text] : states_) {
        if (seen == state) comment = text;
      }
      return comment.has_value();
    });
    return comment;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::int32_t, std::string>> states_;
};

// Records the JSON texts written to one data source, on the writing thread, and waits for one
// that a test asks for.
class TextWatch : public dataflow::ConnectionTarget {
 public:
  std::string getTargetName() const override { return "watch"; }
  const dataflow::PropertyTable& getPropertyTable() const override {
    static const dataflow::PropertyTable table = dataflow::PropertyTable().addInPort("record", &TextWatch::record);
    return table;
  }
  void record(const dataflow::ValueChangedEvent& event) {
    const std::lock_guard lock(mutex_);
    texts_.push_back(nlohmann::json::parse(event.getValueObject()->getStringValue(), nullptr, false));
    changed_.notify_all();
  }

  // The first text for which `wanted` holds among those written after the one the last wait
  // returned.
  std::optional<nlohmann::json> waitForNext(const std::function<bool(const nlohmann::json&)>& wanted) {
    std::unique_lock lock(mutex_);
    std::optional<nlohmann::json> found;
    changed_.wait_for(lock, kPeerDeadline, [&] {
      for (; !found && next_ < texts_.size(); ++next_) {
        if (wanted(texts_[next_])) found = texts_[next_];
      }
      return found.has_value();
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> texts_;
  std::size_t next_ = 0;
};

class GemPeer : public ::testing::Test {
 protected:
  // Starts the equipment with `options` and the host against it; false (test skipped) when the
  // equipment is not there.
  bool start(std::vector<std::string> options) {
    equipment_.emplace(std::move(options));
    if (equipment_->unavailable()) return false;
    secs::TransactionSettings::instance().setTimeoutTick(10ms);
    secs::TransactionSettings::instance().setTimeoutResolution(10ms);
    dataflow::SimulationManager::getSimulationManager().setSimulating(false);
    tool->setControllerName(uniqueToolName());
    tool->setGemCompliant(true);
    tool->setStartupSettings({.spoolingPause = 1ms});
    tool->setActiveConnectionRetryInterval(60.0);
    tool->listeners().addConnectionStatusListener(heard);
    tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
    tool->setDeviceId(0);
    tool->setEquipmentHostName("127.0.0.1");
    tool->setActivePort(equipment_->port());
    tool->setGemHostModelJSON(kWaferModel);
    tool->init();
    tool->start();
    return true;
  }
  // Watches a data source of the host ID bean from now on.
  std::shared_ptr<TextWatch> watch(const std::string& dataSource) {
    auto watcher = std::make_shared<TextWatch>();
    const auto source = tool->getHostIDBean()->getDataSource(dataSource);
    EXPECT_TRUE(source) << dataSource;
    if (source) source->addConnector(dataflow::makeConnector(watcher, "record"), false);
    watches_.push_back(watcher);
    return watcher;
  }
  void TearDown() override {
    tool->stop();
    tool->destroy();
  }

  ThirdPartyEquipment& equipment() { return *equipment_; }

  // The received item a variable's data source holds, or null.
  secs::SecsFormatPtr itemOf(const std::string& dataSource) {
    const auto source = tool->getHostIDBean()->getDataSource(dataSource);
    if (!source) return nullptr;
    const auto value = std::dynamic_pointer_cast<SecsFormatValueObject>(source->getValueObject());
    return value ? value->getSecsFormat() : nullptr;
  }
  nlohmann::json jsonOf(const std::string& dataSource) {
    const auto source = tool->getHostIDBean()->getDataSource(dataSource);
    return source ? nlohmann::json::parse(source->getStringValue(), nullptr, false) : nlohmann::json();
  }

  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();

 private:
  std::optional<ThirdPartyEquipment> equipment_;
  // Connectors hold their targets weakly.
  std::vector<std::shared_ptr<TextWatch>> watches_;
};

TEST_F(GemPeer, StartUpDefinesLinksAndEnablesWhatTheModelHolds) {
  if (!start({})) GTEST_SKIP() << *equipment().unavailable();

  const auto operational = heard->waitForState(0);
  ASSERT_TRUE(operational);
  EXPECT_EQ(*operational, "Tool IP Address:\"127.0.0.1\" Port:" + std::to_string(equipment().port()) + " Device ID:0");
  // The equipment's own lines, each naming what it accepted.
  for (const char* line :
       {"communicating", "control online onlack=0", "alarm report alid=9001 aled=128 enabled=True ackc5=0",
        "report defined rptid=4001 vids=[3001, 3002, 3003, 1001, 1004] drack=0",
        "event linked ceid=7501 rptids=[4001] lrack=0", "events enabled ceed=True ceids=[7501] erack=0"}) {
    EXPECT_TRUE(equipment().waitForLine(line)) << line;
  }
  EXPECT_TRUE(tool->isInitializationFlag());
}

TEST_F(GemPeer, EventValuesLandUnderTheModelsNamesInTheFormatsSent) {
  if (!start({"--emit-events", "3", "--rate", "50"})) GTEST_SKIP() << *equipment().unavailable();
  // The event's text is the last thing a decoded event writes.
  const auto events = watch("CEID.WaferProcessed");
  ASSERT_TRUE(equipment().waitForLine("emit start ceid=7501 count=3")) << "the equipment sent no events";
  EXPECT_TRUE(equipment().waitForLine("emit done ceid=7501 sent=3 acked=3 nak=0 unanswered=0"));
  using nlohmann::literals::operator""_json_pointer;
  const auto third = events->waitForNext([](const nlohmann::json& text) {
    return text.is_object() && text.value("/WaferProcessed/0/WaferReport/0/WaferSeq"_json_pointer, "") == "3";
  });
  ASSERT_TRUE(third) << "no event text with the third wafer";
  EXPECT_EQ(third->value("ceid", -1), 7501) << third->dump();
  EXPECT_EQ(third->value("/WaferProcessed/0/rptid"_json_pointer, -1), 4001) << third->dump();

  // Each variable under its model name, in the format the equipment sent, in the host ID bean
  // and in the event's text, in report order.
  struct Expected {
    const char* name;
    secs::FormatCode format;
  };
  const std::vector<Expected> variables = {{"WaferSeq", secs::FormatCode::U4},
                                           {"WaferID", secs::FormatCode::Ascii},
                                           {"FilmThickness", secs::FormatCode::F4},
                                           {"ChamberTemperature", secs::FormatCode::F4},
                                           {"ProcessedCount", secs::FormatCode::U4}};
  const auto& reported = (*third)["WaferProcessed"][0]["WaferReport"];
  ASSERT_EQ(reported.size(), variables.size()) << third->dump();
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const auto& [name, format] = variables[i];
    const auto item = itemOf(std::string("VID.") + name);
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(item->formatCode(), format) << name;
    EXPECT_TRUE(reported[i].contains(name)) << reported[i].dump();
    EXPECT_EQ(reported[i].value("type", -1), secs::formatNumber(format)) << reported[i].dump();
  }
  // The values of the last of the three events.
  EXPECT_EQ(itemOf("VID.WaferSeq")->getLongValue(), 3);
  EXPECT_EQ(itemOf("VID.WaferID")->getStringValue(), "W000003");
  EXPECT_NEAR(itemOf("VID.FilmThickness")->getDoubleValue(), 100.0, 5.0);
  EXPECT_EQ(itemOf("VID.ProcessedCount")->getLongValue(), 3);
  EXPECT_EQ(tool->getGemHostModel().getVID(3001)->getCurrentValue()->getLongValue(), 3);
  const auto report = jsonOf("RPTID.WaferReport");
  EXPECT_EQ(report.value("rptid", -1), 4001) << report.dump();
  EXPECT_EQ(report.value("/WaferReport/1/WaferID"_json_pointer, ""), "W000003") << report.dump();

  // The equipment sends its ids in the smallest unsigned format; the host now sends them so.
  const auto model = tool->getGemHostModel();
  EXPECT_EQ(model.getCeidSecsFormat(), 52);
  EXPECT_EQ(model.getRptidSecsFormat(), 52);
  EXPECT_EQ(model.getDataIdSecsFormat(), 51);
}

TEST_F(GemPeer, AnAlarmSetOnTheEquipmentReachesTheAlarmDataSources) {
  // A second between changes leaves the test time to read one state before the next.
  if (!start({"--alarm-every", "1"})) GTEST_SKIP() << *equipment().unavailable();
  // The alarm's text is written after its other data sources.
  const auto alarms = watch("Alarm");
  const auto action = [](const char* wanted) {
    return [wanted](const nlohmann::json& text) { return text.is_object() && text.value("action", "") == wanted; };
  };
  ASSERT_TRUE(equipment().waitForLine("alarm set alid=9001 s5f1=sent")) << "the equipment never reported the alarm";
  const auto set = alarms->waitForNext(action("set"));
  ASSERT_TRUE(set) << "no alarm text with the action set";
  EXPECT_EQ(set->value("alid", -1), 9001) << set->dump();
  EXPECT_EQ(set->value("alcd", -1), 2) << set->dump();
  EXPECT_EQ(set->value("altx", ""), "Chamber temperature above limit") << set->dump();

  const auto bean = tool->getHostIDBean();
  const auto alid = itemOf("Alarm.ALID");
  const auto altx = itemOf("Alarm.ALTX");
  ASSERT_TRUE(alid && altx && itemOf("Alarm.AlarmSet"));
  EXPECT_EQ(alid->getLongValue(), 9001);
  EXPECT_EQ(altx->getStringValue(), "Chamber temperature above limit");
  EXPECT_EQ(bean->getDataSource("Alarm.ALCD")->getLongValue(), 2);
  EXPECT_TRUE(itemOf("Alarm.AlarmSet")->getBoolValue());
  EXPECT_EQ(bean->getDataSource("ALID.ChamberOverTemp")->getLongValue(), 1);

  ASSERT_TRUE(alarms->waitForNext(action("clear"))) << "no alarm text with the action clear after the set";
  EXPECT_FALSE(itemOf("Alarm.AlarmSet")->getBoolValue());
  EXPECT_EQ(bean->getDataSource("ALID.ChamberOverTemp")->getLongValue(), 0);
}

}  // namespace
}  // namespace corvane::runtime::test
