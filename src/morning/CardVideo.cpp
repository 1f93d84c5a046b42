#include "morning/CardVideo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/PaperGrain.h"
#include "morning/CardFaces.h"
#include "morning/Keepsake.h"
#include "platform/Log.h"
#include "platform/Workspace.h"
#include "platform/layers/Blur.h"
#include "platform/video/VideoWriter.h"

namespace bk {
namespace {

// Geometry in frame pixels, y up from the bottom: each page W by 700, from y 355 to 1055.
constexpr double kW = 700 / 1.4, kPageH = 700, kFoot = 355, kTop = 1055, kMidY = 705, kMidX = 540;
constexpr double kShadowSigma = 28;

double smootherstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * x * (x * (6 * x - 15) + 10);
}

// A y-up frame point in the painter's y-down pixels.
QPointF at(double x, double y, double height = CardVideo::kHeight) { return {x, height - y}; }

// The picture with its colours scaled by 1 - amount, alpha kept.
QImage darkened(const QImage& image, double amount) {
  if (amount <= 0.001) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(out.rect(), QColor::fromRgbF(0, 0, 0, float(std::min(1.0, amount))));
  return out;
}

// Draws a picture with its corners at four points (top left, top right, bottom left,
// bottom right), in perspective.
void drawQuad(QPainter& p, const QImage& image, QPointF tl, QPointF tr, QPointF bl, QPointF br) {
  QTransform t;
  const QRectF r = image.rect();
  if (!QTransform::quadToQuad(QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()},
                              QPolygonF{tl, tr, br, bl}, t))
    return;  // edge-on: nothing shows
  p.save();
  p.setTransform(t, true);
  p.drawImage(QPointF(0, 0), image);
  p.restore();
}

// The card's soft shadow: a blurred rectangle whose flat middle stretches to any width,
// made once.
struct ShadowPicture {
  QImage image;
  double margin, cap;
};
const ShadowPicture& shadowPicture() {
  static const ShadowPicture s = [] {
    const double margin = 3 * kShadowSigma, width = 400, height = kPageH - 20;
    QImage image(int(width + 2 * margin), int(height + 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.fillRect(QRectF(margin, margin, width, height), QColor::fromRgbF(0.24f, 0.16f, 0.08f, 0.4f));
    }
    blurImage(image, image.size(), kShadowSigma);
    return ShadowPicture{image, margin, margin + width / 2 - 1};
  }();
  return s;
}

// The shadow for a rectangle (y-down pixels), its ends from the picture's ends and its
// middle stretched.
void drawShadow(QPainter& p, const QRectF& r) {
  const ShadowPicture& s = shadowPicture();
  const double m = s.margin, cap = s.cap, h = s.image.height();
  // Whole pixels, so the three pieces meet without a seam.
  const QRectF outer = QRectF(r.adjusted(-m, -m, m, m).toRect());
  const double capW = std::floor(std::min(cap, outer.width() / 2));
  p.drawImage(QRectF(outer.left(), outer.top(), capW, outer.height()), s.image, QRectF(0, 0, capW, h));
  p.drawImage(QRectF(outer.right() - capW, outer.top(), capW, outer.height()), s.image,
              QRectF(s.image.width() - capW, 0, capW, h));
  // The middle from a band of the flat part, wide enough that smoothing finds no edge.
  if (outer.width() > 2 * capW)
    p.drawImage(QRectF(outer.left() + capW, outer.top(), outer.width() - 2 * capW, outer.height()), s.image,
                QRectF(cap - 20, 0, 40, h));
}

// The inside left page with its door turned by `g` of the way open, darkened as the leaf stands.
QImage insideWithDoor(const CardVideo::Faces& f, double g, double darken) {
  QImage page = f.insideLeft.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double H = page.height(), k = page.width() / 360.0;
  const double L = 90 * k, T = (504 - 90) * k, B = (504 - 390) * k, w = 180 * k;
  const double cx = page.width() / 2.0, cy = H / 2;
  const double phi = -1.9 * g, sd = std::sin(phi), cd = std::cos(phi);
  const double F = cd * w + L, z = 5 * w / (sd * w + 5 * w);
  const QImage door = darkened(cd < 0 ? f.doorBack : f.doorFront, 0.4 * g);
  {
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    drawQuad(p, door, at(L, T, H), at((F - cx) * z + cx, (T - cy) * z + cy, H), at(L, B, H),
             at((F - cx) * z + cx, (B - cy) * z + cy, H));
  }
  return darkened(page, darken);
}

// The card (shadow, message page, turning leaf) at cover progress c and door progress g.
void drawCard(QPainter& p, const CardVideo::Faces& f, double c, double g) {
  const double x = 290 + kW / 2 * c;
  const double theta = -std::numbers::pi * c, sn = std::sin(theta), cs = std::cos(theta);
  const double q = 2000 / (sn * kW + 2000);
  const double X = (cs * kW + x - kMidX) * q + kMidX, Yt = kMidY + 350 * q, Yb = kMidY - 350 * q;

  // The drop shadow under the page and the leaf together, 10 in and 24 down.
  const double left = std::min(x, X), right = std::max(x + kW, X);
  const double top = std::max(kTop, Yt), bottom = std::min(kFoot, Yb);
  drawShadow(p, QRectF(at(left + 10, top - 10 - 24), at(right - 10, bottom + 10 - 24)));

  const QRectF page(at(x, kTop), QSizeF(kW, kPageH));
  p.drawImage(page, f.messagePage);
  if (c < 1) {
    QLinearGradient spine(at(x, kMidY), at(x + 300, kMidY));
    spine.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(0.5 * (1 - c))));
    spine.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.fillRect(page, spine);
  }

  if (cs > 0) {
    drawQuad(p, darkened(f.cover, 0.55 * (1 - cs)), at(x, kTop), at(X, Yt), at(x, kFoot), at(X, Yb));
  } else {
    drawQuad(p, insideWithDoor(f, g, 0.45 * (cs + 1)), at(X, Yt), at(x, kTop), at(X, Yb), at(x, kFoot));
  }
}

