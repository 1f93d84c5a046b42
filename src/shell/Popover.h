#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

#include "platform/Signal.h"

class QWidget;
class QWindow;

namespace bk {

class PopoverWindow;

// The popover under the tray icon: a frameless window that takes the keyboard for its
// text fields and closes when the user clicks elsewhere, unless `shouldClose` says no.
class Popover {
 public:
  Popover();
  ~Popover();

  // The widget shown inside; the popover owns it from then on.
  void setContent(QWidget* content);
  void setContentSize(QSize size);
  QSize contentSize() const;

  // Shows it under (or above, for a bottom tray) the anchor, in Qt's global y-down
  // coordinates; at the pointer when the anchor is empty.
  void show(QRect anchor);
  void close();
  bool isShown() const;
  QWindow* window() const;
  QRect frame() const;

  // A click outside the popover at a global (y-down) point: closes it unless
  // `shouldClose` answers false for that point.
  void clickedOutside(QPoint global);

  std::function<bool(QPoint global)> shouldClose;
  Signal<> didShow;
  Signal<> willClose;

  // Where the popover's top-left goes for an anchor (or the pointer), its size and
  // the available area of the screen.
  static QPoint placement(QRect anchor, QPoint pointer, QSize size, QRect available);
  // The top left nearest to the one given that keeps a window of that size on the screen.
  static QPoint keptOn(QPoint topLeft, QSize size, QRect available);

 private:
  friend class PopoverWindow;
  std::unique_ptr<PopoverWindow> window_;
  QSize size_{460, 790};
};

}  // namespace bk
