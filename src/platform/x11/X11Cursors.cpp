/*
 * Reads the cursor shown now through XFixes, and loads the theme's arrow in several sizes through
 * Xcursor. Theme and size come from wanted(), which asks the settings daemon, then the X
 * resources, then the environment, afresh on each call; arrows() reloads only when that answer
 * differs from the last. Change events are delivered only while watched, and need the XFixes
 * version exchange that askVersion() makes once.
 */
#include "platform/x11/X11Cursors.h"

#include <X11/Xcursor/Xcursor.h>
#include <xcb/xfixes.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/x11/Connection.h"
#include "platform/x11/XSettings.h"

namespace bk::x11 {

namespace {

// Pixels per side; it bounds both what the server sends and what a theme file holds.
constexpr int kLargestCursor = 256;

struct Free {
  void operator()(void* p) const { std::free(p); }
};

// The settings daemon's XSETTINGS, read afresh; empty without a daemon.
std::map<QString, XSettingValue> xsettings(Connection& c) {
  xcb_connection_t* x = c.xcb();
  // The daemon owns one selection per screen, _XSETTINGS_S0 for the first, and keeps the settings
  // as a property on the owner window.
  const std::string selection = "_XSETTINGS_S" + std::to_string(c.screen());
  std::unique_ptr<xcb_get_selection_owner_reply_t, Free> owner(
      xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, c.atom(selection.c_str())), nullptr));
  if (!owner || !owner->owner) return {};
  std::unique_ptr<xcb_get_property_reply_t, Free> r(xcb_get_property_reply(
      x, xcb_get_property(x, 0, owner->owner, c.atom("_XSETTINGS_SETTINGS"), XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
      nullptr));
  if (!r) return {};
  return parseXSettings(
      QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get())));
}

