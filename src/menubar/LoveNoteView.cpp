/*
 * Builds the love note's view from the model's state and plays its opening. The heart's stamp and
 * glows are painted once, when the view is made, and shared by every redraw. A change of the
 * model's message starts or cancels a chain of delayed steps, and each step sets one flag that
 * moves the seal, the flap or the card. Clicks only call the callbacks, so nothing opens or closes
 * until the model's message changes.
 */
#include "menubar/LoveNoteView.h"

#include <QObject>
#include <QPainter>
#include <cmath>
#include <memory>
#include <numbers>

#include "components/Palette.h"
#include "components/PaperGrain.h"
#include "menubar/LoveNotes.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/Blur.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"

namespace bk {
namespace {

using W = Fonts::TextWeight;

constexpr double kW = 170, kH = 108, kCardRise = 0.72 * kH;
constexpr ui::Color kPaper{0.96, 0.92, 0.83}, kFlap{0.92, 0.86, 0.72}, kPocket{0.95, 0.90, 0.79},
    kLining{0.62, 0.18, 0.17};
constexpr ui::Color kSeal{0.7, 0.24, 0.21}, kGlow{0.9, 0.3, 0.3};
// Seconds between the Unix epoch and 1 January 2001, from which the drifting hearts count.
constexpr double kReferenceDate = 978307200;

// The heart picture with its colours multiplied by a warm gold: the seal's stamp.
QImage tinted(const QImage& heart) {
  QImage out = heart.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  p.fillRect(out.rect(), QColor::fromRgbF(1, 0.85f, 0.55f));
  // Multiply also paints the gold where the heart is transparent; keeping only what lies under the
  // heart's own alpha cuts that square away again.
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, heart);
  return out;
}

// The heart's glow: its shape in the glow colour, fitted in 32 points and blurred as a
// shadow of that radius is, at twice the point size, with room around it for the blur.
struct Glows {
  QImage tight, wide;
};
QImage glow(const QImage& heart, double radius) {
  constexpr double kScale = 2, kHeart = 32;
  // Leaves twice the radius free on each side: a radius of 4 gives 48 points, or 96 pixels, and a
  // radius of 10 gives 72 points, or 144 pixels.
  const double side = kHeart + 4 * radius;
  QImage image(int(side * kScale), int(side * kScale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF fitted = heart.deviceIndependentSize().scaled(kHeart * kScale, kHeart * kScale, Qt::KeepAspectRatio);
  p.drawImage(QRectF(QPointF((image.width() - fitted.width()) / 2, (image.height() - fitted.height()) / 2), fitted),
              heart);
  // SourceIn keeps the alpha just drawn and replaces its colours, which turns the picture into a
  // flat silhouette.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), kGlow.qcolor());
  // The painter must let go of the image before the blur works on its pixels.
  p.end();
  // The blur gets half the shadow radius, in pixels: a radius of 10 points becomes 10 * 0.5 * 2 =
  // 10.
  blurImage(image, image.size(), radius * 0.5 * kScale);
  // Set last, because the drawing above counts in pixels; set earlier, it would make the painter
  // scale everything a second time.
  image.setDevicePixelRatio(kScale);
  return image;
}

// A missing picture becomes an empty view, so callers need no check of their own.
ui::View picture(const Art::Image& image, double side) {
  if (!image) return ui::Empty();
  return ui::Image(*image).resizable().scaledToFit().frame(side, side);
}

// The grain is clipped to the same shape as the fill, or it would show beyond the paper's edge.
ui::View grained(const ui::ShapeView& shape, ui::Color fill, double grain = 1) {
  return shape.fill(fill).overlay(PaperGrainOverlay().opacity(grain).clipShape(shape));
}

// Seven small hearts rising and fading, each on its own period, drawn afresh every frame.
ui::View DriftingHearts(Art::Image heart, bool faint) {
  return ui::Drawing(
      [heart, faint](QPainter& p, ui::Size size) {
        if (!heart) return;
        const double t = Clock::now().seconds - kReferenceDate;
        // Each heart's opacity is multiplied into the one the painter arrives with, so a fade of
        // the whole view still reaches the hearts.
        const double base = p.opacity();
        for (int i = 0; i < 7; ++i) {
          const double period = 2.2 + 0.35 * (i % 3);
          // The 0.37 step staggers the hearts, and the fraction f runs from 0 to 1 over one rise.
          // At t = 0 heart 3 has cycle 1.11 and f = 0.11; in a height of 120 it stands at y = 74.4
          // - 6.6 = 67.8, about 9.2 points wide.
          const double cycle = 0.37 * i + t / period;
          const double f = cycle - std::floor(cycle);
          const double x = size.w / 2 + 5 * (i - 3) + 6 * std::sin(2 * std::numbers::pi * f + i);
          const double y = 0.62 * size.h - 0.5 * size.h * f;
          const double s = (0.6 + 0.5 * f) * (8 + 2 * (i % 4));
          // Fades in over the first fifth of the rise and out over the rest; both branches give 1
          // at f = 0.2, so there is no jump. Heart 3 at f = 0.11 gets 0.55 * 0.9, about 0.5.
          const double opacity = std::max(0.0, (f < 0.2 ? f / 0.2 : (1 - f) / 0.8) * (faint ? 0.35 : 0.9));
          p.setOpacity(base * opacity);
          p.drawImage(QRectF(x - s / 2, y - s / 2, s, s), *heart);
        }
      },
      true);
}

}  // namespace

QPainterPath envelopeFlap(const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right(), r.top());
  path.quadTo(QPointF(r.center().x() + 0.12 * r.width(), 0.9 * r.bottom()), QPointF(r.center().x(), r.bottom()));
  path.quadTo(QPointF(r.center().x() - 0.12 * r.width(), 0.9 * r.bottom()), QPointF(r.left(), r.top()));
  path.closeSubpath();
  return path;
}

// The top edge is a V that leaves the card in view: at a height of 108 it starts 36.7 points down
// at the sides and dips to 73.4 in the middle.
QPainterPath envelopePocket(const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.right(), r.top() + 0.34 * r.height());
  path.lineTo(r.center().x(), r.top() + 0.68 * r.height());
  path.lineTo(r.left(), r.top() + 0.34 * r.height());
  path.closeSubpath();
  return path;
}

