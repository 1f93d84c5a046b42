/*
 * Composes the greeting card's faces from artwork, gradients and text, and renders a face to an
 * image. The cover lays foil words over its picture; the inside left page stacks the room, the
 * porch and an optional door; the message page puts text over paper and up to four polaroids. Each
 * face is built afresh from the values passed in and keeps no state between calls. Positions are
 * in points against the fixed page and door sizes, and pixels enter only in renderFace.
 */
#include "morning/CardFaces.h"

#include <QFontInfo>

#include "components/PaperGrain.h"
#include "platform/ui/Text.h"
#include "runtime/Fonts.h"

namespace bk {
namespace {

using W = Fonts::TextWeight;

// The script face as the view kit's font (its Qt size is in Qt points, 0.75 of ours).
ui::Font script(double size) {
  const QFont f = Fonts::script(size);
  const bool vibes = QFontInfo(f).family() == QStringLiteral("Great Vibes");
  return ui::Font::custom(QFontInfo(f).family(), f.pointSizeF() / 0.75, vibes ? ui::Weight::regular : ui::Weight::bold);
}

// One line of script that shrinks to half its size before it truncates.
ui::View scriptLine(const QString& text, double size, ui::Paint ink) {
  return ui::Text(text).font(script(size)).foreground(ink).lineLimit(1).minimumScaleFactor(0.5);
}

ui::View foilShadow(const ui::View& v) { return v.shadow(ui::Color(0.04, 0.08, 0.18, 0.5), 1.5, 0, 1.5); }

// Centred lines of the message with 4 points of extra space between them, wrapped at `width`.
ui::View messageLines(const QString& message, double width) {
  // The text is wrapped first and each resulting line becomes a view of its own, which lets the
  // stack add the extra spacing. Measuring and drawing must use the same font, or a line could
  // outgrow the width it was wrapped for.
  ui::TextStyle style;
  style.font = Fonts::text(15, W::regular);
  style.alignment = ui::TextAlignment::center;
  const auto laid = ui::layoutText(message, style, width);
  ui::Children lines;
  for (const auto& line : laid->lines)
    lines.push_back(ui::Text(line.text).font(style.font).foreground(CardInk::brown.opacity(0.88)).lineLimit(1));
  return ui::VStack(ui::HAlign::center, 4, std::move(lines));
}

}  // namespace

// Runs from pale through dark gold and back to a lighter one, which gives the sheen.
ui::Paint CardInk::foil() {
  return ui::Gradient::linear(ui::Gradient::spread({ui::Color(1.0, 0.93, 0.70), ui::Color(0.93, 0.74, 0.36),
                                                    ui::Color(0.70, 0.50, 0.18), ui::Color(0.96, 0.83, 0.50)}),
                              ui::UnitPoint::topLeading(), ui::UnitPoint::bottomTrailing());
}

ui::View ArtFill(const QString& name) { return ui::Image(name).resizable().interpolation(true); }

ui::View CardFoilWords(const CardInfo& info, CardDesign design) {
  double y = 0;
  // `y` is the height of the words' centre below the page's top. Cottage gets a frame 254 points
  // tall from the top, with its centre at 127. For ornaments the frame is 878 tall, more than the
  // page's 504, but it still hangs from the top, so the centre lands at 439. Window and workshop
  // carry no foil words.
  switch (design) {
    case CardDesign::cottage: y = 127; break;
    case CardDesign::pines: y = 99; break;
    case CardDesign::ornaments: y = 439; break;
    case CardDesign::window:
    case CardDesign::workshop: return ui::Empty();
  }
  // The padding of 44 on each side leaves 272 of the page's 360 points for the name, and a longer
  // one shrinks to fit.
  const ui::View words =
      ui::VStack(ui::HAlign::center, 2,
                 {foilShadow(scriptLine(info.coverName, 42, CardInk::foil())).padding(ui::kHorizontal, 44),
                  foilShadow(ui::Text(QStringLiteral("CHRISTMAS ") + QString::number(info.year))
                                 .font(Fonts::text(9.5, W::semibold))
                                 .tracking(3)
                                 .foreground(CardInk::foil()))})
          .frame(kPageSize.w, std::nullopt);
  // The column's centre stands at the design's height; a frame of twice that height
  // centred from the top puts it there.
  return words.frame(kPageSize.w, 2 * y).frame(kPageSize.w, kPageSize.h, ui::Alignment::top());
}

ui::View CardCoverFace(const CardInfo& info) {
  // This cover has fixed words and takes no name or year from the card. Returning here also means
  // a design is asked for only when the kind is not ours.
  if (info.kind.isOurs()) {
    return ui::ZStack({ArtFill(QStringLiteral("card_cover_bk")),
                       ui::VStack(ui::HAlign::center, 2,
                                  {ui::Spacer(), scriptLine(QStringLiteral("Merry Christmas"), 46, CardInk::foil()),
                                   ui::Text(QStringLiteral("FROM BRAMBLEKNOT"))
                                       .font(Fonts::text(10, W::semibold))
                                       .tracking(2.5)
                                       .foreground(CardInk::foil())
                                       .padding(ui::kBottom, 44)})})
        .frame(kPageSize.w, kPageSize.h);
  }
  return ui::ZStack({ArtFill(coverArt(info.kind.design())), CardFoilWords(info, info.kind.design())})
      .frame(kPageSize.w, kPageSize.h);
}

ui::View CardRoom(const CardInfo& info) {
  // A card without a tree picture of its own shows the "door1" picture instead.
  const ui::View tree =
      info.tree ? ui::View(ui::Image(*info.tree).resizable().interpolation(true).scaledToFit())
                : ui::View(ui::Image(QStringLiteral("door1")).resizable().interpolation(true).scaledToFit());
  // Layers go from back to front: wall, glow, floor, tree. All are aligned to the bottom, so the
  // floor fills the lowest 60 of 300 points and the tree's frame, raised by 18, ends within it.
  // That frame is 258 tall and so reaches 276, still inside the room. Clipping cuts off the tree's
  // glow at the room's edges.
  return ui::ZStack(
             {ui::Fill(
                  ui::Gradient::linear(ui::Gradient::spread({ui::Color(0.98, 0.80, 0.50), ui::Color(0.86, 0.52, 0.27)}),
                                       ui::UnitPoint::top(), ui::UnitPoint::bottom())),
              ui::Fill(ui::Gradient::radial({{ui::Color(1.0, 0.9, 0.6, 0.9), 0}, {ui::Color(1.0, 0.9, 0.6, 0), 1}},
                                            ui::UnitPoint{0.5, 0.7}, 0, 0.6 * kDoorSize.h)),
              ui::Fill(
                  ui::Gradient::linear(ui::Gradient::spread({ui::Color(0.55, 0.32, 0.18), ui::Color(0.38, 0.21, 0.12)}),
                                       ui::UnitPoint::top(), ui::UnitPoint::bottom()))
                  .frame(kDoorSize.w, 0.2 * kDoorSize.h),
              tree.frame(0.96 * kDoorSize.w, 0.86 * kDoorSize.h, ui::Alignment::bottom())
                  .shadow(ui::Color(1.0, 0.85, 0.5, 0.8), 14)
                  .padding(ui::kBottom, 0.06 * kDoorSize.h)},
             ui::Alignment::bottom())
      .frame(kDoorSize.w, kDoorSize.h)
      .clipped();
}

ui::View CardDoorFace(bool back) {
  const ui::View face =
      ArtFill(back ? QStringLiteral("card_door_back") : QStringLiteral("card_door")).frame(kDoorSize.w, kDoorSize.h);
  // The back is seen from behind once the door has swung open, so it is mirrored.
  return back ? face.scaleEffect(-1, 1) : face;
}

ui::View CardInsideLeft(const CardInfo& info, bool door, bool doorOpen) {
  // The room lies under the porch picture and shows only where that picture is transparent.
  // Alignment to the top left makes kDoorOpening's offsets count from the page's corner, for the
  // room and the door alike.
  ui::Children layers{CardRoom(info).offset(kDoorOpening.x, kDoorOpening.y),
                      ArtFill(QStringLiteral("card_porch")).frame(kPageSize.w, kPageSize.h)};
  // The door turns about its leading edge. At 108 degrees it is past the right angle and its back
  // faces the viewer, which is why the same flag picks the face and the angle. Without `door`,
  // `doorOpen` changes nothing.
  if (door)
    layers.push_back(CardDoorFace(doorOpen)
                         .rotation3DEffect(doorOpen ? -108 : 0, 0, 1, 0, ui::UnitPoint::leading(), 0, 0.55)
                         .offset(kDoorOpening.x, kDoorOpening.y));
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading())
      .frame(kPageSize.w, kPageSize.h, ui::Alignment::topLeading());
}

