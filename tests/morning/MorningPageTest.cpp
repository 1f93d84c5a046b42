/*
 * Works the morning page much as a user would: it draws the page, finds a text by where it was
 * painted, clicks there, and reads the outcome from the store and from the next drawing. The
 * helpers texts() and spots() refresh the stage first, so a store change made just before is seen.
 * Most tests run on a bare stage under virtual time, and only the typing test needs a HostWidget
 * with real Qt text fields. Pages are closed by showing an empty view, which drops the state they
 * held.
 */
#include "morning/MorningPage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <map>

#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "morning/CardPhotoPicker.h"
#include "morning/CardSpread.h"
#include "platform/Workspace.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"
#include "store/Json.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

using namespace ui;

// A paint device that keeps where each text is drawn.
class Spots final : public QPaintDevice, QPaintEngine {
 public:
  std::map<QString, QPointF> at;
  // Device and engine are the same object. Qt asks for the engine through a const method but wants
  // it writable, hence the cast.
  QPaintEngine* paintEngine() const override { return const_cast<Spots*>(this); }
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& s) override {
    // Qt passes the transform only when it has changed, so the last one is kept for the texts that
    // follow.
    if (s.state() & QPaintEngine::DirtyTransform) transform_ = s.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  // The point comes in the painter's local coordinates. Mapping it gives page points, which is
  // what a click needs.
  void drawTextItem(const QPointF& p, const QTextItem& item) override { at[item.text()] = transform_.map(p); }
  Type type() const override { return QPaintEngine::User; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 412;
      // Width and height match the size that showPage gives the stage.
      case PdmHeight: return 1600;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // Qt asks for the ratio multiplied by a fixed scale, so that fractions fit in an int.
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 96;
    }
  }

 private:
  QTransform transform_;
};

class MorningPageTest : public test::ComponentTest {
 protected:
  std::vector<int> openedDays;

  void SetUp() override {
    ComponentTest::SetUp();
    store->opened.set({Day::morning, Day::photoGarland});
  }
  // Shows a page whose openDay only records the day asked for, so a link can be followed without
  // another page opening. Passing a function that returns Empty takes the current page away.
  void showPage(std::function<View()> page = [] { return MorningPage(); }) {
    show(
        [this, page] {
          return page().environment(
              [this](Environment& e) { e.openDay = [this](int day) { openedDays.push_back(day); }; });
        },
        {412, 1600});
  }
  QStringList texts() {
    refresh();
    test::TextRecorder recorder(1600);
    QPainter p(&recorder);
    stage.draw(p, 1, false);
    return recorder.texts;
  }
  // Where each text was drawn (its baseline's start, in page points), the last wins.
  std::map<QString, QPointF> spots() {
    refresh();
    Spots spots;
    QPainter p(&spots);
    stage.draw(p, 1, false);
    return spots.at;
  }
  void clickText(const QString& text) {
    const auto at = spots();
    ASSERT_TRUE(at.count(text)) << text.toStdString();
    // The spot is the left end of the baseline; 3 right and 4 up lands on the first letter.
    click({at.at(text).x() + 3, at.at(text).y() - 4});
  }
  // Fills the garland with photos whose files do not exist. The picker's labels and order need
  // only their ids.
  void garland(int n) {
    Photos photos;
    for (int i = 0; i < n; ++i)
      photos.push_back({QUuid::createUuid(), QString("missing%1.jpg").arg(i), PhotoShape::square});
    store->photos.set(photos);
  }
  QStringList photoLabels() const {
    QStringList out;
    for (const auto& l : labels())
      if (l.startsWith("Photo")) out << l;
    return out;
  }
  // Looks in the garland as it is now, so the same index means another photo once an earlier one
  // is taken off.
  QString idOf(int i) const { return json::uuidText(store->photos()[i].id); }
};

