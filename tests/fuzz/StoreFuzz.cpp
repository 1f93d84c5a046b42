#include <sys/stat.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "store/AdventStore.h"
#include "store/Json.h"
#include "store/Text.h"
#include "store/Updates.h"

namespace {

template <class T>
void decodeAndEncode(const QByteArray& bytes) {
  if (const auto list = bk::json::decodeList<T>(bytes)) (void)bk::json::encodeList(*list);
}

// One input is tried as a settings file (then loaded by a store, which decodes every
// stored list), as the JSON of each kind of record list, as a snowman and as the feed.
void tryInput(const QByteArray& bytes) {
  using namespace bk;
  if (auto contents = Defaults::parse(bytes)) {
    auto defaults = Defaults::inMemory();
    for (auto& [key, value] : contents->values) defaults->set(key, std::move(value));
    AdventStore store(*defaults);
    (void)store.daysOwned();
    (void)store.cardPhotos();
    (void)store.setupValues();
    (void)store.snowman().encoded();
  }
  decodeAndEncode<PlacedOrnament>(bytes);
  decodeAndEncode<SavedTree>(bytes);
  decodeAndEncode<Stocking>(bytes);
  decodeAndEncode<GiftItem>(bytes);
  decodeAndEncode<WreathSlot>(bytes);
  decodeAndEncode<PhotoItem>(bytes);
  decodeAndEncode<SavedSetup>(bytes);
  if (const auto snowman = Snowman::decoded(bytes)) (void)snowman->isFinished();
  if (const auto answer = Updates::parse(bytes)) (void)Updates::isNewer(answer->version, Updates::current());
  RunLoop::reset();
}

// A finding: the input broke a rule of the file layer.
void expect(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "file layer: %s\n", rule);
  std::abort();
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under the folder with its kind, link target and contents.
QStringList snapshot(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    struct stat st {};
    ::lstat(p.toLocal8Bit().constData(), &st);
    out << p + " " + QString::number(st.st_mode, 8) + " " + QFileInfo(p).symLinkTarget() + " " +
               (S_ISREG(st.st_mode) ? QString::fromLatin1(fileBytes(p).toHex()) : QString());
  }
  out.sort();
  return out;
}

// A settings file's text holding very long lists made of the input: its bytes as
// decoration ids, its lines as texts, and records carrying its text, all sharing one id;
// about a megabyte, within what loads and quick under the sanitizers.
QByteArray longLists(const QByteArray& bytes) {
  const auto jsonText = [](const QByteArray& raw) {
    return QJsonDocument(QJsonArray{QString::fromUtf8(raw)}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
  };
  QByteArray ids, texts;
  for (int i = 0; i < 5000; ++i)
    ids +=
        (i ? ",{\"int\":" : "{\"int\":") + QByteArray::number(static_cast<signed char>(bytes[i % bytes.size()])) + "}";
  const QList<QByteArray> lines = bytes.split('\n');
  for (int i = 0; i < 1000; ++i)
    texts += (i ? ",{\"string\":" : "{\"string\":") + jsonText(lines[i % lines.size()].left(64)) + "}";
  const QByteArray text = jsonText(bytes.left(100));
  const QByteArray id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  const auto records = [&](const QByteArray& record) {
    QByteArray list = "[";
    for (int i = 0; i < 200; ++i) list += (i ? "," : "") + record;
    return "{\"data\":\"" + (list + "]").toBase64() + "\"}";
  };
  QByteArray file = "{\"values\":{";
  for (const char* key : {"opened", "hidden", "tipsSeen", "hiddenBeforeHideAll"})
    file += "\"" + QByteArray(key) + "\":{\"array\":[" + ids + "]},";
  for (const char* key : {"wrapChosen", "cardPhotoIDs"})
    file += "\"" + QByteArray(key) + "\":{\"array\":[" + texts + "]},";
  file += "\"gifts\":" + records("{\"id\":\"" + id + "\",\"person\":" + text + ",\"idea\":" + text + "}") + ",";
  file += "\"stockings\":" + records("{\"id\":\"" + id + "\",\"name\":" + text + ",\"design\":\"st_classic\"}") + ",";
  file +=
      "\"ornaments\":" + records("{\"id\":\"" + id + "\",\"art\":" + text + ",\"x\":0.5,\"y\":0.5,\"onTree\":true}") +
      ",";
  file += "\"setups\":" +
          records("{\"id\":\"" + id + "\",\"name\":" + text + ",\"days\":[" +
                  QByteArray::number(static_cast<signed char>(bytes[0])) + ",3,3],\"off\":[],\"values\":{}}");
  return file + "}}";
}

// Every text the store keeps that a page shows or edits, by its key.
std::vector<std::pair<const char*, QString>> storedTexts(const bk::AdventStore& s) {
  return {{"yourName", s.yourName()},           {"lastName", s.lastName()},
          {"houseName", s.houseName()},         {"morningMessage", s.morningMessage()},
          {"morningNote", s.morningNote()},     {"morningName", s.morningName()},
          {"wrapTagText", s.wrapTagText()},     {"wreathOwner", s.wreathOwner()},
          {"freshOrnament", s.freshOrnament()}, {"decorationDisplay", s.decorationDisplay()}};
}

// A settings file whose every text, the texts of a list and those of gift and stocking
// records are the input repeated to a hundred thousand characters, within what loads.
QByteArray longTexts(const QByteArray& bytes) {
  const QString unit = QString::fromUtf8(bytes.isEmpty() ? QByteArray("x") : bytes);
  const QString huge = unit.repeated(100000 / std::max<qsizetype>(unit.size(), 1) + 1);
  QJsonObject values;
  for (const char* key : {"yourName", "lastName", "houseName", "morningMessage", "morningNote", "morningName",
                          "wrapTagText", "wreathOwner", "freshOrnament", "decorationDisplay"})
    values[key] = QJsonObject{{"string", huge}};
  values["wrapChosen"] = QJsonObject{{"array", QJsonArray{QJsonObject{{"string", huge}}}}};
  const QString id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  const auto records = [](const QJsonObject& record) {
    const QByteArray list = QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact);
    return QJsonObject{{"data", QString::fromLatin1(list.toBase64())}};
  };
  values["gifts"] = records({{"id", id}, {"person", huge}, {"idea", huge}, {"status", "idea"}});
  values["stockings"] = records({{"id", id}, {"name", huge}, {"design", "st_classic"}});
  return QJsonDocument(QJsonObject{{"values", values}}).toJson(QJsonDocument::Compact);
}

