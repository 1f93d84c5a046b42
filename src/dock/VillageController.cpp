/*
 * Builds the village as layers in one panel and keeps it right as the Dock, the clock and the snow
 * change. refresh() starts or stops the ticker; each step() moves the snow on, rechecks the layout
 * about once a second and, on the Dock, lets reshape() raise the pieces with the icons. layout()
 * rebuilds the layers when its key differs from laidOut_, so clearing that string forces a
 * rebuild. It sets standing_ and plate_ early, since settling, clicks and reshaping come after and
 * depend on the place. Positions are y-up, so a QRectF's bottom(), y plus height, is its upper
 * edge.
 */
#include "dock/VillageController.h"

#include <algorithm>
#include <cmath>

#include "dock/VillageArt.h"
#include "platform/DrawnRegion.h"
#include "platform/Events.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Pacer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Removed in this order while the street is too wide; the red cottage (1) and the town
// hall (7) always stay.
constexpr int kDropOrder[] = {12, 0, 2, 10, 8, 11, 3, 5, 9, 4, 6};

// Numbers take Qt's default six significant digits, so a smaller difference than that does not
// count as a change of layout.
std::string villageKeyText(const QRectF& r) {
  return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

int VillageController::dockLevel() { return WindowLevel::dock + 1; }
int VillageController::desktopLevel() { return WindowLevel::desktopIcon + 1; }

// A piece is known by its index here, as lamps and fir clusters appear twice. kDropOrder holds the
// same indices, so a change to this list must be carried over there.
const std::vector<QString>& VillageController::street() {
  static const std::vector<QString> all{"village_fir_cluster", "village_cottage_red", "village_fir_small",
                                        "village_house_blue",  "village_toy_shop",    "lamp",
                                        "village_town_tree",   "village_town_hall",   "lamp",
                                        "village_bakery",      "village_fir_tall",    "village_cottage_yellow",
                                        "village_fir_cluster"};
  return all;
}

QSizeF VillageController::size(const QString& name) {
  if (name == "lamp") return {14, 52};
  if (name == "village_fir_tall") return {28, 58};
  if (name == "village_fir_small") return {22, 40};
  if (name == "village_fir_cluster") return {52, 62};
  if (name == "village_town_tree") return {44, 92};
  const auto& buildings = VillageArt::buildings();
  if (const auto it = buildings.find(name); it != buildings.end()) return it->second.size;
  return {60, 80};
}

// The town hall, the tallest piece, is 132 points high at scale 1, so these sizes make it 96, 124
// or 156 points high.
double VillageController::scale(VillageSize size) {
  switch (size) {
    case VillageSize::small: return 96.0 / 132;
    case VillageSize::large: return 156.0 / 132;
    case VillageSize::medium: break;
  }
  return 124.0 / 132;
}

// Adds a gap of one scaled point between neighbours, the same gap layout() leaves. The empty case
// returns early because size() - 1 is unsigned and would wrap round.
double VillageController::width(const std::vector<int>& indices, double scale) {
  if (indices.empty()) return 0;
  double sum = 0;
  for (int i : indices) sum += size(street()[std::size_t(i)]).width();
  return sum * scale + scale * double(indices.size() - 1);
}

// The full street is 632 points wide at scale 1. With 600 available, dropping index 12 (52 points
// and its gap) leaves 579, and the loop stops there at full scale.
VillageController::Fit VillageController::fit(double available, double scale) {
  Fit fit{{}, scale};
  for (int i = 0; i < int(street().size()); ++i) fit.kept.push_back(i);
  for (int drop : kDropOrder) {
    if (width(fit.kept, scale) <= available) break;
    // Each index in kDropOrder must be in the street and listed once: erasing what find() did not
    // find would be undefined.
    fit.kept.erase(std::find(fit.kept.begin(), fit.kept.end(), drop));
  }
  const double w = width(fit.kept, scale);
  // Width grows in proportion to scale, so one division gives the exact fit: the last two pieces
  // take 143 points, and 100 available gives about 0.7. The floor of 0.2 keeps the scale above
  // zero even when the available width is negative.
  if (w > available) fit.scale *= std::max(available / w, 0.2);
  return fit;
}

VillageController::VillageController(AdventStore& store) : store_(store), root_(Layer::make()) {
  panel_ = DecorationPanel::make(QRectF(0, 0, 400, 120), true, dockLevel());
  DockHiding::add(panel_, [this] { return onDock(); });
  // Fading lights at 20 frames a second; the smoke alone, rising about 5 points a second,
  // at 8 (under a pixel a frame).
  panel_->setContentLayer(root_, 1.0 / 20, 1.0 / 8);
  panel_->staysWherePut = true;
  piece_.emplace(*panel_, 0, store_.defaults(), "village");
  // Connected after piece_ is filled, because handleMouse() uses it without a check.
  mouse_ = panel_->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, 1.0 / 30, 0.2, 4);
  ticker_->follow(panel_);  // on the desktop it is often under windows; the lights catch up on the next layout
}

