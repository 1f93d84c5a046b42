#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/ui/View.h"

namespace bk {

// The frames every page other than the home page stands in, and the small building
// blocks the pages share. The way back to the doors travels through the environment
// (`Environment::goBack`); another decoration's page opens through `Environment::openDay`.

// "‹ All doors": the label of every back button.
ui::View BackLabel();
// The face of page titles: Fredoka semibold, else the rounded system face.
ui::Font DisplayFont(double size);

// A decoration page: lays it out and hands it the way back; its own header draws the
// back button.
ui::View DayChrome(std::function<void()> onBack, ui::Children content);
// The settings and saved-setups pages: a back button, the title (after a picture
// when `art` is not empty), then the page.
ui::View PageChrome(const QString& title, const QString& art, std::function<void()> onBack, ui::Children content);
// A rounded container filled with the page's card colour.
ui::View Card(ui::Color color, ui::Children content);
// A small heading in capitals; the view after it moves 8 points closer.
ui::View SectionTitle(const QString& text);
// Tip lines; four or more fold to the first two behind "More tips".
ui::View Hints(const QStringList& lines);

// The hairline over the top edge of a row: 1 point, secondary at 22 %.
ui::View withHairline(const ui::View& row);

}  // namespace bk
