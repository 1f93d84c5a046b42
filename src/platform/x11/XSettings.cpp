/*
 * Finds out whether the desktop wants less motion, either from the binary settings block or from
 * ini-style files on disk. The block is first parsed into a map, which the preference is then read
 * from; the file route stands apart and needs no map. Both give no value when nothing usable is
 * found, which is different from a plain false.
 */
#include "platform/x11/XSettings.h"

#include <cstdint>
#include <cstring>

#include <QFile>
#include <QTextStream>

namespace bk::x11 {

namespace {
// Reads do not check bounds themselves: ask has() for the full length first. The buffer is held by
// reference and must outlive the reader.
class Reader {
 public:
  Reader(const QByteArray& d, bool bigEndian) : d_(d), big_(bigEndian) {}
  bool has(qsizetype n) const { return pos_ + n <= d_.size(); }
  void skip(qsizetype n) { pos_ += n; }
  std::uint8_t u8() { return static_cast<std::uint8_t>(d_[pos_++]); }
  std::uint16_t u16() {
    // Declarators are evaluated in order, so `a` is the first byte; two u8() calls in one
    // expression would have no fixed order. Bytes 01 02 give 258 big-endian and 513 little-endian.
    const auto a = u8(), b = u8();
    return big_ ? (a << 8 | b) : (b << 8 | a);
  }
  std::uint32_t u32() {
    const std::uint32_t a = u16(), b = u16();
    return big_ ? (a << 16 | b) : (b << 16 | a);
  }
  QByteArray bytes(qsizetype n) {
    QByteArray out = d_.mid(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  const QByteArray& d_;
  bool big_;
  qsizetype pos_ = 0;
};
// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
qsizetype pad4(qsizetype n) { return (n + 3) & ~qsizetype(3); }
}  // namespace

std::map<QString, XSettingValue> parseXSettings(const QByteArray& data) {
  std::map<QString, XSettingValue> out;
  if (data.size() < 12) return out;
  Reader r(data, data[0] == 1);
  r.skip(4);
  r.u32();  // serial
  const std::uint32_t count = r.u32();
  // An overlong count does no harm to the loop, which ends once the bytes run out.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!r.has(4)) break;
    const std::uint8_t type = r.u8();
    r.skip(1);
    const std::uint16_t nameLen = r.u16();
    // The extra 4 covers the serial read after the padded name.
    if (!r.has(pad4(nameLen) + 4)) break;
    const QString name = QString::fromUtf8(r.bytes(nameLen));
    r.skip(pad4(nameLen) - nameLen);
    r.u32();  // last change serial
    if (type == 0) {
      if (!r.has(4)) break;
      out[name] = static_cast<int>(static_cast<std::int32_t>(r.u32()));
    } else if (type == 1) {
      if (!r.has(4)) break;
      const std::uint32_t len = r.u32();
      if (!r.has(pad4(len))) break;
      out[name] = QString::fromUtf8(r.bytes(len));
      r.skip(pad4(len) - len);
    } else if (type == 2) {
      if (!r.has(8)) break;
      // Colours are stepped over so that the next setting is read from its own start.
      r.skip(8);
    } else {
      // The length of an unknown type is unknown, so nothing after it can be located.
      break;
    }
  }
  return out;
}

std::optional<bool> reduceMotionFrom(const std::map<QString, XSettingValue>& settings) {
  auto it = settings.find("Gtk/EnableAnimations");
  if (it == settings.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
  return std::get<int>(it->second) == 0;
}

namespace {
// The value of `key` in `section` of an ini-style file, if any.
std::optional<QString> iniValue(const QString& path, const QString& section, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  QTextStream in(&f);
  QString current;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      current = line.mid(1, line.size() - 2);
    } else if (current == section) {
      const int eq = line.indexOf('=');
      if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
  }
  return std::nullopt;
}
}  // namespace

// A value that is not understood does not end the search; the next file is tried.
std::optional<bool> reduceMotionFromFiles(const QString& configDir) {
  for (const char* gtk : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
    if (auto v = iniValue(configDir + gtk, "Settings", "gtk-enable-animations")) {
      const QString t = v->toLower();
      if (t == "false" || t == "0") return true;
      if (t == "true" || t == "1") return false;
    }
  }
  if (auto v = iniValue(configDir + "/kdeglobals", "KDE", "AnimationDurationFactor")) {
    bool ok = false;
    const double factor = v->toDouble(&ok);
    if (ok) return factor == 0;
  }
  return std::nullopt;
}

}  // namespace bk::x11
