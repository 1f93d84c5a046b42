/*
 * Picks the screen that decorations belong on and moves panels there. desktop() turns the stored
 * choice into one screen, falling back to dock(), and all() puts that screen first, so a copy's
 * displayIndex counts from it. bringOnto() and placeCopies() both carry a position across with
 * relative() and then clamp it to the target. Coordinates are y-up, so QRectF::top() is the lower
 * edge.
 */
#include "runtime/Displays.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/Defaults.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"

namespace bk {
namespace {
const Defaults* settings = nullptr;

// All four edges count as inside, so a point on the border shared by two screens matches both and
// the one listed first wins.
bool containsPoint(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Shortest decimal form with at least one decimal place: 1512 is "1512.0".
std::string decimal(double v) {
  QString s;
  // 17 significant digits are enough for a double to read back the same, so the loop ends with an
  // exact form at the latest there.
  for (int precision = 1; precision <= 17; ++precision) {
    s = QString::number(v, 'g', precision);
    if (s.toDouble() == v) break;
  }
  // The shortest form can be an exponent: 2000 stops at precision 1 as "2e+03" and is rewritten
  // here as "2000.0".
  if (s.contains('e')) s = QString::number(v, 'f', 1);
  if (!s.contains('.')) s += ".0";
  return s.toStdString();
}

double relative(double tMin, double oMin, double sMin, double sSize, double oSize, double tSize, double cSize) {
  return tMin + (oMin - sMin) / std::max(sSize - oSize, 1.0) * std::max(tSize - cSize, 0.0);
}
}  // namespace

void Displays::useDefaults(const Defaults* defaults) { settings = defaults; }

std::string Displays::choice() {
  if (!settings) return "dock";
  return settings->string("decorationDisplay").value_or("dock");
}

std::optional<Screen> Displays::screen(const QRectF& containing) {
  const QPointF c = containing.center();
  for (const Screen& s : Screens::shared().all())
    if (containsPoint(s.frame, c)) return s;
  return std::nullopt;
}

std::optional<Screen> Displays::dock() {
  const auto screens = Screens::shared().all();
  if (screens.empty()) return std::nullopt;
  if (const auto list = DockGeometry::listFrame()) {
    if (auto s = screen(*list)) return s;
  }
  for (const Screen& s : screens) {
    const QRectF& f = s.frame;
    const QRectF& v = s.visibleFrame;
    // Without a dock frame, space reserved at the lower, left or right edge gives the dock away. A
    // strip along the upper edge is not looked at, since other bars stand there.
    if (v.top() > f.top() + 4 || v.left() > f.left() + 4 || f.right() > v.right() + 4) return s;
  }
  return screens.front();
}

std::optional<Screen> Displays::desktop() {
  const std::string c = choice();
  if (c == "dock" || c == "every") return dock();
  const QString name = QString::fromStdString(c);
  for (const Screen& s : Screens::shared().all())
    if (s.name == name) return s;
  // A named screen that is not connected falls back to the Dock's.
  return dock();
}

std::vector<Screen> Displays::all() {
  const auto d = desktop();
  if (!d) return {};
  std::vector<Screen> list{*d};
  if (choice() != "every") return list;
  for (const Screen& s : Screens::shared().all())
    if (!(s == *d)) list.push_back(s);
  return list;
}

std::string Displays::arrangement() {
  std::string text = settings && settings->string("decorationDisplay") ? choice() : "dock";
  text += "|";
  bool first = true;
  for (const Screen& s : Screens::shared().all()) {
    if (!first) text += ";";
    first = false;
    text += s.name.toStdString() + "=(" + decimal(s.frame.x()) + ", " + decimal(s.frame.y()) + ", " +
            decimal(s.frame.width()) + ", " + decimal(s.frame.height()) + ")";
  }
  text += "|";
  // The Dock can change screens while every frame stays the same, so the resolved screen is part
  // of the signature too.
  if (const auto d = desktop()) text += d->name.toStdString();
  return text;
}

void Displays::bringOnto(DecorationPanel& panel) {
  const auto d = desktop();
  if (!d) return;
  const QRectF w = panel.frame();
  const auto on = screen(w);
  if (on && *on == *d) return;
  const QRectF t = d->visibleFrame;
  double x, y;
  if (on) {
    const QRectF s = on->visibleFrame;
    x = relative(t.left(), w.left(), s.left(), s.width(), w.width(), t.width(), w.width());
    y = relative(t.top(), w.top(), s.top(), s.height(), w.height(), t.height(), w.height());
  } else {
    x = t.right() - w.width() - 60;
    y = t.top() + 20;
  }
  // QRectF::top() is minY and bottom() maxY in our y-up coordinates.
  x = std::min(std::max(x, t.left()), std::max(t.left(), t.right() - w.width()));
  // The inner max keeps the upper bound from dropping below the lower one: a panel taller than the
  // area sits at its lower edge.
  y = std::min(std::max(y, t.top()), std::max(t.top(), t.bottom() - w.height()));
  panel.setFrameOrigin(QPointF(x, y));
}

void Displays::placeCopies() {
  const auto panels = DecorationPanel::all();
  const auto displays = all();
  for (const auto& copy : panels) {
    if (copy->displayIndex <= 0 || !copy->mirrorKey) continue;
    auto source = std::find_if(panels.begin(), panels.end(),
                               [&](const auto& p) { return p->displayIndex == 0 && p->mirrorKey == copy->mirrorKey; });
    if (source == panels.end()) continue;
    const QRectF o = (*source)->frame();
    const auto on = screen(o);
    // A copy whose display is gone stays where it is.
    if (!on || copy->displayIndex >= static_cast<int>(displays.size())) continue;
    const QRectF s = on->visibleFrame;
    const QRectF t = displays[copy->displayIndex].visibleFrame;
    const QRectF c = copy->frame();
    double x = relative(t.left(), o.left(), s.left(), s.width(), o.width(), t.width(), c.width());
    double y = relative(t.top(), o.top(), s.top(), s.height(), o.height(), t.height(), c.height());
    // Up to half of a copy may hang over each edge.
    x = std::min(t.right() - c.width() * 0.5, std::max(x, t.left() - c.width() * 0.5));
    y = std::min(t.bottom() - c.height() * 0.5, std::max(y, t.top() - c.height() * 0.5));
    const QPointF origin(std::round(x), std::round(y));  // halves away from zero
    if (origin != c.topLeft()) copy->setFrameOrigin(origin);
  }
}

}  // namespace bk