// The preview is kept as a picture between paints; a change of the card's words or photos
// shows at the next paint, as a preview drawn afresh shows it.
TEST_F(MorningPageTest, ThePreviewFollowsTheCardsWordsAndPhotosAtOnce) {
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  Photos photos;
  for (int i = 0; i < 2; ++i) {
    QImage image(300, 225, QImage::Format_RGB32);
    // Hues 0 and 120, red and green, so adding the second photo is sure to change the picture.
    image.fill(QColor::fromHsv(120 * i, 200, 220));
    const QString file = data.filePath(QString("source%1.png").arg(i));
    ASSERT_TRUE(image.save(file));
    const auto kept = PhotoShelf::keep(file);
    ASSERT_TRUE(kept);
    photos.push_back(*kept);
  }
  store->photos.set({photos[0]});
  store->morningNote.set("A first note.");
  const Size size{340, 180};
  show([this] { return CardPreview(CardInfo::theirs(*store)); }, size);
  // The same card on a stage of its own, drawn as the page's stage is drawn.
  const auto fresh = [&](double scale) {
    // A new stage has nothing kept from earlier paints, so its drawing is the standard the kept
    // one must match.
    Stage other;
    other.setRoot([this] { return CardPreview(CardInfo::theirs(*store)); });
    other.layout(size);
    QImage img(int(size.w * scale), int(size.h * scale), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    other.draw(p, scale, false);
    return img;
  };
  // The page's stage drawn at `scale` as a window's canvas draws it.
  const auto shown = [&](double scale) {
    QImage img(int(size.w * scale), int(size.h * scale), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, scale, false);
    return img;
  };
  // The second round asks for the same cards at another scale, so a picture kept for 2.0 must not
  // be handed out at 1.0.
  for (double scale : {2.0, 1.0}) {
    refresh();
    const QImage first = shown(scale);
    EXPECT_EQ(shown(scale), first);  // drawn again from what was kept, the same
    EXPECT_EQ(first, fresh(scale));

    store->morningNote.set("Another note, longer than the first one by far.");
    refresh();
    const QImage words = shown(scale);
    // Both checks are needed: the first shows that the picture changed at all, the second that it
    // changed to the right one.
    EXPECT_NE(words, first);
    EXPECT_EQ(words, fresh(scale));

    store->photos.set(photos);
    refresh();
    const QImage pictures = shown(scale);
    EXPECT_NE(pictures, words);
    EXPECT_EQ(pictures, fresh(scale));

    // Puts the first card back, so that the next scale starts from the same state.
    store->photos.set({photos[0]});
    store->morningNote.set("A first note.");
  }
}

TEST_F(MorningPageTest, PickerNumbersPhotosInClickOrderUpToFour) {
  garland(6);
  showPage(CardPhotoPicker);
  const QString on = " on the card", off = "Photo, not on the card";
  // Nothing has been picked yet, so the first four of the garland are on the card.
  EXPECT_EQ(photoLabels(), (QStringList{"Photo 1" + on, "Photo 2" + on, "Photo 3" + on, "Photo 4" + on, off, off}));

  // Tiles stand in garland order: the i-th photo tile is photo i.
  auto tile = [&](int i) {
    std::vector<Rect> rects;
    // Walks the tree with a stack of its own. Children are pushed last to first, so they are
    // popped first to last and the tiles come out in the order they stand in the tree.
    std::vector<Node*> stack{stage.root()};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (auto* a = dynamic_cast<AccessibilityNode*>(n); a && a->label && a->label->startsWith("Photo"))
        rects.push_back(stage.absoluteFrame(n));
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    ASSERT_LT(i, int(rects.size()));
    click({rects[i].x + rects[i].w / 2, rects[i].y + rects[i].h / 2});
  };
  // A fifth photo is refused and nothing is stored.
  tile(4);
  // A refused click is not a choice: the flag stays down and the card goes on following the
  // garland.
  EXPECT_FALSE(store->cardPhotosPicked());
  EXPECT_EQ(photoLabels()[4], off);

  tile(1);  // taken off: the rest move up
  EXPECT_TRUE(store->cardPhotosPicked());
  // The first accepted click turns the four default photos into a stored list and then takes photo
  // 1 out of it.
  EXPECT_EQ(store->cardPhotoIDs(), (QStringList{idOf(0), idOf(2), idOf(3)}));
  EXPECT_EQ(photoLabels(), (QStringList{"Photo 1" + on, off, "Photo 2" + on, "Photo 3" + on, off, off}));

  tile(4);
  tile(5);  // a fifth again
  // Photo 4 took the free fourth place at the end of the list, so photo 5 was refused.
  EXPECT_EQ(store->cardPhotoIDs(), (QStringList{idOf(0), idOf(2), idOf(3), idOf(4)}));

  // A picked photo taken off the garland leaves the card; the next click starts without it.
  Photos left = store->photos();
  // The garland is now photos 0, 1, 3, 4 and 5. The stored list still holds the id of photo 2, but
  // numbering passes over it.
  left.erase(left.begin() + 2);
  store->photos.set(left);
  refresh();
  EXPECT_EQ(photoLabels(), (QStringList{"Photo 1" + on, off, "Photo 2" + on, "Photo 3" + on, off}));
  tile(1);
  // The lost id is dropped by this click and the newly picked photo goes to the end: 0, 3, 4, then
  // 1.
  EXPECT_EQ(store->cardPhotoIDs(), (QStringList{json::uuidText(left[0].id), json::uuidText(left[2].id),
                                                json::uuidText(left[3].id), json::uuidText(left[1].id)}));

  // Every photo off: an empty choice of the user's own.
  for (int i = 0; i < 4; ++i) toggleCardPhoto(*store, store->cardPhotos().front());
  // Each toggle takes the first photo off, so four of them empty the list. The raised flag is what
  // tells this from a card never touched, which would show the first four again.
  EXPECT_TRUE(store->cardPhotoIDs().isEmpty());
  EXPECT_TRUE(store->cardPhotosPicked());
  EXPECT_TRUE(store->cardPhotos().empty());
}

TEST_F(MorningPageTest, NoPhotosLinksToTheGarlandsPage) {
  // With the present opened the page starts on the user's card, where the photo picker is.
  store->presentOpened.set(true);
  showPage();
  const auto t = texts();
  EXPECT_TRUE(t.contains("None yet."));
  clickText("Add some on door 23 ›");
  // The link counts doors from 1, while openDay takes a day counted from 0, so door 23 is day 22.
  EXPECT_EQ(openedDays, std::vector<int>{22});
}

TEST_F(MorningPageTest, ThePresentDecidesTheFirstCardUntilTheUserPicks) {
  showPage();
  // The present is still closed, so the makers' card comes first and the tools for the user's own
  // card are absent.
  auto t = texts();
  EXPECT_TRUE(t.contains("Open our card"));
  EXPECT_FALSE(t.contains("Words"));
  EXPECT_FALSE(t.contains("Play my card"));

  clickText("Yours");
  t = texts();
  EXPECT_TRUE(t.contains("Play my card"));
  EXPECT_TRUE(t.contains("Cover · Cottage"));
  EXPECT_TRUE(t.contains("Photos"));
  EXPECT_TRUE(t.contains("Words"));
  store->morningMessage.set("Happy holidays");  // an edit keeps the pick
  EXPECT_TRUE(texts().contains("Play my card"));

  // Reopened, the page starts from the present again.
  store->presentOpened.set(true);
  // Closing the page drops the pick made above. It now starts on the user's card because of the
  // present alone.
  showPage([] { return Empty(); });
  showPage();
  EXPECT_TRUE(texts().contains("Play my card"));
  clickText("From us");
  EXPECT_TRUE(texts().contains("Open our card"));
}

TEST_F(MorningPageTest, ShowYourCardSwitchesToTheUsersCardAndIsCleared) {
  showPage();
  EXPECT_TRUE(texts().contains("Open our card"));
  // A request that is used up: the page switches to the user's card and lowers the flag, so a
  // later visit is not switched again.
  store->showYourCard.set(true);
  EXPECT_TRUE(texts().contains("Play my card"));
  EXPECT_FALSE(store->showYourCard());

  // Raised before the page opens, it is taken on appearing.
  store->showYourCard.set(true);
  showPage([] { return Empty(); });
  showPage();
  EXPECT_TRUE(texts().contains("Play my card"));
  EXPECT_FALSE(store->showYourCard());
}

TEST_F(MorningPageTest, PlayButtonTitlesAndItsDimmedStates) {
  showPage();
  // The button's fill left of its centred label.
  auto berry = [this](const QString& title) {
    // A point 40 left of the title and 4 above its baseline is on the button but clear of the
    // letters.
    const QPointF at = spots().at(title);
    return QColor(picture().pixel(int(at.x() - 40), int(at.y() - 4)));
  };
  // Pressed while 25 is hidden or a show plays: nothing is asked.
  const QColor full = berry("Open our card");
  EXPECT_LT(full.green(), 90);

  store->hidden.set({Day::morning});
  refresh();
  // At 0.45 the white behind adds 0.55 * 255, about 140, to the green, which lifts even a dark red
  // above 150.
  EXPECT_GT(berry("Open our card").green(), 150);  // 0.45 over the white panel
  clickText("Open our card");
  // The count of shows asked for has not moved, so the click on the dimmed button did nothing.
  EXPECT_EQ(store->morningShows(), 0);

  store->hidden.set({});
  store->morningPlaying.set(true);
  EXPECT_TRUE(texts().contains("Opening…"));
  clickText("Opening…");
  EXPECT_EQ(store->morningShows(), 0);

  store->morningPlaying.set(false);
  refresh();
  // The clock is virtual, so it must be moved on before the colour can equal the full one exactly.
  RunLoop::advance(1);  // the dimming eases away
  EXPECT_EQ(berry("Open our card"), full);
  clickText("Open our card");
  EXPECT_EQ(store->morningShows(), 1);
  // The request was for the makers' card, so the user's own is not marked for playing.
  EXPECT_FALSE(store->playOwnCard());
}

TEST_F(MorningPageTest, ASaveThatCannotBeWrittenSaysSoForAWhile) {
  // Downloads is a file: no picture can be written there.
  QTemporaryDir home;
  // The fixture does not look after these two variables, so the test keeps their values and puts
  // them back at its end.
  const QByteArray wasHome = qgetenv("HOME"), wasConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
  QFile blocker(QDir(home.path()).filePath("Downloads"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QStringList revealed;
  Workspace::shared().setRevealer([&](const QString& f, Workspace::Shown) { revealed << f; });
  showPage();
  for (const QString link : {"Save image", "Save video"}) {
    SCOPED_TRACE(link.toStdString());
    clickText(link);
    EXPECT_TRUE(texts().contains("Couldn't save"));
    EXPECT_FALSE(texts().contains(link));
    EXPECT_TRUE(revealed.isEmpty());
    // The notice stands in place of the link for about three seconds; 3.1 is just past that, and
    // the link must be back before the next round can click it.
    RunLoop::advance(3.1);
    EXPECT_TRUE(texts().contains(link));
    EXPECT_FALSE(texts().contains("Couldn't save"));
  }
  // Once the folder takes files, the next save is written and shown.
  blocker.remove();
  clickText("Save image");
  // A save from the page reveals its file, which Keepsake::savePicture does not do by itself.
  EXPECT_EQ(revealed.size(), 1);
  EXPECT_FALSE(texts().contains("Couldn't save"));
  // The revealer holds a reference to the local list, so it must be removed before the test
  // returns.
  Workspace::shared().setRevealer({});
  qputenv("HOME", wasHome);
  qputenv("XDG_CONFIG_HOME", wasConfig);
}

TEST_F(MorningPageTest, PlayingBringsTheDoorBackThenChoosesTheCardThenAsks) {
  store->hidden.set({Day::morning});
  std::vector<std::tuple<bool, bool, int>> seen;
  // The connection is held for the rest of the test. Each record holds whether door 25 is hidden,
  // whether the user's card is chosen, and how many shows were asked for.
  auto sub = store->objectWillChange.connect(
      [&] { seen.emplace_back(store->hidden().count(Day::morning) > 0, store->playOwnCard(), store->morningShows()); });
  // Called directly, this works even while the door is hidden, when the page's button does
  // nothing. Passing false chooses the user's own card.
  morning::playCard(*store, false);
  ASSERT_GE(seen.size(), 3u);
  // Each announcement comes before its own change: what was already done shows the order.
  EXPECT_EQ(seen.front(), std::make_tuple(true, false, 0));
  EXPECT_EQ(seen[seen.size() - 2], std::make_tuple(false, false, 0));
  // By the last announcement the door is back and the card is chosen, but the count is still 0.
  // The count must rise last, so that whoever watches it finds the right card already set.
  EXPECT_EQ(seen.back(), std::make_tuple(false, true, 0));
  EXPECT_EQ(store->morningShows(), 1);
  EXPECT_TRUE(store->playOwnCard());
}

TEST_F(MorningPageTest, SignaturePlaceholderFallsBackToTheHousehold) {
  // The last name comes first, made plural with "es" after s or ch, then the first name. Fields of
  // spaces or tabs count as empty, and with neither name the hint is a sample household.
  struct Case {
    QString last, first, hint;
  } cases[] = {
      {"Jones", "Ann", "The Joneses"}, {"  ", "Ann", "Ann"}, {"", " \t", "The Smiths"}, {"Birch", "", "The Birches"}};
  for (const auto& c : cases) {
    store->lastName.set(c.last);
    store->yourName.set(c.first);
    EXPECT_EQ(morning::coverHint(*store), c.hint) << c.last.toStdString();
  }
  store->presentOpened.set(true);
  showPage();
  // The store still holds the last case, Birch without a first name, so the page must show that
  // hint.
  EXPECT_TRUE(texts().contains("The Birches"));
}

TEST_F(MorningPageTest, WordsAreCutByCharactersWhenTypedOrPasted) {
  store->presentOpened.set(true);
  store->morningMessage.set(QString(28, 'g'));
  store->morningNote.set(QString(130, 'n'));  // longer than allowed already: shown whole until edited
  HostWidget host;
  Environment env;
  env.set<StoreKey>(store.get());
  host.setEnvironment(env);
  host.resize(412, 1600);
  // Connects the host to the store, so that an edit which changes the store also rebuilds the
  // page.
  host.rebuildOn(store->objectWillChange);
  host.setRoot([] { return MorningPage(); });
  // Lets the queued work run, so that the text fields exist before they are looked up.
  RunLoop::drain();
  auto fields = host.findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  // The order in which Qt lists the children need not be their order on the page, so they are
  // sorted from top to bottom.
  std::sort(fields.begin(), fields.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
  QLineEdit *greeting = fields[0], *from = fields[1];
  // The message is written over several lines.
  auto* message = host.findChild<QPlainTextEdit*>();
  ASSERT_NE(message, nullptr);
  EXPECT_GT(message->y(), greeting->y());
  EXPECT_LT(message->y(), from->y());
  EXPECT_EQ(message->toPlainText().size(), 130);
  EXPECT_GT(message->height(), 2 * greeting->height());  // 130 letters take three lines

  // Sends a key press that carries only text, with the cursor at the end and nothing selected, so
  // the text is added and replaces nothing.
  auto type = [](QLineEdit* e, const QString& s) {
    e->setFocus();
    e->end(false);
    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, s);
    QApplication::sendEvent(e, &k);
    RunLoop::drain();
  };
  // Selects everything first, so the pasted text replaces the old and its length alone decides the
  // cut.
  auto paste = [](QWidget* e, const QString& s) {
    QApplication::clipboard()->setText(s);
    e->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(e))
      line->selectAll();
    else
      static_cast<QPlainTextEdit*>(e)->selectAll();
    QKeyEvent k(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
    QApplication::sendEvent(e, &k);
    RunLoop::drain();
  };
  // The greeting already holds its 28 characters, so the 29th must reach neither the store nor the
  // field.
  type(greeting, "x");
  EXPECT_EQ(store->morningMessage(), QString(28, 'g'));
  EXPECT_EQ(greeting->text(), QString(28, 'g'));

  paste(message, QString(150, 'm'));
  EXPECT_EQ(store->morningNote(), QString(110, 'm'));
  EXPECT_EQ(message->toPlainText(), QString(110, 'm'));

  // A family emoji is one character the user sees, never cut in half.
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  // 23 letters and one family make 24 characters, the most a name may have, so "bc" is dropped. In
  // UTF-16 units the result is 23 + 8 = 31, which shows that the limit does not count units.
  paste(from, QString(23, 'a') + family + "bc");
  EXPECT_EQ(store->morningName(), QString(23, 'a') + family);
  EXPECT_EQ(from->text(), store->morningName());
}

}  // namespace
}  // namespace bk
