// The recipe manager's switch: a "corvane.recipemanager" that is not a number leaves the feature
// off, so a named controller gets no recipe settings. A process of its own, as the switch is read
// once.
#include <gtest/gtest.h>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/recipes/recipe_components.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

TEST(RecipeSwitch, AnUnreadableSwitchLeavesTheFeatureOff) {
  embedding::EngineProperties::global().set("corvane.recipemanager", "on");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(recipes::RecipeComponents::enabled());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("corvane.recipemanager"), std::string::npos);
  const auto tool = std::make_shared<TestTool>();
  tool->setControllerName("RecipesOffTool");
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  EXPECT_FALSE(root->getInstance(recipes::RecipeComponents::extensionName("RecipesOffTool")));
  EXPECT_FALSE(root->getInstance(recipes::RecipeComponents::baseDirectoryName("RecipesOffTool")));
}

}  // namespace
}  // namespace corvane::runtime::test
