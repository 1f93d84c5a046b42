#pragma once
// Where a display's snow may settle on another decoration (the tree's branches): that
// decoration describes its perches, and the snow hands back how much lies on each.
#include <QPointF>
#include <QRectF>
#include <functional>
#include <vector>

namespace bk {

struct SnowPerches {
  std::function<QRectF()> frame;  // the holder's panel, as Panel::frame()
  std::vector<QPointF> points;    // shares of the frame's width and height from its top left
  std::function<void(const std::vector<double>& amounts)> settle;  // one amount a point

  explicit operator bool() const { return static_cast<bool>(frame); }
};

}  // namespace bk
