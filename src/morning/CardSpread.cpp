#include "morning/CardSpread.h"

#include <QHash>
#include <QPainter>
#include <cmath>

#include "components/Palette.h"
#include "morning/CardFaces.h"
#include "platform/layers/Blur.h"

namespace bk {
namespace {

// The two inside pages with the shade of the fold between them.
ui::View openCard(const CardInfo& info) {
  const ui::View left =
      CardInsideLeft(info, true, true)
          .overlay(ui::Fill(ui::Gradient::linear({{ui::Color::black(0), 0}, {ui::Color::black(0.10), 1}},
                                                 ui::UnitPoint::leading(), ui::UnitPoint::trailing()))
                       .frame(18, kPageSize.h),
                   ui::Alignment::trailing());
  const ui::View right =
      CardMessagePage(info).overlay(Fill(ui::Gradient::linear({{ui::Color::black(0.12), 0}, {ui::Color::black(0), 1}},
                                                              ui::UnitPoint::leading(), ui::UnitPoint::trailing()))
                                        .frame(22, kPageSize.h),
                                    ui::Alignment::leading());
  return ui::HStack(ui::VAlign::center, 0, {left, right});
}

// The open card's soft shadow, the shadow its opaque rounded page row would cast, blurred
// once for the process rather than from the whole row at every picture.
ui::View rowShadow() {
  static const QImage picture = [] {
    constexpr double kRadius = 18, kSigma = kRadius * 0.5, kPad = 3 * kSigma;
    QImage image(int(2 * kPageSize.w + 2 * kPad), int(kPageSize.h + 2 * kPad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(ui::continuousRoundedRect({kPad, kPad, 2 * kPageSize.w, kPageSize.h}, 3),
                 QColor::fromRgbF(0.24f, 0.16f, 0.08f, 0.28f));
    }
    blurImage(image, image.size(), kSigma);
    return image;
  }();
  return ui::Image(picture).resizable().frame(picture.width(), picture.height()).offset(0, 10);
}

// A full-size face shown at `scale`, taking only its scaled room.
ui::View thumbnail(const ui::View& face, ui::Size size) {
  return face.frame(size.w, size.h)
      .clipShape(ui::RoundedRectangle(3))
      .shadow(ui::Color::black(0.25), 8, 0, 4)
      .scaleEffect(kPreviewScale, ui::UnitPoint::topLeading())
      .frame(size.w * kPreviewScale, size.h * kPreviewScale, ui::Alignment::topLeading());
}

// The cover and the open card side by side, as the preview shows them.
ui::View previewRow(const CardInfo& info) {
  return ui::HStack(
      ui::VAlign::center, 10,
      {thumbnail(CardCoverFace(info), kPageSize), thumbnail(openCard(info), {2 * kPageSize.w, kPageSize.h})});
}

std::uint64_t mixed(std::uint64_t key, std::uint64_t v) { return (key ^ v) * 1099511628211ull; }

// What a picture of the card shows: its words, pictures and kind.
std::uint64_t previewKey(const CardInfo& info) {
  std::uint64_t key = 14695981039346656037ull;
  auto mix = [&key](std::uint64_t v) { key = mixed(key, v); };
  mix(info.kind.isOurs() ? 1000 : std::uint64_t(info.kind.design()));
  for (const QString* text : {&info.to, &info.greeting, &info.message, &info.signedBy, &info.coverName})
    mix(qHash(*text));
  mix(info.tree ? std::uint64_t(info.tree->cacheKey()) : 1);
  mix(info.photos.size());
  for (const QImage& photo : info.photos) mix(std::uint64_t(photo.cacheKey()));
  mix(std::uint64_t(info.year));
  return key;
}

struct Kept {
  std::uint64_t key = 0;
  QImage picture;
};

// `content` (`room` points) drawn once into a picture at the screen's pixels and again only
// when `key` or the scale changes: a paint lays one bitmap, not the faces' paper, photos,
// shadows and lines each time.
ui::View KeptPicture(std::uint64_t key, ui::Size room, std::function<ui::View()> content) {
  return ui::Component([key, room, content](ui::Ctx& c) {
           const std::shared_ptr<Kept> kept = c.state(std::make_shared<Kept>()).get();
           return ui::Drawing([key, room, content, kept](QPainter& p, ui::Size, double scale) {
             if (scale <= 0) return;
             const std::uint64_t wanted = mixed(key, qHash(scale));
             if (kept->picture.isNull() || kept->key != wanted) {
               kept->picture = ui::renderImage(content(), room, scale);
               kept->key = wanted;
             }
             const QImage& picture = kept->picture;
             const QTransform t = p.transform();
             if (t.type() <= QTransform::TxTranslate) {
               // On whole device pixels, so the picture lands pixel for pixel.
               const QPointF at(std::round(t.dx() * scale) / scale, std::round(t.dy() * scale) / scale);
               p.resetTransform();
               p.drawImage(QRectF(at, QSizeF(picture.width() / scale, picture.height() / scale)), picture,
                           QRectF(picture.rect()));
             } else {
               p.drawImage(QRectF(0, 0, room.w, room.h), picture, QRectF(picture.rect()));
             }
           });
         })
      .frame(room.w, room.h);
}

}  // namespace

ui::View CardSpread(const CardInfo& info) {
  return ui::ZStack({Fill(CardInk::backdrop), rowShadow(),
                     openCard(info).frame(2 * kPageSize.w, kPageSize.h).clipShape(ui::RoundedRectangle(3))})
      .frame(kSpreadSize.w, kSpreadSize.h);
}

ui::View CardPreview(const CardInfo& info) {
  // The margin holds the thumbnails' shadows.
  constexpr double kMargin = 20;
  const double w = kPageSize.w * kPreviewScale * 3 + 10, h = kPageSize.h * kPreviewScale;
  return KeptPicture(previewKey(info), {w + 2 * kMargin, h + 2 * kMargin},
                     [info] { return previewRow(info).padding(kMargin); })
      .padding(-kMargin)
      .frame(ui::Frame().maxWidth(ui::infinity))
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Your card"));
}

ui::View CardDesignChoice(CardDesign design, const CardInfo& info, bool chosen, std::function<void()> pick) {
  CardInfo card = info;
  card.kind = CardInfo::Kind::theirs(design);
  card.tree.reset();
  card.photos.clear();
  const ui::Size thumb{kPageSize.w * kDesignScale, kPageSize.h * kDesignScale};
  const ui::View label =
      KeptPicture(previewKey(card), thumb,
                  [card, thumb] {
                    return CardCoverFace(card)
                        .scaleEffect(kDesignScale, ui::UnitPoint::topLeading())
                        .frame(thumb.w, thumb.h, ui::Alignment::topLeading())
                        .clipShape(ui::RoundedRectangle(3));
                  })
          .overlay(ui::RoundedRectangle(4).strokeBorder(chosen ? Palette::pine : ui::Color::clear(), 2).padding(-3))
          .opacity(chosen ? 1 : 0.8)
          .padding(4)
          .contentShape(ui::Rectangle());
  return ui::Button(std::move(pick), label).help(title(design)).accessibilityLabel(title(design));
}

}  // namespace bk
