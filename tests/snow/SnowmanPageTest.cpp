/*
 * Tests the snowman's settings page through its node tree and the store behind it. The fixture
 * opens the page with the snowman already opened in the store; each test then clicks labels or
 * presses slider ends and reads the result back from the store and, for some settings, from the
 * defaults. The tree is searched anew at each look, since the mound switch adds and removes a
 * slider.
 */
#include <gtest/gtest.h>

#include "snow/SnowmanPage.h"
#include "tree/PageFixture.h"

namespace bk {
namespace {

class SnowmanPageTest : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    store->opened.set({Day::snowman});
    open([this] { return ui::VStack(SnowmanPage(*store, ui::Color::white())); });
  }
  // Walks the tree depth first, so the size slider comes at 0 and, while the mound is on, the
  // mound slider at 1. The pointers are borrowed from the tree: call this again after the page
  // changes.
  std::vector<ui::SliderNode*> sliders() const {
    std::vector<ui::SliderNode*> found;
    std::function<void(ui::Node*)> walk = [&](ui::Node* n) {
      if (auto* s = dynamic_cast<ui::SliderNode*>(n)) found.push_back(s);
      for (auto& c : n->children) walk(c.get());
    };
    walk(stage.root());
    return found;
  }
  // Presses a slider at its very end (or start) and lets go.
  void pressSliderEnd(ui::SliderNode* slider, bool right) {
    const ui::Rect r = stage.absoluteFrame(slider);
    click({right ? r.x + r.w - 0.5 : r.x + 0.5, r.y + r.h / 2});
  }
};

TEST_F(SnowmanPageTest, SlidersSpanTheirRangesAndTheMoundSizeRowFollowsTheMound) {
  ASSERT_EQ(sliders().size(), 2u);
  EXPECT_TRUE(hasLabel("Snowman size"));
  for (int i = 0; i < 2; ++i) {
    const double lo = i == 0 ? 0.25 : 0.35, hi = i == 0 ? 0.62 : 1.0;
    EXPECT_EQ(sliders()[i]->lo, lo);
    EXPECT_EQ(sliders()[i]->hi, hi);
    // The right end is pressed last, which leaves each setting at its upper limit; the 0.62 looked
    // for in the defaults below comes from that.
    for (bool right : {false, true}) {
      pressSliderEnd(sliders()[i], right);
      const double stored = i == 0 ? store->snowmanScale() : store->snowmanSnow();
      EXPECT_NEAR(stored, right ? hi : lo, 1e-9) << i << right;
    }
  }
  EXPECT_NEAR(defaults->number("snowmanScale"), 0.62, 1e-9);

  // Turning the mound off takes the mound size row away; on again, it shows the size kept.
  store->snowmanSnow.set(0.5);
  clickLabel("Mound of snow");
  EXPECT_FALSE(store->snowmanMound());
  EXPECT_FALSE(hasLabel("Mound size"));
  EXPECT_EQ(sliders().size(), 1u);
  clickLabel("Mound of snow");
  EXPECT_TRUE(store->snowmanMound());
  ASSERT_EQ(sliders().size(), 2u);
  // 0.5 is neither end of the range nor the 1.0 the loop left, so a slider that came back at an
  // end would fail here.
  EXPECT_EQ(sliders()[1]->value.get(), 0.5);
}

TEST_F(SnowmanPageTest, EveryChoiceWritesItsSettingAtOnce) {
  // Each case fills either scarf or hat, and the one filled picks the branch below.
  struct Case {
    const char* label;
    std::optional<SnowmanScarf> scarf;
    std::optional<SnowmanHat> hat;
  };
  for (const Case& c : {Case{"Candy", SnowmanScarf::candy, {}}, Case{"Plaid", SnowmanScarf::plaid, {}},
                        Case{"Zigzag", SnowmanScarf::classic, {}}, Case{"Nordic", SnowmanScarf::nordic, {}},
                        Case{"Buckle", {}, SnowmanHat::emerald}, Case{"Bobble", {}, SnowmanHat::bobble},
                        Case{"Santa", {}, SnowmanHat::santa}, Case{"Top hat", {}, SnowmanHat::top}}) {
    clickLabel(c.label);
    if (c.scarf) {
      EXPECT_EQ(store->snowmanScarf(), *c.scarf) << c.label;
      EXPECT_EQ(defaults->string("snowmanScarf"), std::optional<std::string>(rawValue(*c.scarf))) << c.label;
    } else {
      EXPECT_EQ(store->snowmanHat(), *c.hat) << c.label;
      EXPECT_EQ(defaults->string("snowmanHat"), std::optional<std::string>(rawValue(*c.hat))) << c.label;
    }
  }
}

TEST_F(SnowmanPageTest, BuildItAgainShowsAHiddenSnowmanAndAsksForABuildEachTime) {
  store->hidden.set({Day::snowman});
  const int builds = store->snowmanBuilds();
  clickLabel("Build it again");
  EXPECT_FALSE(store->hidden().count(Day::snowman));
  EXPECT_EQ(store->snowmanBuilds(), builds + 1);
  clickLabel("Build it again");
  // He is already showing by now, yet the count still goes up.
  EXPECT_EQ(store->snowmanBuilds(), builds + 2);
}

}  // namespace
}  // namespace bk