std::string resources(Connection& c) {
  xcb_connection_t* x = c.xcb();
  std::unique_ptr<xcb_get_property_reply_t, Free> r(xcb_get_property_reply(
      x, xcb_get_property(x, 0, c.root(), c.atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 0, 65536), nullptr));
  // An absent property has format 0, so it gives an empty database like a failed request.
  if (!r || r->format != 8) return {};
  return {static_cast<const char*>(xcb_get_property_value(r.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
}

// Text that is no number, zero and negatives all give none, which lets the caller go on to its
// next source.
std::optional<int> positive(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

CursorImage fromXcursor(const XcursorImage& x) {
  CursorImage image;
  image.width = static_cast<int>(x.width);
  image.height = static_cast<int>(x.height);
  image.hotSpot = QPoint(static_cast<int>(x.xhot), static_cast<int>(x.yhot));
  // The size the theme files the picture under, which can differ from its width; arrows() tells
  // pictures apart by it.
  image.nominalSize = static_cast<int>(x.size);
  image.pixels.assign(x.pixels, x.pixels + std::size_t(x.width) * x.height);
  image.name = "left_ptr";
  return image;
}

}  // namespace

std::optional<CursorImage> cursorFromReply(const void* reply, std::size_t bytes) {
  using Reply = xcb_xfixes_get_cursor_image_and_name_reply_t;
  if (!reply || bytes < sizeof(Reply)) return std::nullopt;
  Reply head;
  // Copied out rather than cast, so `reply` needs no particular alignment.
  std::memcpy(&head, reply, sizeof head);
  if (head.width == 0 || head.height == 0 || head.width > kLargestCursor || head.height > kLargestCursor)
    return std::nullopt;
  // What the header announces must lie inside what arrived: the picture, then the name.
  const std::size_t count = std::size_t(head.width) * head.height;
  const std::size_t body = bytes - sizeof(Reply);
  // The first test guards the subtraction in the second. A 24 x 24 picture takes 2304 bytes, so a
  // body of 2312 leaves room for a name of at most 8.
  if (count * 4 > body || head.nbytes > body - count * 4) return std::nullopt;
  const auto* data = static_cast<const unsigned char*>(reply) + sizeof(Reply);
  CursorImage image;
  image.width = head.width;
  image.height = head.height;
  image.hotSpot = QPoint(head.xhot, head.yhot);
  image.pixels.resize(count);
  std::memcpy(image.pixels.data(), data, count * 4);
  image.name.assign(reinterpret_cast<const char*>(data + count * 4), head.nbytes);
  return image;
}

std::optional<std::string> resourceValue(const std::string& database, const std::string& name) {
  std::size_t at = 0;
  while (at < database.size()) {
    std::size_t end = database.find('\n', at);
    if (end == std::string::npos) end = database.size();
    const QString line = QString::fromStdString(database.substr(at, end - at));
    // Advanced before the `continue` below, or a line that does not match would be read forever.
    at = end + 1;
    const qsizetype colon = line.indexOf(':');
    // Only the exact name matches, not a wildcard entry, and the first matching line wins:
    // "Xcursor.size: 24" gives "24".
    if (colon < 0 || line.left(colon).trimmed() != QString::fromStdString(name)) continue;
    return line.mid(colon + 1).trimmed().toStdString();
  }
  return std::nullopt;
}

// XFixes answers only clients that said which version they speak.
void X11Cursors::askVersion() {
  Connection* c = Connection::shared();
  if (versionAsked_ || !c) return;
  // Set before the request, so a server without XFixes is asked only once.
  versionAsked_ = true;
  xcb_connection_t* x = c->xcb();
  std::unique_ptr<xcb_xfixes_query_version_reply_t, Free> v(
      xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 5, 0), nullptr));
  const auto* ext = xcb_get_extension_data(x, &xcb_xfixes_id);
  // 0 means no change events; otherwise it is the base number that the extension's events are
  // counted from.
  xfixesEvents_ = v && v->major_version >= 2 && ext && ext->present ? ext->first_event : 0;
}

bool X11Cursors::tellsChanges() {
  askVersion();
  return xfixesEvents_ > 0;
}

void X11Cursors::watchingChanged(bool watching) {
  Connection* c = Connection::shared();
  if (!c || !tellsChanges()) return;
  // A mask of 0 ends the selection, so the server stops sending when nobody watches.
  xcb_xfixes_select_cursor_input(c->xcb(), c->root(), watching ? XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR : 0);
  c->flush();
  if (!watching) {
    events_.reset();
    return;
  }
  events_ = c->event.connect([this](const xcb_generic_event_t* e) {
    // The top bit is masked off because it only marks an event another client sent.
    if ((e->response_type & 0x7f) == xfixesEvents_ + XCB_XFIXES_CURSOR_NOTIFY) changed.send();
  });
}

std::optional<CursorImage> X11Cursors::current() {
  Connection* c = Connection::shared();
  if (!c) return std::nullopt;
  xcb_connection_t* x = c->xcb();
  askVersion();
  std::unique_ptr<xcb_xfixes_get_cursor_image_and_name_reply_t, Free> r(
      xcb_xfixes_get_cursor_image_and_name_reply(x, xcb_xfixes_get_cursor_image_and_name(x), nullptr));
  if (!r) return std::nullopt;
  // xcb keeps exactly the bytes the server sent: the header and `length` words after it.
  return cursorFromReply(r.get(), 32 + std::size_t(r->length) * 4);
}

X11Cursors::Wanted X11Cursors::wanted() {
  Wanted w;
  Connection* c = Connection::shared();
  const auto settings = c ? xsettings(*c) : std::map<QString, XSettingValue>{};
  const std::string db = c ? resources(*c) : std::string();
  const auto name = settings.find("Gtk/CursorThemeName");
  // A setting of the wrong type is passed over like a missing one, but an empty theme name found
  // here is kept and stops the search.
  if (name != settings.end() && std::holds_alternative<QString>(name->second))
    w.theme = std::get<QString>(name->second).toStdString();
  else if (auto theme = resourceValue(db, "Xcursor.theme"))
    w.theme = *theme;
  else
    w.theme = qEnvironmentVariable("XCURSOR_THEME").toStdString();
  // A size of 0 or less counts as unset, so the resources and then the environment are still
  // tried.
  if (auto it = settings.find("Gtk/CursorThemeSize"); it != settings.end() && std::holds_alternative<int>(it->second))
    w.size = std::get<int>(it->second) > 0 ? std::optional<int>(std::get<int>(it->second)) : std::nullopt;
  if (!w.size)
    if (auto size = resourceValue(db, "Xcursor.size")) w.size = positive(QString::fromStdString(*size));
  if (!w.size) w.size = positive(qEnvironmentVariable("XCURSOR_SIZE"));
  return w;
}

std::vector<CursorImage> X11Cursors::arrows() {
  const Wanted w = wanted();
  // The settings are read again even on a hit; only the loading of pictures is saved. An empty
  // result is kept too, until theme or size changes.
  if (loadedFor_ && *loadedFor_ == w) return arrows_;
  loadedFor_ = w;
  arrows_.clear();
  // Each program picks its own size from the theme, so every size the theme has counts.
  std::vector<int> sizes{16, 24, 32, 48, 64, 96, 128};
  if (w.size) sizes.push_back(*w.size);
  for (int size : sizes) {
    // Xcursor returns the nearest size the theme has. One with only 24 and 48 answers both 16 and
    // 24 with its 24, and the nominal size check below keeps one of them. An empty theme leaves
    // the choice to the library.
    XcursorImage* x = XcursorLibraryLoadImage("left_ptr", w.theme.empty() ? nullptr : w.theme.c_str(), size);
    if (!x) continue;
    if (x->width > 0 && x->height > 0 && x->width <= kLargestCursor && x->height <= kLargestCursor) {
      const bool known = std::any_of(arrows_.begin(), arrows_.end(),
                                     [&](const CursorImage& a) { return a.nominalSize == int(x->size); });
      if (!known) arrows_.push_back(fromXcursor(*x));
    }
    // Freed whether or not it was kept: fromXcursor copied the pixels.
    XcursorImageDestroy(x);
  }
  std::sort(arrows_.begin(), arrows_.end(),
            [](const CursorImage& a, const CursorImage& b) { return a.nominalSize < b.nominalSize; });
  return arrows_;
}

std::optional<double> X11Cursors::desktopSize() {
  const Wanted w = wanted();
  return w.size ? std::optional<double>(*w.size) : std::nullopt;
}

double X11Cursors::pixelsPerPoint() {
  Connection* c = Connection::shared();
  return c ? c->pixelRatio() : 1.0;
}

}  // namespace bk::x11
