/*
 * Exercises a key-value settings store, in memory and through a real defaults.json in a temporary
 * folder. A typical case puts bytes at the path, opens it with Defaults::atPath, changes some
 * keys, and lets the write happen by flush, by a run loop turn or by destruction. It then opens a
 * second instance, which sees only what reached the disk, and checks the files left beside it and
 * the log. Later fixtures repeat this with permissions withdrawn from the file or its folder, and
 * with paths that lead to no regular file, as root and as an ordinary user.
 */
#include "platform/Defaults.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

#include "TestSupport.h"

namespace bk {
namespace {

// GoogleTest builds a new fixture object for each test, so no files pass from one test to the
// next. A Defaults held in a test body is destroyed before the folder is, so a save at its
// destruction still has somewhere to go.
class DefaultsTest : public test::VirtualTimeTest {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("defaults.json"); }
  // ASSERT_TRUE returns from this helper alone, which is why it returns void; the calling test
  // goes on with the failure recorded. The file is closed on return, so a Defaults opened next
  // reads all the bytes.
  static void writeFile(const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Gives bare names, to be joined with dir.filePath() before use. QDir::System lets broken links
  // and special files count as well.
  QStringList asideFiles() const {
    return QDir(dir.path()).entryList({"defaults.json.unreadable-*"}, QDir::Files | QDir::System);
  }
  // A file that cannot be opened reads as empty, so a comparison with this result proves something
  // only when the expected bytes are not empty.
  static QByteArray readFile(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool logged(const char* words) const {
    for (const auto& l : logLines)
      if (l.find(words) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DefaultsTest, TellsAbsentFromWrongKindAndReadsNumbersAcrossKinds) {
  auto d = Defaults::inMemory();
  EXPECT_FALSE(d->has("x"));
  EXPECT_FALSE(d->boolean("x"));
  EXPECT_EQ(d->integer("x"), 0);
  EXPECT_FALSE(d->string("x"));
  // With a value of another kind has() is true while data() is still empty. A caller needs has()
  // to tell this from an absent key.
  d->set("x", "text");
  EXPECT_TRUE(d->has("x"));
  EXPECT_FALSE(d->data("x"));
  EXPECT_EQ(d->string("x"), "text");
  // A double read as an integer loses its fraction, 2.7 giving 2, but a number is not turned into
  // text.
  d->set("n", 2.7);
  EXPECT_EQ(d->integer("n"), 2);
  EXPECT_FALSE(d->string("n"));
  // integerArray() is all or nothing: the one text element makes the whole result empty, while
  // array() still gives the three elements.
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
    // The explicit length carries the bytes past the embedded NUL: ten of text, the NUL, 0xff and
    // the literal's own terminator make 13. Built from the pointer alone, the string would stop at
    // ten.
    d->set("data", Data{std::string("[{\"id\":1}]\0\xff", 13)});
    d->set("when", Date{1766000000.5});
    d->set("a", DefaultsArray{1, "x", DefaultsArray{true}});
  }  // flushed at destruction
  auto d = Defaults::atPath(path());
  EXPECT_EQ(d->boolean("b"), true);
  // Compared as a whole value, since integer() also accepts a double and would not show that the
  // number came back as another kind.
  EXPECT_EQ(*d->object("i"), DefaultsValue(std::int64_t{-42}));
  EXPECT_EQ(*d->object("d"), DefaultsValue(0.25));
  EXPECT_EQ(d->string("s"), "Merry \"Christmas\"");
  EXPECT_EQ(d->data("data")->bytes, std::string("[{\"id\":1}]\0\xff", 13));
  // Exact comparison is fair here: the half second and the whole part both fit a double without
  // rounding.
  EXPECT_EQ(d->date("when")->seconds, 1766000000.5);
  EXPECT_EQ(*d->object("a"), DefaultsValue(DefaultsArray{1, "x", DefaultsArray{true}}));
}

TEST_F(DefaultsTest, CoalescesWritesToOnePerRunLoopTurn) {
  auto d = Defaults::atPath(path());
  // A thousand changes ask for one write. None happens until the run loop turns, so the file
  // receives only the last value, 999.
  for (int i = 0; i < 1000; ++i) d->set("k", i);
  EXPECT_EQ(d->writeCount(), 0);
  RunLoop::drain();
  EXPECT_EQ(d->writeCount(), 1);
  EXPECT_EQ(Defaults::atPath(path())->integer("k"), 999);
  // With nothing changed since the last write, another turn must not write again.
  RunLoop::drain();
  EXPECT_EQ(d->writeCount(), 1);
}

TEST_F(DefaultsTest, UnreadableFileIsKeptAsideAndNeverOverwritten) {
  // The second text breaks off inside its only value, so no value can be recovered and it is
  // treated like text that is no JSON at all.
  for (const QByteArray& bytes : {QByteArray("not json at all"), QByteArray("{\"values\": {\"a\": {\"bool\": tr")}) {
    // Clears the copy kept in the round before, so that the count of one below belongs to this
    // round.
    for (const auto& f : asideFiles()) QFile::remove(dir.filePath(f));
    writeFile(path(), bytes);
    logLines.clear();
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(logLines.size(), 1u);
    // Forces a save onto the path that held the unreadable bytes; the copy must still hold them
    // afterwards.
    d->set("a", true);
    d->flush();
    QFile kept(dir.filePath(asideFiles().first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
  }
}

TEST_F(DefaultsTest, ReadableValuesLoadBesideBadOnes) {
  // The text is valid JSON, but "bad" holds text where its kind calls for a boolean and "odd" has
  // no kind around its number. Each costs only itself, and the two together cause one copy and one
  // log line.
  writeFile(path(), R"({"values": {"good": {"int": 5}, "bad": {"bool": "yes"}, "odd": 7}})");
  auto d = Defaults::atPath(path());
  EXPECT_EQ(d->integer("good"), 5);
  EXPECT_FALSE(d->has("bad"));
  EXPECT_FALSE(d->has("odd"));
  EXPECT_EQ(asideFiles().size(), 1);
  ASSERT_EQ(logLines.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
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

// A write that fails part way (here at the file-size limit, as on a full disk) leaves the
// old file whole and nothing beside it. The limit is set in a child, which alone it binds.
TEST_F(DefaultsTest, AWriteCutShortLeavesTheOldFileWholeAndNoTemporaryFile) {
  auto d = Defaults::atPath(path());
  // This first save gives the file that must survive, and its size sets the limit below.
  d->set("a", 1);
  d->flush();
  const QByteArray old = readFile(path());
  ASSERT_FALSE(old.isEmpty());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, which runs no destructors. A normal exit from the test
  // would remove the temporary folder that the parent still has to inspect. Its status tells the
  // cases apart: 0 when the change is still pending, 1 when it is not, 2 when the limit could not
  // be set.
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    // Sixteen bytes above the old size lets a write begin, while the 4096 characters set below
    // cannot fit, so it fails part way.
    const rlimit limit{rlim_t(old.size()) + 16, rlim_t(old.size()) + 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    d->set("b", std::string(4096, 'x'));
    d->flush();
    ::_exit(d->isDirty() ? 0 : 1);  // failed, the change still pending
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read, so that outcome has to fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(path()), old);
  // Hidden and System widen the listing so that a temporary file with a leading dot would show up
  // too.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"defaults.json"});
}

// Reset leaves none of the user's data behind (the copies kept beside the file hold it
// too), and removes a link at the path, never the file it leads to.
TEST_F(DefaultsTest, RemovingTheDomainTakesTheKeptCopiesAndNeverALinksTarget) {
  writeFile(path(), R"({"values": {"a": {"int": 1}, "b": {"bool": "x"}}})");
  auto d = Defaults::atPath(path());  // a bad value: a copy of the file is kept
  ASSERT_TRUE(d->keptCopy());
  ASSERT_TRUE(d->keepBeside("gifts.tooLong", "[150 ideas]"));
  // The same label with other contents gets a name of its own, so removal has more than one such
  // copy to find.
  ASSERT_TRUE(d->keepBeside("gifts.tooLong", "[other ideas]"));  // "-2"
  // Stands for a copy left by an earlier run: this instance did not make it, so it can be found
  // only by its name.
  writeFile(path() + ".unreadable-20251130-235959-3", "older");
  // The next two names each match halfway: this one has the file's own prefix but an ending the
  // store does not use, the other a familiar ending behind another file's name. Both must stay.
  writeFile(path() + ".notes", "the user's own");
  writeFile(dir.filePath("other.json.gifts.tooLong"), "another file's");
  d->removeDomain();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"defaults.json.notes", "other.json.gifts.tooLong"}));

  QDir(dir.path()).mkdir("dotfiles");
  const QString real = dir.filePath("dotfiles/defaults.json");
  writeFile(real, R"({"values": {"a": {"int": 1}}})");
  ASSERT_TRUE(QFile::link(real, path()));
  Defaults::atPath(path())->removeDomain();
  // Asks about the link itself. QFile::exists() follows links, so it would also be false for a
  // link left dangling after its target was deleted.
  EXPECT_FALSE(QFileInfo(path()).isSymLink());
  EXPECT_TRUE(QFile::exists(real));
}

// Another program's edits made while the application runs survive its next save; what
// the application changed since wins.
TEST_F(DefaultsTest, EditsMadeByAnotherProgramAreMergedBeforeASave) {
  writeFile(path(), R"({"values": {"mine": {"int": 1}, "gone": {"int": 2}, "theirs": {"int": 3}}})");
  auto d = Defaults::atPath(path());
  d->set("mine", 10);
  d->remove("gone");
  // Each key takes another path through the merge. "mine" was set here, so 10 beats 5; "gone" was
  // removed here and stays away despite the 6; "theirs" was untouched here and becomes 7; "new" is
  // taken over as 8.
  writeFile(path(), R"({"values": {"mine": {"int": 5}, "gone": {"int": 6}, "theirs": {"int": 7}, "new": {"int": 8}}})");
  d->flush();
  const auto again = Defaults::atPath(path());
  EXPECT_EQ(again->integer("mine"), 10);
  EXPECT_FALSE(again->has("gone"));
  EXPECT_EQ(again->integer("theirs"), 7);
  EXPECT_EQ(again->integer("new"), 8);
  // The merge reaches the running instance too, not only the file.
  EXPECT_EQ(d->integer("theirs"), 7);
  EXPECT_TRUE(logged("changed by another program"));

  // Unchanged since its own write, the file is not read again: a value only this domain
  // holds is not taken for one another program removed.
  logLines.clear();
  d->set("later", 1);
  d->flush();
  EXPECT_EQ(Defaults::atPath(path())->integer("new"), 8);
  EXPECT_FALSE(logged("changed by another program"));
}

// A file another program left damaged, unreadable or too large says nothing of the keys
// it lacks: every value of this run is saved, what reads of the file taken over them, and
// the file as it was is kept aside once.
TEST_F(DefaultsTest, AFileAnotherProgramBrokeBetweenTwoSavesLosesNothing) {
  struct Case {
    const char* name;
    std::function<QByteArray(const QByteArray&)> outside;
    bool readsTheirs;  // the value the other program changed is taken
  };
  // The cut ends 12 bytes from the start of "stockings", which with its quotes takes 11, so the
  // key survives without its value. The blanks added in the last case leave the JSON valid, so
  // only its size can have it refused.
  const std::vector<Case> cases{
      {"cut", [](const QByteArray& whole) { return whole.left(whole.indexOf("\"stockings\"") + 12); }, true},
      {"no settings file", [](const QByteArray&) { return QByteArray("not json at all"); }, false},
      {"past the load limit", [](const QByteArray& whole) { return whole + QByteArray(Defaults::maxFileSize, ' '); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture makes one folder for the whole test, so each round empties it. Otherwise copies
    // from the round before would spoil the count of kept files.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    logLines.clear();
    auto d = Defaults::atPath(path());
    d->set("a", 1);
    d->set("name", "Ann");
    d->set("stockings", Data{"[1,2,3]"});
    d->set("z", 2);
    d->flush();
    QByteArray outside = readFile(path());
    // Works on the text the store wrote and so relies on one blank after the colon. Only "a" holds
    // the integer 1, so no other value changes.
    outside.replace("\"int\": 1", "\"int\": 5");  // the other program's own change
    outside = c.outside(outside);
    writeFile(path(), outside);
    // An unrelated change, needed to give the next flush something to save and so bring it face to
    // face with the broken file.
    d->set("hideEverything", true);
    d->flush();
    const auto again = Defaults::atPath(path());
    // "a" has not changed here since the last save, so the other program's 5 wins where the file
    // still reads. Where it does not, the 1 in memory is saved again.
    EXPECT_EQ(again->integer("a"), c.readsTheirs ? 5 : 1);
    EXPECT_EQ(again->string("name"), "Ann");
    EXPECT_EQ(again->data("stockings")->bytes, "[1,2,3]");
    EXPECT_EQ(again->integer("z"), 2);
    EXPECT_TRUE(again->boolean("hideEverything"));
    ASSERT_EQ(asideFiles().size(), 1);
    // The copy must hold the broken bytes as found, so it has to be taken before the save replaces
    // them.
    EXPECT_EQ(readFile(dir.filePath(asideFiles().first())), outside);
    EXPECT_TRUE(logged(asideFiles().first().toStdString().c_str()));
  }
}

TEST_F(DefaultsTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  writeFile(path(), R"({"values": {"a": {"int": 1}}})");
  for (const unsigned mode : {0644u, 0640u, 0600u}) {
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), mode), 0);
    auto d = Defaults::atPath(path());
    // Using the mode as the value gives each round a real change to save: 420, 416 and then 384.
    d->set("a", static_cast<int>(mode));
    d->flush();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field and keeps the permission,
    // set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(Defaults::atPath(path())->integer("a"), mode);
  }
}

// Keys no reader knows (a junk-filled file, another program's) go to the one copy kept
// aside, at load and when another program writes them, and are never carried in a save.
TEST_F(DefaultsTest, KeysNoReaderKnowsAreKeptAsideOnceAndLeftOutOfSaves) {
  QByteArray bytes = R"({"values": {"mine": {"int": 1})";
  for (int i = 0; i < 1000; ++i) bytes += ", \"junk" + QByteArray::number(i) + "\": {\"string\": \"x\"}";
  bytes += "}}";
  writeFile(path(), bytes);
  const auto known = [](const std::string& key) { return key == "mine" || key == "theirs"; };
  // The second launch meets the very same bytes, so it must find the copy already there instead of
  // adding another.
  for (int launch = 0; launch < 2; ++launch) {
    auto d = Defaults::atPath(path());
    d->keepOnly(known);
    EXPECT_EQ(d->all().size(), 1u);
    // No key is set here: dropping the unknown keys is by itself a change, and the next turn
    // writes the file without them.
    RunLoop::drain();
    EXPECT_EQ(Defaults::atPath(path())->all().size(), 1u);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(readFile(dir.filePath(asideFiles().first())), bytes);
    EXPECT_FALSE(d->keptCopy());  // nothing unreadable to tell the user of
    writeFile(path(), bytes);     // as at first, to load again
  }

  auto d = Defaults::atPath(path());
  d->keepOnly(known);
  RunLoop::drain();
  const QByteArray outside = R"({"values": {"mine": {"int": 1}, "theirs": {"int": 2}, "more": {"int": 3}}})";
  writeFile(path(), outside);
  d->set("mine", 5);
  d->flush();
  // "theirs" is taken over because the filter given to keepOnly also applies to keys met in a
  // merge; "more" fails it and is left out.
  EXPECT_EQ(d->all().size(), 2u);
  const auto again = Defaults::atPath(path());
  EXPECT_EQ(again->integer("mine"), 5);
  EXPECT_EQ(again->integer("theirs"), 2);
  EXPECT_FALSE(again->has("more"));
  // The first copy holds the junk-filled file, the second the outside text with "more"; different
  // contents are not folded into one copy.
  EXPECT_EQ(asideFiles().size(), 2);
}

// The loader refuses a file over its limit, so no save may write one.
TEST_F(DefaultsTest, ASaveNeverWritesAFileTheLoaderWouldRefuse) {
  auto d = Defaults::atPath(path());
  d->set("a", 1);
  d->flush();
  // The value alone is as long as the limit, so with its key and braces the file would have to
  // exceed it.
  d->set("huge", std::string(Defaults::maxFileSize, 'x'));
  d->flush();
  EXPECT_LE(QFileInfo(path()).size(), Defaults::maxFileSize);
  // The refused save leaves the earlier file in place, still readable.
  EXPECT_EQ(Defaults::atPath(path())->integer("a"), 1);
  EXPECT_TRUE(logged("more than a settings file may hold"));
}

TEST_F(DefaultsTest, NumbersWrittenAsTextThatAreNotFiniteReadAsZero) {
  auto d = Defaults::inMemory();
  // "1e999" is beyond the range of a double and would become infinite. " NaN" shows that neither a
  // leading blank nor capitals get a text past the check, while " 2.5" below shows that the blank
  // alone does no harm.
  for (const char* text : {"nan", "inf", "-inf", " NaN", "1e999"}) {
    d->set("n", text);
    EXPECT_EQ(d->number("n"), 0) << text;
  }
  d->set("n", " 2.5");
  EXPECT_EQ(d->number("n"), 2.5);
}

TEST_F(DefaultsTest, StaleTemporaryFilesOfDeadWritersAreClearedAtLoad) {
  // The loop walks down to an id that no process has. Signal 0 delivers nothing and only asks
  // whether the process exists; a refusal for lack of permission means that it does, so only ESRCH
  // counts as dead.
  pid_t dead = 4000000;
  while (dead > 1 && (::kill(dead, 0) == 0 || errno != ESRCH)) --dead;
  const QString stale = path() + ".tmp-" + QString::number(dead);
  // The parent process is running, so a temporary file bearing its id may still be in use and must
  // stay. The third name ends in no process id at all and is left alone for that reason.
  const QString live = path() + ".tmp-" + QString::number(getppid());
  const QString other = path() + ".tmp-notes";
  for (const auto& p : {stale, live, other}) writeFile(p, "{");
  Defaults::atPath(path());
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_TRUE(QFile::exists(live));
  EXPECT_TRUE(QFile::exists(other));
}

TEST_F(DefaultsTest, ABadValueKeepsOneCopyOfTheFileHoweverOftenItLoads) {
  const QByteArray bytes = R"({"values": {"good": {"int": 5}, "bad": {"int": "five"}}})";
  writeFile(path(), bytes);
  for (int launch = 0; launch < 3; ++launch) {
    Defaults::atPath(path());  // nothing to write: the file stays as it is
    // Time moves on between launches, so a copy whose name carries the time would not simply land
    // on the earlier one; the contents have to be recognised.
    RunLoop::advance(3600);
  }
  ASSERT_EQ(asideFiles().size(), 1);
  EXPECT_EQ(readFile(dir.filePath(asideFiles().first())), bytes);
  // Each launch logs the bad value again, and each line names the same single copy.
  ASSERT_EQ(logLines.size(), 3u);
  for (const auto& line : logLines) EXPECT_NE(line.find(asideFiles().first().toStdString()), std::string::npos);
}

TEST_F(DefaultsTest, FilesThatAreNoSettingsFileAreKeptAsideWithoutBeingRead) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
  };
  // The contents would be proper JSON if read, so the size alone decides.
  const std::vector<Case> cases{
      {"larger than 16 MB",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(R"({"values": {"s": {"string": ")");
         f.write(QByteArray(Defaults::maxFileSize, 'x'));
         f.write(R"("}}})");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : asideFiles()) QFile::remove(dir.filePath(f));
    c.make(path());
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    EXPECT_EQ(asideFiles().size(), 1);
    d->set("a", 1);
    d->flush();
    // Once the oversized file is out of the way, the path can be saved to as usual.
    EXPECT_EQ(d->writeCount(), 1);
    QFile::remove(path());
  }
}