// Defined here because the header only declares Pacer, and unique_ptr needs the whole type to
// delete it.
VillageController::~VillageController() = default;

bool VillageController::isRunning() const { return ticker_->isRunning(); }

// The Dock is a wish that can give way: the garland, the lights on the Dock or a Dock that cannot
// be measured sends the village to the desktop. The stored choice is left alone, so it returns
// once the Dock is free.
VillagePlace VillageController::place() const {
  if (store_.villagePlace() != VillagePlace::dock) return VillagePlace::desktop;
  if (store_.isShowing(Day::dockGarland)) return VillagePlace::desktop;
  if (store_.isShowing(Day::lights) && store_.lightsOnDock()) return VillagePlace::desktop;
  const auto screen = Displays::dock();
  if (!screen) return VillagePlace::desktop;
  const auto outline = DockGeometry::outline(*screen);
  // A side Dock's frame is taller than wide: there is no top edge to stand on.
  if (!outline || outline->height() > outline->width()) return VillagePlace::desktop;
  return VillagePlace::dock;
}

bool VillageController::onDock() const {
  return store_.villagePlace() == VillagePlace::dock && place() == VillagePlace::dock;
}

void VillageController::refresh() {
  if (standing_ && *standing_ != place()) laidOut_.clear();
  if (store_.isShowing(Day::village)) {
    if (!ticker_->isRunning()) ticker_->start();
    layout();
    // layout() returns early when its key is unchanged, and the key does not cover whether the
    // village is lifted, so that is applied here each time.
    settle();
    updateLights(true);
    return;
  }
  ticker_->stop();
  panel_->orderOut();
  // Forces the next showing through a full layout, which is what brings the panel to the front
  // again; with the old key kept, it would stay hidden.
  laidOut_.clear();
}

void VillageController::settle() {
  const bool desktop = place() == VillagePlace::desktop;
  // On the Dock the mouse goes past the street to the icons; on the desktop the panel takes it so
  // the village can be dragged.
  panel_->setIgnoresMouseEvents(!desktop);
  if (desktop) {
    panel_->lift(store_.isLifted(Day::village), desktopLevel());
  } else {
    panel_->lift(false, dockLevel());
  }
}

void VillageController::step(Timer&) {
  ++ticks_;
  stepSnow();
  // Thirty quick steps of 1/30 second or five slow ones of 0.2 both come to about a second between
  // checks.
  if (ticks_ % 30 == 0 || (!ticker_->isFast() && ticks_ % 5 == 0)) {
    layout();
    const int minute = minuteNow();
    if (minute != lastMinute_) {
      lastMinute_ = minute;
      updateLights(true);
    }
  }
  const bool docked = onDock();
  if (docked) reshape();
  // Quick steps serve only the Dock's magnification, which changes only while the pointer
  // moves or a button is held: one resting beside the street, or any on the desktop, would
  // keep the shared frame clock at 30 ticks a second for nothing.
  const QPointF pointer = Events::shared().pointer();
  const bool stirring = pointer != lastPointer_ || Events::shared().pressedButtons() != 0;
  lastPointer_ = pointer;
  ticker_->note(docked && stirring && Pacer::pointerNear({panel_->frame()}, 160));
}

