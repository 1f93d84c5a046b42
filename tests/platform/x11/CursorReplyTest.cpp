/*
 * Builds cursor replies in memory, byte by byte, and checks that cursorFromReply turns a complete
 * one into an image and gives nothing for one that is truncated, empty or too large. No X server
 * is needed. A second test checks how resourceValue looks up a key in resource text.
 */
#include <gtest/gtest.h>
#include <xcb/xfixes.h>

#include <cstring>
#include <vector>

#include "platform/x11/X11Cursors.h"

namespace bk::x11 {
namespace {

// A reply as the server sends it: the header, `width` x `height` pixels, then the name.
std::vector<unsigned char> reply(int width, int height, const std::string& name, std::size_t pixelsSent) {
  xcb_xfixes_get_cursor_image_and_name_reply_t head{};
  head.width = static_cast<std::uint16_t>(width);
  head.height = static_cast<std::uint16_t>(height);
  head.xhot = 3;
  head.yhot = 4;
  head.nbytes = static_cast<std::uint16_t>(name.size());
  // Sized by pixelsSent, not width x height, so the header can claim more than follows it.
  std::vector<unsigned char> bytes(sizeof head + pixelsSent * 4 + name.size());
  std::memcpy(bytes.data(), &head, sizeof head);
  // Byte 3 of a little-endian pixel is its top one, which the whole reply's test reads back with
  // >> 24.
  for (std::size_t i = 0; i < pixelsSent; ++i) bytes[sizeof head + i * 4 + 3] = 0xff;
  std::memcpy(bytes.data() + sizeof head + pixelsSent * 4, name.data(), name.size());
  return bytes;
}

TEST(CursorReply, ReadsOnlyWhatArrived) {
  const auto whole = reply(24, 24, "left_ptr", 24 * 24);
  const auto image = cursorFromReply(whole.data(), whole.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 24);
  EXPECT_EQ(image->hotSpot, QPoint(3, 4));
  EXPECT_EQ(image->name, "left_ptr");
  EXPECT_EQ(image->pixels.size(), 24u * 24u);
  EXPECT_EQ(image->pixels.back() >> 24, 0xffu);

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const auto shortName = [] {
    auto b = reply(24, 24, "left_ptr", 24 * 24);
    // Leaves five of the name's eight bytes while nbytes still says 8.
    b.resize(b.size() - 3);
    return b;
  }();
  // 24 * 23 is one row short; 257 x 8 is complete, so only its width can rule it out.
  for (const Case& c : {Case{"pixels missing", reply(24, 24, "", 24 * 23)}, Case{"name cut short", shortName},
                        Case{"a header alone claiming a picture", reply(64, 64, "", 0)},
                        Case{"larger than 256", reply(257, 8, "", 257 * 8)}, Case{"empty", reply(0, 0, "", 0)}}) {
    EXPECT_FALSE(cursorFromReply(c.bytes.data(), c.bytes.size())) << c.what;
  }
  // 20 bytes end inside the 32-byte header.
  EXPECT_FALSE(cursorFromReply(whole.data(), 20));
  EXPECT_FALSE(cursorFromReply(nullptr, 0));
}

TEST(CursorReply, ResourceValues) {
  const std::string db = "Xft.dpi:\t96\nXcursor.theme:  Adwaita \nXcursor.size:\t48\n";
  EXPECT_EQ(resourceValue(db, "Xcursor.size"), "48");
  EXPECT_EQ(resourceValue(db, "Xcursor.theme"), "Adwaita");
  EXPECT_FALSE(resourceValue(db, "Xcursor.missing"));
  EXPECT_FALSE(resourceValue("", "Xcursor.size"));
}

}  // namespace
}  // namespace bk::x11
