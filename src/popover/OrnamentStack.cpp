#include <QObject>
#include "popover/DoorGrid.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk::popover {
using namespace ui;

QStringList latestOrnaments(const AdventStore& store) {
  const QStringList all = store.collectedOrnaments();
  return all.mid(std::max<qsizetype>(0, all.size() - 5));
}

QString ornamentStackLabel(int count) {
  if (count == 0) return QObject::tr("Your ornaments arrive with each door");
  return QString::number(count) + QObject::tr(" ornament") + (count == 1 ? "" : "s") + QObject::tr(" on your tree");
}

View OrnamentStack(AdventStore& store, std::function<void()> action) {
  return Component([&store, action](Ctx& c) {
    const bool dark = c.dark();
    const QStringList latest = latestOrnaments(store);
    const int count = int(store.collectedOrnaments().size());
    auto token = [&](int i) {
      const bool filled = i < latest.size();
      const Color fill = filled ? Palette::card(dark) : Palette::tile(dark);
      return ZStack({
          Circle().fill(fill),
          Circle().strokeBorder(Palette::line(dark), 1),
          filled
              ? ArtImage(latest[i]).padding(4)
              : Symbol("lock.fill").font(Font::system(9, Weight::semibold)).foreground(Color::secondary().opacity(0.6)),
      });
    };
    Children tokens;
    for (int i = 4; i >= 0; --i) tokens.push_back(token(i).frame(28.0, 28.0).offset(20.0 * i, 0).id(i));
    const View label =
        HStack(VAlign::center, 12,
               {
                   ZStack(std::move(tokens), Alignment::leading()).frame(108.0, 28.0, Alignment::leading()),
                   Text(ornamentStackLabel(count))
                       .font(Fonts::text(13, Fonts::TextWeight::semibold))
                       .foreground(count > 0 ? Color::primary() : Color::secondary())
                       .lineLimit(1)
                       .minimumScaleFactor(0.8)
                       .id(QStringLiteral("stack-caption")),
                   Spacer(0),
                   Symbol("chevron.right").font(Font::system(11, Weight::semibold)).foreground(Color::secondary()),
               })
            .frame(Frame().minHeight(44))
            .contentShape(Rectangle());
    return Button(action, label)
        .accessibilityLabel(QObject::tr("Ornaments, %1 collected. Open the ornament box.").arg(count));
  });
}

}  // namespace bk::popover
