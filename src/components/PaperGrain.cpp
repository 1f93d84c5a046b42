/*
 * Paints a texture of specks and fibres into a bitmap and multiplies it over views. `make` draws
 * the marks from a generator with a constant seed, `image` keeps one result for the whole process,
 * and the overlay's drawing closure tiles that shared picture.
 */
#include "components/PaperGrain.h"

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bk {
namespace {

// The seed, both counts and the order of the draws below together fix the picture; changing one of
// them moves or alters the marks.
constexpr std::uint64_t kSeed = 1225;
constexpr int kSpecks = 5200;
constexpr int kFibres = 70;

// A 64-bit linear congruential generator; each draw advances it, then takes its top 31 bits.
class Draws {
 public:
  double next() {
    // Unsigned overflow wraps at 64 bits, which serves as the generator's modulus. The 31 bits
    // kept are divided by their largest value, so results run from 0 to 1, both included.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return double(state_ >> 33) / 2147483647.0;
  }

 private:
  std::uint64_t state_ = kSeed;
};

}  // namespace

QImage PaperGrain::make() {
  QImage image(kPixels, kPixels, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Marks are placed with y up from the bottom left corner.
  p.translate(0, kPixels);
  p.scale(1, -1);
  Draws r;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < kSpecks; ++i) {
    const double x = kPixels * r.next(), y = kPixels * r.next();
    const double radius = 0.4 + 0.9 * r.next();
    const bool light = r.next() > 0.5;
    // Drawn before the colour is chosen, so a speck uses five draws whether light or dark.
    const double a = r.next();
    p.setBrush(light ? QColor::fromRgbF(1, 1, 1, float(0.1 + 0.12 * a))
                     : QColor::fromRgbF(0.35f, 0.27f, 0.16f, float(0.05 + 0.07 * a)));
    p.drawEllipse(QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
  }
  QPen fibre(QColor::fromRgbF(0.4f, 0.3f, 0.18f, 0.06f), 0.6);
  fibre.setCapStyle(Qt::FlatCap);
  p.setPen(fibre);
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < kFibres; ++i) {
    const double x = kPixels * r.next(), y = kPixels * r.next();
    const double angle = std::numbers::pi * r.next();
    const double length = 4 + 9 * r.next();
    p.drawLine(QPointF(x, y), QPointF(x + length * std::cos(angle), y + length * std::sin(angle)));
  }
  return image;
}

const QImage* PaperGrain::image() {
  // The static is initialised once, even if several threads arrive together.
  static const QImage grain = make();
  return grain.isNull() ? nullptr : &grain;
}

ui::View PaperGrainOverlay() {
  return ui::Drawing([](QPainter& p, ui::Size size) {
    const QImage* grain = PaperGrain::image();
    if (!grain) return;
    QBrush tile(*grain);
    // 128 / 256 = 0.5, so the 256-pixel bitmap covers 128 points.
    tile.setTransform(
        QTransform::fromScale(PaperGrain::kTile / PaperGrain::kPixels, PaperGrain::kTile / PaperGrain::kPixels));
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Multiplying into the painter's present opacity keeps a fade set from outside.
    p.setOpacity(p.opacity() * 0.9);
    p.fillRect(QRectF(0, 0, size.w, size.h), tile);
  });
}

}  // namespace bk
