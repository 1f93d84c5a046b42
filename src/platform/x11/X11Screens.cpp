/*
 * Keeps a cached list of screens, primary first, each with its whole frame and the frame left
 * after window struts. Screen signals from Qt and client changes from the window tree lead to
 * recompute(), which marks the cache stale and queues one check that sends `changed` if the list
 * differs. The list is built in all(), on demand, so a caller asking before that check already
 * gets current values.
 */
#include "platform/x11/X11Screens.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include "platform/x11/Connection.h"
#include "platform/x11/Tree.h"

namespace bk::x11 {

// Destroying the context drops the connections and any queued timer call, whose lambdas hold a
// bare `this`.
struct X11Screens::Watch {
  QObject context;  // owns the Qt connections
};

X11Screens::X11Screens() : watch_(std::make_unique<Watch>()) {
  if (Tree* t = Tree::shared()) {
    subs_.push_back(t->clientsChanged.connect([this] { recompute(); }));
  }
  watchScreens();
}

// Defaulted here, where Watch is a complete type, as the unique_ptr's deleter needs.
X11Screens::~X11Screens() = default;

void X11Screens::watchScreens() {
  if (!qGuiApp) return;
  QObject* ctx = &watch_->context;
  auto watchOne = [this, ctx](QScreen* s) {
    QObject::connect(s, &QScreen::geometryChanged, ctx, [this] { recompute(); });
  };
  // Takes `watchOne` by value: the local is gone by the time a screen is added.
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, ctx, [this, watchOne](QScreen* s) {
    watchOne(s);
    recompute();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, ctx, [this] { recompute(); });
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, ctx, [this] { recompute(); });
  for (QScreen* s : qGuiApp->screens()) watchOne(s);
}

// Struts change often in bursts (a panel starting up); look once the burst is over.
void X11Screens::recompute() {
  // Set even when a check is already queued, so all() rebuilds at once if asked first.
  dirty_ = true;
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, &watch_->context, [this] {
    pending_ = false;
    const auto before = cache_;
    if (all() != before) changed.send();
  });
}

std::vector<Screen> X11Screens::all() const {
  // Syncing the window tree below hands out X events, whose handlers may ask again: they get
  // the last complete list, never one half made.
  if (!dirty_ || computing_) return cache_;
  // Cleared before the work: a change reported while the tree syncs sets it again, and the next
  // call rebuilds.
  dirty_ = false;
  if (!qGuiApp) {
    cache_.clear();
    return cache_;
  }
  computing_ = true;
  std::vector<Screen> fresh;
  QList<QScreen*> list = qGuiApp->screens();
  if (QScreen* p = qGuiApp->primaryScreen()) {
    list.removeOne(p);
    list.prepend(p);
  }
  Tree* tree = Tree::shared();
  Connection* conn = Connection::shared();
  if (tree) tree->sync();
  const xcb_screen_t* xs = conn ? xcb_setup_roots_iterator(xcb_get_setup(conn->xcb())).data : nullptr;
  for (QScreen* s : list) {
    const double dpr = s->devicePixelRatio();
    const QRect g = s->geometry();
    // Struts are in root pixels; work in them, then back to points.
    const QRect px(QPoint(g.x() * dpr, g.y() * dpr), g.size() * dpr);
    // Right and bottom are exclusive here (x + width), unlike QRect::right(), which is one less.
    int left = px.left(), top = px.top(), right = px.x() + px.width(), bottom = px.y() + px.height();
    if (tree && xs) {
      const int rootW = xs->width_in_pixels, rootH = xs->height_in_pixels;
      for (const auto& [id, cl] : tree->clients()) {
        const auto& st = cl.strut;
        if (st.size() < 4) continue;
        // Twelve values add a start and end along each edge, at 4, 6, 8 and 10; with only four, a
        // strut counts along its whole edge.
        const bool partial = st.size() >= 12;
        auto spans = [&](int i, int lo, int hi) {  // the strut's extent along its edge meets [lo, hi)
          return !partial || (static_cast<int>(st[i]) < hi && static_cast<int>(st[i + 1]) >= lo);
        };
        if (st[0] && px.x() < static_cast<int>(st[0]) && spans(4, px.y(), px.y() + px.height()))
          left = std::max(left, static_cast<int>(st[0]));
        // Struts are measured from the root's edge, not the screen's. With two 1920-wide screens
        // side by side (root 3840) and a right strut of 50, the limit is 3790: the left screen
        // ends at 1920 and keeps its width, the right one is cut from 3840 to 3790.
        if (st[1] && px.x() + px.width() > rootW - static_cast<int>(st[1]) && spans(6, px.y(), px.y() + px.height()))
          right = std::min(right, rootW - static_cast<int>(st[1]));
        if (st[2] && px.y() < static_cast<int>(st[2]) && spans(8, px.x(), px.x() + px.width()))
          top = std::max(top, static_cast<int>(st[2]));
        if (st[3] && px.y() + px.height() > rootH - static_cast<int>(st[3]) && spans(10, px.x(), px.x() + px.width()))
          bottom = std::min(bottom, rootH - static_cast<int>(st[3]));
      }
    }
    // Struts that overlap from opposite sides give a size of zero, not a negative one.
    const QRectF visible(left / dpr, top / dpr, std::max(0, right - left) / dpr, std::max(0, bottom - top) / dpr);
    fresh.push_back(Screen{s->name(), Coords::fromTopLeft(QRectF(g)), Coords::fromTopLeft(visible), dpr, 0});
  }
  cache_ = std::move(fresh);
  computing_ = false;
  return cache_;
}

}  // namespace bk::x11