// The photo fills 84 by 72 and loses what sticks out. With its insets it matches the white card
// exactly: 84 + 10 = 94 wide and 72 + 23 = 95 high, so these numbers must change together. The
// strip of tape is centred 6 points above the card's top edge (6.5 - 12.5 = -6) and so sticks out
// of the frame.
ui::View CardPolaroid(const QImage& photo) {
  const ui::View picture = ui::Image(photo).resizable().interpolation(true).scaledToFill().frame(84, 72).clipped();
  return ui::ZStack({ui::Rectangle().fill(ui::Color::white()).frame(94, 95).shadow(ui::Color::black(0.25), 3, 0, 2),
                     picture.padding(ui::EdgeInsets{5, 5, 18, 5}),
                     ui::Rectangle()
                         .fill(ui::Color(0.94, 0.89, 0.75, 0.85))
                         .frame(38, 13)
                         .offset(0, -6 - 13.0 / 2)
                         .frame(94, 95, ui::Alignment::top())},
                    ui::Alignment::top())
      .frame(94, 95);
}

ui::View CardMadeWith(double size) {
  ui::Children row;
  // Without the mark's picture the words stand alone, with no gap before them. The measures follow
  // `size`: at 8.5 the mark is 13.6 points tall and the gap 4.25.
  if (!ui::picture(QStringLiteral("bk_mark")).isNull())
    row.push_back(ui::Image(QStringLiteral("bk_mark"))
                      .resizable()
                      .interpolation(true)
                      .scaledToFit()
                      .frame(std::nullopt, 1.6 * size));
  row.push_back(ui::Text(QStringLiteral("Made with Brambleknot"))
                    .font(Fonts::text(size, W::semibold))
                    .tracking(0.07 * size)
                    .foreground(CardInk::brown.opacity(0.45))
                    .lineLimit(1)
                    .fixedSize());
  return ui::HStack(ui::VAlign::center, 0.5 * size, std::move(row));
}

