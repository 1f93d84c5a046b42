// The blanket's cloth: 17 rows of 26 points joined by sticks, stepped by position (Verlet)
// under gravity, hanging from the covered window's top edge, which holds the top row
// until the cloth is pulled off it, flung or told to slip.
#include <algorithm>
#include <cmath>

#include "focus/BlanketController.h"
#include "focus/BlanketView.h"
#include "platform/Clock.h"

namespace bk {

void BlanketController::build() {
  landedAt.reset();
  const QSizeF s = size();
  const double cw = s.width() / 25, rh = s.height() * 0.0625;
  const double left = window.center().x() - s.width() / 2;
  points.clear();
  points.reserve(kRows * kColumns);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      Point p;
      p.x = p.px = left + c * cw;
      p.row = r;
      points.push_back(p);
    }
  sticks.clear();
  sticks.reserve(1639);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int i = r * kColumns + c;
      if (c < kColumns - 1) sticks.push_back({i, i + 1, cw, 1.0});
      // Each column hangs a little longer or shorter: the blanket's waves.
      if (r < kRows - 1)
        sticks.push_back(
            {i, i + kColumns, rh * (1 + 0.04 * (0.7 * std::sin(0.8 * c + 1.3) + 0.3 * std::sin(1.9 * c + 0.4))), 1.0});
      if (c <= kColumns - 3) sticks.push_back({i, i + 2, 2 * cw, 0.07});
      if (r <= kRows - 3) sticks.push_back({i, i + 2 * kColumns, 2 * rh, 0.07});
    }
}

void BlanketController::hang() {
  const double rh = size().height() * 0.0625;
  for (Point& p : points) {
    p.y = p.py = window.top() - 1 + p.row * rh;
    p.px = p.x;
    p.onEdge = p.row == 0;
  }
}

void BlanketController::step(double dt) {
  const QSizeF s = size();
  const double cw = s.width() / 25, rh = s.height() * 0.0625;
  const double top = window.top() - 1, left = window.center().x() - s.width() / 2;
  const double g = 2800 * dt * dt;
  const int n = static_cast<int>(points.size());

  for (int i = 0; i < n; ++i) {
    Point& p = points[size_t(i)];
    const double ox = p.x, oy = p.y;
    if (p.row >= heldFrom) {  // still on the roll, which carries it down
      p.x = p.px = left + (i % kColumns) * cw;
      p.y = rollLine;
      p.py = (oy >= rollLine - 12 && oy <= rollLine) ? oy : rollLine;
      continue;
    }
    if (grabbed == i) {
      p.x += (mouse.x() - p.x) / 2;
      p.y += (mouse.y() - p.y) / 2;
      p.px = ox, p.py = oy;
      continue;
    }
    double vx = (p.x - p.px) * 0.99, vy = (p.y - p.py) * 0.992;
    if (std::abs(vx) + std::abs(vy) < 0.2) vx *= 0.8, vy *= 0.8;
    const double nx = p.x + vx;
    double ny = p.y + vy + g;
    p.px = ox, p.py = oy;
    if (p.row == 0 && !slipping) {
      if (window.left() - 4 < nx && nx < window.right() + 4) {
        if (oy <= top + 0.5 && ny >= top) {
          ny = top;
          p.px = nx - 0.15 * (nx - ox);  // the edge keeps only a little of the sideways speed
          p.onEdge = true;
        } else if (ny > top + 0.5) {
          p.onEdge = false;
        }
      } else {
        p.onEdge = false;
      }
    }
    p.x = nx, p.y = ny;
  }

  const int held = grabbed.value_or(-1);
  for (int pass = 0; pass < 10; ++pass)
    for (const Stick& s : sticks) {
      Point& a = points[size_t(s.a)];
      Point& b = points[size_t(s.b)];
      if (b.row >= heldFrom) continue;  // a stick's second point is never in an earlier row
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double squared = dx * dx + dy * dy;
      double target = s.length;
      if (s.stiffness >= 1) {
        // Knit gives when pushed together: no force until it is squeezed below 68 %. Most
        // knit sticks hang slack, so this is decided before the square root.
        if (squared <= s.length * s.length && squared > 0.4624 * s.length * s.length) continue;
        if (squared <= 0.4624 * s.length * s.length) target = 0.68 * s.length;
      }
      const double dist = std::max(std::sqrt(squared), 0.0001);
      const double f = (dist - target) / dist * 0.5 * s.stiffness;
      const auto move = [](Point& p, double mx, double my) {
        if (p.onEdge) {
          // The edge holds a resting point: it slides a little and is only ever lifted.
          p.x += mx * 0.4;
          if (my < 0) p.y += my;
        } else {
          p.x += mx, p.y += my;
        }
      };
      // Each end takes half the pull; the end held in the hand none, the other the whole of it.
      const double mx = dx * f, my = dy * f;
      if (held == s.a) {
        move(b, -2 * mx, -2 * my);
      } else if (held == s.b) {
        move(a, 2 * mx, 2 * my);
      } else {
        move(a, mx, my);
        move(b, -mx, -my);
      }
    }

  for (int c = 0; c < kColumns; ++c) {
    Point& p = points[size_t(c)];
    if (!p.onEdge) continue;
    if (p.y < top - 3)
      p.onEdge = false;
    else
      p.y = top;
  }

  const double now = Clock::media();
  const auto onEdge = [&] {
    return std::count_if(points.begin(), points.begin() + kColumns, [](const Point& p) { return p.onEdge; });
  };
  if (!landedAt && onEdge() >= 18) landedAt = now;
  if (!landedAt || now - *landedAt <= 0.5 || slipping) return;

  // Pulled down hard enough, a top point tears off the edge, and its neighbours follow.
  for (int c = 0; c < kColumns; ++c) {
    Point& p = points[size_t(c)];
    if (!p.onEdge || grabbed == c) continue;
    const Point& q = points[size_t(c + kColumns)];
    if (q.y > p.y && std::hypot(q.x - p.x, q.y - p.y) > rh * 1.3) {
      p.onEdge = false;
      continue;
    }
    const auto freed = [&](int k) {
      return k >= 0 && k < kColumns && !points[size_t(k)].onEdge && points[size_t(k)].y > p.y + 4;
    };
    if ((freed(c - 1) || freed(c + 1)) && q.y - p.y > rh * 1.08) p.onEdge = false;
  }
  int dropped = 0;
  for (int c = 0; c < kColumns; ++c)
    if (!points[size_t(c)].onEdge && points[size_t(c)].y > top + 6) ++dropped;
  if (onEdge() <= 7 && dropped >= 9) {
    for (int c = 0; c < kColumns; ++c) points[size_t(c)].onEdge = false;
    slipping = true;
  }
}