TEST_F(DefaultsTest, ASymbolicLinkIsWrittenThroughAndKept) {
  QDir(dir.path()).mkdir("dotfiles");
  const QString real = dir.filePath("dotfiles/defaults.json");
  writeFile(real, R"({"values": {"a": {"int": 1}}})");
  // The target is relative, so it has to be resolved from the link's own folder and not from the
  // working directory.
  ASSERT_TRUE(QFile::link("dotfiles/defaults.json", path()));
  {
    auto d = Defaults::atPath(path());
    EXPECT_EQ(d->integer("a"), 1);
    d->set("a", 2);
  }
  // Renaming a new file onto path() would have replaced the link with a plain file and left the
  // target at its old value.
  EXPECT_TRUE(QFileInfo(path()).isSymLink());
  EXPECT_EQ(Defaults::atPath(real)->integer("a"), 2);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // the link alone

  QFile::remove(real);  // a dangling link names the file to make
  // The temporary instance is destroyed at the end of this statement, which writes the change.
  Defaults::atPath(path())->set("a", 3);
  EXPECT_TRUE(QFileInfo(path()).isSymLink());
  EXPECT_EQ(Defaults::atPath(real)->integer("a"), 3);
}

TEST_F(DefaultsTest, AnUnreadableFileBehindALinkIsCopiedAsideAndNeverMoved) {
  QDir(dir.path()).mkdir("dotfiles");
  const QString real = dir.filePath("dotfiles/defaults.json");
  writeFile(real, "not json at all");
  ASSERT_TRUE(QFile::link("dotfiles/defaults.json", path()));
  {
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    ASSERT_EQ(asideFiles().size(), 1);
    // The copy goes beside the link, where the user's settings path is, and the target's folder
    // gains nothing.
    EXPECT_EQ(d->keptCopy(), dir.filePath(asideFiles().first()));
    EXPECT_EQ(readFile(*d->keptCopy()), "not json at all");
    EXPECT_EQ(QDir(dir.filePath("dotfiles")).entryList(QDir::Files), QStringList{"defaults.json"});
    d->set("a", 1);
  }
  EXPECT_TRUE(QFileInfo(path()).isSymLink());
  // With the copy made, saving through the link may replace the unreadable contents of the target.
  EXPECT_EQ(Defaults::atPath(real)->integer("a"), 1);
}