ui::View CardMessagePage(const CardInfo& info) {
  const bool ours = info.kind.isOurs();
  // kPolaroidCorners has four places, so further photos are left out; the cap also keeps the loop
  // below inside that array.
  const std::size_t photos = std::min<std::size_t>(info.photos.size(), 4);
  ui::Children column{ui::Spacer(),
                      scriptLine(ours ? QStringLiteral("Merry Christmas,") : info.greeting, 44, CardInk::red)};
  // Only our own card names its recipient on a separate line; other cards open with their greeting
  // alone.
  if (ours && !info.to.isEmpty()) column.push_back(scriptLine(info.to, 34, CardInk::brown));
  // The wrapping width is the page less the side padding of 38 given to the column below: 360 - 76
  // = 284. Changing one without the other would cut lines short or leave them off the margins.
  column.push_back(messageLines(info.message, kPageSize.w - 2 * 38).padding(ui::kTop, 4));
  if (!info.signedBy.isEmpty())
    column.push_back(scriptLine((ours ? QStringLiteral("with love, ") : QStringLiteral("love, ")) + info.signedBy, 28,
                                CardInk::brown)
                         .padding(ui::kTop, 6));
  column.push_back(ui::Symbol(QStringLiteral("star.fill"))
                       .font(ui::Font::system(12))
                       .foreground(CardInk::foil())
                       .padding(ui::kTop, 8));
  // Together with the spacer at the top, this centres the column vertically.
  column.push_back(ui::Spacer());
  // Space kept free at both top and bottom, so the text stays centred even when one or two photos
  // fill only top corners. With three or four, 504 - 236 leaves 268 points for the words.
  const double margin = photos == 0 ? 0 : photos <= 2 ? 104 : 118;
  const ui::View text = VStack(ui::HAlign::center, photos ? 7 : 10, std::move(column))
                            .padding(ui::kHorizontal, 38)
                            .padding(ui::kVertical, margin)
                            .scaleEffect(photos ? 0.94 : 1.0);

  // The order is the stacking: paper, grain, photos, then text, so a photo that overlaps the
  // message lies under it.
  ui::Children layers{Fill(CardInk::paper), PaperGrainOverlay().opacity(0.6)};
  for (std::size_t i = 0; i < photos; ++i) {
    const PolaroidPlace& at = kPolaroidCorners[i];
    // Tilt and shift come before the page-sized frame, so they count from the photo's own corner.
    // The first one hangs from the top left, 16 points right and 18 down, turned 7 degrees
    // anticlockwise.
    layers.push_back(CardPolaroid(info.photos[i])
                         .rotationEffect(at.tilt)
                         .offset(at.dx, at.dy)
                         .frame(kPageSize.w, kPageSize.h, at.corner));
  }
  layers.push_back(text);
  layers.push_back(CardMadeWith(8.5).padding(ui::kBottom, 16).frame(kPageSize.w, kPageSize.h, ui::Alignment::bottom()));
  return ui::ZStack(std::move(layers)).frame(kPageSize.w, kPageSize.h).clipped();
}

// The size is in points and the scale multiplies it: a door of 180 by 300 at scale 3 gives 540 by
// 900 pixels.
QImage renderFace(const ui::View& face, ui::Size size, double scale) {
  return ui::renderImage(face.frame(size.w, size.h), size, scale);
}

}  // namespace bk
