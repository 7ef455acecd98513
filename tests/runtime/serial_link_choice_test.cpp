// How a controller chooses a SECS-I line: a port below 128 is a serial port index whose device
// the engine property "serial{port}" names, else the system's list; the link is the host on the
// active side, the equipment on the passive one, and says so in its description. A port that
// names no device makes no link and says which setting to give.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/equipment_link_controller.h"
#include "engine/runtime/link_settings.h"
#include "engine/secs/secs1/secs1_front.h"
#include "engine/secs/secs1/serial_port.h"
#include "engine/secs/secs_exception.h"
#include "tests/secs/secs1/pty_pair.h"

namespace corvane::runtime::test {
namespace {

class SerialLinkChoice : public ::testing::Test {
 protected:
  void TearDown() override {
    // An empty name counts as none.
    for (int port : {7, 8}) embedding::EngineProperties::global().set("serial" + std::to_string(port), "");
  }
  secs::secs1::test::PtyPair cable;
};

TEST_F(SerialLinkChoice, ThePortsSettingNamesTheDeviceElseTheSystemsList) {
  embedding::EngineProperties::global().set("serial7", cable.first());
  EXPECT_EQ(serialDevice(7), cable.first());
  const auto listed = secs::secs1::SerialPort::portNames();
  EXPECT_EQ(serialDevice(0), listed.empty() ? "" : listed.front());
  EXPECT_EQ(serialDevice(static_cast<std::int32_t>(listed.size())), "") << "one past the list names nothing";
  EXPECT_EQ(serialDevice(-1), "");
}

TEST_F(SerialLinkChoice, APortWithoutADeviceNamesTheSettingToGive) {
  LinkSettings settings;
  settings.deviceId = 1;
  try {
    (void)makeSerialLink(settings, LinkRole::Active, 100);
    FAIL() << "no device, no link";
  } catch (const secs::SecsException& error) {
    EXPECT_NE(std::string(error.what()).find("\"serial100\""), std::string::npos) << error.what();
  }
}

TEST_F(SerialLinkChoice, AnActivePortBelow128OpensTheHostsSerialLink) {
  embedding::EngineProperties::global().set("serial8", cable.first());
  const auto tool = std::make_shared<EquipmentLinkController>();
  tool->setDeviceId(1);
  tool->setBaudRate(9600);
  tool->enableAutoconnect();
  tool->setActivePort(8);
  const auto link = tool->activeLink();
  const auto* serial = dynamic_cast<const secs::secs1::Secs1Front*>(link.get());
  ASSERT_NE(serial, nullptr) << "a serial port index makes a SECS-I link, not HSMS";
  EXPECT_TRUE(serial->isHost());
  EXPECT_EQ(serial->baudRate(), 9600);
  ASSERT_TRUE(link->getSessionManager()) << "the line opens at once, with no select";
  EXPECT_EQ(CorvaneController::getWrapperDescription(link), "SECSI://Host:" + cable.first());
  EXPECT_NE(tool->toString().find(" Using a SECSI\n"), std::string::npos) << tool->toString();
  // A new baud rate opens the line again at that speed.
  tool->setBaudRate(19200);
  const auto* faster = dynamic_cast<const secs::secs1::Secs1Front*>(tool->activeLink().get());
  ASSERT_NE(faster, nullptr);
  EXPECT_EQ(faster->baudRate(), 19200);
  tool->disconnect();
}

}  // namespace
}  // namespace corvane::runtime::test
