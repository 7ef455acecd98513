#include "engine/bridge/item_id.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::bridge {
namespace {

struct TopicForm {
  std::string path;
  std::string component;
  std::string port;
  std::size_t inPorts;
  std::string topic;
};

class TopicForms : public ::testing::TestWithParam<TopicForm> {};

TEST_P(TopicForms, PortBecomesTopic) {
  const TopicForm& row = GetParam();
  EXPECT_EQ(checkForCompatibilityChanges(row.path, row.component, row.port, row.inPorts), row.topic);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TopicForms,
    ::testing::Values(
        // Plain outputs and own values.
        TopicForm{"GEMHost/", "HostCommand", "Command", 3, "gemhost/hostcommand/command"},
        TopicForm{"GEMHost/", "HostCommand", "primaryoutport", 3, "gemhost/hostcommand/value"},
        TopicForm{"GEMHost/", "Clock", "valueInput", 1, "gemhost/clock"},
        TopicForm{"", "Top", "PrimaryOutPort", 0, "top"},
        TopicForm{"a/b/", "Comp", "Out", 0, "a/b/comp/out"},
        // Host ID bean outputs: dots become levels, other characters stay.
        TopicForm{"GEMHost/", "Variables", "VID.Temp(C)", 1, "gemhost/variables/vid/temp(c)"},
        TopicForm{"GEMHost/", "Variables", "CEID.LotStart", 1, "gemhost/variables/ceid/lotstart"},
        // Alarm components in a first-level container.
        TopicForm{"GEMHost/", "ALID.Door Open", "enabled", 2, "gemhost/alids/door open/enable"},
        TopicForm{"GEMHost/", "ALID.Door", "trigger", 2, "gemhost/alids/door/set"},
        TopicForm{"GEMHost/", "ALID.Door", "ALCD", 2, "gemhost/alids/door/alcd"},
        TopicForm{"GEMHost/", "ALID.Door", "last_trigger", 2, "gemhost/alids/door/last_trigger"},
        TopicForm{"GEMHost/", "CEID.DoorSetCEID", "trigger", 2, "gemhost/alids/door/setceid/trigger"},
        TopicForm{"GEMHost/", "CEID.DoorClearCEID", "enabled", 2, "gemhost/alids/door/clearceid/enabled"},
        // Event components.
        TopicForm{"GEMHost/", "CEID.LotStart", "trigger", 2, "gemhost/ceids/lotstart/trigger"},
        TopicForm{"GEMHost/", "CEID.Lot.Start", "Enabled", 2, "gemhost/ceids/lot/start/enabled"},
        // The greedy middle keeps everything up to the last ".trigger".
        TopicForm{"GEMHost/", "CEID.a.trigger", "trigger", 2, "gemhost/ceids/a/trigger/trigger"},
        // Variables: blanks become levels too.
        TopicForm{"GEMHost/", "VID.Chamber Temp", "valueInput", 1, "gemhost/vids/chamber/temp"},
        TopicForm{"my-tool/", "VID.x", "valueInput", 1, "my-tool/vids/x"},
        // A name outside the variable form keeps the plain form.
        TopicForm{"GEMHost/", "VID.Temp(C)", "valueInput", 1, "gemhost/vid/temp(c)"},
        // Only components directly in a first-level container take the compatibility forms.
        TopicForm{"a/b/", "ALID.Door", "trigger", 2, "a/b/alid/door/trigger"},
        TopicForm{"GEMHost/", "ALID.", "trigger", 2, "gemhost/alids//set"},
        TopicForm{"GEM Host/", "CEID.X", "trigger", 2, "gem host/ceids/x/trigger"},
        TopicForm{"GEM-Host/", "CEID.X", "trigger", 2, "gem-host/ceid/x/trigger"}));

TEST(CompatibilityRules, FirstMatchingRuleWins) {
  // "setceid.trigger" is tried before the general event trigger.
  EXPECT_EQ(applyCompatibilityRules("tool/ceid.xsetceid.trigger"), "tool/alids/x/setceid/trigger");
  EXPECT_EQ(applyCompatibilityRules("tool/ceid.x.trigger"), "tool/ceids/x/trigger");
}

TEST(CompatibilityRules, MiddlePartNeverSpansALineEnd) {
  EXPECT_EQ(applyCompatibilityRules("tool/alid.a\nb.trigger"), "tool/alid.a\nb.trigger");
}

TEST(CompatibilityRules, RuleTooShortForItsEndsDoesNotMatch) {
  EXPECT_EQ(applyCompatibilityRules("tool/alid.enabled"), "tool/alid.enabled");
}

}  // namespace
}  // namespace corvane::bridge
