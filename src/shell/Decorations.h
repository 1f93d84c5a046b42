#pragma once
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/DecorationRegistry.h"

namespace bk {

class AdventStore;

// Every described decoration, made for display 0 at once and for each further display the
// first time it is there (a copy then stays, hidden while its display is gone).
class Decorations {
 public:
  struct Made {
    const DecorationDescriptor* descriptor;
    int displayIndex;
    int piece;
    std::unique_ptr<Decoration> decoration;
  };

  Decorations(AdventStore& store, std::function<std::optional<QRectF>()> menuFrame,
              const std::vector<const DecorationDescriptor*>& descriptors = decorationDescriptors());
  ~Decorations();
  Decorations(const Decorations&) = delete;
  Decorations& operator=(const Decorations&) = delete;

  // Makes the copies the present displays lack, tells each copy whether its display is
  // there, then refreshes every decoration in the order made (`makingOrder`), display 0 first.
  void refresh();
  const std::vector<Made>& all() const { return made_; }
  // The first piece of a door's decoration on a display; null when there is none.
  Decoration* find(Day::Id door, int displayIndex) const;
  // Tells the decorations that keep clear of the tray icon and the popover where they are.
  void followTray(const TrayPlace& tray) const;

 private:
  void makeDisplay(int displayIndex);

  AdventStore& store_;
  std::function<std::optional<QRectF>()> menuFrame_;
  const std::vector<const DecorationDescriptor*> rows_;  // in the order made
  std::vector<Made> made_;                               // in the order made
  int displays_ = 0;
};

// The descriptors in the order their decorations are made: as listed, except that each
// comes after those it needs. A need none of them meets is left out (a decoration made
// alone goes without). Throws std::logic_error when descriptors need each other in a ring.
std::vector<const DecorationDescriptor*> makingOrder(const std::vector<const DecorationDescriptor*>& descriptors);

// The doors to bring back when settings change while the page of `editing` is open: its
// own, those whose descriptors name a changed key, and the doors these are part of; each once.
std::vector<Day::Id> doorsBroughtBack(const std::vector<const DecorationDescriptor*>& descriptors, Day::Id editing,
                                      const std::vector<QString>& changedKeys);

}  // namespace bk
