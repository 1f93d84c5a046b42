/*
 * Draws one small white flake in code and hands it to an emitter layer as its only particle cell.
 * The emitter is a line as wide as the area, set just above its top edge, and throws flakes
 * downwards with some spread in speed, direction, size, spin and opacity.
 */
#pragma once
// The benchmarks' snowfall: image particles falling across an area, 70 born a second and
// living 10 s, so 700 flakes once the area has filled.
#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/layers/EmitterLayer.h"

namespace bk::bench {

inline QImage flake() {
  QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialised, so the gaps between strokes would otherwise hold
  // garbage.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  // Three strokes through the centre at 0, 60 and 120 degrees give six arms.
  for (int i = 0; i < 3; ++i) {
    const double a = i * M_PI / 3;
    p.drawLine(QPointF(12 - 9 * std::cos(a), 12 - 9 * std::sin(a)),
               QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
  }
  return img;
}

inline std::shared_ptr<EmitterLayer> snowEmitter(QSizeF area, double birthRate = 70) {
  auto emitter = EmitterLayer::make();
  emitter->setFrame(QRectF(QPointF(0, 0), area));
  emitter->setEmitterShape(EmitterShape::Line);
  emitter->setEmitterPosition({area.width() / 2, area.height() + 20});
  emitter->setEmitterSize({area.width(), 1});
  auto cell = EmitterCell::make();
  cell->contents = flake();
  cell->contentsScale = 2;
  cell->birthRate = birthRate;
  cell->lifetime = 10;
  // At 110 a second over 10 s a flake nominally travels 1100, so much taller areas would not fill
  // to the bottom.
  cell->velocity = 110, cell->velocityRange = 20;
  cell->emissionLongitude = -M_PI / 2, cell->emissionRange = 0.3;
  cell->scale = 1, cell->scaleRange = 0.3;
  cell->spin = 0.5, cell->spinRange = 1;
  cell->alphaRange = 0.2;
  emitter->setEmitterCells({cell});
  return emitter;
}

}  // namespace bk::bench