TEST_F(DefaultsTest, ADamagedFileKeepsEveryValueThatReads) {
  {
    auto d = Defaults::atPath(path());
    // Each text contains escaped quotes and an opening brace without a partner, so a recovery that
    // counted braces or quotes without following strings would lose its place.
    for (int i = 0; i < 12; ++i)
      d->set("k" + std::to_string(i), DefaultsArray{i, "text \"" + std::to_string(i) + "\" {"});
    d->set("opened", DefaultsArray{1, 2, 3});
  }
  // Without trailing blanks the last byte is the closing brace, so the longest cut below removes
  // just that.
  const QByteArray whole = readFile(path()).trimmed();
  const auto all = Defaults::parse(whole)->values;
  ASSERT_EQ(all.size(), 13u);

  // Cut anywhere: what reads is what was written, and more text never reads fewer values.
  std::size_t before = 0;
  for (qsizetype cut = whole.size() / 4; cut < whole.size(); ++cut) {
    // An empty result means that nothing could be recovered, and counts as no values.
    const auto contents = Defaults::parse(whole.left(cut));
    const std::size_t n = contents ? contents->values.size() : 0;
    if (contents) {
      EXPECT_TRUE(contents->damaged);
      // at() throws for a key that was not in the whole file, so an invented key fails the test
      // just as a changed value does.
      for (const auto& [key, value] : contents->values) EXPECT_EQ(value, all.at(key)) << key << " cut at " << cut;
    }
    EXPECT_GE(n, before) << "cut at " << cut;
    before = n;
  }
  EXPECT_EQ(before, all.size());  // cut in its last brace, every value still reads

  // A bad byte or a lost quote costs only the value it falls in.
  const qsizetype inK3 = whole.indexOf("\"k3\"");
  // A byte that is not valid UTF-8, a stray letter, nothing at all and a brace, each put in place
  // of the opening quote of k3's text. Without that quote the later ones swap roles, so the parser
  // has to find its place again by the next key.
  for (const char* what : {"\xff", "x", "", "}"}) {
    SCOPED_TRACE(what);
    QByteArray bytes = whole;
    const qsizetype quote = bytes.indexOf("\"text", inK3);
    bytes.replace(quote, 1, what);
    const auto contents = Defaults::parse(bytes);
    ASSERT_TRUE(contents);
    EXPECT_TRUE(contents->damaged);
    EXPECT_FALSE(contents->values.count("k3"));
    EXPECT_EQ(contents->values.size(), all.size() - 1);
  }

  // Loaded: the readable values stay, a copy of the file is kept once and named once.
  QByteArray bytes = whole.left(whole.indexOf("\"opened\"") + 20);
  // The cut comes 20 bytes from the start of "opened", which with its quotes takes 8, so the value
  // breaks off just after it begins and the other twelve still load.
  writeFile(path(), bytes);
  for (int launch = 0; launch < 2; ++launch) {
    logLines.clear();
    auto d = Defaults::atPath(path());
    EXPECT_EQ(d->all().size(), all.size() - 1);
    EXPECT_FALSE(d->has("opened"));
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(readFile(dir.filePath(asideFiles().first())), bytes);
    // Only the launch that makes the copy reports it through keptCopy(); the next one finds it
    // already there, yet still logs the damage.
    EXPECT_EQ(d->keptCopy().has_value(), launch == 0);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logged("is damaged"));
    RunLoop::advance(3600);
  }
}

