/*
 * Works the northern lights page as a person would: draws it, reads its words, clicks its controls
 * and checks what reached the store. The fixture opens three days, showPage builds the page from
 * that store, and clicks land on the page last shown. A click can change the store, so the page is
 * shown again before the next one.
 */
#include "sky/AuroraPage.h"

#include <gtest/gtest.h>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "platform/ui/Interaction.h"
#include "store/Day.h"

namespace bk {
namespace {

class AuroraPageTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    store->opened.set({Day::snow, Day::stockings, Day::aurora});
  }
  void showPage() {
    show([this] { return DayChrome([] {}, AuroraPage(*store)); }, {460, 1600});
  }
  QStringList texts() {
    test::TextRecorder recorder(1600);
    QPainter p(&recorder);
    stage.draw(p, 1, false);
    return recorder.texts;
  }
  // Hides the base's method of the same name and calls it by its full name, since a bare call here
  // would recurse without end. Showing the page again lets the next click meet controls built from
  // the changed store.
  void clickLabelled(const QString& text) {
    ComponentTest::clickLabelled(text);
    showPage();
  }
};

TEST_F(AuroraPageTest, EveryLabelAndNote) {
  showPage();
  const QStringList said = texts();
  // A text may be drawn or be a control's label; either will do. Joining with spaces lets a note
  // broken between words match as one run.
  for (const char* t : {"Northern lights",
                        "Northern lights over your desktop and windows, in the colors you like.",
                        "Colors",
                        "Green",
                        "Violet",
                        "Rose",
                        "Spectrum",
                        "Brightness",
                        "Soft",
                        "Medium",
                        "Bright",
                        "How much sky",
                        "A little",
                        "Half",
                        "Most",
                        "Stars",
                        "Twinkling behind the lights",
                        "Night sky",
                        "Darkens the top of your wallpaper",
                        "Pace",
                        "Calm",
                        "Lively",
                        "Flares",
                        "A surge every few minutes",
                        "Stirred by the pointer",
                        "Brighter where your pointer moves",
                        "In front of windows",
                        "Faintly. When off, only over your wallpaper"})
    EXPECT_TRUE(said.join(" ").contains(t) || labelled(t)) << t;
  // Here each heading must be one whole drawn string; only its case is free.
  for (const char* t : {"LOOK", "HOW THEY MOVE", "WHERE"}) EXPECT_TRUE(said.contains(t, Qt::CaseInsensitive)) << t;
}

TEST_F(AuroraPageTest, ChoicesAndSwitchesWriteTheStore) {
  showPage();
  clickLabelled("Spectrum");
  EXPECT_EQ(store->auroraColours(), AuroraColours::spectrum);
  EXPECT_EQ(defaults->string("auroraColours"), std::optional<std::string>("spectrum"));
  clickLabelled("Bright");
  EXPECT_EQ(store->auroraBrightness(), AuroraBrightness::bright);
  clickLabelled("A little");
  EXPECT_EQ(store->auroraReach(), AuroraReach::low);
  clickLabelled("Lively");
  EXPECT_EQ(store->auroraPace(), AuroraPace::lively);
  clickLabelled("In front of windows");
  EXPECT_TRUE(store->auroraOverWindows());
  clickLabelled("Stars");
  EXPECT_FALSE(store->auroraStars());
}

TEST_F(AuroraPageTest, TheHeaderSwitchTakesTheLightsDownAndPutsThemUp) {
  // Another day is hidden from the start, to show that the switch adds and removes aurora alone.
  store->hidden.set({Day::snow});
  showPage();
  const ui::Rect toggle = frameOfFirst<ui::ToggleNode>();
  click({toggle.x + toggle.w / 2, toggle.y + toggle.h / 2});
  EXPECT_EQ(store->hidden(), (DaySet{Day::snow, Day::aurora}));
  // A plain click does not show the page again, so this does; the switch's frame, taken once,
  // serves both clicks.
  showPage();
  click({toggle.x + toggle.w / 2, toggle.y + toggle.h / 2});
  EXPECT_EQ(store->hidden(), (DaySet{Day::snow}));
}

}  // namespace
}  // namespace bk
