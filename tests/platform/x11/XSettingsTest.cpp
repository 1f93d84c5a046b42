/*
 * Checks how the reduced-motion choice is read from two places: an XSETTINGS byte buffer, as a
 * settings daemon publishes it, and the toolkits' own files. Buffer puts the bytes together one
 * setting at a time, parseXSettings turns them into a map from name to number or text, and the
 * answer is true when animations are switched off.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/x11/XSettings.h"

namespace bk {
namespace {

// Builds an XSETTINGS buffer in little-endian order.
class Buffer {
 public:
  // The header is 12 bytes: byte order with 0 for little-endian, three unused bytes, a serial and
  // the number of settings. The count is not updated later, so it must match the settings the test
  // adds.
  Buffer(int count) {
    d.append(char(0));
    d.append(3, '\0');
    u32(7);
    u32(count);
  }
  // The length is that of the bare name, without its padding. "Xft/DPI" takes 4 + 7 + 1 + 4 = 16
  // bytes with its serial.
  void name(char type, const QByteArray& n) {
    d.append(type);
    d.append('\0');
    u16(n.size());
    d.append(n);
    pad();
    u32(1);
  }
  void integer(const QByteArray& n, int v) {
    name(0, n);
    u32(static_cast<quint32>(v));
  }
  void text(const QByteArray& n, const QByteArray& v) {
    name(1, n);
    u32(v.size());
    d.append(v);
    pad();
  }
  void colour(const QByteArray& n) {
    name(2, n);
    // Four channels of 16 bits each, so no padding is needed.
    d.append(8, '\x7f');
  }
  QByteArray d;

 private:
  void u16(quint16 v) { d.append(reinterpret_cast<const char*>(&v), 2); }
  void u32(quint32 v) { d.append(reinterpret_cast<const char*>(&v), 4); }
  // Pads by the size of the whole buffer, which works because the header and every finished
  // setting are multiples of 4.
  void pad() {
    while (d.size() % 4) d.append('\0');
  }
};

TEST(XSettings, ReadsIntegersAndTextsAndSkipsColours) {
  Buffer b(4);
  b.integer("Gtk/EnableAnimations", 0);
  b.colour("Gtk/Colour");
  b.text("Net/ThemeName", "Adwaita-dark");
  b.integer("Xft/DPI", 98304);
  const auto s = x11::parseXSettings(b.d);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(std::get<int>(s.at("Gtk/EnableAnimations")), 0);
  EXPECT_EQ(std::get<QString>(s.at("Net/ThemeName")), "Adwaita-dark");
  // This setting follows the colour, so it reads correctly only if exactly the colour's 8 bytes
  // were skipped.
  EXPECT_EQ(std::get<int>(s.at("Xft/DPI")), 98304);
  EXPECT_EQ(x11::reduceMotionFrom(s), true);
}

TEST(XSettings, TruncatedBufferKeepsWhatCameBefore) {
  Buffer b(3);
  b.integer("Gtk/EnableAnimations", 1);
  b.text("Net/ThemeName", "Adwaita");
  b.integer("Xft/DPI", 1);
  // The last setting takes 20 bytes; cutting 6 removes its value and half of its serial, so only
  // the two before it remain.
  const QByteArray cut = b.d.left(b.d.size() - 6);
  const auto s = x11::parseXSettings(cut);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(x11::reduceMotionFrom(s), false);
  EXPECT_TRUE(x11::parseXSettings(QByteArray("\0\0", 2)).empty());
  EXPECT_FALSE(x11::reduceMotionFrom({}));
}

TEST(XSettings, ToolkitFilesWhenNoDaemonRuns) {
  QTemporaryDir dir;
  auto write = [&](const QString& name, const QByteArray& text) {
    QDir(dir.path()).mkpath(QFileInfo(dir.path() + name).path());
    QFile f(dir.path() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  EXPECT_FALSE(x11::reduceMotionFromFiles(dir.path()));
  // The factor of 1 under [General] is a decoy: only the 0 under [KDE] counts, and it means no
  // animations.
  write("/kdeglobals", "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n");
  EXPECT_EQ(x11::reduceMotionFromFiles(dir.path()), true);
  // GTK's file speaks first.
  write("/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations = true\n");
  // The KDE file is still there and still says the opposite, so false shows which file wins. It
  // also shows that spaces around the equals sign are accepted.
  EXPECT_EQ(x11::reduceMotionFromFiles(dir.path()), false);
}

}  // namespace
}  // namespace bk