QPointF VillageController::desktopOrigin(const QRectF& visible, QSizeF size, bool stayed) const {
  // A rebuild in the same place keeps the panel's lower-left corner (topLeft() in y-up terms), so
  // a new size grows up and to the right.
  if (stayed) return panel_->frame().topLeft();
  // A place on no screen would open the village out of reach.
  if (const auto saved = piece_->savedCorner(size, MovablePiece::OffScreen::drop)) return *saved;
  return piece_->defaultCorner(size, [](const QRectF& v) { return v.topLeft() + QPointF(24, 8); });
}

void VillageController::layout() {
  const VillagePlace where = place();
  std::optional<Screen> screen = where == VillagePlace::dock ? Displays::dock() : Displays::desktop();
  if (!screen && where != VillagePlace::dock) screen = Displays::dock();
  // Leaves laidOut_ as it was, so a later check tries again once there is a screen.
  if (!screen) return;
  const auto outline = DockGeometry::outline(*screen);
  const std::string key = villageKeyText(screen->frame) + "|" + (outline ? villageKeyText(*outline) : "none") + "|" +
                          std::string(rawValue(where)) + "|" + std::string(rawValue(store_.villageSize()));
  if (key == laidOut_) return;
  laidOut_ = key;
  // The new layers start at their rest heights, so reshape() must not skip them for having the
  // same heights as the old ones.
  shapeKey_.clear();
  const bool onTheDock = where == VillagePlace::dock;
  plate_ = onTheDock ? outline : std::nullopt;
  // Read before standing_ is overwritten on the next line; it tells desktopOrigin() whether the
  // panel's present corner can be kept.
  const bool stayed = standing_ && *standing_ == where;
  standing_ = where;

  // Loops over a copy, since removing a layer changes the list being read.
  for (const auto& layer : std::vector(root_->sublayers())) layer->removeFromSuperlayer();
  pieces_.clear();
  lights_.clear();
  roofSnow_.clear();
  // No real snow level is negative, so the next stepSnow() is sure to set the new caps.
  snowShown_ = {-1, -1};
  hourHand_.reset();
  minuteHand_.reset();

  double k = scale(store_.villageSize());
  // A Dock 500 points wide at medium size leaves about 476: the street needs 594, and dropping 12,
  // 0 and 2 brings it to 472.
  const double available =
      onTheDock ? (outline ? outline->width() - 16 : 584) - 8 * k : 0.6 * screen->visibleFrame.width();
  const Fit fitted = fit(available, k);
  kept_ = fitted.kept;
  k = fitted.scale;
  const double streetWidth = width(kept_, k);
  double tallest = kept_.empty() ? 100 : 0;
  for (int i : kept_) tallest = std::max(tallest, size(street()[std::size_t(i)]).height() * k);

  QRectF frame;
  double start = 20, ground = 8 * k;
  if (onTheDock && outline) {
    const double reach = std::max(DockGeometry::widestReach(), 220.0);
    frame = QRectF(outline->x() - reach, outline->bottom() - 12, outline->width() + 2 * reach, tallest + 200);
    // From here on, x is measured inside the panel, hence the subtraction of frame.x(). The ground
    // comes to 12 - 3 * k, sinking the street slightly below the Dock's upper edge.
    start = outline->center().x() - streetWidth / 2 - frame.x();
    ground = (outline->bottom() - frame.y()) - 3 * k;
  } else {
    const QSizeF size(streetWidth + 40, tallest + 40);
    frame = QRectF(desktopOrigin(screen->visibleFrame, size, stayed), size);
  }
  groundInPanel_ = ground;
  panel_->staysWherePut = where != VillagePlace::desktop;
  if (panel_->frame() != frame) panel_->setFrame(frame);
  if (where == VillagePlace::desktop) piece_->save();

  Transaction::begin();
  Transaction::setDisableActions(true);
  root_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
  const double end = start + streetWidth;
  const double tileWidth = 120 * k, tileHeight = 46 * k, tileY = ground + 4 * k;
  const auto backtrees = Art::picture("village_backtrees");
  // A remainder under half a point gets no tile. A street of 300 at k = 1 takes tiles of 120, 120
  // and 60, the last showing half its picture.
  for (double x = start; x < end - 0.5; x += tileWidth) {
    const double w = std::min(end - x, tileWidth);
    auto tile = Layer::make();
    if (backtrees) tile->setContents(*backtrees);
    tile->setContentsGravity(ContentsGravity::Resize);
    // The last tile is cut, not squeezed.
    tile->setContentsRect(QRectF(0, 0, w / tileWidth, 1));
    // The extra half point overlaps the next tile, so no seam shows between them.
    tile->setFrame(QRectF(x, tileY, w + 0.5, tileHeight));
    tile->setZPosition(-10);
    root_->addSublayer(tile);
    pieces_.push_back({tile, frame.x() + x + w / 2, tileY, w});
  }
  double x = start;
  for (std::size_t n = 0; n < kept_.size(); ++n) {
    const QString& name = street()[std::size_t(kept_[n])];
    const QSizeF s = size(name);
    auto piece = makePiece(name, k, int(n));
    piece->setFrame(QRectF(x, ground, s.width() * k, s.height() * k));
    root_->addSublayer(piece);
    // restX is on the screen, to be compared with the Dock's icons, while restY is inside the
    // panel, to be used in the layer's frame. The trees behind are listed the same way, so they
    // rise too.
    pieces_.push_back({piece, frame.x() + x + s.width() * k / 2, ground, s.width() * k});
    x += s.width() * k + k;
  }
  Transaction::commit();
  panel_->orderFront();
  settle();
  // New glows take their state at once instead of fading in; the glows must be set before the
  // click area is worked out from them.
  updateLights(false);
  reshape();
}

