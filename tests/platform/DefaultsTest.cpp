#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace bk {
namespace {

class DefaultsTest : public test::VirtualTimeTest {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("defaults.json"); }
  static void writeFile(const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList asideFiles() const { return QDir(dir.path()).entryList({"defaults.json.unreadable-*"}); }
};

TEST_F(DefaultsTest, TellsAbsentFromWrongKindAndReadsNumbersAcrossKinds) {
  auto d = Defaults::inMemory();
  EXPECT_FALSE(d->has("x"));
  EXPECT_FALSE(d->boolean("x"));
  EXPECT_EQ(d->integer("x"), 0);
  EXPECT_FALSE(d->string("x"));
  d->set("x", "text");
  EXPECT_TRUE(d->has("x"));
  EXPECT_FALSE(d->data("x"));
  EXPECT_EQ(d->string("x"), "text");
  d->set("n", 2.7);
  EXPECT_EQ(d->integer("n"), 2);
  EXPECT_FALSE(d->string("n"));
  d->set("ids", DefaultsArray{1, 2, "three"});
  EXPECT_FALSE(d->integerArray("ids"));
  EXPECT_EQ(d->array("ids")->size(), 3u);
  d->remove("ids");
  EXPECT_FALSE(d->has("ids"));
}

TEST_F(DefaultsTest, RoundTripsEveryKindThroughTheFile) {
  {
    auto d = Defaults::atPath(path());
    d->set("b", true);
    d->set("i", std::int64_t{-42});
    d->set("d", 0.25);
    d->set("s", "Merry \"Christmas\"");
    d->set("data", Data{std::string("[{\"id\":1}]\0\xff", 13)});
    d->set("when", Date{1766000000.5});
    d->set("a", DefaultsArray{1, "x", DefaultsArray{true}});
  }  // flushed at destruction
  auto d = Defaults::atPath(path());
  EXPECT_EQ(d->boolean("b"), true);
  EXPECT_EQ(*d->object("i"), DefaultsValue(std::int64_t{-42}));
  EXPECT_EQ(*d->object("d"), DefaultsValue(0.25));
  EXPECT_EQ(d->string("s"), "Merry \"Christmas\"");
  EXPECT_EQ(d->data("data")->bytes, std::string("[{\"id\":1}]\0\xff", 13));
  EXPECT_EQ(d->date("when")->seconds, 1766000000.5);
  EXPECT_EQ(*d->object("a"), DefaultsValue(DefaultsArray{1, "x", DefaultsArray{true}}));
}

TEST_F(DefaultsTest, CoalescesWritesToOnePerRunLoopTurn) {
  auto d = Defaults::atPath(path());
  for (int i = 0; i < 1000; ++i) d->set("k", i);
  EXPECT_EQ(d->writeCount(), 0);
  RunLoop::drain();
  EXPECT_EQ(d->writeCount(), 1);
  EXPECT_EQ(Defaults::atPath(path())->integer("k"), 999);
  RunLoop::drain();
  EXPECT_EQ(d->writeCount(), 1);
}

TEST_F(DefaultsTest, UnreadableFileIsKeptAsideAndNeverOverwritten) {
  for (const QByteArray& bytes : {QByteArray("not json at all"), QByteArray("{\"values\": {\"a\": {\"bool\": tr")}) {
    for (const auto& f : asideFiles()) QFile::remove(dir.filePath(f));
    writeFile(path(), bytes);
    logLines.clear();
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(logLines.size(), 1u);
    d->set("a", true);
    d->flush();
    QFile kept(dir.filePath(asideFiles().first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
  }
}

TEST_F(DefaultsTest, ReadableValuesLoadBesideBadOnes) {
  writeFile(path(), R"({"values": {"good": {"int": 5}, "bad": {"bool": "yes"}, "odd": 7}})");
  auto d = Defaults::atPath(path());
  EXPECT_EQ(d->integer("good"), 5);
  EXPECT_FALSE(d->has("bad"));
  EXPECT_FALSE(d->has("odd"));
  EXPECT_EQ(asideFiles().size(), 1);
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(logLines[0].rfind("Brambleknot: ", 0), 0u);
}

TEST_F(DefaultsTest, SaveLeavesNoTemporaryFileAndRemovingTheDomainDeletesIt) {
  auto d = Defaults::atPath(path());
  d->set("a", 1);
  d->flush();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.json"});
  d->removeDomain();
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_FALSE(d->has("a"));
}

}  // namespace
}  // namespace bk
