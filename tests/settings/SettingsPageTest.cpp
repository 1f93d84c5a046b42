/*
 * Tests the settings page and what it relies on: the display choices, the entry that opens the
 * program at login, the update and feedback links, the setups and their menus. The plain functions
 * and LoginItem are called directly, with files in temporary folders. The page itself runs on the
 * fixture, which swaps the shared services for harmless ones and puts them back afterwards. Pages
 * are either drawn once into a text recorder, to check what they say, or shown on the test stage
 * and clicked, after which the store is checked.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "platform/ui/DisplayList.h"
#include "settings/DisplayPicker.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsServices.h"
#include "settings/SetupPages.h"

namespace bk {
namespace {

// Only the name is filled in; the display choices checked here are told apart by it.
Screen screen(const QString& name) {
  Screen s;
  s.name = name;
  return s;
}

TEST(DisplayPickerTest, ListsTheFixedChoicesTheScreensAndAMissingOne) {
  using Options = std::vector<DisplayOption>;
  const std::vector<Screen> two{screen("HDMI-1"), screen("DP-2")};
  EXPECT_EQ(
      displayOptions("dock", two),
      (Options{
          {"every", "Every display"}, {"dock", "The display with the Dock"}, {"HDMI-1", "HDMI-1"}, {"DP-2", "DP-2"}}));
  // Two fixed choices and two screens make four: a stored choice that is already in the list adds
  // no extra line.
  EXPECT_EQ(displayOptions("every", two).size(), 4u);
  // A stored screen that is unplugged is added at the end. It keeps its plain name as the value,
  // so the choice survives, and only the title says that it is not connected.
  const Options gone = displayOptions("VGA-1", two);
  EXPECT_EQ(gone.back(), (DisplayOption{"VGA-1", "VGA-1 (not connected)"}));
  EXPECT_EQ(chosenName(gone, "VGA-1"), "VGA-1 (not connected)");
  EXPECT_EQ(displayOptions("", {}).back(), (DisplayOption{"", " (not connected)"}));
  // A name that is not among the options still gets a readable title, the Dock's.
  EXPECT_EQ(chosenName(displayOptions("dock", two), "nowhere"), "The display with the Dock");
}

TEST(LoginItemTest, TheEntryIsWrittenQuotedAndRemovedAndAFailureSaysWhy) {
  QTemporaryDir home;
  // The path holds a space, quotes, a dollar sign, a backslash and a percent sign, each of which
  // needs care in an Exec line. The autostart folder does not exist yet, so switching on has to
  // make it.
  LoginItem item("/opt/my \"apps\"/$bk\\brambleknot 100%", home.path() + "/autostart");
  EXPECT_FALSE(item.isEnabled());
  // setEnabled answers with the failure, if there is one, so false means that it worked.
  EXPECT_FALSE(item.setEnabled(true));
  ASSERT_TRUE(item.isEnabled());
  QFile file(item.entryPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Two rounds of escaping apply. Quoting an argument puts a backslash before a quote, a dollar
  // sign or a backslash; the desktop file's string rule then doubles every backslash. A quote thus
  // ends up behind two backslashes, and one backslash becomes four. The percent sign is doubled,
  // as a single one would start a field code.
  EXPECT_TRUE(file.readAll().contains("Exec=env \"/opt/my \\\\\"apps\\\\\"/\\\\$bk\\\\\\\\brambleknot 100%%\"\n"));
  EXPECT_FALSE(item.setEnabled(false));
  EXPECT_FALSE(item.isEnabled());
  EXPECT_FALSE(item.setEnabled(false));  // nothing to remove is no failure

  // A folder that cannot be made (its parent is a file), even for root.
  QFile blocker(home.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  LoginItem blocked("/usr/bin/brambleknot", home.path() + "/file/autostart");
  EXPECT_TRUE(blocked.setEnabled(true));
  EXPECT_FALSE(blocked.isEnabled());
  // No entry is made for a relative path, nor for one with a line break, which would end the Exec
  // line early and start another line in the file.
  EXPECT_FALSE(LoginItem::entry("relative/path"));
  EXPECT_FALSE(LoginItem::entry("/a\nb"));
}

// The switch shows what the desktop will do with the entry, and writing it replaces a
// link instead of writing into whatever the link leads to.
TEST(LoginItemTest, ALinkedEntryCountsAsTheDesktopReadsItAndIsReplacedNotWrittenThrough) {
  QTemporaryDir home;
  // The folder is made by hand because the link is placed in it before setEnabled has ever run.
  QDir(home.path()).mkpath("autostart");
  LoginItem item("/usr/bin/brambleknot", home.path() + "/autostart");
  const QString target = home.filePath("dotfiles.desktop");
  // The file closes when the lambda returns, so the text is on disk before isEnabled reads it. A
  // failed ASSERT leaves only the lambda, not the test.
  const auto write = [](const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  write(target, "[Desktop Entry]\nType=Application\nExec=/usr/bin/brambleknot\n");
  ASSERT_TRUE(QFile::link(target, item.entryPath()));
  EXPECT_TRUE(item.isEnabled());
  for (const QByteArray off : {"Hidden=true", "X-GNOME-Autostart-enabled = false"}) {
    write(target, "[Desktop Entry]\nType=Application\n" + off + "\n");
    EXPECT_FALSE(item.isEnabled()) << off.toStdString();
  }
  // Hidden stands in another group here, so it must not switch the entry off: only keys under
  // [Desktop Entry] count.
  write(target, "[Other]\nHidden=true\n[Desktop Entry]\nType=Application\nExec=/usr/bin/brambleknot\n");
  EXPECT_TRUE(item.isEnabled());

  // The target now holds text that is no entry at all, so writing through the link would show in
  // it.
  write(target, "the user's own");
  EXPECT_FALSE(item.setEnabled(true));
  EXPECT_FALSE(QFileInfo(item.entryPath()).isSymLink());
  EXPECT_TRUE(item.isEnabled());
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "the user's own");
  // Switching on has replaced the link with a real file, so the link is put back to try removal.
  // Removing must take away the link and leave its target.
  ASSERT_TRUE(QFile::remove(item.entryPath()) && QFile::link(target, item.entryPath()));
  EXPECT_FALSE(item.setEnabled(false));
  EXPECT_FALSE(QFileInfo(item.entryPath()).isSymLink());
  EXPECT_TRUE(QFile::exists(target));

  // The desktop looks for the program before it expands "%%": such a path goes through env.
  EXPECT_TRUE(LoginItem::entry("/opt/100% sure/bk")->contains("\nExec=env \"/opt/100%% sure/bk\"\n"));
  // Without a percent sign the program is named directly, in quotes and without env.
  EXPECT_TRUE(LoginItem::entry("/opt/bk")->contains("\nExec=\"/opt/bk\"\n"));
}

// The switch is on only for an entry that starts this program: another program's entry
// under our name (a link to it, say) must not read as opening at login.
TEST(LoginItemTest, OnlyAnEntryStartingThisProgramIsOn) {
  QTemporaryDir home;
  QDir(home.path()).mkpath("autostart");
  QDir(home.path()).mkpath("bin");
  const QString program = home.filePath("bin/brambleknot");
  // Opening for writing creates the file, which gives the link below something to lead to. It
  // stays empty: nothing here runs it.
  ASSERT_TRUE(QFile(program).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::link(program, home.filePath("bin/bk")));
  LoginItem item(program, home.path() + "/autostart");
  // The program must be the command itself. A longer name that begins the same does not count, nor
  // does the path as a mere argument of another command run by env. Arguments after the program,
  // field codes and variables set through env do no harm.
  const std::vector<std::pair<QString, bool>> cases{
      {"Exec=/bin/true", false},
      {"Exec=\"" + program + "-old\"", false},
      {"Exec=env \"/bin/true\" " + program, false},
      {"", false},
      {"Exec=", false},
      {"Exec=" + program + " --quiet", true},
      {"Exec=\"" + program + "\" %U", true},
      {"Exec=env LANG=C " + program, true},
      {"Exec=" + home.filePath("bin/bk"), true},  // a link to this program
  };
  for (const auto& [exec, on] : cases) {
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("[Desktop Entry]\nType=Application\n" + exec + "\n").toUtf8());
    // Closed by hand, since the file object lives until the end of the turn and the text could
    // still be in its buffer when isEnabled reads.
    file.close();
    EXPECT_EQ(item.isEnabled(), on) << exec.toStdString();
  }
}

// Replaces the process-wide services for the length of one test. The login entry goes to a
// temporary folder instead of the user's own autostart folder, and erasing everything only counts.
class SettingsPageTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    saved_ = SettingsServices::shared();
    SettingsServices::shared().loginItem = std::make_shared<LoginItem>("/usr/bin/brambleknot", dir_.path());
    SettingsServices::shared().eraseEverythingAndRelaunch = [this](AdventStore&) { ++erased; };
  }
  void TearDown() override {
    // Must happen for each test: the erase hook holds a pointer to this fixture and would dangle
    // in the services once the fixture is gone.
    SettingsServices::shared() = saved_;
    ComponentTest::TearDown();
  }
  // Draws a view on a stage of its own and returns its texts in drawing order. The default height
  // leaves room for a long page without scrolling.
  QStringList texts(const ui::View& v, int height = 1600) {
    test::TextRecorder recorder(height);
    QPainter p(&recorder);
    ui::Stage s;
    // This stage is not the fixture's, so it has to be given the store, and before the rebuild,
    // when the views are made.
    ui::Environment env;
    env.set<StoreKey>(store.get());
    s.setEnvironment(env);
    s.setRoot([v] { return v; });
    s.rebuild();
    s.layout({460, double(height)});
    s.draw(p, 1, false);
    return recorder.texts;
  }
  int erased = 0;

 private:
  QTemporaryDir dir_;
  SettingsServices saved_;
};

// No flag is cleared between the steps, so each new answer also proves that its rule wins over all
// the earlier ones: a ready version, then checking, then a failure, then up to date.
TEST_F(SettingsPageTest, UpdateStatusTakesTheFirstRuleThatHolds) {
  EXPECT_EQ(updateStatus(*store), "");
  store->upToDate.set(true);
  EXPECT_EQ(updateStatus(*store), "Up to date");
  store->updateCheckFailed.set(true);
  EXPECT_EQ(updateStatus(*store), "Couldn’t check for updates");
  store->checkingUpdate.set(true);
  EXPECT_EQ(updateStatus(*store), "Checking…");
  store->newVersion.set(QString("1.2"));
  EXPECT_EQ(updateStatus(*store), "Version 1.2 is ready");
}

TEST_F(SettingsPageTest, LinksCarryTheSystemAndOpenOnlyAnHttpsDownload) {
  const QUrlQuery query(feedbackURL());
  EXPECT_EQ(feedbackURL().path(), "/feedback");
  EXPECT_EQ(query.queryItemValue("v"), Updates::current() + " (1)");
  // The system as three numbers joined by dots, the processor by its family.
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(query.queryItemValue("os")).hasMatch())
      << query.queryItemValue("os").toStdString();
#if defined(__x86_64__)
  EXPECT_EQ(query.queryItemValue("mac"), "Intel");
#endif
  // The leading numbers count, up to three of them. Missing ones become 0, so "12" gives "12.0.0";
  // leading zeros go, so "22.04" gives "22.4.0"; a fourth number or a suffix is dropped. A release
  // that does not begin with a number gives an empty text.
  const std::pair<const char*, const char*> releases[] = {
      {"14.5", "14.5.0"},   {"22.04", "22.4.0"}, {"12", "12.0.0"}, {"6.8.0-45-generic", "6.8.0"},
      {"1.2.3.4", "1.2.3"}, {"rolling", ""},     {"", ""}};
  for (const auto& [release, version] : releases) EXPECT_EQ(systemVersion(release), version) << release;
  EXPECT_EQ(processorFamily("x86_64"), "Intel");
  EXPECT_EQ(processorFamily("arm64"), "arm64");
  // An address that is not https is passed over for the built-in download address.
  store->newVersionURL = "http://example.invalid/get";
  EXPECT_EQ(updateURL(*store).toString(), Updates::downloadURL());
  store->newVersionURL = "https://example.invalid/get";
  EXPECT_EQ(updateURL(*store).toString(), "https://example.invalid/get");
}

TEST_F(SettingsPageTest, ThePageSaysWhatItSetsAndTheFooterItsVersion) {
  const QStringList page = texts(VStack(SettingsPage(*store, [] {})));
  for (const char* t :
       {"Appearance", "Open when you log in", "Tips on first visit", "See through", "With a shortcut",
        "While an app is full screen", "Send feedback", "Website", "Check for updates", "Start over…", "Quit"})
    EXPECT_TRUE(page.contains(t)) << t;
  EXPECT_FALSE(page.contains("Show decorations on"));  // one screen, the Dock's display
  EXPECT_TRUE(page.contains("Brambleknot: Christmas " + Updates::current()));
  // With this choice stored the row appears even though there is one screen; otherwise the user
  // could not change it back.
  store->decorationDisplay.set("every");
  EXPECT_TRUE(texts(VStack(SettingsPage(*store, [] {}))).contains("Show decorations on"));
}

TEST_F(SettingsPageTest, PillTitlesAndRowSummaries) {
  // With nothing saved yet there is nothing to switch between, so the pill offers to save and has
  // no menu.
  EXPECT_EQ(setupPill(*store).title, "Save a look");
  EXPECT_FALSE(setupPill(*store).showsMenu);
  // Three doors are open and one decoration is hidden, which leaves the two that the summary
  // counts.
  store->opened.set({Day::tree, Day::snow, Day::cursor});
  store->hidden.set({Day::cursor});
  store->saveSetup();
  EXPECT_EQ(setupPill(*store).title, "Setup 1");
  EXPECT_EQ(setupPill(*store).symbol, "snowflake");
  EXPECT_EQ(setupSummary(*store, store->setups()[0]), "2 decorations on");
  store->treeSize.set(TreeSize::large);
  EXPECT_EQ(setupSummary(*store, store->setups()[0]), "2 decorations on · changed");
  // The tree's size still differs from the saved one, but "changed" is said only of the setup in
  // use.
  store->setupInUse.set(std::nullopt);
  EXPECT_EQ(setupPill(*store).title, "Setups");
  EXPECT_TRUE(setupPill(*store).showsMenu);
  EXPECT_EQ(setupSummary(*store, store->setups()[0]), "2 decorations on");
}

TEST_F(SettingsPageTest, StartingOverClosesTheDoorsAndResetsOnlyWhenChosen) {
  store->opened.set({Day::tree, Day::snow});
  store->yourName.set("Ada");
  int home = 0;
  // As the popover shows the page: in a scroll view, scrolled down to the footer.
  const ui::Size port{460, 600};
  show([this, &home] { return ui::ScrollView(VStack(SettingsPage(*store, [&home] { ++home; }))); }, port);
  // Far more than the page's length, so the scroll view stops at its end whatever the exact height
  // of the page.
  stage.wheel({230, 300}, 0, -10000);
  refresh();
  // The confirm button shares the first card's title: it is the one on the row of "Cancel".
  const auto labelledOnRow = [this](const QString& label, const ui::Rect& row) -> ui::Node* {
    // Two frames count as on one row when their vertical centres are less than half a point apart,
    // so their heights may differ.
    for (ui::AccessibilityNode* a : test::nodesOf<ui::AccessibilityNode>(stage))
      if (const ui::Rect f = stage.absoluteFrame(a);
          a->label == label && std::abs(f.y + f.h / 2 - (row.y + row.h / 2)) < 0.5)
        return a;
    return nullptr;
  };
  const auto press = [this](ui::Node* n) {
    ASSERT_TRUE(n);
    const ui::Rect r = stage.absoluteFrame(n);
    click({r.x + r.w / 2, r.y + r.h / 2});
  };
  clickLabelled("Start over…");
  // The card's buttons come into view, each half of the row.
  ASSERT_TRUE(labelled("Cancel"));
  // This frame is also used further down to find the confirm button after its title has changed;
  // the row stays where it is.
  const ui::Rect cancel = stage.absoluteFrame(labelled("Cancel"));
  ui::Node* confirm = labelledOnRow("Close the doors", cancel);
  ASSERT_TRUE(confirm);
  const ui::Rect right = stage.absoluteFrame(confirm);
  EXPECT_GE(cancel.y, 0);
  EXPECT_LE(right.y + right.h, port.h);
  const ui::Rect first = stage.absoluteFrame(labelled("Close the doors"));
  EXPECT_DOUBLE_EQ(cancel.w, right.w);
  // The two buttons and the gap of 8 between them together span the width of the card above.
  EXPECT_NEAR(cancel.w + 8 + right.w, first.w, 0.01);
  EXPECT_NEAR(right.x + right.w, first.x + first.w, 0.01);

  // Choosing the second card changes the confirm button's title. Cancelling and opening again must
  // forget that choice, or the next confirmation would erase everything.
  clickLabelled("Close the doors and reset everything");
  EXPECT_TRUE(labelledOnRow("Reset everything", cancel));
  clickLabelled("Cancel");
  clickLabelled("Start over…");
  // The first card is chosen again, and the confirm button reads the same.
  press(labelledOnRow("Close the doors", stage.absoluteFrame(labelled("Cancel"))));
  // Confirming the first choice empties the opened doors, keeps the name and goes home once. The
  // erase hook is not called, and the earlier Cancel did not go home.
  EXPECT_EQ(erased, 0);
  EXPECT_TRUE(store->opened().empty());
  EXPECT_EQ(store->yourName(), "Ada");
  EXPECT_EQ(home, 1);
}

TEST_F(SettingsPageTest, EitherNameTypedSavesBothEachCutToItsLength) {
  show([this] { return VStack(SettingsPage(*store, [] {})); }, {460, 1600});
  std::vector<ui::TextFieldNode*> fields;
  // A std::function, because the lambda has to call itself. It visits parents before children and
  // children in order, so the fields come out in page order.
  std::function<void(ui::Node*)> walk = [&](ui::Node* n) {
    if (auto* f = dynamic_cast<ui::TextFieldNode*>(n)) fields.push_back(f);
    for (auto& c : n->children) walk(c.get());
  };
  walk(stage.root());
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->placeholder, "First name");
  // Set straight in the store, the surname keeps its full length. Typing in the first name's field
  // then saves both names, cutting the first to 24 characters and the surname to 18.
  store->lastName.set("A surname far longer than eighteen");
  fields[0]->text.set("Bartholomew Alexander Christopher");
  EXPECT_EQ(store->yourName(), "Bartholomew Alexander Ch");
  EXPECT_EQ(store->lastName(), "A surname far long");
  fields[1]->text.set(" van der Berg ");
  EXPECT_EQ(store->lastName(), " van der Berg ");  // spaces typed stay
  EXPECT_EQ(QString::fromStdString(*defaults->string("yourName")), "Bartholomew Alexander Ch");
}

// Each menu opens over its page: whole, inside the page, drawn after everything else on
// it; a click outside closes it and does nothing else.
TEST_F(SettingsPageTest, MenusOpenWholeOverTheirPagesAndCloseOnAClickOutside) {
  store->opened.set({Day::tree, Day::snow, Day::cursor});
  store->saveSetup();
  store->saveSetup();
  // Remembered so that the end of the test can show that no click switched setups.
  const auto inUse = store->setupInUse();
  QString choice = "dock";
  // Reads and writes the local variable, so a pick made by accident would show in it.
  const ui::Binding<QString> chosen{[&] { return choice; }, [&](QString v) { choice = v; }};
  const auto options = displayOptions("dock", {screen("HDMI-1")});
  using namespace ui;
  // The page functions capture the test's locals by reference, which is fine as they are only used
  // within this test.
  struct Case {
    const char* name;
    std::function<View()> page;
    QString opener;  // its tooltip or accessibility label
    QStringList menu;
  } cases[] = {
      {"setups pill",
       [&] {
         return VStack(HAlign::leading, 12,
                       {Text("Your doors"), Rectangle().fill(Color::black(0.1)).frame(std::nullopt, 200.0),
                        HStack({SetupMenu(*store, [] {}), Spacer(), Text("Hide everything")}),
                        Text("A line under the pill")})
             .padding(16);
       },
       "Switch between your saved setups",
       {"SWITCH TO", "Setup 1", "Setup 2", "Save this look as a setup", "Manage setups"}},
      {"row menu",
       [&] { return VStack(HAlign::leading, 12, SetupsPage(*store, Color::white())).padding(16); },
       "More for this setup",
       {"Update with what I have now", "Delete"}},
      {"display list",
       [&] {
         return VStack(HAlign::leading, 12,
                       {DisplayPicker(options, chosen), Text("A caption after the picker"),
                        Rectangle().fill(Color::black(0.1)).frame(std::nullopt, 60.0), Text("The next row")})
             .padding(16);
       },
       "Show decorations on, The display with the Dock",
       {"Every display", "The same decorations on each one", "The display with the Dock",
        "Follows the Dock if you move it", "HDMI-1"}},
  };
  const double height = 600;
  for (const Case& c : cases) {
    show(c.page, {460, height});
    // The first match in tree order is taken; the null check at the top stops the search from
    // replacing it with a later one.
    Node* opener = nullptr;
    std::function<void(Node*)> find = [&](Node* n) {
      if (opener) return;
      auto* a = dynamic_cast<AccessibilityNode*>(n);
      auto* h = dynamic_cast<HelpNode*>(n);
      if ((a && a->label == c.opener) || (h && h->text == c.opener)) opener = n;
      for (auto& k : n->children) find(k.get());
    };
    find(stage.root());
    ASSERT_NE(opener, nullptr) << c.name;
    const Rect o = stage.absoluteFrame(opener);
    click({o.x + o.w / 2, o.y + o.h / 2});
    ASSERT_EQ(stage.popoverFrames().size(), 1u) << c.name;
    const Rect f = stage.popoverFrames()[0];
    EXPECT_GE(f.x, 0) << c.name;
    EXPECT_GE(f.y, 0) << c.name;
    EXPECT_LE(f.x + f.w, 460) << c.name;
    EXPECT_LE(f.y + f.h, height) << c.name;
    // Texts in drawing order; group effects (the menu's shadow) draw their content
    // straight through, as while recording a frame.
    test::TextRecorder recorder{int(height)};
    {
      // The inner block ends the painter before the recorder's texts are read.
      Recorder groups;
      QPainter p(&recorder);
      stage.draw(p, 1, false, std::nullopt, &groups);
    }
    // Keeps the start position below from going negative when too few texts were drawn.
    ASSERT_GE(recorder.texts.size(), c.menu.size()) << c.name;
    // The menu's texts must be the very last ones drawn, which shows that nothing of the page is
    // painted over it.
    EXPECT_EQ(recorder.texts.mid(recorder.texts.size() - c.menu.size()), c.menu) << c.name;

    // Picks a corner that the menu leaves free. A menu starting at 100 leaves the top, so the
    // click goes to (8, 8); one starting at 20 may cover it, so the click goes to (8, 592).
    const Point outside = f.y > 40 ? Point{8, 8} : Point{8, height - 8};
    click(outside);
    EXPECT_TRUE(stage.popoverFrames().empty()) << c.name;
  }
  // The clicks that closed the menus saved or deleted no setup, switched none and picked no
  // display.
  EXPECT_EQ(store->setups().size(), 2u);
  EXPECT_EQ(store->setupInUse(), inUse);
  EXPECT_EQ(choice, "dock");
}

}  // namespace
}  // namespace bk
