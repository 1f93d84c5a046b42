#pragma once
// The cloth banner Santa's sleigh tows: one line of greeting in the script face, chosen by
// the date and the household's name, on a cream cloth that ripples from the tied end to
// its swallow-tailed free end while the letters ride the ripple and the whole flutters.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "platform/Date.h"

namespace bk {

class AdventStore;
class Layer;
class ShapeLayer;

class SantaBanner {
 public:
  SantaBanner();

  // The line of the day for a household name ("The Foxes"), in the clock's time zone.
  static QString bannerLine(Date date, const QString& household);
  static QString merryChristmas(const QString& household);
  // What the banner says now: the Christmas greeting during the morning show.
  static QString line(const AdventStore& store);
  // The text set in one line, `scale` pixels per point, with a little room around; none
  // for an empty or unmeasurable line.
  static std::optional<QImage> picture(const QString& text, const QFont& font, const QColor& colour, double scale);

  // Lays the banner out for one flight and starts its waving unless `still`; the name is
  // shortened to fit `widest` points. Returns how far it reaches behind its tie point.
  double layout(const QString& line, double unit, double sharpness, bool still, bool flipped, double widest);
  void stop();

  std::shared_ptr<Layer> banner;
  std::shared_ptr<ShapeLayer> ribbon, ribbonEdges, cords;
  std::shared_ptr<Layer> words;  // holds the slices of the lettering

  static constexpr int kRippleFrames = 14;
};

}  // namespace bk
