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

using namespace ui;
using W = Fonts::TextWeight;

namespace {

struct Bow {
  BowColor colour = BowColor::red;
  bool off = false;
};

Bow bowOf(const AdventStore& store, int index) {
  if (index == 0) return {store.wreathBow(), store.wreathBowOff()};
  const WreathSlot slot = store.slot(index);
  return {optionFrom<BowColor>(QStringView(slot.bow)).value_or(BowColor::red), slot.bowOff};
}

QString ownerOf(const AdventStore& store, int index) {
  return index == 0 ? store.wreathOwner() : store.slot(index).owner;
}

View layered(const QStringList& pictures) {
  Children layers;
  for (const QString& name : pictures) layers.push_back(ArtImage(name));
  return ZStack(layers);
}

// The picture in its 42-point frame, on a gold wash and ring while chosen.
View chosenFrame(const View& picture, bool chosen, bool dark) {
  return picture.frame(42, 42)
      .padding(4)
      .background(RoundedRectangle(11).fill(chosen ? Brand::gold.opacity(dark ? 0.16 : 0.12) : Color::clear()))
      .overlay(RoundedRectangle(11).strokeBorder(Brand::gold, 2).opacity(chosen ? 1 : 0));
}

View caption(const QString& text, bool chosen) {
  return Text(text)
      .font(Fonts::text(11, chosen ? W::bold : W::regular))
      .foreground(chosen ? Color::primary() : Color::secondary())
      .lineLimit(1);
}

View addTile(AdventStore& store) {
  const auto add = [&store] {
    store.wreathCount.set(std::min(store.wreathCount() + 1, 4));
    store.editingWreath.set(store.wreathCount() - 1);
  };
  return Button(add, VStack(HAlign::center, 3,
                            {Symbol(QStringLiteral("plus"))
                                 .font(Font::system(17, Weight::medium))
                                 .foreground(Color::secondary())
                                 .frame(42, 42)
                                 .padding(4)
                                 .overlay(RoundedRectangle(11).strokeBorder(Color::secondary().opacity(0.45),
                                                                            StrokeStyle{1.5, {4, 3}})),
                             Text(QObject::tr("Add a wreath"))
                                 .font(Fonts::text(11, W::regular))
                                 .foreground(Color::secondary())
                                 .lineLimit(1)})
                         .frame(Frame().maxWidth(infinity))
                         .contentShape(Rectangle()))
      .accessibilityLabel(QObject::tr("Add a wreath"));
}

View bowButton(std::optional<BowColor> colour, bool selected, std::function<void()> action) {
  return Component([colour, selected, action](Ctx&) {
    const View mark = colour ? Circle()
                                   .fill(swatch(*colour))
                                   .overlay(Circle().strokeBorder(Color::primary().opacity(0.15), 1))
                                   .frame(22, 22)
                             : Symbol(QStringLiteral("slash.circle"))
                                   .font(Font::system(20, Weight::regular))
                                   .foreground(Color::secondary())
                                   .frame(22, 22);
    const QString name = colour ? capitalised(rawText(*colour)) : QObject::tr("None");
    return Button(action,
                  VStack(HAlign::center, 4,
                         {mark.padding(3).overlay(Circle().strokeBorder(Brand::gold, 2).opacity(selected ? 1 : 0)),
                          Text(name)
                              .font(Fonts::text(11, selected ? W::semibold : W::regular))
                              .foreground(selected ? Color::primary() : Color::secondary())})
                      .frame(Frame().maxWidth(infinity))
                      .contentShape(Rectangle()))
        .accessibilityLabel(colour ? name + QObject::tr(" bow") : QObject::tr("No bow"))
        .accessibilitySelected(selected);
  });
}

View bowPicker(AdventStore& store, int editing) {
  const Bow bow = bowOf(store, editing);
  Children buttons{bowButton(std::nullopt, bow.off, [&store, editing] { store.setWreathBow(std::nullopt, editing); })};
  for (BowColor c : allCases<BowColor>())
    buttons.push_back(
        bowButton(c, !bow.off && bow.colour == c, [&store, editing, c] { store.setWreathBow(c, editing); }));
  return LabeledControl(QObject::tr("Bow"), HStack(VAlign::center, 0, buttons));
}

View whereRow(AdventStore& store, int index, int count) {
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
  return Component([&store, index, owner, title, note](Ctx& c) {
    Children row{
        WreathPicture(store, index)
            .frame(30, 30)
            .padding(2)
            .background(RoundedRectangle(9).fill(Palette::tile(c.dark()))),
        VStack(HAlign::leading, 1,
               {Text(title).font(Fonts::text(14, W::semibold)),
                Text(note).font(Fonts::text(11, W::regular)).foreground(Color::secondary()).fixedSize(false, true)}),
        Spacer(6),
    };
    if (!owner.isEmpty())
      row.push_back(Button(QObject::tr("Take down"), [index] { WreathController::postTakeDown(index); })
                        .buttonStyle(OutlineButtonStyle())
                        .accessibilityLabel(QObject::tr("Take down")));
    return HStack(VAlign::center, 12, row).padding(kVertical, 8);
  });
}

}  // namespace

View WreathPicture(AdventStore& store, int index) {
  QStringList pictures{WreathPictures::base};
  const auto trims = store.wreathTrimsOf(index);
  for (WreathTrim trim : allCases<WreathTrim>())
    if (trims.count(trim)) pictures << WreathPictures::trim(trim);
  const Bow bow = bowOf(store, index);
  if (!bow.off) pictures << WreathPictures::bow(bow.colour);
  return layered(pictures);
}

