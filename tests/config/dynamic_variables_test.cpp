/*
 * Checks the process-wide variable store. Absent keys read as empty or zero values. A write
 * replaces both the value and its kind, so reading the key as another kind throws
 * std::logic_error. Destroying the singleton makes the next instance() start empty.
 */
#include "config/dynamic_variables.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class DynamicVariablesTest : public ::testing::Test {
 protected:
  // Every test reaches the same instance(), so destroying it after each test keeps one test's
  // values out of the next.
  void TearDown() override { CDynamicVariables::destroyInstance(); }
};

TEST_F(DynamicVariablesTest, AbsentKeysReadAsEmptyValues) {
  const CDynamicVariables& store = CDynamicVariables::instance();
  EXPECT_EQ(store.getString("x"), "");
  EXPECT_EQ(store.getInt("x"), 0);
  EXPECT_FALSE(store.getBool("x"));
  EXPECT_TRUE(store.getMap("x").empty());
  EXPECT_FALSE(store.has("x"));
}

TEST_F(DynamicVariablesTest, WritingReplacesValueAndKind) {
  CDynamicVariables& store = CDynamicVariables::instance();
  store.setInt("k", 5);
  EXPECT_EQ(store.getInt("k"), 5);
  EXPECT_THROW(store.getString("k"), std::logic_error);
  EXPECT_THROW(store.getBool("k"), std::logic_error);
  EXPECT_THROW(store.getMap("k"), std::logic_error);
  store.setString("k", "text");
  EXPECT_EQ(store.getString("k"), "text");
  EXPECT_THROW(store.getInt("k"), std::logic_error);
  store.setMap("k", {{"0", "demo"}});
  EXPECT_EQ(store.getMap("k"), (CDynamicVariables::StringMap{{"0", "demo"}}));
  store.setBool("k", true);
  EXPECT_TRUE(store.getBool("k"));
}

TEST_F(DynamicVariablesTest, DestroyedStoreComesBackEmpty) {
  CDynamicVariables::instance().setString("GameDataPath", "/games/a");
  CDynamicVariables::destroyInstance();
  EXPECT_FALSE(CDynamicVariables::instance().has("GameDataPath"));
}

}  // namespace
}  // namespace velmora
