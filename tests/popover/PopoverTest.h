#pragma once
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "StageSearch.h"
#include "TestSupport.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/ui/Stage.h"
#include "popover/DoorLayout.h"
#include "popover/PopoverContent.h"
#include "popover/PopoverView.h"
#include "runtime/Fonts.h"
#include "shell/DecorationRegistry.h"
#include "store/AdventStore.h"

namespace bk::test {

// Door ids 1 to n.
inline std::vector<Day::Id> idsUpTo(int n) {
  std::vector<Day::Id> v;
  for (int i = 1; i <= n; ++i) v.push_back(Day::Id(i));
  return v;
}

// The popover's root live on a stage 460 points wide, over a store on in-memory
// defaults whose calendar started on 1 December 2025 (London).
class PopoverTest : public VirtualTimeTest {
 protected:
  // Starts at a local time with the given decoration ids opened.
  void start(const char* now, std::vector<Day::Id> opened = {}) {
    static const bool fonts = (Fonts::registerFonts(), true);
    (void)fonts;
    startAt(now, "Europe/London");
    defaults->set("startedOn", "2025-12-01");
    store = std::make_unique<AdventStore>(*defaults);
    for (const Day::Id d : opened) store->open(d, true);
    store->revealDay.set(std::nullopt);
    RunLoop::advance(5);
    view = std::make_unique<popover::PopoverView>(*store, decorationDescriptors(),
                                                  [this](double h) { heights.push_back(h); });
    stage.setEnvironment(env);
    stage.setRoot(*view);
    rebuildOnChange = store->objectWillChange.connect([this] { stage.invalidate(); });
    settle();
  }
  // Starts again from empty defaults.
  void restart(const char* now, std::vector<Day::Id> opened = {}) {
    rebuildOnChange = {};
    // A new popover: no view state of the old one survives.
    stage.setRoot([] { return ui::Empty(); });
    stage.rebuild();
    view.reset();
    store.reset();
    defaults = Defaults::inMemory();
    heights.clear();
    start(now, std::move(opened));
  }
  popover::PopoverContent& content() { return view->content(); }
  // Rebuilds and lays out until nothing changes, letting `seconds` of time pass.
  void settle(double seconds = 0) {
    for (int i = 0; i < 4; ++i) {
      if (stage.dirty() || !stage.root()) stage.rebuild();
      stage.layout({460, 2000});
      RunLoop::advance(i == 0 ? seconds : 0);
    }
  }
  const ui::Node* find(const QString& id) const { return withId(stage, id); }
  const ui::Node* find(int id) const { return withId(stage, id); }
  bool shows(const QString& id) const { return find(id) != nullptr; }
  void clickAt(ui::Point p) {
    stage.pointerPressed(p);
    stage.pointerReleased(p);
    settle();
  }
  void click(const QString& id) {
    const ui::Node* n = find(id);
    ASSERT_TRUE(n) << id.toStdString();
    const ui::Rect r = stage.absoluteFrame(n);
    clickAt({r.x + r.w / 2, r.y + r.h / 2});
  }
  // The centre of a door by its number, from the grid's place on the page.
  ui::Point doorCentre(int door) const {
    const ui::Rect grid = stage.absoluteFrame(find("doors"));
    const ui::Rect d = popover::DoorLayout::frame(door, 412);
    return {grid.x + d.x + d.w / 2, grid.y + d.y + d.h / 2};
  }
  void clickDoor(int door) { clickAt(doorCentre(door)); }
  // The colour the popover shows at a point now.
  QColor colourAt(ui::Point p) {
    stage.layout({460, 800});
    QImage img(460, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    stage.draw(painter, 1, false);
    painter.end();
    return img.pixelColor(int(p.x), int(p.y));
  }

  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;
  std::unique_ptr<popover::PopoverView> view;
  ui::Environment env;
  ui::Stage stage;
  Subscription rebuildOnChange;
  std::vector<double> heights;
};

}  // namespace bk::test
