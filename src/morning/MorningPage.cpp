/*
 * Builds the card maker's page and asks for the show. Each build reads the store, settles on the
 * makers' card or the user's, and makes one `CardInfo` that the preview and the save and share
 * links all use, so they agree. Edits go the other way, through bindings into the store. Playing
 * hands over no card: `playCard` writes which card is wanted and raises a counter. The picked
 * side, hover and failure messages are view state and stay out of the store.
 */
#include "morning/MorningPage.h"

#include <QObject>

#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "components/StoreEnvironment.h"
#include "morning/CardInfo.h"
#include "morning/CardPhotoPicker.h"
#include "morning/CardSpread.h"
#include "morning/CardVideo.h"
#include "morning/Keepsake.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Text.h"

namespace bk {
namespace {

using W = Fonts::TextWeight;

// A small link of the bottom row: the primary colour under the pointer, else secondary.
ui::View CardLink(const QString& title, const QString& symbol, std::function<void()> action) {
  return ui::Component([=](ui::Ctx& c) {
    auto hover = c.state(false);
    const ui::View label = ui::HStack(ui::VAlign::center, 4, {ui::Symbol(symbol), ui::Text(title).lineLimit(1)})
                               .font(Fonts::text(12, W::semibold))
                               .foreground(hover.get() ? ui::Color::primary() : ui::Color::secondary())
                               .fixedSize()
                               .contentShape(ui::Rectangle());
    // The state is written only when the pointer really crosses the edge, and without animation,
    // so the colour switches at once.
    return ui::Button(action, label).onHover([hover](bool inside) {
      if (hover.get() != inside) ui::withoutAnimation([&] { hover.set(inside); });
    });
  });
}

// A field of more than one line grows downward from one line up to `lines`.
ui::View wordField(const QString& label, const QString& placeholder, ui::Binding<QString> text, bool dark,
                   int lines = 1) {
  const ui::View field = lines > 1 ? TextField(placeholder, std::move(text), ui::Axis::vertical).lineLimit(lines)
                                   : TextField(placeholder, std::move(text));
  // The label has a fixed width of 58, so the fields stacked in the Words section start at the
  // same place whatever the label's length.
  return ui::HStack(ui::VAlign::firstBaseline, 8,
                    {ui::Text(label)
                         .font(Fonts::text(11, W::semibold))
                         .foreground(ui::Color::secondary())
                         .frame(58.0, std::nullopt, ui::Alignment::leading()),
                     field.font(Fonts::text(13, W::regular))})
      .padding(ui::kHorizontal, 10)
      .padding(ui::kVertical, 8)
      .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
      .background(ui::RoundedRectangle(8).fill(dark ? Palette::nightTile : Palette::dayTile))
      .overlay(ui::RoundedRectangle(8).strokeBorder(ui::Color::secondary().opacity(0.3), 1));
}

ui::View yourSections(AdventStore& store, const CardInfo& card, bool dark) {
  ui::Children tiles;
  // Every tile may grow without limit, so the designs share the row's width. `d` is captured by
  // value because the tap comes after the loop has ended.
  for (CardDesign d : allCases<CardDesign>())
    tiles.push_back(CardDesignChoice(d, card, d == store.cardDesign(), [&store, d] {
                      store.cardDesign.set(d);
                    }).frame(ui::Frame().maxWidth(ui::infinity)));
  using morning::limited;
  return ui::Group({
      LabeledControl(QObject::tr("Cover · ") + title(store.cardDesign()),
                     ui::HStack(ui::VAlign::center, 0, std::move(tiles))),
      LabeledControl(QObject::tr("Photos"), store.photos().empty() ? CardNoPhotos() : CardPhotoPicker()),
      LabeledControl(QObject::tr("Words"),
                     ui::VStack(ui::HAlign::leading, 6,
                                {wordField(QObject::tr("Greeting"), QObject::tr("Merry Christmas"),
                                           limited(bind(store.morningMessage), CardInfo::kGreetingLimit), dark),
                                 wordField(QObject::tr("Message"),
                                           QObject::tr("Wishing you a cozy, merry Christmas and a bright New Year."),
                                           limited(bind(store.morningNote), CardInfo::kMessageLimit), dark, 3),
                                 wordField(QObject::tr("From"), morning::coverHint(store),
                                           limited(bind(store.morningName), CardInfo::kSignatureLimit), dark)})),
  });
}

// `ours` picks the symbol and the idle wording, but a playing show takes the text over: with both
// true the button reads "Opening…" beside the open envelope. `waiting` is wider than playing, as
// it also covers a hidden morning, and it alone disables and dims the button.
ui::View playButton(AdventStore& store, bool ours, bool waiting) {
  const bool playing = store.morningPlaying();
  const QString text = playing ? QObject::tr("Opening…")
                       : ours  ? QObject::tr("Open our card")
                               : QObject::tr("Play my card");
  const ui::View label =
      ui::HStack(
          ui::VAlign::center, 6,
          {ui::Symbol(ours ? QStringLiteral("envelope.open.fill") : QStringLiteral("play.fill")), ui::Text(text)})
          .frame(ui::Frame().maxWidth(ui::infinity));
  return ui::Button([&store, ours] { morning::playCard(store, ours); }, label)
      .buttonStyle(FestiveButtonStyle())
      .disabled(waiting)
      .opacity(waiting ? 0.45 : 1)
      .animation(ui::Animation::easeInOut(0.2), playing);
}

// A save link: "Couldn't save" for a few seconds after a file could not be written.
ui::View saveLink(const QString& title, bool failed, std::function<void()> save) {
  // Only the title and symbol change on failure; the action stays, so pressing "Couldn't save"
  // tries again.
  return CardLink(failed ? QObject::tr("Couldn't save") : title,
                  failed ? QStringLiteral("exclamationmark.circle") : QStringLiteral("arrow.down.circle"),
                  std::move(save))
      .help(QObject::tr("Saves to Downloads"));
}

// A component of its own, so that the two failure flags outlive a single build. The card is
// captured by value: a save uses the card as it stood when the row was built.
ui::View bottomRow(const CardInfo& card) {
  return ui::Component([card](ui::Ctx& c) {
    // A picture or video that could not be written says so for a few seconds, as the
    // show's keepsake buttons do; a written one is shown in the file manager.
    const ui::State<bool> imageFailed = c.state(false), videoFailed = c.state(false);
    // The flag is a handle to the view's state, copied into the delayed call because that runs
    // three seconds after this function has returned.
    const auto failed = [](ui::State<bool> flag) {
      flag.set(true);
      RunLoop::after(3, [flag] { flag.set(false); });
    };
    auto saveImage = [card, imageFailed, failed] {
      if (auto file = Keepsake::savePicture(card)) return Workspace::shared().reveal(*file);
      failed(imageFailed);
    };
    // The video's result arrives through a callback, unlike the picture's, so its failure is
    // reported from there.
    auto saveVideo = [card, videoFailed, failed] {
      CardVideo::save(card, true, [videoFailed, failed](bool ok) {
        if (!ok) failed(videoFailed);
      });
    };
    return ui::HStack(ui::VAlign::center, 18,
                      {saveLink(QObject::tr("Save image"), imageFailed.get(), saveImage),
                       saveLink(QObject::tr("Save video"), videoFailed.get(), saveVideo),
                       CardLink(QObject::tr("Share…"), QStringLiteral("square.and.arrow.up"),
                                [card] { Keepsake::sharePicture(card); })})
        .frame(ui::Frame().maxWidth(ui::infinity))
        .padding(ui::EdgeInsets{2, 0, 10, 0});
  });
}

}  // namespace

namespace morning {

// Names are trimmed before they are tested, so a last name made only of spaces counts as empty and
// the user's own name is tried next. The result is just a hint for the empty field and is not
// written to the store.
QString coverHint(const AdventStore& store) {
  const QString house = trimmedSpaces(AdventStore::household(store.lastName()));
  if (!house.isEmpty()) return house;
  const QString first = trimmedSpaces(store.yourName());
  if (!first.isEmpty()) return first;
  return QObject::tr("The Smiths");
}

// Only the setter cuts; reading passes through, so a longer text already stored shows whole until
// it is edited. With a limit of 5, writing "Merry!" stores "Merry". The setter is copied into the
// lambda because the new binding outlives this call.
ui::Binding<QString> limited(ui::Binding<QString> text, int limit) {
  return {text.get, [set = text.set, limit](QString v) { set(ui::firstCharacters(v, limit)); }};
}

// The choice of card must be written before the counter is raised, since the raise is what asks
// for the show, and whoever answers it at once would otherwise read the previous choice. Counting
// up, rather than setting a flag, makes every press a change.
void playCard(AdventStore& store, bool ours) {
  store.bringBack({Day::morning});
  store.playOwnCard.set(!ours);
  store.morningShows.set(store.morningShows() + 1);
}

}  // namespace morning

ui::View MorningPage(CardInfo::TreePicture tree) {
  return ui::Component([tree](ui::Ctx& c) {
    AdventStore& store = *storeOf(c);
    const bool dark = c.dark();
    // The user's pick of card lasts while the page shows; until then the present decides.
    auto pickedOurs = c.state<std::optional<bool>>(std::nullopt);
    // An empty pick falls back to the present: unopened gives the makers' card, opened gives the
    // user's. Once the user picks a side, opening the present no longer moves the page.
    const bool ours = pickedOurs.get().value_or(!store.presentOpened());
    // Works the side out again at each read instead of capturing `ours`, which would hold the
    // value of one build. Writing always stores a definite pick.
    const ui::Binding<bool> showingOurs{
        [pickedOurs, &store] { return pickedOurs.get().value_or(!store.presentOpened()); },
        [pickedOurs](bool v) { pickedOurs.set(v); }};
    // `showYourCard` is a request used up once: the page turns to the user's card and clears the
    // flag. Clearing it is itself a change that can call this again, and the first test ends that
    // second call. Left set, the flag would override the user's pick the next time the page
    // appears.
    auto takeToYours = [pickedOurs, &store] {
      if (!store.showYourCard()) return;
      pickedOurs.set(false);
      store.showYourCard.set(false);
    };
    const bool waiting = store.morningPlaying() || store.hidden().count(Day::morning);
    const CardInfo card = ours ? CardInfo::ours(store, tree) : CardInfo::theirs(store, tree);

    ui::Children rows;
    // Both hooks are needed: `onAppear` catches a request made before the page was shown,
    // `onChange` one made while it is open.
    rows.push_back(Segmented<bool>({{true, QObject::tr("From us")}, {false, QObject::tr("Yours")}}, showingOurs, 13)
                       .padding(ui::kTop, 10)
                       .onAppear(takeToYours)
                       .onChange<bool>(store.showYourCard(), [takeToYours](const bool&) { takeToYours(); }));
    rows.push_back(CardPreview(card).padding(ui::kVertical, 8));
    // The makers' card has nothing to edit, so the cover, photo and word controls join the rows
    // only for the user's own.
    if (!ours) rows.push_back(yourSections(store, card, dark));
    rows.push_back(playButton(store, ours, waiting).padding(ui::kTop, 8));
    rows.push_back(bottomRow(card));

    return ui::VStack(ui::HAlign::leading, 14,
                      {DayHeader(Day::morning, QObject::tr("Christmas morning"), QObject::tr("One last card to open."),
                                 showing(store, Day::morning)),
                       SectionTitle(QObject::tr("The card")), Rows(std::move(rows))});
  });
}

}  // namespace bk
