/*
 * Supplies the hint lines for a decoration's page and draws them as a card. The lines are looked
 * up by day in a fixed table, and the card takes whatever list it is handed, so the two meet only
 * in the caller. The card keeps no state of its own: its button just runs the callback, and hiding
 * the card is up to the caller.
 */
#include "popover/DayTips.h"
#include <QObject>

#include <map>

#include "popover/Look.h"
#include "runtime/Fonts.h"

namespace bk::popover {

const QStringList& DayTips::all(Day::Id day) {
  // Built on the first call and kept for the life of the program, which is what makes it sound to
  // return references into it. The typographic quotes and apostrophes survive because QString
  // reads char literals as UTF-8.
  static const std::map<int, QStringList> table{
      {1,
       {"Drag the tree to move it.", "Drag ornaments to rearrange them.", "Drag one off the tree to take it down.",
        "Click an ornament in the box to preview it."}},
      {2, {"Brush snow with your pointer to knock it off.", "Move a window to shake its snow loose."}},
      {3, {"He rides on your pointer.", "He steps aside over text and links."}},
      {4, {"Drag it onto a window’s top edge to hang it there.", "Drop it anywhere else to keep it on the desktop."}},
      {5, {"Click a picture below to change its design.", "Drag stockings along the menu bar to move them."}},
      {6, {"Drag it anywhere. Click it to make it flutter.", "A page tears off each new day."}},
      {7, {"Point at the sleighs and they stop for a look."}},
      {8, {"Brush past the lights to make them swing.", "Clicks go straight through."}},
      {9,
       {"Step away and it unrolls over your window.", "Pull it around, or drag it right off.",
        "Start typing and it slides off."}},
      {10,
       {"Rest your pointer under it and hearts float up.",
        "Every couple of hours, a heart brings a love note. Click it."}},
      {11, {"Clicks go straight through."}},
      {13,
       {"Drag the snowman anywhere.", "Click him to start a snowball fight.",
        "Keep him away from anything hot… or don’t."}},
      {14,
       {"Windows light one by one as evening comes.", "Come evening, the roof lights and the trees twinkle too.",
        "Stand it on the Dock, or drag it anywhere on the desktop."}},
      {15,
       {"It can frost right over when you step away.", "Draw in it with your pointer.",
        "Click, scroll or type to clear it."}},
      {16,
       {"Drag the fire anywhere.", "Start a focus timer and the fire burns down with it.",
        "When the fire has burnt out, take a break, then relight it here."}},
      {17,
       {"The tag on each present shows which app is inside.", "Click a wrapped window to unwrap it.",
        "The app you’re using is never wrapped."}},
      {18, {"It rises over icons as they grow."}},
      {19, {"Move your pointer to stir them.", "They come forward while this page is open."}},
      {20,
       {"Add who you’re shopping for, then their gift ideas.", "Every gift gets a present under the tree.",
        "Idea is a plain box, Bought gets a bow, Wrapped is in its paper.",
        "Hover over a present to see who it’s for, but not what’s inside."}},
      {21,
       {"He flies past as often as you choose below.", "Click a present he drops for a surprise.",
        "Now and then, he brings coal instead.", "Clicks go straight through him."}},
      // "Mac" reads "computer" on this platform.
      {22,
       {"Drop photos onto the garland.", "Drag it anywhere, or hang it from the menu bar.",
        "Your photos stay on this computer."}},
      {23,
       {"Click the door to see who’s home.", "Knock again. You never know what you’ll find.",
        "Drag the house anywhere."}},
      {24, {"Each name hangs as its own ornament.", "Names stay put when you shuffle."}},
      {25,
       {"Open our card: your tree is behind its door.", "Make your own below: a cover, your words, then play it.",
        "Save it as a picture or a video, or share it."}},
  };
  // Static because the function returns a reference; a temporary empty list would be gone before
  // the caller could read it.
  static const QStringList none;
  // Looked up with find and not operator[], which would add an entry for a missing day and does
  // not compile on a const map.
  const auto it = table.find(day);
  return it == table.end() ? none : it->second;
}

ui::View DayTipsCard(const QStringList& tips, std::function<void()> close) {
  // The list and the callback are captured by copy, so the card does not depend on the caller's
  // arguments staying alive until it is built.
  return ui::Component([tips, close](ui::Ctx& c) {
    // One accent colours the heading, the button with its capsule, and the dots, so the choice
    // between dark and light is made only here. The card's own fill stays brand gold in both.
    const ui::Color accent = c.dark() ? Brand::gold : ui::Color(0.43, 0.35, 0.17);
    using W = Fonts::TextWeight;
    ui::Children rows;
    // The colour is set on the whole row, so the symbol, the title and the button's label share
    // it. The spacer pushes the button to the far edge. The button's capsule fill takes no clicks
    // itself; the content shape makes the padded capsule the click area.
    rows.push_back(
        ui::HStack(
            ui::VAlign::center, 6,
            {
                ui::Symbol("sparkles").font(ui::Font::system(12, ui::Weight::semibold)),
                ui::Text(QObject::tr("How it works")).font(Fonts::text(13, W::semibold)),
                ui::Spacer(),
                ui::Button(close, ui::Text(QObject::tr("Got it"))
                                      .font(Fonts::text(12, W::semibold))
                                      .padding(ui::EdgeInsets{3, 9, 3, 9})
                                      .background(ui::Capsule().fill(accent.opacity(0.14)).allowsHitTesting(false))
                                      .contentShape(ui::Capsule())),
            })
            .foreground(accent));
    // Each row is identified by its position in the list. The text keeps its full height but not
    // its ideal width, so a long tip wraps within the card. An empty list adds no rows and leaves
    // just the heading.
    for (int i = 0; i < tips.size(); ++i)
      rows.push_back(HStack(ui::VAlign::firstBaseline, 7,
                            {
                                // The dot's baseline sits 3.5 points under it, level with the first line of text.
                                ui::Circle().fill(accent.opacity(0.7)).frame(4.0, 4.0).padding(ui::kBottom, 3.5),
                                ui::Text(tips[i])
                                    .font(Fonts::text(12.5, W::regular))
                                    .foreground(ui::Color::primary().opacity(0.85))
                                    .fixedSize(false, true),
                            })
                         .id(i));
    // The order of the modifiers matters: the padding and the full-width frame come before the
    // background, so the fill covers the whole card and not just the text.
    return ui::VStack(ui::HAlign::leading, 7, std::move(rows))
        .padding(ui::EdgeInsets{10, 12, 10, 12})
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        .background(ui::RoundedRectangle(10).fill(Brand::gold.opacity(0.16)).allowsHitTesting(false));
  });
}

}  // namespace bk::popover
