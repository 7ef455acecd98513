// HostIDBean is the bean named "Variables" that holds one data source per item of the GEM host
// model, so that every variable, event, report and alarm value can become a topic. The GEM host
// controller owns it: it builds the data sources for each new model, takes them down for the
// next one and keeps the bean's connections to other components across that change. The
// dispatch threads publish while the application reads; building and taking down happen on the
// thread that installs a model, start or stop. Publishing leaves a value's quality as it is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/gem/gem_host_model.h"
#include "engine/runtime/publish_bean.h"

namespace corvane::runtime {

// The connections of the bean's data sources to and from other components, by data-source name.
struct HostIDConnections {
  struct Outgoing {
    std::string dataSource;
    std::weak_ptr<dataflow::ConnectionTarget> target;
    std::string inPort;
    bool sendOnlyChangedValues = true;
  };
  struct Incoming {
    std::string dataSource;
    std::weak_ptr<dataflow::DataSource> source;
    std::string outPort;
    std::string inPort;
    dataflow::ConnectorPtr connector;
  };
  std::vector<Outgoing> outgoing;
  std::vector<Incoming> incoming;
};

class HostIDBean : public PublishBean {
 public:
  // The five data sources every model has, with their formats (the ALID's is the model's).
  static constexpr std::string_view ALARM_ALCD = "Alarm.ALCD";
  static constexpr std::string_view ALARM_SET = "Alarm.AlarmSet";
  static constexpr std::string_view ALARM_ALTX = "Alarm.ALTX";
  static constexpr std::string_view ALARM_ALID = "Alarm.ALID";
  static constexpr std::string_view ALARM = "Alarm";

  // Only the model items are outputs; the bean's own value is none.
  explicit HostIDBean(std::string name = "Variables") : PublishBean(std::move(name)) {
    removeDataSource(std::string(PRIMARY_OUT_PORT));
  }

  std::string getClassName() const override { return "HostIDBean"; }

  // Creates the data source `name` when there is none; in deployment mode sets `value` on it.
  void registerValue(const std::string& name, const dataflow::ValueObjectPtr& value);
  // Sets `value` on `name` as it is; failures are logged.
  void publishValue(const std::string& name, dataflow::ValueObjectPtr value) override;
  // Told the name of each data source added while a model runs (an event the model lacks), once
  // it exists, so the topic bridge can give it a topic. Runs on the thread that adds it.
  using AddedDataSourceListener = std::function<void(const std::string& name)>;
  void setAddedDataSourceListener(AddedDataSourceListener listener);
  // registerValue for a data source that no model item made, then tells the listener.
  void addRunTimeValue(const std::string& name, const dataflow::ValueObjectPtr& value);
  // Registers `name` with the zero value of a format number, of quality 2000: an empty array
  // for a list, integer 0 for binary, boolean and the integer formats, 0.0 for the floating
  // formats, the empty text for every other number.
  void registerBadQuality(const std::string& name, int formatNumber);

  // A data source per item of `model` that has none yet, each of bad quality: variables (of their
  // value type), events, reports and traces (texts, reports and traces also "{name}.database"), the
  // five alarm data sources, alarms (booleans). Data sources that exist keep their values and
  // connections, so the items a replaced model shares with the new one go on without a gap. The
  // first failure ends the building (logged).
  void registerModel(const gem::GemHostModel& model);
  // Removes and destroys the data sources of `previous` that `current` has no item for; those of
  // events the model never held stay.
  void retireModel(const gem::GemHostModel& previous, const gem::GemHostModel& current);
  // Removes and stops every data source; the connections they had are answered, for restore.
  HostIDConnections takeDownModel();
  // Reconnects what takeDownModel answered to the data sources of the same names; connections
  // of names the new model lacks, or whose other end is gone, are dropped.
  void restoreConnections(const HostIDConnections& connections);

  std::string getControllerName() const;
  void setControllerName(const std::string& name);
  // The container named after the controller, made when missing.
  std::shared_ptr<dataflow::DataSourceContainer> getPublishedAccessorContainer() const;

 private:
  struct ModelItem {
    std::string dataSource;
    int formatNumber;
  };
  // Every data source a model gives the bean, in the order they are made.
  static std::vector<ModelItem> modelItems(const gem::GemHostModel& model);

  mutable std::mutex nameMutex_;
  std::string controllerName_;
  mutable std::mutex addedListenerMutex_;
  AddedDataSourceListener addedListener_;
};

}  // namespace corvane::runtime