// The component holds the model by reference, so the model must outlive the view. Without the
// heart picture the stamp and glows stay null, and the note still works without them.
ui::View LoveNoteView(LoveNoteModel& model, std::function<void()> onOpen, std::function<void()> onClose) {
  const Art::Image heart = Art::image(QStringLiteral("mistletoe_heart"));
  const auto stamp = heart ? std::make_shared<const QImage>(tinted(*heart)) : nullptr;
  const auto glows = heart ? std::make_shared<const Glows>(Glows{glow(*heart, 4), glow(*heart, 10)}) : nullptr;
  const auto flap = [] { return ui::PathShape([](ui::Rect r) { return envelopeFlap(QRectF(r.x, r.y, r.w, r.h)); }); };
  const auto pocket = [] {
    return ui::PathShape([](ui::Rect r) { return envelopePocket(QRectF(r.x, r.y, r.w, r.h)); });
  };

  return ui::Component([&model, onOpen, onClose, heart, stamp, glows, flap, pocket](ui::Ctx& c) -> ui::View {
    const auto bob = c.state(false), sealGone = c.state(false), flapOpen = c.state(false), cardUp = c.state(false);
    // Numbers each opening and closing: a delayed step of an earlier one does nothing.
    const auto opening = c.state(0);
    if (!model.visible()) return ui::Empty();

    // Raising the number makes the waiting steps of an earlier opening do nothing. The flags drop
    // without animation, so the next opening starts from a sealed envelope at once.
    const auto close = [=] {
      opening.set(opening.get() + 1);
      ui::withoutAnimation([&] {
        sealGone.set(false);
        flapOpen.set(false);
        cardUp.set(false);
      });
    };
    // Closes first, so that a message replaced by another plays from the start. The number is read
    // after that: if it was 4, this opening is 5, and a later close makes it 6, which stops any
    // step still waiting.
    const auto open = [=] {
      close();
      const int mine = opening.get();
      const auto later = [opening, mine](double seconds, ui::Animation animation, ui::State<bool> flag) {
        RunLoop::after(seconds, [=] {
          if (opening.get() == mine) withAnimation(animation, [&] { flag.set(true); });
        });
      };
      // Each step starts as the one before it ends: the seal goes from 0.35 to 0.6 seconds, the
      // flap turns from 0.6 to 1.0, and then the card rises.
      later(0.35, ui::Animation::easeOut(0.25), sealGone);
      later(0.6, ui::Animation::easeInOut(0.4), flapOpen);
      later(1.0, ui::Animation::spring(0.7, 0.85), cardUp);
    };

    ui::Children layers{DriftingHearts(heart, model.message().has_value()).frame(120.0, 120.0)};
    if (!model.message()) {
      // The flag only names the two ends of the swing, and the repeating animation moves between
      // them. It is reset when the heart disappears, because setting a flag that is already true
      // would start no new swing. The 56-point frame, centred in 250 and 40 from the top, lands at
      // x = 97 and must match LoveNoteLayout::heart.
      const bool b = bob.get();
      // The glow swings between a tight faint one and a wide strong one: two pictures
      // blurred once, cross-faded, rather than a blur made afresh every frame.
      layers.push_back(
          ui::ZStack({glows ? ui::Image(glows->tight).opacity(b ? 0 : 0.35) : ui::Empty(),
                      glows ? ui::Image(glows->wide).opacity(b ? 0.75 : 0) : ui::Empty(), picture(heart, 32)})
              .scaleEffect(b ? 1.07 : 0.94)
              .rotationEffect(b ? 5 : -5)
              .offset(0, b ? -5 : 3)
              .frame(56.0, 56.0)
              .contentShape(ui::Rectangle())
              .onTap(onOpen)
              .help(QObject::tr("A little note for you"))
              .onAppear(
                  [bob] { withAnimation(ui::Animation::easeInOut(1.5).repeatForever(true), [&] { bob.set(true); }); })
              .onDisappear([bob] { ui::withoutAnimation([&] { bob.set(false); }); })
              .padding(ui::kTop, 40)
              .id("heart")
              .transition(ui::Transition::fade()));
    } else {
      // At 152 by 96 the card fits inside the envelope: lowered by 4 it spans 10 to 106 of the 108
      // points. Raised by 77.76 its top comes to about 32 points below the panel's top edge, so it
      // is not cut off.
      const ui::View card = ui::VStack(ui::HAlign::center, 5,
                                       {picture(heart, 12),
                                        ui::Text(*model.message())
                                            .font(Fonts::text(13, W::semibold))
                                            .foreground(Palette::ink)
                                            .multilineTextAlignment(ui::TextAlignment::center)
                                            .fixedSize(false, true),
                                        ui::Text(QObject::tr("From the mistletoe"))
                                            .font(Fonts::text(9.5, W::semibold))
                                            .foreground(Palette::berryDark.opacity(0.7))})
                                .padding(ui::EdgeInsets{10, 12, 10, 12})
                                .frame(kW - 18, kH - 12)
                                .background(ui::RoundedRectangle(6).fill(Palette::cream))
                                .overlay(PaperGrainOverlay().opacity(0.6).clipShape(ui::RoundedRectangle(6)))
                                .shadow(ui::Color::black(0.12), 2, 0, 1)
                                .offset(0, cardUp.get() ? -kCardRise : 4);
      // The seal's centre lies at 54 + 10.8 = 64.8 points, just above the closed flap's tip at
      // about 67, so it seems to hold the flap down.
      const ui::View seal =
          ui::ZStack({ui::Circle().fill(kSeal).shadow(ui::Color::black(0.25), 1.5, 0, 1),
                      stamp ? ui::Image(*stamp).resizable().scaledToFit().frame(11.0, 11.0) : ui::Empty()})
              .frame(24.0, 24.0)
              .offset(0, 0.1 * kH)
              .frame(kW, kH)
              .scaleEffect(sealGone.get() ? 1.5 : 1)
              .opacity(sealGone.get() ? 0 : 1);
      // The order of the layers makes the illusion: the card lies in front of the back and the
      // lining but behind the pocket, so it seems to slide out of it. The open flap is the same
      // outline mirrored about the top edge, and the two flaps swap by opacity. The layers
      // themselves take no clicks; the envelope's plain rectangle does.
      const ui::View envelope =
          // The envelope's drop shadow falls from its back, which never changes, so it is
          // blurred once; the card casts its own.
          ui::ZStack({grained(ui::RoundedRectangle(7), kPaper).shadow(ui::Color::black(0.28), 12, 0, 6),
                      flap()
                          .fill(kLining)
                          .frame(kW, 0.62 * kH)
                          .scaleEffect(1, -1, ui::UnitPoint::top())
                          .frame(kW, kH, ui::Alignment::top())
                          .opacity(flapOpen.get() ? 1 : 0),
                      card, grained(pocket(), kPocket).shadow(ui::Color::black(0.08), 1, 0, -1),
                      grained(flap(), kFlap)
                          .shadow(ui::Color::black(0.12), 1.5, 0, 1)
                          .frame(kW, 0.62 * kH)
                          .frame(kW, kH, ui::Alignment::top())
                          .opacity(flapOpen.get() ? 0 : 1),
                      seal})
              .frame(kW, kH)
              .allowsHitTesting(false)
              .contentShape(ui::Rectangle())
              .onTap(onClose)
              .help(QObject::tr("Click to close"));
      // The 104 points of padding and the centred width of 170 put the envelope at x = 40, y =
      // 104, which must match LoveNoteLayout::envelope.
      layers.push_back(
          envelope.padding(ui::kTop, 104)
              .id("envelope")
              .transition(ui::Transition::fade().combined(ui::Transition::scaled(0.5, ui::UnitPoint::top()))));
    }
    // Aligned to the top, so the paddings above count from the panel's upper edge. Any change of
    // the message runs the opening or the reset, including one text replacing another.
    return ui::ZStack(std::move(layers), ui::Alignment::top())
        .frame(LoveNoteLayout::kSide, LoveNoteLayout::kSide, ui::Alignment::top())
        .onChange(model.message(), std::function<void(const std::optional<QString>&)>(
                                       [open, close](const std::optional<QString>& m) { m ? open() : close(); }));
  });
}

}  // namespace bk
