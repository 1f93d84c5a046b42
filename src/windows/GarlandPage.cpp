#include "windows/GarlandPage.h"

#include "components/Chrome.h"
#include "components/Choices.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "store/AdventStore.h"
#include "store/Door.h"

namespace bk {
namespace {

template <class T>
ui::Binding<T> bind(Published<T>& property) {
  return {[&property] { return property(); }, [&property](T v) { property.set(std::move(v)); }};
}

QString capitalised(const QString& raw) { return raw.left(1).toUpper() + raw.mid(1); }

}  // namespace

ui::Children GarlandPage(AdventStore& store) {
  using namespace ui;
  const Binding<bool> showGarland{[&store] { return !store.hidden().count(Door::windowGarland); },
                                  [&store](bool on) {
                                    auto hidden = store.hidden();
                                    if (on)
                                      hidden.erase(Door::windowGarland);
                                    else
                                      hidden.insert(Door::windowGarland);
                                    store.hidden.set(hidden);
                                  }};
  std::vector<std::pair<GarlandSize, QString>> sizes;
  for (GarlandSize size : allCases<GarlandSize>()) sizes.emplace_back(size, capitalised(rawText(size)));
  const std::vector<std::pair<BowWindows, QString>> windows{{BowWindows::front, QObject::tr("Front window")},
                                                            {BowWindows::all, QObject::tr("All windows")}};
  return {
      DayHeader(Door::windowGarland, QObject::tr("Window garland"),
                QObject::tr("A garland along the top of your windows."), showGarland),
      SectionTitle(QObject::tr("The garland")),
      Rows({
          LabeledControl(QObject::tr("Size"), Segmented(sizes, bind(store.garlandSize), 13)),
          SwitchRow(QObject::tr("Berries and cones"), QObject::tr("Tucked in along the greenery"), {}, {}, {},
                    bind(store.garlandBerries)),
          SwitchRow(QObject::tr("Twinkling lights"), QObject::tr("Little warm lights"), {}, {}, {},
                    bind(store.garlandLights)),
          SwitchRow(QObject::tr("Bows"), QObject::tr("A red bow at each top corner"), {}, {}, {},
                    bind(store.garlandEnds)),
      }),
      SectionTitle(QObject::tr("Which windows")),
      Rows({Segmented(windows, bind(store.garlandWindows), 13).padding(kTop | kBottom, 8)}),
  };
}

}  // namespace bk
