#pragma once
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screens.h"

namespace bk {

class Defaults;
class DecorationPanel;

// Which screen each decoration belongs on: the Dock's screen ("dock", the default), one
// named screen, or every screen ("every", with copies on the further screens), as the
// stored "decorationDisplay" choice says.
class Displays {
 public:
  // The settings the display choice is read from, straight, on every question.
  static void useDefaults(const Defaults* defaults);

  static std::optional<Screen> dock();
  static std::optional<Screen> desktop();
  static std::vector<Screen> all();
  // A signature of the screens, their frames and the choice; compare it, never store it.
  static std::string arrangement();
  static std::optional<Screen> screen(const QRectF& containing);
  // Moves a panel left off the desktop display onto it, keeping its relative place.
  static void bringOnto(DecorationPanel& panel);
  // Places every copy at its mirrored panel's relative position on its own screen.
  static void placeCopies();

 private:
  static std::string choice();
};

}  // namespace bk
