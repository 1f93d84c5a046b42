#pragma once
// The desktop tree of one display: its panel, sized from the chosen tree size,
// placed where the user last put it (display 0 remembers), shown, hidden and lifted
// by refresh(), catching the mouse only over the tree's drawn pixels.
#include <QImage>
#include <memory>
#include <optional>

#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "runtime/SnowPerches.h"
#include "tree/TreeView.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Timer;

class TreeWindowController : public Decoration {
 public:
  TreeWindowController(AdventStore& store, int displayIndex);
  ~TreeWindowController();
  TreeWindowController(const TreeWindowController&) = delete;
  TreeWindowController& operator=(const TreeWindowController&) = delete;

  void refresh() override;
  // The tree at twice its point size, for the morning show and the greeting card.
  std::optional<QImage> likeness() const override;
  // The panel moved: the ornaments swing against the motion and display 0 saves its place.
  // Drags report at once; moves made by the runtime are seen at the next refresh.
  void windowMoved();
  // Opens the panel to the mouse over drawn pixels only (display 0).
  void pointerMoved(QPointF p);

  std::shared_ptr<DecorationPanel> panel;
  std::shared_ptr<DecorationPanel> standingWindow() const override { return panel; }
  TreeView& treeView() { return *treeView_; }
  // Where this display's snow settles on the tree.
  SnowPerches snowPerches() override;
  int displayIndex() const { return displayIndex_; }

  // The controller of display 0, while it exists.
  static TreeWindowController* main();

 private:
  void applySize();
  void restoreOrigin();
  void handleMouse(const Panel::MouseEvent& e);
  void followPointer(bool follow);
  void paceLoops();

  AdventStore& store_;
  std::unique_ptr<TreeView> treeView_;
  std::optional<double> lastOriginX_;
  int displayIndex_;
  Subscription mouse_;
  Subscription pointer_;
  std::shared_ptr<void> pointerWatch_;
  QPointF lastGlobal_;
  std::optional<QPointF> lastPointer_;
  QPointF seenOrigin_;
  std::optional<MovablePiece> piece_;
  std::shared_ptr<Timer> loopPacer_;  // the next change of the loops' frame rate
};

}  // namespace bk
