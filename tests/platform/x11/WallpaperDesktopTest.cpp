/*
 * Runs the wallpaper program twice on a live X server and checks that the pixmap it publishes on
 * the root window outlives the program, and that the second run frees the first one's. Root holds
 * a connection of its own for reading the root properties and for asking the server whether a
 * pixmap id is still valid.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "Desktop.h"

namespace bk {
namespace {

using test::Desktop;

struct Root {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  ~Root() { xcb_disconnect(c); }

  std::optional<xcb_pixmap_t> pixmapIn(const char* name) {
    // The 1 asks only for an existing atom, so looking up a name nobody has published yields
    // XCB_NONE and does not create it.
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = a ? a->atom : XCB_NONE;
    std::free(a);
    if (atom == XCB_NONE) return {};
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    std::optional<xcb_pixmap_t> p;
    // A property that is missing or not of type PIXMAP comes back with no value bytes, so the
    // length check covers both.
    if (r && xcb_get_property_value_length(r) == 4) p = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(r));
    std::free(r);
    return p;
  }
  bool alive(xcb_pixmap_t pixmap) {
    // Asking for the error here makes a freed pixmap show up as an answer to this request and not
    // as an event in the queue.
    xcb_generic_error_t* error = nullptr;
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &error);
    const bool ok = g && !error;
    std::free(g);
    std::free(error);
    return ok;
  }
};

TEST(WallpaperDesktop, ThePublishedPictureLivesOnAndTheOneBeforeIsFreed) {
  BK_NEED_DESKTOP();
  Root x;
  ASSERT_EQ(Desktop::sh(std::string(BK_WALLPAPER).append(" dark; echo $?")), "0");
  const auto first = x.pixmapIn("_XROOTPMAP_ID");
  ASSERT_TRUE(first);
  EXPECT_EQ(x.pixmapIn("ESETROOT_PMAP_ID"), first);
  EXPECT_TRUE(x.alive(*first));

  ASSERT_EQ(Desktop::sh(std::string(BK_WALLPAPER).append(" light; echo $?")), "0");
  const auto second = x.pixmapIn("_XROOTPMAP_ID");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(x.pixmapIn("ESETROOT_PMAP_ID"), second);
  EXPECT_TRUE(x.alive(*second));
  EXPECT_FALSE(x.alive(*first));
}

}  // namespace
}  // namespace bk
