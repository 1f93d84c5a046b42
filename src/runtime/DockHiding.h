#pragma once
#include <functional>
#include <memory>

namespace bk {

class DecorationPanel;

// Fades the Dock decorations out while an auto-hidden Dock is up and back in once it has
// been down again for a moment. Panels are held weakly; one watcher does the looking.
class DockHiding {
 public:
  static void add(const std::shared_ptr<DecorationPanel>& panel, std::function<bool()> onDock = {});
  static void watch();
  static bool steppedAside();
  // The Dock's auto-hide setting (the dock's own when it says, else whether its window
  // reserves no space), cached for 3 s; or the Dock is slid away right now.
  static bool autohides();

  // Drops every entry and the watcher (tests).
  static void resetForTesting();

 private:
  static void schedule(bool fast);
  static void look();
  static bool dockIsUp();
};

}  // namespace bk
