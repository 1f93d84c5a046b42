/*
 * Builds the settings page for the wreaths as one list of views: tiles to pick, add or remove a
 * wreath, then size, look, bow and trims of the picked one, the robin switch, and a row telling
 * where each wreath hangs. The page keeps no state of its own. Its closures hold the store by
 * reference, so the store must outlive the views, and they read from it and write back to it.
 * Taking a wreath down is the exception: it is posted to WreathController. Wreaths are numbered
 * from 0 in the code and from 1 in the texts.
 */
#include "windows/WreathPage.h"

#include <QObject>
#include <algorithm>

#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/WreathController.h"
#include "windows/WreathPictures.h"

namespace bk {

using W = Fonts::TextWeight;

namespace {

// `off` stands beside the colour and does not replace it, so a wreath without a bow still carries
// one; test `off` before using the colour.
struct Bow {
  BowColor colour = BowColor::red;
  bool off = false;
};

// Wreath 0 has its own fields in the store, the others a slot. A slot keeps the colour as text,
// and text that names no known colour gives red.
Bow bowOf(const AdventStore& store, int index) {
  if (index == 0) return {store.wreathBow(), store.wreathBowOff()};
  const WreathSlot slot = store.slot(index);
  return {optionFrom<BowColor>(QStringView(slot.bow)).value_or(BowColor::red), slot.bowOff};
}

// Follows the same split as bowOf. An empty owner means that the wreath is on the desktop.
QString ownerOf(const AdventStore& store, int index) {
  return index == 0 ? store.wreathOwner() : store.slot(index).owner;
}

// Stacks the pictures in list order, later ones over earlier ones, so callers put the base first
// and the bow last.
ui::View layered(const QStringList& pictures) {
  ui::Children layers;
  for (const QString& name : pictures) layers.push_back(ArtImage(name));
  return ui::ZStack(layers);
}

// The picture in its 42-point frame, on a gold wash and ring while chosen.
ui::View chosenFrame(const ui::View& picture, bool chosen, bool dark) {
  // Wash and ring are present either way and merely turn clear, so a tile measures 50 points (42
  // plus 4 on each side) whether chosen or not.
  return picture.frame(42, 42)
      .padding(4)
      .background(ui::RoundedRectangle(11).fill(chosen ? Brand::gold.opacity(dark ? 0.16 : 0.12) : ui::Color::clear()))
      .overlay(ui::RoundedRectangle(11).strokeBorder(Brand::gold, 2).opacity(chosen ? 1 : 0));
}

ui::View caption(const QString& text, bool chosen) {
  return ui::Text(text)
      .font(Fonts::text(11, chosen ? W::bold : W::regular))
      .foreground(chosen ? ui::Color::primary() : ui::Color::secondary())
      .lineLimit(1);
}

// Raises the count first and then reads it back to pick the new wreath: from 2 the count becomes 3
// and wreath index 2 is edited. At 4 the count stays and the last wreath is picked.
ui::View addTile(AdventStore& store) {
  const auto add = [&store] {
    store.wreathCount.set(std::min(store.wreathCount() + 1, 4));
    store.editingWreath.set(store.wreathCount() - 1);
  };
  // The symbol has the same 42-point frame and padding as chosenFrame, so the tile lines up with
  // the wreath tiles beside it.
  return ui::Button(add, ui::VStack(ui::HAlign::center, 3,
                                    {ui::Symbol(QStringLiteral("plus"))
                                         .font(ui::Font::system(17, ui::Weight::medium))
                                         .foreground(ui::Color::secondary())
                                         .frame(42, 42)
                                         .padding(4)
                                         .overlay(ui::RoundedRectangle(11).strokeBorder(
                                             ui::Color::secondary().opacity(0.45), ui::StrokeStyle{1.5, {4, 3}})),
                                     ui::Text(QObject::tr("Add a wreath"))
                                         .font(Fonts::text(11, W::regular))
                                         .foreground(ui::Color::secondary())
                                         .lineLimit(1)})
                             .frame(ui::Frame().maxWidth(ui::infinity))
                             .contentShape(ui::Rectangle()))
      .accessibilityLabel(QObject::tr("Add a wreath"));
}

// No colour stands for the choice of having no bow, which gets a slashed circle in place of a
// swatch. Its visible text is "None", but the accessibility label says "No bow", since "None"
// means little when read out alone.
ui::View bowButton(std::optional<BowColor> colour, bool selected, std::function<void()> action) {
  return ui::Component([colour, selected, action](ui::Ctx&) {
    const ui::View mark = colour ? ui::Circle()
                                       .fill(swatch(*colour))
                                       .overlay(ui::Circle().strokeBorder(ui::Color::primary().opacity(0.15), 1))
                                       .frame(22, 22)
                                 : ui::Symbol(QStringLiteral("slash.circle"))
                                       .font(ui::Font::system(20, ui::Weight::regular))
                                       .foreground(ui::Color::secondary())
                                       .frame(22, 22);
    const QString name = colour ? capitalised(rawText(*colour)) : QObject::tr("None");
    return ui::Button(
               action,
               ui::VStack(ui::HAlign::center, 4,
                          {mark.padding(3).overlay(ui::Circle().strokeBorder(Brand::gold, 2).opacity(selected ? 1 : 0)),
                           ui::Text(name)
                               .font(Fonts::text(11, selected ? W::semibold : W::regular))
                               .foreground(selected ? ui::Color::primary() : ui::Color::secondary())})
                   .frame(ui::Frame().maxWidth(ui::infinity))
                   .contentShape(ui::Rectangle()))
        .accessibilityLabel(colour ? name + QObject::tr(" bow") : QObject::tr("No bow"))
        .accessibilitySelected(selected);
  });
}

// The closures copy `editing`, so a button changes the wreath that was picked when the row was
// built. With the bow off, the "None" button is ringed and the remembered colour is not.
ui::View bowPicker(AdventStore& store, int editing) {
  const Bow bow = bowOf(store, editing);
  ui::Children buttons{
      bowButton(std::nullopt, bow.off, [&store, editing] { store.setWreathBow(std::nullopt, editing); })};
  for (BowColor c : allCases<BowColor>())
    buttons.push_back(
        bowButton(c, !bow.off && bow.colour == c, [&store, editing, c] { store.setWreathBow(c, editing); }));
  return LabeledControl(QObject::tr("Bow"), ui::HStack(ui::VAlign::center, 0, buttons));
}

// A lone wreath needs no number, so its title tells the place and the note how to move it. With
// two or more the title is the number and the place moves to the note: index 1 reads "Wreath 2"
// above "Hanging on" and the owner.
ui::View whereRow(AdventStore& store, int index, int count) {
  const QString owner = ownerOf(store, index);
  const QString number = QObject::tr("Wreath ") + QString::number(index + 1);
  QString title, note;
  if (count < 2) {
    title = owner.isEmpty() ? QObject::tr("On the desktop") : QObject::tr("Hanging on ") + owner;
    note = owner.isEmpty() ? QObject::tr("Drag it onto a window to hang it.")
                           : QObject::tr("Drag it off to put it on the desktop");
  } else {
    title = number;
    note = owner.isEmpty() ? QObject::tr("On the desktop. Drag it onto a window to hang it.")
                           : QObject::tr("Hanging on ") + owner;
  }
  return ui::Component([&store, index, owner, title, note](ui::Ctx& c) {
    ui::Children row{
        WreathPicture(store, index)
            .frame(30, 30)
            .padding(2)
            .background(ui::RoundedRectangle(9).fill(Palette::tile(c.dark()))),
        ui::VStack(ui::HAlign::leading, 1,
                   {ui::Text(title).font(Fonts::text(14, W::semibold)), ui::Text(note)
                                                                            .font(Fonts::text(11, W::regular))
                                                                            .foreground(ui::Color::secondary())
                                                                            .fixedSize(false, true)}),
        ui::Spacer(6),
    };
    // A wreath on the desktop has no window to come down from, so it gets no button. The page has
    // no controller at hand and posts just the index.
    if (!owner.isEmpty())
      row.push_back(ui::Button(QObject::tr("Take down"), [index] { WreathController::postTakeDown(index); })
                        .buttonStyle(OutlineButtonStyle())
                        .accessibilityLabel(QObject::tr("Take down")));
    return ui::HStack(ui::VAlign::center, 12, row).padding(ui::kVertical, 8);
  });
}

}  // namespace

// Trims are added in the order of the enum, not in the order they were chosen, so overlapping
// pictures stack the same way each time. LookThumb does the same, which keeps a look's thumbnail
// and a wreath wearing it alike.
ui::View WreathPicture(AdventStore& store, int index) {
  QStringList pictures{WreathPictures::base};
  const auto trims = store.wreathTrimsOf(index);
  for (WreathTrim trim : allCases<WreathTrim>())
    if (trims.count(trim)) pictures << WreathPictures::trim(trim);
  const Bow bow = bowOf(store, index);
  if (!bow.off) pictures << WreathPictures::bow(bow.colour);
  return layered(pictures);
}

// Shows the look's own trims and bow, not those of the wreath being edited; the edited wreath
// decides just which thumbnail is marked.
ui::View LookThumb(AdventStore& store, WreathLook look) {
  return ui::Component([&store, look](ui::Ctx& c) {
    const bool chosen = store.wreathLookOf(store.editingWreath()) == look;
    QStringList pictures{WreathPictures::base};
    // The qualifier is needed: a plain `trims` would name the variable being declared here, not
    // the function.
    const auto trims = bk::trims(look);
    for (WreathTrim trim : allCases<WreathTrim>())
      if (trims.count(trim)) pictures << WreathPictures::trim(trim);
    pictures << WreathPictures::bow(bow(look));
    const QString name = capitalised(rawText(look));
    // Unlike the bow buttons, this reads the edited wreath at the moment of the click.
    return ui::Button([&store, look] { store.wear(look, store.editingWreath()); },
                      ui::VStack(ui::HAlign::center, 3,
                                 {chosenFrame(layered(pictures), chosen, c.dark()),
                                  caption(name, chosen).minimumScaleFactor(0.8)})
                          .frame(ui::Frame().maxWidth(ui::infinity))
                          .contentShape(ui::Rectangle()))
        .accessibilityLabel(name + QObject::tr(" look"))
        .accessibilitySelected(chosen);
  });
}

// An empty `remove` means that the wreath can't be removed, and the cross is then left out. `pick`
// is used unconditionally.
ui::View WreathTile(AdventStore& store, int index, bool chosen, std::function<void()> remove,
                    std::function<void()> pick) {
  return ui::Component([&store, index, chosen, remove, pick](ui::Ctx& c) {
    const QString name = QObject::tr("Wreath ") + QString::number(index + 1);
    ui::View picture = chosenFrame(WreathPicture(store, index), chosen, c.dark());
    if (remove) {
      // The cross has no text of its own, so the help and the accessibility label name the wreath
      // it removes.
      const QString label = QObject::tr("Remove wreath ") + QString::number(index + 1);
      const ui::View button =
          ui::Button(remove, ui::Symbol(QStringLiteral("xmark"))
                                 .font(ui::Font::system(8, ui::Weight::bold))
                                 .foreground(ui::Color::secondary())
                                 .frame(18, 18)
                                 .background(ui::Circle().fill(c.dark() ? Palette::nightTile : ui::Color::white()))
                                 .overlay(ui::Circle().strokeBorder(ui::Color::secondary().opacity(0.35), 1)))
              .help(label)
              .accessibilityLabel(label);
      // The offset moves the small button 7 points out past the corner, so it covers less of the
      // picture.
      picture = picture.overlay(button.offset(7, -7), ui::Alignment::topTrailing());
    }
    return ui::Button(pick, ui::VStack(ui::HAlign::center, 3, {picture, caption(name, chosen)})
                                .frame(ui::Frame().maxWidth(ui::infinity))
                                .contentShape(ui::Rectangle()))
        .accessibilityLabel(name)
        .accessibilitySelected(chosen);
  });
}

ui::Children WreathPage(AdventStore& store) {
  // Clamping the count to at least 1 also keeps the next clamp valid, as its upper limit must not
  // fall below 0.
  const int count = std::clamp(store.wreathCount(), 1, 4);
  // Guards against an index past the last wreath: with a count of 2, a stored index of 3 becomes
  // 1.
  const int editing = std::clamp(store.editingWreath(), 0, count - 1);
  const ui::Binding<bool> showWreath = showing(store, Day::wreath);

  ui::Children tiles;
  for (int i = 0; i < count; ++i) {
    std::function<void()> remove;
    // The last wreath can't be removed, so a lone tile gets an empty function and no cross. It
    // isn't ringed either, as there is nothing to choose between.
    if (count >= 2) remove = [&store, i] { store.removeWreath(i); };
    tiles.push_back(WreathTile(store, i, count >= 2 && i == editing, remove, [&store, i] {
                      store.editingWreath.set(i);
                    }).frame(ui::Frame().maxWidth(ui::infinity)));
  }
  if (count < 4) tiles.push_back(addTile(store).frame(ui::Frame().maxWidth(ui::infinity)));
  ui::Children tileBlock{HStack(ui::VAlign::top, 0, tiles)};
  if (count >= 2)
    tileBlock.push_back(ui::Text(QObject::tr("Pick one to change its look and size."))
                            .font(Fonts::text(11.5, W::regular))
                            .foreground(ui::Color::secondary()));

  std::vector<std::pair<WreathSize, QString>> sizes{{WreathSize::small, QObject::tr("Small")},
                                                    {WreathSize::medium, QObject::tr("Medium")},
                                                    {WreathSize::large, QObject::tr("Large")}};
  // Getter and setter both keep the index picked when the page was built, so the control reads and
  // writes the same wreath. The trim switches below work in the same way.
  const ui::Binding<WreathSize> size{[&store, editing] { return store.wreathSizeOf(editing); },
                                     [&store, editing](WreathSize s) { store.setWreathSize(s, editing); }};
  ui::Children looks;
  for (WreathLook look : allCases<WreathLook>())
    looks.push_back(LookThumb(store, look).frame(ui::Frame().maxWidth(ui::infinity)));

  ui::Children dress{
      LabeledControl(QObject::tr("Size"), Segmented(sizes, size, 13)),
      HStack(ui::VAlign::top, 0, looks).padding(ui::kVertical, 8),
      bowPicker(store, editing),
  };
  // This order sets the order of the switches alone; how the trims overlap in the pictures comes
  // from the enum.
  const std::pair<WreathTrim, QString> trimTitles[] = {{WreathTrim::berries, QObject::tr("Red berries")},
                                                       {WreathTrim::goldLeaf, QObject::tr("Gold leaf")},
                                                       {WreathTrim::ribbon, QObject::tr("Ribbon")},
                                                       {WreathTrim::pinecones, QObject::tr("Pinecones")}};
  for (const auto& [trim, title] : trimTitles) {
    // `trim` is copied into both closures because they outlive this local array; a reference would
    // dangle once the page has been returned.
    const ui::Binding<bool> on{[&store, editing, trim] { return store.wreathTrimsOf(editing).count(trim) > 0; },
                               [&store, editing, trim](bool v) { store.setWreathTrim(trim, v, editing); }};
    dress.push_back(SwitchRow(title, {}, {}, {}, {}, on));
  }

  // Takes no wreath index: one switch serves all wreaths, and robinAt in the controller decides
  // which of them is visited.
  const ui::Binding<bool> robin{[&store] { return store.wreathRobin(); },
                                [&store](bool on) { store.wreathRobin.set(on); }};
  ui::Children where;
  // Lists all wreaths and not just the edited one, so any of those on a window can be taken down
  // without picking it first.
  for (int i = 0; i < count; ++i) where.push_back(whereRow(store, i, count).id(i));

  // Titles change with the count: a single wreath gives "Your wreath" and "Size and look", while
  // with two or more the second title names the edited one, "Wreath 2" for index 1.
  return {
      DayHeader(Day::wreath, QObject::tr("Wreath"),
                QObject::tr("Decorate a wreath your way and hang it on any window or your desktop."), showWreath),
      SectionTitle(count < 2 ? QObject::tr("Your wreath") : QObject::tr("Your wreaths")),
      Rows({ui::VStack(ui::HAlign::leading, 8, tileBlock).padding(ui::kVertical, 8)}),
      SectionTitle(count <= 1 ? QObject::tr("Size and look") : QObject::tr("Wreath ") + QString::number(editing + 1)),
      Rows(dress),
      SectionTitle(QObject::tr("Visitors")),
      Rows({SwitchRow(
          QObject::tr("Robin visits"),
          count < 2 ? QObject::tr("Drops in now and then") : QObject::tr("Drops in on one wreath now and then"), {}, {},
          {}, robin)}),
      SectionTitle(count < 2 ? QObject::tr("Where it hangs") : QObject::tr("Where they hang")),
      Rows(where),
  };
}

}  // namespace bk
