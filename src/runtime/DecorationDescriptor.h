#pragma once
// What a decoration says of itself, in its own folder: its door, how it is made and on
// which displays, its settings page, which settings bring its door back, and the rest the
// application needs to know of it. The shell collects one descriptor per door and walks
// them; it names no decoration itself.
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/ui/View.h"
#include "runtime/Decoration.h"
#include "store/Day.h"

namespace bk {

class AdventStore;

// What a decoration is handed when it is made.
struct DecorationContext {
  AdventStore& store;
  int displayIndex = 0;  // 0, or the further display a copy serves
  int piece = 0;         // which of its pieces on that display
  // A decoration of the same display that its descriptor `needs` (the tree the snow settles
  // on, the fire that warms the snow and the snowman), made before it; null when there is
  // none. Asking for one it does not name is a fault in the descriptor, and throws.
  std::function<Decoration*(Day::Id)> made;
  // The popover's frame, y up; none while it is closed.
  std::function<std::optional<QRectF>()> menuFrame;
};

// What the application lends the settings pages.
struct PageServices {
  // The first display's decoration of a door; null when there is none (yet).
  std::function<Decoration*(Day::Id)> made;
  // The modal dialog in which the user picks photos: the files in its order, empty when
  // cancelled (unset: nothing is picked).
  std::function<QStringList()> choosePhotos;
};

// What a settings page is handed when it is built.
struct PageContext {
  AdventStore& store;
  ui::Color card;               // the colour of the page's cards in the present scheme
  bool opensOrnaments = false;  // the tree page opens on its ornaments tab
  const PageServices& services;
};

// Where the tray icon and the popover are, for decorations that keep clear of them.
struct TrayPlace {
  std::optional<double> iconX;    // the tray icon's middle, when the tray tells
  std::optional<QRectF> popover;  // the popover's frame, y up, while it shows
  bool popoverMoved = false;      // the popover has just shown or is closing
};

struct DecorationDescriptor {
  Day::Id day;
  const char* name;
  // Its page's content, shown under the day's frame with the way back.
  ui::Children (*page)(const PageContext&);
  // Null for a door whose decoration another one draws (the ribbon and the star are the tree's).
  std::unique_ptr<Decoration> (*make)(const DecorationContext&) = nullptr;
  // The doors whose decorations of the same display it asks for when made (`made`): they
  // are made before it, wherever they are listed.
  std::vector<Day::Id> needs = {};
  bool perDisplay = false;  // a copy on each further display
  int pieces = 1;           // made this many times on each display (the four wreaths)
  // Changing one of these settings (while any page is open) brings the door back when hidden.
  std::vector<const char*> broughtBackBy = {};
  // The door it is part of, brought back with it (the ribbon on the tree).
  std::optional<Day::Id> partOf;
  // Shows only when asked once its door is open (a flight, a show): asks, as a user would.
  void (*ask)(AdventStore&) = nullptr;
  // Keeps clear of the tray icon and the popover.
  void (*followTray)(Decoration&, const TrayPlace&) = nullptr;
};

// The common page: built from the store, and the cards' colour when it takes one.
template <auto P>
ui::Children pageOf(const PageContext& c) {
  if constexpr (std::is_invocable_v<decltype(P), AdventStore&, ui::Color>)
    return P(c.store, c.card);
  else
    return P(c.store);
}

// The two common ways to be made: one copy for each display, or one for them all.
template <class T>
std::unique_ptr<Decoration> makeOnDisplay(const DecorationContext& c) {
  return std::make_unique<T>(c.store, c.displayIndex);
}
template <class T>
std::unique_ptr<Decoration> makeOnce(const DecorationContext& c) {
  return std::make_unique<T>(c.store);
}

}  // namespace bk