// The store's texts, its gifts' and stockings' laid out and drawn as a page does: in a
// column of a page's width, each as a line of text, wrapped, and in a text field.
void layOutTexts(bk::AdventStore& store) {
  using namespace bk::ui;
  std::vector<QString> texts;
  for (const auto& [key, value] : storedTexts(store)) texts.push_back(value);
  for (const auto& g : store.gifts()) texts.insert(texts.end(), {g.person, g.idea});
  for (const auto& s : store.stockings()) texts.push_back(s.name);
  for (const auto& t : store.wrapChosen()) texts.push_back(t);
  Stage stage;
  stage.setRoot([&] {
    Children column;
    for (const QString& text : texts) {
      column.push_back(Text(text).lineLimit(1));
      column.push_back(Text(text));
      column.push_back(TextField("", Binding<QString>{[text] { return text; }, [](QString) {}}));
    }
    return VStack(HAlign::leading, 4, std::move(column));
  });
  stage.rebuild(false);
  stage.layout({360, 4000});
  QImage image(360, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  stage.draw(painter, 1, false);
}

// The input as the settings file on disk, in one of eight forms chosen by its length: the
// file itself; a link to it elsewhere; the input repeated past the fuzzer's 64 KB inputs;
// its values saved with a large value beside them; a settings path leading to a folder,
// a pipe or a link loop, with the input lying in the folder; the input repeated past the
// load limit; very long lists made of it; or every stored text made of it, a hundred
// thousand characters each, loaded and laid out as pages lay them out. Loaded (and by a store), changed, saved and
// loaded again: what is written reads back the same and never grows past what loads, a
// link stays a link, a file too large to load is kept aside whole, and a path that leads
// to no regular file is left exactly as it was.
void tryFile(const QByteArray& bytes) {
  using namespace bk;
  // On a memory file system where there is one: every save syncs its file.
  static QTemporaryDir home((QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath()) + "/bk-fuzz-XXXXXX");
  const QString root = home.path() + "/t";
  QDir(root).removeRecursively();
  QDir().mkpath(root + "/elsewhere");
  const QString path = root + "/defaults.json", elsewhere = root + "/elsewhere/real.json";
  const auto write = [](const QString& p, const QByteArray& b) {
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(b);
  };
  const int form = static_cast<int>(bytes.size() % 8);
  QByteArray text = bytes;
  if (form == 0) write(path, text);
  if (form == 1) {
    write(elsewhere, text);
    QFile::link("elsewhere/real.json", path);
  }
  if (form == 2) {
    text = bytes.repeated(static_cast<qsizetype>(65536 / std::max<qsizetype>(bytes.size(), 1) + 2));
    write(path, text);
  }
  if (form == 3) {
    auto d = Defaults::atPath(path);
    if (auto contents = Defaults::parse(bytes))
      for (auto& [key, value] : contents->values) d->set(key, std::move(value));
    d->set("large", Data{bytes.repeated(65536 / std::max<qsizetype>(bytes.size(), 1) + 2).toStdString()});
    const auto written = d->all();
    d.reset();
    expect(Defaults::atPath(path)->all() == written, "saved values read back the same");
    return;
  }
  if (form == 4) {
    write(elsewhere, bytes);
    const int kind = static_cast<int>(bytes.size() / 5 % 3);
    if (kind == 0) QFile::link("elsewhere", path);
    if (kind == 1) {
      ::mkfifo((root + "/elsewhere/pipe").toLocal8Bit().constData(), 0600);
      QFile::link("elsewhere/pipe", path);
    }
    if (kind == 2) QFile::link("defaults.json", path);
    const QStringList before = snapshot(root);
    {
      auto d = Defaults::atPath(path);
      expect(d->all().empty(), "a path to no regular file gives no values");
      d->set("fuzz", 1);
      d->flush();
      expect(d->writeCount() == 0, "a path to no regular file is never written");
    }
    expect(snapshot(root) == before, "a path to no regular file is left as it was");
    return;
  }

  if (form == 5) {
    text = bytes.repeated(static_cast<qsizetype>(Defaults::maxFileSize / bytes.size() + 1));
    write(path, text);
    {
      auto d = Defaults::atPath(path);
      expect(d->all().empty() && d->keptCopy(), "a file past the load limit starts empty and is kept aside");
      expect(fileBytes(*d->keptCopy()) == text, "the kept copy is the file whole");
      AdventStore store(*d);
      d->set("fuzz", 1);
    }
    expect(Defaults::atPath(path)->integer("fuzz") == 1, "the first save after it loads");
    return;
  }
  if (form == 7) {
    text = longTexts(bytes);
    expect(text.size() <= Defaults::maxFileSize, "the long texts are within what loads");
    write(path, text);
    auto d = Defaults::atPath(path);
    AdventStore store(*d);
    expect(store.yourName().size() > 0, "the long texts load");
    for (const auto& [key, value] : storedTexts(store))
      expect(value.size() <= 16 * textLimit(key), "a stored text loads no longer than its page takes");
    for (const auto& g : store.gifts())
      expect(g.person.size() <= 16 * longestText && g.idea.size() <= 16 * longestText,
             "a record's text loads no longer than a page takes");
    layOutTexts(store);
    d->set("fuzz", 1);
    return;
  }
  if (form == 6) text = longLists(bytes);
  if (form == 6) write(path, text);

  const auto parsed = Defaults::parse(text);
  std::map<std::string, DefaultsValue> loaded;
  {
    auto d = Defaults::atPath(path);
    loaded = d->all();
    expect(parsed ? loaded == parsed->values : loaded.empty(), "the file loads as its text parses");
    expect(parsed || d->keptCopy(), "an unreadable file is kept aside");
    AdventStore store(*d);  // its load rules may keep lists aside and save them cut
    loaded = d->all();
    d->set("fuzz", 1);
    loaded["fuzz"] = 1;
  }
  if (form == 1) expect(QFileInfo(path).isSymLink(), "a link stays a link");
  expect(QFileInfo(path).size() <= Defaults::maxFileSize, "no save writes a file the loader refuses");
  const auto again = Defaults::atPath(path);
  expect(again->all() == loaded, "saved values read back the same");
  if (form == 6)
    for (const char* key : {"opened", "hidden", "tipsSeen"})
      expect(!again->array(key) || again->array(key)->size() <= 25, "a set of decoration ids holds each at most once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    static int argc = 1;
    static char name[] = "store_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);  // fonts and text fields, for laying texts out
    bk::Clock::useVirtual(bk::Date{1764583200}, "Europe/London");
    bk::setLogSink([](const std::string&) {});
    return true;
  }();
  (void)ready;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  tryInput(bytes);
  tryFile(bytes);
  bk::RunLoop::reset();
  return 0;
}
