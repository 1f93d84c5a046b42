/*
 * Offers the front window or all windows as a segmented control tied to the caller's binding, with
 * 8 points of room above and below.
 */
#include "windows/WindowsPicker.h"

#include <QObject>

#include "components/Segmented.h"

namespace bk {

ui::View WindowsPicker(ui::Binding<BowWindows> windows) {
  const std::vector<std::pair<BowWindows, QString>> choices{{BowWindows::front, QObject::tr("Front window")},
                                                            {BowWindows::all, QObject::tr("All windows")}};
  return Segmented(choices, std::move(windows), 13).padding(ui::kTop | ui::kBottom, 8);
}

}  // namespace bk
