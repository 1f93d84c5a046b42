/*
 * Builds the home page row that shows collected ornaments as overlapping circles beside a caption,
 * the whole row being one button. Each build reads the store's list afresh: its last five names
 * fill the circles, while its full length feeds the caption and the accessibility label.
 */
#include <QObject>
#include "popover/DoorGrid.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk::popover {

QStringList latestOrnaments(const AdventStore& store) {
  const QStringList all = store.collectedOrnaments();
  // Counts the start back from the end: 7 ornaments give mid(2), the last 5; with 3 the max holds
  // the start at 0 and all 3 come back.
  return all.mid(std::max<qsizetype>(0, all.size() - 5));
}

QString ornamentStackLabel(int count) {
  if (count == 0) return QObject::tr("Your ornaments arrive with each door");
  return QString::number(count) + QObject::tr(" ornament") + (count == 1 ? "" : "s") + QObject::tr(" on your tree");
}

ui::View OrnamentStack(AdventStore& store, std::function<void()> action) {
  return ui::Component([&store, action](ui::Ctx& c) {
    const bool dark = c.dark();
    const QStringList latest = latestOrnaments(store);
    const int count = int(store.collectedOrnaments().size());
    auto token = [&](int i) {
      // Slots past the end of the list show the lock, so latest[i] is read only for an index that
      // exists.
      const bool filled = i < latest.size();
      const ui::Color fill = filled ? Palette::card(dark) : Palette::tile(dark);
      return ui::ZStack({
          ui::Circle().fill(fill),
          ui::Circle().strokeBorder(Palette::line(dark), 1),
          filled ? ArtImage(latest[i]).padding(4)
                 : ui::Symbol("lock.fill")
                       .font(ui::Font::system(9, ui::Weight::semibold))
                       .foreground(ui::Color::secondary().opacity(0.6)),
      });
    };
    ui::Children tokens;
    // Runs from slot 4 down so that slot 0, the leftmost, is added last and lies on top. Circles
    // are 28 wide and 20 apart, so five take 4 * 20 + 28 = 108, the width of the stack's frame
    // below.
    for (int i = 4; i >= 0; --i) tokens.push_back(token(i).frame(28.0, 28.0).offset(20.0 * i, 0).id(i));
    const ui::View label =
        ui::HStack(ui::VAlign::center, 12,
                   {
                       ZStack(std::move(tokens), ui::Alignment::leading()).frame(108.0, 28.0, ui::Alignment::leading()),
                       ui::Text(ornamentStackLabel(count))
                           .font(Fonts::text(13, Fonts::TextWeight::semibold))
                           .foreground(count > 0 ? ui::Color::primary() : ui::Color::secondary())
                           .lineLimit(1)
                           .minimumScaleFactor(0.8)
                           .id(QStringLiteral("stack-caption")),
                       ui::Spacer(0),
                       ui::Symbol("chevron.right")
                           .font(ui::Font::system(11, ui::Weight::semibold))
                           .foreground(ui::Color::secondary()),
                   })
            .frame(ui::Frame().minHeight(44))
            .contentShape(ui::Rectangle());
    return ui::Button(action, label)
        .accessibilityLabel(QObject::tr("Ornaments, %1 collected. Open the ornament box.").arg(count));
  });
}

}  // namespace bk::popover
