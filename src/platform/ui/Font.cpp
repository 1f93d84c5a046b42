#include "platform/ui/Font.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

#include "platform/Log.h"

namespace bk::ui {

namespace {
QString systemFamily() {
  static const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return family;
}
}  // namespace

QFont Font::qfont(double tracking) const {
  // QFont construction resolves against the font database; keep one per key.
  struct Key {
    QString family;
    double size;
    int weight;
    int design;
    double tracking;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return qHash(k.family) ^ qHash(k.size) * 31 ^ size_t(k.weight) * 131 ^ size_t(k.design) * 7 ^
             qHash(k.tracking) * 17;
    }
  };
  // One per thread, as every cache of the kit: a view may be drawn on a pool thread.
  thread_local std::unordered_map<Key, QFont, KeyHash> cache;
  const Key key{family, size, int(weight), int(design), tracking};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QString fam = family;
  if (fam.isEmpty()) {
    if (design == Design::rounded && hasFamily("Nunito"))
      fam = "Nunito";
    else if (design == Design::monospaced)
      fam = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    else
      fam = systemFamily();
  }
  QFont q;
  q.setFamilies({fam});
  q.setWeight(QFont::Weight(int(weight)));
  // One point is one device-independent pixel: everything is measured and drawn
  // on 96-dpi images, so a point size of size * 72 / 96 keeps fractional sizes exact.
  q.setPointSizeF(size * 72.0 / 96.0);
  q.setStyleStrategy(QFont::PreferAntialias);
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setKerning(true);
  if (tracking != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  cache.emplace(key, q);
  return q;
}

bool Font::hasFamily(const QString& family) {
  thread_local QHash<QString, bool> known;
  auto it = known.find(family);
  if (it != known.end()) return *it;
  const bool has = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
  if (has) known.insert(family, true);  // a missing family may be registered later
  return has;
}

int registerFonts(const QString& folder) {
  int loaded = 0;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
    if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
      ++loaded;
    else
      log("could not load the font " + name.toStdString());
  }
  return loaded;
}

}  // namespace bk::ui
