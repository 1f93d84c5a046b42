#include "StoreTest.h"

namespace bk {
namespace {

using SetupValuesTest = test::StoreTest;

TEST_F(SetupValuesTest, HoldsEveryKeyInItsOneTextFormAndAnnouncesNothing) {
  auto& s = load();
  s.snowmanScale.set(0.42);
  s.lightsBulbScale.set(1.0);
  s.wreathTrims.set({WreathTrim::pinecones, WreathTrim::berries, WreathTrim::goldLeaf});
  s.wrapChosen.set({"Mail", "Notes"});
  s.treeRibbon.set(false);
  s.focusMinutes.set(-5);
  const int& changes = countChanges();
  const SetupValues v = s.setupValues();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(v.size(), 115u);
  for (const char* key : kSetupKeys) EXPECT_TRUE(v.count(key)) << key;
  EXPECT_EQ(v.at("snowmanScale"), "0.42");
  EXPECT_EQ(v.at("snowmanSnow"), "1.0");
  EXPECT_EQ(v.at("lightsBulbScale"), "1.00");
  EXPECT_EQ(v.at("wreathTrims"), "berries,goldLeaf,pinecones");
  EXPECT_EQ(v.at("wrapChosen"), "Mail\nNotes");
  EXPECT_EQ(v.at("treeRibbon"), "0");
  EXPECT_EQ(v.at("focusMinutes"), "-5");
  EXPECT_EQ(v.at("treeSize"), "medium");
  EXPECT_EQ(v.at("houseName"), "Home");
}

}  // namespace
}  // namespace bk
