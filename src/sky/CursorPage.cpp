/*
 * Builds the pointer charm's settings page as a list of views: a header, the look controls and the
 * trail switch. The charm, size and trail controls are bound to the store's own values, so the
 * page holds no state. The trail switch takes its title and note from the charm stored when the
 * page is built, so those words match the charm as of that build.
 */
#include "sky/CursorPage.h"

#include <QObject>
#include <tuple>

#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

namespace {

// Gives a style in the order style, caption, picture, which is the form the picture rows below are
// filled with.
std::tuple<CursorStyle, QString, QString> choice(CursorStyle style, const QString& caption) {
  return {style, caption, art(style)};
}

// The trail switch's title and note for a charm.
std::pair<QString, QString> trailWords(CursorStyle style) {
  // The words change with the charm because the trail does; the pieces themselves are chosen in
  // CursorController::addCrumb, so a change there may need new words here.
  switch (style) {
    case CursorStyle::man: return {QObject::tr("Crumbs"), QObject::tr("A little trail of crumbs behind him")};
    case CursorStyle::cane: return {QObject::tr("Peppermint"), QObject::tr("Peppermint bits and sugar sparkles")};
    case CursorStyle::snowman: return {QObject::tr("Snowflakes"), QObject::tr("Little snowflakes drifting behind him")};
    case CursorStyle::stocking: return {QObject::tr("Stars"), QObject::tr("Tiny gold stars behind it")};
    case CursorStyle::bell: return {QObject::tr("Glints"), QObject::tr("Golden glints behind it")};
    case CursorStyle::wreath: return {QObject::tr("Pine needles"), QObject::tr("Pine needles and the odd berry")};
  }
  // Reached for a value that has no case above, and gives an empty title and note.
  return {};
}

}  // namespace

// Both rows of pictures are bound to the same stored style, so the six charms act as one choice
// split over two lines.
ui::Children CursorPage(AdventStore& store) {
  const auto [trailTitle, trailNote] = trailWords(store.cursorStyle());
  return {
      DayHeader(Day::cursor, QObject::tr("Pointer charm"), QObject::tr("A little charm swinging from your pointer."),
                showing(store, Day::cursor)),
      SectionTitle(QObject::tr("Look")),
      Rows({
          LabeledControl(
              QObject::tr("Charm"),
              ui::VStack(ui::HAlign::center, 8,
                         {PictureChoices<CursorStyle>({choice(CursorStyle::man, QObject::tr("Gingerbread")),
                                                       choice(CursorStyle::cane, QObject::tr("Candy cane")),
                                                       choice(CursorStyle::snowman, QObject::tr("Snowman"))},
                                                      bind(store.cursorStyle)),
                          PictureChoices<CursorStyle>({choice(CursorStyle::stocking, QObject::tr("Stocking")),
                                                       choice(CursorStyle::bell, QObject::tr("Bell")),
                                                       choice(CursorStyle::wreath, QObject::tr("Wreath"))},
                                                      bind(store.cursorStyle))})),
          LabeledControl(QObject::tr("Size"), Segmented<CursorSize>({{CursorSize::small, QObject::tr("Small")},
                                                                     {CursorSize::medium, QObject::tr("Medium")},
                                                                     {CursorSize::large, QObject::tr("Large")}},
                                                                    bind(store.cursorSize), 13)),
      }),
      SectionTitle(QObject::tr("As you move")),
      Rows({SwitchRow(trailTitle, trailNote, QString(), {}, QString(), bind(store.cursorTrail))}),
  };
}

}  // namespace bk
