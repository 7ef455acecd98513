// The bridge's process set-up and its GEM controller: getWrapper loads the configuration file of
// the working directory, registers with the controller, and every model the controller installs
// is relinked. A program of its own: the controller and the file must exist before the process's
// one bridge is made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/bridge/native_wrapper.h"
#include "engine/broker/topic_broker.h"
#include "engine/dataflow/value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_host_model.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/host_id_bean.h"

namespace corvane::bridge {
namespace {

class GemModelLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = std::filesystem::temp_directory_path() / ("bridge-setup-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(directory_);
    std::ofstream(directory_ / "QuintaraConfiguration.properties") << "# set by the test\nbridge.test.key = from the file\n";
    embedding::EngineProperties::global().set("user.dir", directory_.string());

    controller_ = std::make_shared<runtime::CorvaneGEMController>();
    controller_->setControllerName("LinkTool");
    wrapper_ = NativeWrapper::getWrapper(nullptr, "LinkTool");
  }

  static void TearDownTestSuite() {
    controller_->destroy();
    std::filesystem::remove_all(directory_);
  }

  static inline std::filesystem::path directory_;
  static inline std::shared_ptr<runtime::CorvaneGEMController> controller_;
  static inline std::shared_ptr<NativeWrapper> wrapper_;
};

TEST_F(GemModelLink, SetUpLoadsTheConfigurationFileOfTheWorkingDirectory) {
  EXPECT_EQ(embedding::EngineProperties::global().get("bridge.test.key"), "from the file");
}

TEST_F(GemModelLink, ModelInstalledByTheControllerBecomesTopics) {
  ASSERT_EQ(wrapper_->getControllerName(), "LinkTool");
  gem::GemHostModel model;
  model.addVID("Chamber.Temp", 7, 2, 54);
  controller_->setGemHostModel(model);

  const auto bean = controller_->getHostIDBean();
  ASSERT_TRUE(bean);
  bean->publishValue("VID.Chamber.Temp", dataflow::ValueObject::getValueObject(int64_t{42}));
  // Model item topics keep the name's dots.
  EXPECT_EQ(broker::TopicBroker::getInstance().get("linktool/variables/vid/chamber.temp")->getLongValue(), 42);
}

}  // namespace
}  // namespace corvane::bridge