void VillageController::reshape() {
  if (!plate_ || pieces_.empty()) return;
  const auto surface = DockGeometry::surface(*plate_);
  const double base = plate_->bottom();
  std::vector<double> heights;
  std::string key;
  heights.reserve(pieces_.size());
  for (const auto& piece : pieces_) {
    // A piece stands on the tallest icon under it.
    double top = surface(piece.restX);
    for (double f : {-0.4, -0.2, 0.2, 0.4}) top = std::max(top, surface(piece.restX + f * piece.width));
    heights.push_back(top);
    // Rounded to whole points, so smaller changes in the Dock's shape do not move the layers.
    key += std::to_string(std::llround(heights.back())) + ",";
  }
  if (key == shapeKey_) return;
  shapeKey_ = key;
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const QRectF f = pieces_[i].layer->frame();
    // Worked out from the rest height, not the present one, so lifts do not add up: with the
    // Dock's edge at 80 and an icon reaching 110, a piece resting at 9 goes to 39.
    pieces_[i].layer->setFrame(QRectF(f.x(), pieces_[i].restY + heights[i] - base, f.width(), f.height()));
  }
  Transaction::commit();
}

// Drawing the whole street to find its shape is costly, so a key of what is visible decides
// whether to do it. Opacity counts as shown or not, so a cap growing thicker leaves the key alone.
void VillageController::updateClickArea() {
  if (standing_ != VillagePlace::desktop || !root_) return;
  // What is drawn changes only with the street, the lights and whether the roofs have caps;
  // the smoke never takes clicks, so its frames leave the shape alone.
  std::string key = laidOut_ + "|";
  for (const auto& light : lights_) key += light.layer->opacity() > 0 ? '1' : '0';
  for (const auto& [thin, deep] : roofSnow_) {
    key += thin->opacity() > 0 ? 't' : '-';
    key += deep->opacity() > 0 ? 'd' : '-';
  }
  if (key == clicksFor_) return;
  clicksFor_ = key;
  // The still pictures as drawn (the model alone: no smoke).
  panel_->window().setInputRegion(drawnRegion(renderImage(*root_, 1)));
}

void VillageController::handleMouse(const Panel::MouseEvent& e) {
  if (standing_ == VillagePlace::desktop) piece_->follow(e);
}

}  // namespace bk
