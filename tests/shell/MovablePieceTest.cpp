// Every piece the user drags about the desktop, through its own controller: the place is
// written once on release, never by a copy or a move the application makes, a place on a
// screen that is gone is brought back, and settings files load every piece where it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "desk/CountdownController.h"
#include "desk/GingerHouseController.h"
#include "desk/PhotoGarlandController.h"
#include "dock/VillageController.h"
#include "focus/FireplaceController.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "snow/SnowmanController.h"
#include "snow/SnowmanLayout.h"
#include "store/Day.h"
#include "tree/TreeWindowController.h"

namespace bk::test {
namespace {

using Mouse = Panel::MouseEvent;

// One movable piece: how it is made, its panel, a point (in panel points) where a press
// picks it up, and its stored place: two keys holding `place(frame)`.
struct Piece {
  const char* name;
  Day::Id day;
  std::function<std::unique_ptr<Decoration>(AdventStore&, int display)> make;
  std::function<DecorationPanel&(Decoration&)> panel;
  std::function<QPointF(Decoration&)> grip;
  std::string keyX, keyY;
  std::function<QPointF(const QRectF&)> place = [](const QRectF& f) { return f.topLeft(); };
  bool copies = true;
  std::function<void(AdventStore&)> setUp = [](AdventStore&) {};
};

template <class T>
T& as(Decoration& d) {
  return static_cast<T&>(d);
}

QPointF middle(DecorationPanel& p) { return QPointF(p.frame().width() / 2, p.frame().height() / 2); }

const std::vector<Piece>& pieces() {
  static const std::vector<Piece> list{
      {"tree", Day::tree, [](AdventStore& s, int d) { return std::make_unique<TreeWindowController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<TreeWindowController>(d).panel; },
       [](Decoration& d) { return middle(*as<TreeWindowController>(d).panel); }, "treeOriginX", "treeOriginY"},
      {"snowman", Day::snowman, [](AdventStore& s, int d) { return std::make_unique<SnowmanController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<SnowmanController>(d).panel(); },
       [](Decoration& d) {
         auto& c = as<SnowmanController>(d);
         const SnowBall body = c.yard().model().balls.front();
         return SnowmanLayout(0.42).toView({body.x, body.y});  // the default scale
       },
       "snowmanOriginX", "snowmanOriginY"},
      {"fire", Day::fireplace, [](AdventStore& s, int d) { return std::make_unique<FireplaceController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<FireplaceController>(d).panel; },
       [](Decoration& d) { return middle(*as<FireplaceController>(d).panel); }, "fireOriginX", "fireOriginY"},
      {"house", Day::gingerHouse, [](AdventStore& s, int d) { return std::make_unique<GingerHouseController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<GingerHouseController>(d).panel; },
       [](Decoration&) { return QPointF(12, 12); }, "houseOriginX", "houseOriginY"},
      {"village", Day::village, [](AdventStore& s, int) { return std::make_unique<VillageController>(s); },
       [](Decoration& d) -> DecorationPanel& { return *as<VillageController>(d).panel(); },
       [](Decoration& d) { return middle(*as<VillageController>(d).panel()); }, "villageOriginX", "villageOriginY",
       [](const QRectF& f) { return f.topLeft(); }, false,
       [](AdventStore& s) { s.villagePlace.set(VillagePlace::desktop); }},
      {"countdown", Day::countdown, [](AdventStore& s, int d) { return std::make_unique<CountdownController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<CountdownController>(d).panel; },
       [](Decoration& d) { return middle(*as<CountdownController>(d).panel); }, "countdownX", "countdownY"},
      {"photoGarland", Day::photoGarland,
       [](AdventStore& s, int d) { return std::make_unique<PhotoGarlandController>(s, d); },
       [](Decoration& d) -> DecorationPanel& { return *as<PhotoGarlandController>(d).panel; },
       [](Decoration& d) { return middle(*as<PhotoGarlandController>(d).panel); }, "garlandMidX", "garlandTop",
       [](const QRectF& f) { return QPointF(f.center().x(), f.y() + f.height()); }},
  };
  return list;
}

class MovablePieceTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Workspace::shared().reportAppearance(false, false);
    screens.set({screen("main", {0, 0, 1440, 900}, 60)});
  }
  void TearDown() override {
    made.clear();
    store.reset();
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  // A fresh store on `from` (in memory when null) with the piece's door open.
  void begin(const Piece& p, std::unique_ptr<Defaults> from = nullptr) {
    made.clear();
    store.reset();
    defaults = from ? std::move(from) : Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({p.day});
    p.setUp(*store);
  }
  void twoDisplays() {
    defaults->set("decorationDisplay", std::string("every"));
    screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  }
  Decoration& make(const Piece& p, int display = 0) {
    made.push_back(p.make(*store, display));
    made.back()->refresh();
    RunLoop::advance(12);  // the snowman is built before he can be carried
    return *made.back();
  }
  // Presses at the grip, drags by (2, -1) a step for `steps` steps a frame apart, lets go.
  void drag(const Piece& p, Decoration& d, int steps, int* writesWhileDragging = nullptr) {
    DecorationPanel& panel = p.panel(d);
    const QPointF start = panel.frame().topLeft() + p.grip(d);
    auto send = [&](Mouse::Type type, QPointF at) {
      panel.window().mouse.send(Mouse{type, 1, at - panel.frame().topLeft(), at, 1});
    };
    const int before = defaults->writeCount();
    events.buttons = Events::leftButton;
    send(Mouse::Type::down, start);
    for (int i = 1; i <= steps; ++i) {
      send(Mouse::Type::dragged, start + QPointF(2 * i, -i));
      RunLoop::advance(1.0 / 60);
    }
    if (writesWhileDragging) *writesWhileDragging = defaults->writeCount() - before;
    events.buttons = 0;
    send(Mouse::Type::up, start + QPointF(2 * steps, -steps));
    RunLoop::advance(0.5);
  }
  QPointF stored(const Piece& p) const { return QPointF(defaults->number(p.keyX), defaults->number(p.keyY)); }

  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
  std::vector<std::unique_ptr<Decoration>> made;
};

TEST_F(MovablePieceTest, ADragIsWrittenOnceOnReleaseAndACopysDragNever) {
  for (const Piece& p : pieces()) {
    SCOPED_TRACE(p.name);
    begin(p);
    Decoration& piece = make(p);
    DecorationPanel& panel = p.panel(piece);
    const QPointF corner = panel.frame().topLeft();
    RunLoop::advance(1);
    const int before = defaults->writeCount();
    int whileDragging = -1;
    drag(p, piece, 60, &whileDragging);
    EXPECT_EQ(whileDragging, 0);
    EXPECT_EQ(defaults->writeCount(), before + 1);
    EXPECT_EQ(panel.frame().topLeft(), corner + QPointF(120, -60));
    EXPECT_EQ(stored(p), p.place(panel.frame()));

    if (!p.copies) continue;
    twoDisplays();
    piece.refresh();
    Decoration& copy = make(p, 1);
    const int settled = defaults->writeCount();
    drag(p, copy, 20);
    EXPECT_EQ(defaults->writeCount(), settled);
    EXPECT_EQ(stored(p), p.place(panel.frame()));
  }
}

TEST_F(MovablePieceTest, MovesTheApplicationMakesWriteNothing) {
  for (const Piece& p : pieces()) {
    if (!p.copies) continue;
    SCOPED_TRACE(p.name);
    begin(p);
    twoDisplays();
    Decoration& piece = make(p);
    Decoration& copy = make(p, 1);
    RunLoop::advance(1);
    const int before = defaults->writeCount();
    // The copy is taken to its display by the runtime, mirroring the first.
    p.panel(copy).setFrameOrigin({3000, 500});
    Displays::placeCopies();
    piece.refresh();
    copy.refresh();
    RunLoop::advance(1);
    EXPECT_EQ(defaults->writeCount(), before);
    EXPECT_TRUE(Displays::screen(p.panel(copy).frame()).has_value());
    EXPECT_GE(p.panel(copy).frame().center().x(), 1440);
  }
}

TEST_F(MovablePieceTest, APlaceOnAScreenThatIsGoneIsBroughtBack) {
  for (const Piece& p : pieces()) {
    SCOPED_TRACE(p.name);
    begin(p);
    defaults->set(p.keyX, 5000.0);
    defaults->set(p.keyY, 4000.0);
    Decoration& piece = make(p);
    const QRectF frame = p.panel(piece).frame();
    const auto on = Displays::screen(frame);
    ASSERT_TRUE(on.has_value()) << frame.x() << ", " << frame.y();
    EXPECT_EQ(on->name, "main");
    // The tree, which keeps no place of its own making, at the bottom right of the visible
    // frame, 60 points in and 20 up, not flush at its edge.
    const QRectF v = on->visibleFrame;
    if (std::string(p.name) == "tree") {
      EXPECT_EQ(frame.topLeft(), QPointF(v.right() - frame.width() - 60, v.top() + 20));
    }
  }
}

// A settings file as the application writes it, with each piece's place in it.
TEST_F(MovablePieceTest, ASettingsFileLoadsEveryPieceWhereItWas) {
  QTemporaryDir home;
  for (const Piece& p : pieces()) {
    SCOPED_TRACE(p.name);
    const QString path = QDir(home.path()).filePath(QString("%1.json").arg(p.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"format": "brambleknot-defaults", "version": 1, "values": {)"
                       R"("%1": {"double": 412}, "%2": {"double": 236}}})")
                   .arg(QString::fromStdString(p.keyX), QString::fromStdString(p.keyY))
                   .toUtf8());
    file.close();
    begin(p, Defaults::atPath(path));
    Decoration& piece = make(p);
    EXPECT_EQ(p.place(p.panel(piece).frame()), QPointF(412, 236));
  }
}

// Every door open at 1600 x 1000 under a top panel, with a plank-like Dock at the bottom
// that reserves no space and hides when a window comes near: each piece's first place
// overlaps no other piece, nor the Dock with what rides on it, and stays on screen.
TEST_F(MovablePieceTest, DefaultPlacesAvoidEachOtherAndTheDock) {
  screens.set({screen("main", {0, 0, 1600, 1000}, 0)});
  const QRectF plank(620, 0, 360, 66);
  dock.info = DockInfo{plank, std::nullopt, DockInfo::Side::bottom, 0, true, "main"};
  DockGeometry::resetForTesting();
  defaults = Defaults::inMemory();
  Displays::useDefaults(defaults.get());
  store = std::make_unique<AdventStore>(*defaults);
  DaySet doors;
  for (const Piece& p : pieces()) doors.insert(p.day);
  store->opened.set(doors);
  for (const Piece& p : pieces()) p.setUp(*store);
  // Made and refreshed in door order, as the application does.
  for (const Piece& p : pieces()) made.push_back(p.make(*store, 0));
  std::vector<size_t> order(made.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return pieces()[a].day < pieces()[b].day; });
  for (int pass = 0; pass < 3; ++pass) {
    for (const size_t i : order) made[i]->refresh();
    RunLoop::advance(6);
  }

