#pragma once
#include <QRectF>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bk {

class DecorationPanel;

// Notices windows that move while no button is held, so decorations on them can step
// out while they glide; hurries window reading for a second after every click in another
// application, application switch and workspace switch, and wakes the decorations then.
class WindowGlide {
 public:
  // Records a sighting; true when the window moved without a button held within 0.15 s
  // (a first sighting counts as just moved).
  static bool gliding(std::uint32_t number, const QRectF& bounds);
  // Fades panels out (on false) or back in (on true); each panel once.
  static void show(const std::vector<std::shared_ptr<DecorationPanel>>& panels, bool on);
  static bool busy();
  // Registers a waker run after every hurry; installs the watchers on first use.
  static void watch(std::function<void()> waker);

  static void resetForTesting();

 private:
  static void hurry();
};

// Which decoration panels dress which window, so that decorations stack in a fixed order
// on the same window: paper, trim or frost nearest, then the garland, a wreath, a snow
// drift, the village. Keyed by the target window's number; each kind of dress is written
// by the one decoration that makes it.
class WindowDressing {
 public:
  enum class Dress { wrap, trim, frost, garland, wreath, drift };
  enum class Layer { wreath, drift, village };

  // `panel` (a window number) dresses `window`.
  static void put(Dress dress, std::uint32_t window, std::uint32_t panel);
  static void takeOff(Dress dress, std::uint32_t window);
  static void takeOffAll(Dress dress);  // the garland's rises too
  // Window to the panel dressing it.
  static const std::map<std::uint32_t, std::uint32_t>& on(Dress dress);
  // How far the garland on `window` rises above its top: snow and wreaths sit on it.
  static void setGarlandRise(std::uint32_t window, double rise);

  static double raise(std::uint32_t window);
  static std::uint32_t front(std::uint32_t window);
  static std::uint32_t below(Layer layer, std::uint32_t window);
  // True at most once per 0.5 s per panel.
  static bool mayRestack(const DecorationPanel& panel);
  // `place`: window number to its index in the front-to-back window list.
  static bool underFrost(const std::vector<std::shared_ptr<DecorationPanel>>& panels, std::uint32_t window,
                         const std::map<std::uint32_t, int>& place);
  static bool underPaper(const std::vector<std::shared_ptr<DecorationPanel>>& panels, std::uint32_t window,
                         const std::map<std::uint32_t, int>& place);

  static void resetForTesting();
};

}  // namespace bk