QImage plain(QImage image) {
  image.setDevicePixelRatio(1);
  return image;
}

}  // namespace

ui::View CardVideoBackdrop() {
  return ui::ZStack(
             {ui::Fill(ui::Gradient::radial({{ui::Color(0.985, 0.975, 0.955), 0}, {ui::Color(0.92, 0.9, 0.87), 1}},
                                            ui::UnitPoint::center(), 100, 900)),
              PaperGrainOverlay().opacity(0.35),
              ui::VStack(ui::HAlign::center, 0,
                         {ui::Spacer(), CardMadeWith(22).opacity(0.8).padding(ui::kBottom, 30)})})
      .frame(CardVideo::kWidth, CardVideo::kHeight);
}

std::optional<CardVideo::Faces> CardVideo::faces(const CardInfo& info) {
  Faces f{plain(renderFace(CardCoverFace(info), kPageSize)),
          plain(renderFace(CardInsideLeft(info, false, false), kPageSize)),
          plain(renderFace(CardDoorFace(false), kDoorSize)),
          plain(renderFace(CardDoorFace(true), kDoorSize)),
          plain(renderFace(CardMessagePage(info), kPageSize)),
          plain(renderFace(CardVideoBackdrop(), {double(kWidth), double(kHeight)}, 1))};
  for (const QImage* image : {&f.cover, &f.insideLeft, &f.doorFront, &f.doorBack, &f.messagePage, &f.backdrop})
    if (image->isNull()) return std::nullopt;
  f.backdrop = f.backdrop.convertToFormat(QImage::Format_RGB32);
  return f;
}

QImage CardVideo::frame(double t, const Faces& f) {
  const double a = smootherstep(t / 0.8), c = smootherstep((t - 1.4) / 1.9), g = smootherstep((t - 3.7) / 1.8);
  QImage out = f.backdrop.copy();
  if (a <= 0) return out;
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  if (a >= 1) {
    drawCard(p, f, c, g);
    return out;
  }
  // Fading in: the card is made whole first, so its parts fade as one.
  QImage card(out.size(), QImage::Format_ARGB32_Premultiplied);
  card.fill(Qt::transparent);
  {
    QPainter cp(&card);
    cp.setRenderHint(QPainter::SmoothPixmapTransform);
    cp.setRenderHint(QPainter::Antialiasing);
    drawCard(cp, f, c, g);
  }
  const QPointF centre = at(kMidX, kMidY);
  const double k = 0.92 + 0.08 * a;
  p.translate(centre);
  p.scale(k, k);
  p.translate(-centre);
  p.setOpacity(a);
  p.drawImage(QPointF(0, 0), card);
  return out;
}

void CardVideo::save(const CardInfo& info, bool reveal, std::function<void(bool)> done) {
  if (!done) done = [](bool) {};
  auto drawn = faces(info);
  if (!drawn) return done(false);
  const auto path = Keepsake::downloadsFile(Keepsake::fileName(info), QStringLiteral("mp4"));
  if (!path) {
    log("couldn't save the card video: no file could be made in " + Keepsake::downloadsFolder().toStdString());
    return done(false);
  }
  VideoWriter::Settings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.framesPerSecond = kFramesPerSecond;
  settings.frames = kFrames;
  auto shared = std::make_shared<const Faces>(std::move(*drawn));
  VideoWriter::write(
      *path, settings, [shared](int i) { return frame(double(i) / kFramesPerSecond, *shared); },
      [path = *path, reveal, done](bool ok, const QString& error) {
        if (!ok)
          log("couldn't save the card video: " + error.toStdString());
        else if (reveal)
          Workspace::shared().reveal(path);
        done(ok);
      });
}

}  // namespace bk
