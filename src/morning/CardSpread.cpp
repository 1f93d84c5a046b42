#include "morning/CardSpread.h"

#include <QPainter>

#include "components/Palette.h"
#include "morning/CardFaces.h"
#include "platform/layers/Blur.h"

namespace bk {
namespace {

using namespace ui;

// The two inside pages with the shade of the fold between them.
View openCard(const CardInfo& info) {
  const View left = CardInsideLeft(info, true, true)
                        .overlay(Fill(Gradient::linear({{Color::black(0), 0}, {Color::black(0.10), 1}},
                                                       UnitPoint::leading(), UnitPoint::trailing()))
                                     .frame(18, kPageSize.h),
                                 Alignment::trailing());
  const View right =
      CardMessagePage(info).overlay(Fill(Gradient::linear({{Color::black(0.12), 0}, {Color::black(0), 1}},
                                                          UnitPoint::leading(), UnitPoint::trailing()))
                                        .frame(22, kPageSize.h),
                                    Alignment::leading());
  return HStack(VAlign::center, 0, {left, right});
}

// The open card's soft shadow, the shadow its opaque rounded page row would cast, blurred
// once for the process rather than from the whole row at every picture.
View rowShadow() {
  static const QImage picture = [] {
    constexpr double kRadius = 18, kSigma = kRadius * 0.5, kPad = 3 * kSigma;
    QImage image(int(2 * kPageSize.w + 2 * kPad), int(kPageSize.h + 2 * kPad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(continuousRoundedRect({kPad, kPad, 2 * kPageSize.w, kPageSize.h}, 3),
                 QColor::fromRgbF(0.24f, 0.16f, 0.08f, 0.28f));
    }
    blurImage(image, image.size(), kSigma);
    return image;
  }();
  return Image(picture).resizable().frame(picture.width(), picture.height()).offset(0, 10);
}

// A full-size face shown at `scale`, taking only its scaled room.
View thumbnail(const View& face, Size size) {
  return face.frame(size.w, size.h)
      .clipShape(RoundedRectangle(3))
      .shadow(Color::black(0.25), 8, 0, 4)
      .scaleEffect(kPreviewScale, UnitPoint::topLeading())
      .frame(size.w * kPreviewScale, size.h * kPreviewScale, Alignment::topLeading());
}

}  // namespace

View CardSpread(const CardInfo& info) {
  return ZStack({Fill(CardInk::backdrop), rowShadow(),
                 openCard(info).frame(2 * kPageSize.w, kPageSize.h).clipShape(RoundedRectangle(3))})
      .frame(kSpreadSize.w, kSpreadSize.h);
}

View CardPreview(const CardInfo& info) {
  return HStack(VAlign::center, 10,
                {thumbnail(CardCoverFace(info), kPageSize), thumbnail(openCard(info), {2 * kPageSize.w, kPageSize.h})})
      .frame(Frame().maxWidth(infinity))
      .accessibilityElement(AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Your card"));
}

View CardDesignChoice(CardDesign design, const CardInfo& info, bool chosen, std::function<void()> pick) {
  CardInfo card = info;
  card.kind = CardInfo::Kind::theirs(design);
  card.tree.reset();
  card.photos.clear();
  const Size thumb{kPageSize.w * kDesignScale, kPageSize.h * kDesignScale};
  const View label =
      CardCoverFace(card)
          .scaleEffect(kDesignScale, UnitPoint::topLeading())
          .frame(thumb.w, thumb.h, Alignment::topLeading())
          .clipShape(RoundedRectangle(3))
          .overlay(RoundedRectangle(4).strokeBorder(chosen ? Palette::pine : Color::clear(), 2).padding(-3))
          .opacity(chosen ? 1 : 0.8)
          .padding(4)
          .contentShape(Rectangle());
  return Button(std::move(pick), label).help(title(design)).accessibilityLabel(title(design));
}

}  // namespace bk