void BlanketController::brush(std::optional<QPointF> from, QPointF to, bool onCloth) {
  if (!from || !onCloth || unrollStart) return;
  QPointF m = to - *from;
  const double length = std::hypot(m.x(), m.y());
  if (!(length > 0.5 && length < 160)) return;  // a jump is no brush
  if (length > 26) m *= 26 / length;
  bool pushed = false;
  for (Point& p : points) {
    if (p.row == 0) continue;
    const double dx = p.x - to.x(), dy = p.y - to.y();
    if (dx * dx + dy * dy >= 95 * 95) continue;
    const double w = 1 - std::sqrt(dx * dx + dy * dy) / 95;
    p.px -= m.x() * 0.12 * w * w;
    p.py -= m.y() * 0.07 * w * w;
    pushed = true;
  }
  if (pushed) {
    stillFor = 0;
    pace(Pace::moving);
  }
}

bool BlanketController::grab(QPointF at) {
  if (unrollStart) {
    // Only the part already unrolled can be taken hold of; that ends the unrolling.
    if (at.y() >= (view ? view->unrolledTo : 0)) return false;
    finishUnrolling();
  }
  std::optional<int> nearest;
  double best = 30;
  for (size_t i = 0; i < points.size(); ++i) {
    const double d = std::hypot(points[i].x - at.x(), points[i].y - at.y());
    if (d < best) best = d, nearest = int(i);
  }
  if (!nearest) return false;
  grabbed = nearest;
  points[size_t(*nearest)].onEdge = false;
  mouse = at;
  stillFor = 0;
  pace(Pace::moving);
  return true;
}

bool BlanketController::flung() const {
  if (!grabbed) return false;
  const Point& p = points[size_t(*grabbed)];
  return std::hypot(p.x - p.px, p.y - p.py) * 120 > 1200 && p.y - p.py > -2;
}

void BlanketController::letGo() {
  if (flung()) {
    for (int c = 0; c < kColumns; ++c) points[size_t(c)].onEdge = false;
    slipping = true;
  }
  grabbed.reset();
  stillFor = 0;
  pace(Pace::moving);
}

void BlanketController::slipOff() {
  finishUnrolling();
  stillFor = 0;
  pace(Pace::moving);
  slipping = true;
  grabbed.reset();
  for (Point& p : points) {
    p.onEdge = false;
    p.px = p.x - 0.004 * (p.x - window.center().x());  // spreading from the middle
    p.py = p.y - 2;
  }
}

}  // namespace bk
