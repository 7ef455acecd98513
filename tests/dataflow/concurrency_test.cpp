// Values set on one thread while connectors come and go on another. Meant to run under
// ThreadSanitizer as well as the sanitizers of the usual build.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/manipulator.h"
#include "recording_target.h"

namespace corvane::dataflow {
namespace {

// Stresses one output from three threads. The main thread sets numbered values, one thread keeps
// linking and unlinking a second target, and another keeps reading the output and the root
// container. A steady connector, linked before any thread starts, must still receive every number
// once and in order.
TEST(DataflowConcurrency, ValuesFlowWhileConnectorsAreAddedAndRemoved) {
  auto output = DataSource::Writable::create("busy");
  auto steady = std::make_shared<testing_support::RecordingTarget>();
  auto steadyConnector = makeConnector(steady, "record");
  steadyConnector->setSendOnlyChangedValues(false);
  // False means the current value is not sent on connecting, so the target counts only values set
  // in the loop.
  output->addConnector(steadyConnector, false);

  constexpr int kValues = 2000;
  std::atomic<bool> done{false};
  std::jthread linker([&] {
    auto target = std::make_shared<testing_support::RecordingTarget>();
    while (!done) {
      auto connector = makeConnector(target, "record");
      output->addConnector(connector);
      (void)output->getValueObject();
      output->removeConnector(connector);
    }
  });
  std::jthread reader([&] {
    while (!done) {
      (void)output->getStringValue();
      (void)output->isSuspended();
      (void)DataSourceContainer::getRootContainer()->getInstance("concurrency");
    }
  });
  auto component = std::make_shared<Manipulator>("concurrency");
  DataSourceContainer::getRootContainer()->addComponent(component, "concurrency");
  for (int i = 0; i < kValues; ++i) output->setValueObject(LongValueObject::ofInt(i));
  // Both loops test only this flag, so it has to be set before the joins, which would otherwise
  // wait for ever.
  done = true;
  linker.join();
  reader.join();
  DataSourceContainer::getRootContainer()->removeComponent("concurrency");

  std::vector<ValueObjectPtr> values = steady->values();
  // Fatal on a mismatch, because the loop below indexes up to kValues - 1.
  ASSERT_EQ(values.size(), static_cast<size_t>(kValues));
  for (int i = 0; i < kValues; ++i) EXPECT_EQ(values[static_cast<size_t>(i)]->getLongValue(), i);
}

}  // namespace
}  // namespace corvane::dataflow
