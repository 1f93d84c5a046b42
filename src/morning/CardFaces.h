#pragma once
// The greeting card's faces: fixed-size views, each a pure function of its fields, drawn
// the same every time. Every picture of a card (the show, the video, the saved picture,
// the previews) is rendered from these views by the view kit's image renderer.
//
//   QImage cover = renderFace(CardCoverFace(card), kPageSize);   // 720 x 1008 pixels
#include <QImage>

#include "morning/CardInfo.h"
#include "platform/ui/View.h"

namespace bk {

inline constexpr ui::Size kPageSize{360, 504};             // cover, inside left, message page
inline constexpr ui::Size kDoorSize{180, 300};             // the little door and the room behind it
inline constexpr ui::Rect kDoorOpening{90, 90, 180, 300};  // on the inside left page, from its top left

namespace CardInk {
inline constexpr ui::Color paper{0.992, 0.975, 0.94};
inline constexpr ui::Color red{0.62, 0.17, 0.15};
inline constexpr ui::Color brown{0.33, 0.24, 0.19};
inline constexpr ui::Color backdrop{0.957, 0.945, 0.925};
// Gold foil, from the top-leading to the bottom-trailing corner.
ui::Paint foil();
}  // namespace CardInk

// A named picture stretched over the whole frame offered; nothing when it is missing.
ui::View ArtFill(const QString& name);
ui::View CardCoverFace(const CardInfo& info);
ui::View CardFoilWords(const CardInfo& info, CardDesign design);
ui::View CardRoom(const CardInfo& info);
ui::View CardDoorFace(bool back);
ui::View CardInsideLeft(const CardInfo& info, bool door, bool doorOpen);
ui::View CardPolaroid(const QImage& picture);
ui::View CardMadeWith(double size);
ui::View CardMessagePage(const CardInfo& info);

// Where each polaroid sits on the message page, in photo order.
struct PolaroidPlace {
  ui::Alignment corner;
  double dx, dy, tilt;  // points right and down; degrees clockwise
};
inline constexpr PolaroidPlace kPolaroidCorners[4] = {
    {ui::Alignment::topLeading(), 16, 18, -7},
    {ui::Alignment::topTrailing(), -16, 24, 6},
    {ui::Alignment::bottomTrailing(), -18, -22, -5},
    {ui::Alignment::bottomLeading(), 18, -26, 5},
};

// A face drawn at its size in points, `scale` pixels per point.
QImage renderFace(const ui::View& face, ui::Size size, double scale = 2);

}  // namespace bk