View LookThumb(AdventStore& store, WreathLook look) {
  return Component([&store, look](Ctx& c) {
    const bool chosen = store.wreathLookOf(store.editingWreath()) == look;
    QStringList pictures{WreathPictures::base};
    const auto trims = bk::trims(look);
    for (WreathTrim trim : allCases<WreathTrim>())
      if (trims.count(trim)) pictures << WreathPictures::trim(trim);
    pictures << WreathPictures::bow(bow(look));
    const QString name = capitalised(rawText(look));
    return Button(
               [&store, look] { store.wear(look, store.editingWreath()); },
               VStack(HAlign::center, 3,
                      {chosenFrame(layered(pictures), chosen, c.dark()), caption(name, chosen).minimumScaleFactor(0.8)})
                   .frame(Frame().maxWidth(infinity))
                   .contentShape(Rectangle()))
        .accessibilityLabel(name + QObject::tr(" look"))
        .accessibilitySelected(chosen);
  });
}

View WreathTile(AdventStore& store, int index, bool chosen, std::function<void()> remove, std::function<void()> pick) {
  return Component([&store, index, chosen, remove, pick](Ctx& c) {
    const QString name = QObject::tr("Wreath ") + QString::number(index + 1);
    View picture = chosenFrame(WreathPicture(store, index), chosen, c.dark());
    if (remove) {
      const QString label = QObject::tr("Remove wreath ") + QString::number(index + 1);
      const View button = Button(remove, Symbol(QStringLiteral("xmark"))
                                             .font(Font::system(8, Weight::bold))
                                             .foreground(Color::secondary())
                                             .frame(18, 18)
                                             .background(Circle().fill(c.dark() ? Palette::nightTile : Color::white()))
                                             .overlay(Circle().strokeBorder(Color::secondary().opacity(0.35), 1)))
                              .help(label)
                              .accessibilityLabel(label);
      picture = picture.overlay(button.offset(7, -7), Alignment::topTrailing());
    }
    return Button(pick, VStack(HAlign::center, 3, {picture, caption(name, chosen)})
                            .frame(Frame().maxWidth(infinity))
                            .contentShape(Rectangle()))
        .accessibilityLabel(name)
        .accessibilitySelected(chosen);
  });
}

Children WreathPage(AdventStore& store) {
  const int count = std::clamp(store.wreathCount(), 1, 4);
  const int editing = std::clamp(store.editingWreath(), 0, count - 1);
  const ui::Binding<bool> showWreath = showing(store, Day::wreath);

  Children tiles;
  for (int i = 0; i < count; ++i) {
    std::function<void()> remove;
    if (count >= 2) remove = [&store, i] { store.removeWreath(i); };
    tiles.push_back(WreathTile(store, i, count >= 2 && i == editing, remove, [&store, i] {
                      store.editingWreath.set(i);
                    }).frame(Frame().maxWidth(infinity)));
  }
  if (count < 4) tiles.push_back(addTile(store).frame(Frame().maxWidth(infinity)));
  Children tileBlock{HStack(VAlign::top, 0, tiles)};
  if (count >= 2)
    tileBlock.push_back(Text(QObject::tr("Pick one to change its look and size."))
                            .font(Fonts::text(11.5, W::regular))
                            .foreground(Color::secondary()));

  std::vector<std::pair<WreathSize, QString>> sizes{{WreathSize::small, QObject::tr("Small")},
                                                    {WreathSize::medium, QObject::tr("Medium")},
                                                    {WreathSize::large, QObject::tr("Large")}};
  const Binding<WreathSize> size{[&store, editing] { return store.wreathSizeOf(editing); },
                                 [&store, editing](WreathSize s) { store.setWreathSize(s, editing); }};
  Children looks;
  for (WreathLook look : allCases<WreathLook>())
    looks.push_back(LookThumb(store, look).frame(Frame().maxWidth(infinity)));

  Children dress{
      LabeledControl(QObject::tr("Size"), Segmented(sizes, size, 13)),
      HStack(VAlign::top, 0, looks).padding(kVertical, 8),
      bowPicker(store, editing),
  };
  const std::pair<WreathTrim, QString> trimTitles[] = {{WreathTrim::berries, QObject::tr("Red berries")},
                                                       {WreathTrim::goldLeaf, QObject::tr("Gold leaf")},
                                                       {WreathTrim::ribbon, QObject::tr("Ribbon")},
                                                       {WreathTrim::pinecones, QObject::tr("Pinecones")}};
  for (const auto& [trim, title] : trimTitles) {
    const Binding<bool> on{[&store, editing, trim] { return store.wreathTrimsOf(editing).count(trim) > 0; },
                           [&store, editing, trim](bool v) { store.setWreathTrim(trim, v, editing); }};
    dress.push_back(SwitchRow(title, {}, {}, {}, {}, on));
  }

  const Binding<bool> robin{[&store] { return store.wreathRobin(); }, [&store](bool on) { store.wreathRobin.set(on); }};
  Children where;
  for (int i = 0; i < count; ++i) where.push_back(whereRow(store, i, count).id(i));

  return {
      DayHeader(Day::wreath, QObject::tr("Wreath"),
                QObject::tr("Decorate a wreath your way and hang it on any window or your desktop."), showWreath),
      SectionTitle(count < 2 ? QObject::tr("Your wreath") : QObject::tr("Your wreaths")),
      Rows({VStack(HAlign::leading, 8, tileBlock).padding(kVertical, 8)}),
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