  const QRectF visible = Displays::all().front().visibleFrame;
  const QRectF riding = plank.adjusted(0, 0, 0, 56);  // the Dock garland and sleighs on its top
  for (size_t i = 0; i < made.size(); ++i) {
    const QRectF a = pieces()[i].panel(*made[i]).frame();
    SCOPED_TRACE(pieces()[i].name);
    EXPECT_TRUE(visible.contains(a)) << a.x() << "," << a.y() << " " << a.width() << "x" << a.height();
    if (pieces()[i].day != Day::village) {
      EXPECT_FALSE(a.intersects(riding));
    }
    for (size_t j = i + 1; j < made.size(); ++j)
      EXPECT_FALSE(a.intersects(pieces()[j].panel(*made[j]).frame())) << "and " << pieces()[j].name;
  }
}

// Plank is often found after the pieces first show: a piece still at its default place
// moves off the Dock then, and one the user put down stays.
TEST_F(MovablePieceTest, APieceAtItsDefaultPlaceStepsOffADockFoundLater) {
  screens.set({screen("main", {0, 0, 1600, 1000}, 0)});
  const Piece& fire = pieces()[2];
  const Piece& house = pieces()[3];
  defaults = Defaults::inMemory();
  Displays::useDefaults(defaults.get());
  defaults->set(house.keyX, 700.0);
  defaults->set(house.keyY, 10.0);
  store = std::make_unique<AdventStore>(*defaults);
  store->opened.set({fire.day, house.day});
  made.push_back(fire.make(*store, 0));
  made.push_back(house.make(*store, 0));
  for (auto& d : made) d->refresh();
  const QRectF plank(620, 0, 360, 66);
  ASSERT_TRUE(fire.panel(*made[0]).frame().intersects(plank));

  dock.info = DockInfo{plank, std::nullopt, DockInfo::Side::bottom, 0, true, "main"};
  DockGeometry::resetForTesting();
  dock.changed.send();
  EXPECT_FALSE(fire.panel(*made[0]).frame().intersects(plank.adjusted(0, 0, 0, 56)));
  EXPECT_EQ(house.panel(*made[1]).frame().topLeft(), QPointF(700, 10));
  EXPECT_FALSE(defaults->has(fire.keyX));
}

}  // namespace
}  // namespace bk::test
