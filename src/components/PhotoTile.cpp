/*
 * Draws the tiles of a photo strip: a print with its controls, an add button, and a placeholder
 * that counts the photos still to come. PhotoTile reads its photo through a binding; the frame
 * buttons write a changed item back through it, while taking the photo down goes to the store by
 * id. The two dashed tiles share one square and hold no state.
 */
#include "components/PhotoTile.h"

#include <QObject>

#include "components/StoreEnvironment.h"
#include "components/Swatches.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/PhotoShelf.h"

namespace bk {

using W = Fonts::TextWeight;

namespace {

// Falls back to a grey field with a photo symbol when the shelf has no picture for the file. The
// 58-point picture and 4 points of yarn colour on each side make 66, the side of the dashed
// squares below.
ui::View print(const PhotoItem& item, const QString& yarn) {
  const auto image = PhotoShelf::picture(item.file);
  ui::View content = image ? ui::View(ui::Image(*image).resizable().scaledToFill())
                           : ui::ZStack({ui::Fill(ui::Color::secondary().opacity(0.15)),
                                         ui::Symbol("photo").foreground(ui::Color::secondary())});
  return content.frame(58.0, 58.0)
      .clipShape(ui::RoundedRectangle(4))
      .padding(4)
      .background(ui::RoundedRectangle(7).fill(YarnColors::color(yarn)))
      .shadow(ui::Color::black(0.15), 2, 0, 1);
}

ui::View shapeButton(ui::Binding<PhotoItem> photo, PhotoShape shape) {
  const bool chosen = photo.get().shape == shape;
  static const char* const symbols[] = {"square", "rectangle", "rectangle.portrait"};
  static const char* const names[] = {QT_TRANSLATE_NOOP("PhotoTile", "Square frame"),
                                      QT_TRANSLATE_NOOP("PhotoTile", "Wide frame"),
                                      QT_TRANSLATE_NOOP("PhotoTile", "Tall frame")};
  // The shape's number indexes both tables, so their entries must follow the order of PhotoShape's
  // values. A new shape needs an entry in each, or the read runs past the end.
  const int i = int(shape);
  const QString symbol = QString::fromLatin1(symbols[i]) + (chosen ? ".fill" : "");
  const QString name = QObject::tr(names[i]);
  return ui::Button(
             [photo, shape] {
               // The item is read again at the press and not taken from the draw, so other fields
               // changed in between survive. The binding takes a whole item, hence the copy with
               // one field replaced.
               PhotoItem item = photo.get();
               item.shape = shape;
               photo.set(item);
             },
             ui::Symbol(symbol)
                 .font(ui::Font::system(10, ui::Weight::semibold))
                 .foreground(chosen ? ui::Color::primary() : ui::Color::secondary())
                 .frame(18.0, 18.0)
                 .contentShape(ui::Rectangle()))
      .help(name)
      .accessibilityLabel(name)
      .accessibilitySelected(chosen);
}

}  // namespace

ui::View PhotoTile(ui::Binding<PhotoItem> photo, const QString& yarn) {
  return ui::Component([=](ui::Ctx& c) {
    AdventStore* store = storeOf(c);
    const PhotoItem item = photo.get();
    const QString takeDown = QObject::tr("Take this photo down");
    // The offset pushes the button 5 points out over the print's top right corner. It sits in an
    // overlay, so the print and the row of frame buttons keep their places.
    ui::View remove = Button(
                          [store, photo] {
                            // The id is looked up at the press, from the photo the binding then
                            // holds. Without a store the button does nothing.
                            if (store) store->removePhoto(photo.get().id);
                          },
                          ui::Symbol("xmark.circle.fill")
                              .font(ui::Font::system(15))
                              .foreground(ui::Color::white())
                              .symbolColors(ui::Color::white(), ui::Color::black(0.55)))
                          .offset(5, -5)
                          .help(takeDown)
                          .accessibilityLabel(takeDown);
    return ui::VStack(ui::HAlign::center, 4,
                      {
                          print(item, yarn).overlay(remove, ui::Alignment::topTrailing()),
                          ui::HStack(ui::VAlign::center, 2,
                                     {shapeButton(photo, PhotoShape::square), shapeButton(photo, PhotoShape::wide),
                                      shapeButton(photo, PhotoShape::tall)}),
                      });
  });
}

namespace {
// The content shape makes the whole square react to clicks, including the empty space between the
// dashed edge and the symbols.
ui::View dashedSquare(ui::Children lines) {
  return VStack(ui::HAlign::center, 4, std::move(lines))
      .foreground(ui::Color::secondary())
      .frame(66.0, 66.0)
      .background(
          ui::RoundedRectangle(7).strokeBorder(ui::Color::secondary().opacity(0.45), ui::StrokeStyle{1.2, {4, 3}}))
      .contentShape(ui::RoundedRectangle(7));
}
}  // namespace

ui::View AddingPhotosTile(int coming) {
  // The outer frame takes the full height on offer and holds the square at its top, so beside a
  // taller PhotoTile it lines up with the print and not with the middle of the tile.
  return dashedSquare({ui::Text(QObject::tr("Adding…")).font(Fonts::text(11, W::semibold)),
                       ui::Text(QObject::tr("%1 to go").arg(coming)).font(Fonts::text(10, W::regular))})
      .frame(ui::Frame().maxHeight(ui::infinity), ui::Alignment::top());
}

ui::View AddPhotoTile(std::function<void()> action) {
  ui::View label = dashedSquare({ui::Symbol("plus").font(ui::Font::system(16, ui::Weight::semibold)),
                                 ui::Text(QObject::tr("Add")).font(Fonts::text(11, W::semibold))});
  // The stretching frame is put around the finished button, not inside its label, so the extra
  // height below the square is not part of the button.
  return ui::Button(std::move(action), label)
      .help(QObject::tr("Add photos"))
      .frame(ui::Frame().maxHeight(ui::infinity), ui::Alignment::top());
}

}  // namespace bk
