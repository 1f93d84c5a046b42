#pragma once
#include <QPointF>
#include <functional>

namespace bk {

// The global pointer as the decorations see it: location in global y-up points and
// whether any mouse button is held. The desktop backend installs the reader.
class Pointer {
 public:
  struct Reading {
    QPointF location;
    bool anyButton = false;
  };
  static QPointF location();
  static bool anyButtonPressed();
  static void setSource(std::function<Reading()> source);
};

}  // namespace bk
