#include "components/PhotoTile.h"

#include <QObject>

#include "components/StoreEnvironment.h"
#include "components/Swatches.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/PhotoShelf.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

View print(const PhotoItem& item, const QString& yarn) {
  const auto image = PhotoShelf::picture(item.file);
  View content = image
                     ? View(Image(*image).resizable().scaledToFill())
                     : ZStack({Fill(Color::secondary().opacity(0.15)), Symbol("photo").foreground(Color::secondary())});
  return content.frame(58.0, 58.0)
      .clipShape(RoundedRectangle(4))
      .padding(4)
      .background(RoundedRectangle(7).fill(YarnColors::color(yarn)))
      .shadow(Color::black(0.15), 2, 0, 1);
}

View shapeButton(Binding<PhotoItem> photo, PhotoShape shape) {
  const bool chosen = photo.get().shape == shape;
  static const char* const symbols[] = {"square", "rectangle", "rectangle.portrait"};
  static const char* const names[] = {QT_TRANSLATE_NOOP("PhotoTile", "Square frame"),
                                      QT_TRANSLATE_NOOP("PhotoTile", "Wide frame"),
                                      QT_TRANSLATE_NOOP("PhotoTile", "Tall frame")};
  const int i = int(shape);
  const QString symbol = QString::fromLatin1(symbols[i]) + (chosen ? ".fill" : "");
  const QString name = QObject::tr(names[i]);
  return Button(
             [photo, shape] {
               PhotoItem item = photo.get();
               item.shape = shape;
               photo.set(item);
             },
             Symbol(symbol)
                 .font(Font::system(10, Weight::semibold))
                 .foreground(chosen ? Color::primary() : Color::secondary())
                 .frame(18.0, 18.0)
                 .contentShape(Rectangle()))
      .help(name)
      .accessibilityLabel(name)
      .accessibilitySelected(chosen);
}

}  // namespace

View PhotoTile(Binding<PhotoItem> photo, const QString& yarn) {
  return Component([=](Ctx& c) {
    AdventStore* store = storeOf(c);
    const PhotoItem item = photo.get();
    const QString takeDown = QObject::tr("Take this photo down");
    View remove = Button(
                      [store, photo] {
                        if (store) store->removePhoto(photo.get().id);
                      },
                      Symbol("xmark.circle.fill")
                          .font(Font::system(15))
                          .foreground(Color::white())
                          .symbolColors(Color::white(), Color::black(0.55)))
                      .offset(5, -5)
                      .help(takeDown)
                      .accessibilityLabel(takeDown);
    return VStack(HAlign::center, 4,
                  {
                      print(item, yarn).overlay(remove, Alignment::topTrailing()),
                      HStack(VAlign::center, 2,
                             {shapeButton(photo, PhotoShape::square), shapeButton(photo, PhotoShape::wide),
                              shapeButton(photo, PhotoShape::tall)}),
                  });
  });
}

namespace {
View dashedSquare(Children lines) {
  return VStack(HAlign::center, 4, std::move(lines))
      .foreground(Color::secondary())
      .frame(66.0, 66.0)
      .background(RoundedRectangle(7).strokeBorder(Color::secondary().opacity(0.45), StrokeStyle{1.2, {4, 3}}))
      .contentShape(RoundedRectangle(7));
}
}  // namespace

View AddingPhotosTile(int coming) {
  return dashedSquare({Text(QObject::tr("Adding…")).font(Fonts::text(11, W::semibold)),
                       Text(QObject::tr("%1 to go").arg(coming)).font(Fonts::text(10, W::regular))})
      .frame(Frame().maxHeight(infinity), Alignment::top());
}

View AddPhotoTile(std::function<void()> action) {
  View label = dashedSquare({Symbol("plus").font(Font::system(16, Weight::semibold)),
                             Text(QObject::tr("Add")).font(Fonts::text(11, W::semibold))});
  return Button(std::move(action), label)
      .help(QObject::tr("Add photos"))
      .frame(Frame().maxHeight(infinity), Alignment::top());
}

}  // namespace bk