TEST_F(DefaultsTest, ListsKeptBesideTheFileAreWrittenOnce) {
  auto d = Defaults::atPath(path());
  const auto first = d->keepBeside("ornaments.tooLong", "[1,2,3]");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, path() + ".ornaments.tooLong");
  EXPECT_EQ(readFile(*first), "[1,2,3]");
  const QDateTime written = QFileInfo(*first).lastModified();
  // The same contents give back the same path, and the unchanged modification time shows that the
  // file was not written again.
  EXPECT_EQ(d->keepBeside("ornaments.tooLong", "[1,2,3]"), first);  // already kept
  EXPECT_EQ(QFileInfo(*first).lastModified(), written);
  // Other contents under the same label get a numbered name, so the first list is not overwritten.
  EXPECT_EQ(d->keepBeside("ornaments.tooLong", "[4]"), path() + ".ornaments.tooLong-2");
  EXPECT_EQ(readFile(*first), "[1,2,3]");
  // Copies kept beside the file do not count as saves of the settings.
  EXPECT_EQ(d->writeCount(), 0);
}

// Root reads and writes through any permission, so these cases run as an ordinary user.
class DefaultsPermissionTest : public test::VirtualTimeTest {
 protected:
  // The group goes first, because without root's user id the process may no longer change it. The
  // folder is made afterwards, so that it belongs to the ordinary user and the owner's permission
  // bits govern it.
  void SetUp() override {
    VirtualTimeTest::SetUp();
    if (geteuid() == 0 && !asRoot) {
      ASSERT_EQ(::setegid(65534), 0);
      ASSERT_EQ(::seteuid(65534), 0);
      dropped = true;
    }
    dir.emplace();
    ASSERT_TRUE(dir->isValid());
  }
  void TearDown() override {
    // A test may have left the folder read-only, and its entries could not then be deleted. The
    // user id is restored before the group id, which needs root again.
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (dropped) {
      ::seteuid(0);
      ::setegid(0);
    }
    dir.reset();
    VirtualTimeTest::TearDown();
  }
  QString path() const { return dir->filePath("defaults.json"); }
  void writeFile(const QByteArray& bytes) const {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Changes the mode of the file as a side effect, so call it only when the permissions have done
  // their part in the test.
  QByteArray readFile(const QString& p) const {
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Reading and entering stay allowed. What goes is creating, renaming and deleting entries, which
  // depends on the folder's write permission and not on the file's own.
  void folderWritable(bool writable) const {
    QFile::setPermissions(dir->path(),
                          QFile::ReadOwner | QFile::ExeOwner | (writable ? QFile::WriteOwner : QFile::Permissions{}));
  }
  QStringList entries() const { return QDir(dir->path()).entryList(QDir::Files | QDir::System | QDir::Hidden); }
  bool logged(const char* words) const {
    for (const auto& l : logLines)
      if (l.find(words) != std::string::npos) return true;
    return false;
  }

  // Optional so that SetUp can create it after the change of user, not when the fixture is
  // constructed.
  std::optional<QTemporaryDir> dir;
  bool dropped = false;
  bool asRoot = false;  // root moves, renames and writes over anything
};

TEST_F(DefaultsPermissionTest, AFileThatCannotBeOpenedIsKeptAsideWhereTheFolderAllows) {
  const QByteArray season = R"({"values": {"opened": {"array": [{"int": 1}, {"int": 2}]}}})";
  writeFile(season);
  // The contents can no longer be read, so no copy can be made, but a rename needs only write
  // permission on the folder and still works.
  QFile::setPermissions(path(), {});
  {
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    d->set("startedOn", "2025-12-1");
  }
  const QStringList kept = QDir(dir->path()).entryList({"defaults.json.unreadable-*"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readFile(dir->filePath(kept.first())), season);
  EXPECT_EQ(Defaults::atPath(path())->string("startedOn"), "2025-12-1");
  EXPECT_TRUE(logged("kept it as"));
}

TEST_F(DefaultsPermissionTest, AFileThatCannotBeOpenedNorMovedIsNeverWrittenOver) {
  const QByteArray season = R"({"values": {"opened": {"array": [{"int": 1}, {"int": 2}]}}})";
  writeFile(season);
  QFile::setPermissions(path(), {});
  // Now neither reading nor renaming is possible, so a save would destroy the only copy.
  folderWritable(false);
  {
    auto d = Defaults::atPath(path());
    EXPECT_TRUE(d->all().empty());
    d->set("startedOn", "2025-12-1");
    RunLoop::drain();
    folderWritable(true);  // still not written over before quitting, nor at quit
    d->set("treeStar", true);
    // Gives a retry time to run, if one were pending, now that the folder would allow it.
    RunLoop::advance(120);
    EXPECT_EQ(d->writeCount(), 0);
  }
  EXPECT_EQ(entries(), QStringList{"defaults.json"});
  EXPECT_EQ(readFile(path()), season);
  // Several saves were asked for in this run, but the refusal is reported once.
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("could not be kept aside"), std::string::npos);
  EXPECT_NE(logLines[0].find("nothing is saved in this run"), std::string::npos);
  EXPECT_FALSE(logged("kept it as"));
  EXPECT_FALSE(logged("until the application quits"));
}

TEST_F(DefaultsPermissionTest, AWriteThatFailsStaysPendingUntilItWorks) {
  writeFile(R"({"values": {"a": {"int": 1}}})");
  folderWritable(false);
  {
    auto d = Defaults::atPath(path());
    // Forty-nine changes in a row fail to be saved, and the log must still hold a single line
    // about it.
    for (int i = 2; i <= 50; ++i) {
      d->set("a", i);
      RunLoop::drain();
    }
    RunLoop::advance(90);
    EXPECT_EQ(d->writeCount(), 0);
    EXPECT_TRUE(d->isDirty());
    folderWritable(true);
  }  // quitting writes what is pending
  EXPECT_EQ(Defaults::atPath(path())->integer("a"), 50);
  ASSERT_EQ(logLines.size(), 2u);  // the first failure and the recovery
  EXPECT_NE(logLines[0].find("could not save"), std::string::npos);
  EXPECT_NE(logLines[1].find("again"), std::string::npos);

  // Without a quit, the change reaches the file soon after the folder allows it.
  auto d = Defaults::atPath(path());
  folderWritable(false);
  d->set("a", 51);
  RunLoop::drain();
  folderWritable(true);
  // Nothing is set after the folder opens again, so only a retry by the store itself can bring the
  // 51 to the file.
  RunLoop::advance(30);
  EXPECT_EQ(d->writeCount(), 1);
  EXPECT_FALSE(d->isDirty());
  EXPECT_EQ(Defaults::atPath(path())->integer("a"), 51);
}

TEST_F(DefaultsPermissionTest, ACopyThatCouldNotBeMadeIsNotCalledKept) {
  writeFile(R"({"values": {"good": {"int": 5}, "bad": {"int": "five"}}})");
  folderWritable(false);
  // Failing to make the copy does not stop the readable value from loading.
  EXPECT_EQ(Defaults::atPath(path())->integer("good"), 5);
  EXPECT_TRUE(logged("could not keep a copy"));
  EXPECT_FALSE(logged("kept as"));
}

// A settings path that leads anywhere but to a regular file: nothing at either end of a
// link changes, nothing is written, and the run says so once; as root and as a user.
class DefaultsLinkTest : public DefaultsPermissionTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Set at construction because the base SetUp reads it when deciding whether to give up root.
  DefaultsLinkTest() { asRoot = GetParam(); }
  void SetUp() override {
    if (asRoot && geteuid() != 0) GTEST_SKIP() << "needs root";
    DefaultsPermissionTest::SetUp();
  }
  // Each entry of the tree below the folder, one a line: its name, kind, link target and contents.
  std::string snapshot() const {
    QStringList out;
    // Subdirectories does not follow links unless asked to, so a link that loops cannot trap the
    // walk.
    QDirIterator it(dir->path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      struct stat st {};
      ::lstat(p.toLocal8Bit().constData(), &st);
      QString line = p + " " + QString::number(st.st_mode, 8) + " " + QFileInfo(p).symLinkTarget();
      QFile f(p);
      // Opening a pipe for reading would wait for a writer, hence the check for a regular file
      // first. Hex keeps contents with line breaks on a single line.
      if (S_ISREG(st.st_mode) && f.open(QIODevice::ReadOnly)) line += " " + f.readAll().toHex();
      out << line;
    }
    // The order in which a folder lists its entries is not fixed, so two snapshots compare
    // reliably only when sorted.
    out.sort();
    return out.join('\n').toStdString();
  }
};

TEST_P(DefaultsLinkTest, APathThatLeadsToNoRegularFileIsLeftAsItIs) {
  const QString docs = dir->filePath("Documents");
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // The makers run after Documents and its pipe exist. Between them they cover direct and chained
  // links, loops, and a pipe or folder standing at the path itself.
  const std::vector<Case> cases{
      {"a link to a folder", [&] { ASSERT_TRUE(QFile::link(docs, path())); }},
      {"a relative link to a link to a folder",
       [&] {
         ASSERT_TRUE(QFile::link(docs, dir->filePath("docs")));
         ASSERT_TRUE(QFile::link("docs", path()));
       }},
      {"a link to a pipe", [&] { ASSERT_TRUE(QFile::link(docs + "/pipe", path())); }},
      {"a link to itself", [&] { ASSERT_EQ(::symlink("defaults.json", path().toLocal8Bit().constData()), 0); }},
      {"two links round in a loop",
       [&] {
         ASSERT_EQ(::symlink("other", path().toLocal8Bit().constData()), 0);
         ASSERT_EQ(::symlink("defaults.json", dir->filePath("other").toLocal8Bit().constData()), 0);
       }},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path().toLocal8Bit().constData(), 0600), 0); }},
      {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(dir->path()).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(dir->path()));
    ASSERT_TRUE(QDir().mkdir(docs));
    {
      // A witness inside the linked folder: any change to it would show in the snapshot. The inner
      // scope closes the file before that is taken.
      QFile letter(docs + "/letter.txt");
      ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
      letter.write("Dear Santa");
    }
    ASSERT_EQ(::mkfifo((docs + "/pipe").toLocal8Bit().constData(), 0600), 0);
    c.make();
    const std::string before = snapshot();
    logLines.clear();
    {
      auto d = Defaults::atPath(path());
      EXPECT_TRUE(d->all().empty());
      d->set("startedOn", "2025-12-1");
      RunLoop::advance(120);
      EXPECT_EQ(d->writeCount(), 0);
      EXPECT_FALSE(d->keptCopy());
    }  // and quit
    // Compared after the instance is gone, so that a save at destruction would be caught as well.
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("left as it is"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsAUser, DefaultsLinkTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "root" : "user"; });

}  // namespace
}  // namespace bk
