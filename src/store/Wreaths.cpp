/*
 * Reads and edits wreaths by index: 0 lives in the store's own wreath properties, 1 and up in
 * extraWreaths at index - 1. Reads of the extra ones go through slot(), which falls back to
 * freshWreaths without storing anything; edits go through editSlot(), which first grows the list.
 * removeWreath() moves values between the two places so that the indexes stay without gaps, then
 * posts a notification.
 */
#include "platform/Notifications.h"
#include "store/AdventStore.h"
#include "store/Notices.h"

namespace bk {
namespace {
// A name that is no known trim is dropped.
TrimSet trimsOf(const QStringList& names) {
  TrimSet set;
  for (const auto& n : names)
    if (const auto t = optionFrom<WreathTrim>(n)) set.insert(*t);
  return set;
}
QStringList namesOf(const TrimSet& trims) {
  QStringList names;
  for (auto t : trims) names << rawText(t);
  return names;
}
}  // namespace

// Wreaths 2 to 4 read these until they are first changed.
const std::array<WreathSlot, 3> AdventStore::freshWreaths{{
    {{"berries", "pinecones"}, "gold", false, {}, 0, 0, 0, std::nullopt},
    {{"goldLeaf"}, "green", false, {}, 0, 0, 0, std::nullopt},
    {{"berries", "ribbon"}, "silver", false, {}, 0, 0, 0, std::nullopt},
}};

WreathSlot AdventStore::slot(int index) const {
  if (index >= 1 && static_cast<size_t>(index) <= extraWreaths().size()) return extraWreaths()[index - 1];
  return freshWreaths[std::clamp(index, 1, 3) - 1];
}

// Fills each missing entry with what slot() already showed for it, so editing wreath 3 leaves 1
// and 2 looking the same: an empty list takes freshWreaths 0, 1 and 2.
void AdventStore::growWreaths(WreathSlots& list, int index) const {
  while (static_cast<int>(list.size()) < index) list.push_back(freshWreaths[std::min<size_t>(3, list.size() + 1) - 1]);
}

// Needs an index of at least 1, since the change is applied to list[index - 1]; callers deal with
// the first wreath themselves.
template <class F>
void AdventStore::editSlot(int index, F&& change) {
  extraWreaths.edit([&](WreathSlots& list) {
    growWreaths(list, index);
    change(list[index - 1]);
  });
}

TrimSet AdventStore::wreathTrimsOf(int index) const { return index < 1 ? wreathTrims() : trimsOf(slot(index).trims); }

// A slot with no size, or one that cannot be read, follows the first wreath's size.
WreathSize AdventStore::wreathSizeOf(int index) const {
  if (index < 1) return wreathSize();
  const auto size = slot(index).size;
  return size ? optionFrom<WreathSize>(*size).value_or(wreathSize()) : wreathSize();
}

// The look is not stored but recognised: trims and bow colour must both match, so any other mix,
// or a bow turned off, gives none.
std::optional<WreathLook> AdventStore::wreathLookOf(int index) const {
  const TrimSet trimSet = wreathTrimsOf(index);
  const BowColor colour = index < 1 ? wreathBow() : optionFrom<BowColor>(slot(index).bow).value_or(BowColor::red);
  if (index < 1 ? wreathBowOff() : slot(index).bowOff) return std::nullopt;
  for (auto look : allCases<WreathLook>())
    if (trims(look) == trimSet && bow(look) == colour) return look;
  return std::nullopt;
}

void AdventStore::wear(WreathLook look) {
  wreathTrims.set(trims(look));
  wreathBow.set(bow(look));
  wreathBowOff.set(false);
}

void AdventStore::wear(WreathLook look, int index) {
  if (index < 1) return wear(look);
  editSlot(index, [&](WreathSlot& s) {
    s.trims = namesOf(trims(look));
    s.bow = rawText(bow(look));
    s.bowOff = false;
  });
}

void AdventStore::setWreathTrim(WreathTrim trim, bool on) {
  wreathTrims.edit([&](TrimSet& t) {
    if (on)
      t.insert(trim);
    else
      t.erase(trim);
  });
}

void AdventStore::setWreathTrim(WreathTrim trim, bool on, int index) {
  if (index < 1) return setWreathTrim(trim, on);
  editSlot(index, [&](WreathSlot& s) {
    // Removed even when turning on, so that the trim is not listed twice.
    s.trims.removeAll(rawText(trim));
    if (on) s.trims.append(rawText(trim));
  });
}

void AdventStore::setWreathBow(std::optional<BowColor> colour, int index) {
  // Choosing no bow keeps the colour for when the bow comes back.
  if (index < 1) {
    if (colour) wreathBow.set(*colour);
    wreathBowOff.set(!colour);
    return;
  }
  editSlot(index, [&](WreathSlot& s) {
    if (colour) s.bow = rawText(*colour);
    s.bowOff = !colour;
  });
}

void AdventStore::setWreathSize(WreathSize size, int index) {
  if (index >= 1) {
    editSlot(index, [&](WreathSlot& s) { s.size = rawText(size); });
    return;
  }
  // Wreaths that followed the first wreath's size keep it.
  for (int d = 1; d < wreathCount(); ++d)
    if (!slot(d).size) editSlot(d, [&](WreathSlot& s) { s.size = rawText(wreathSize()); });
  // Set last, because the loop above still copies the old size.
  wreathSize.set(size);
}

void AdventStore::setWreathWindow(const QString& owner, double offset, int index) {
  if (index >= 1) {
    editSlot(index, [&](WreathSlot& s) {
      s.owner = owner;
      s.offset = offset;
    });
    return;
  }
  wreathOwner.set(owner);
  wreathOffset.set(offset);
}

void AdventStore::setWreathDesktop(QPointF point, int index) {
  if (index >= 1) {
    editSlot(index, [&](WreathSlot& s) {
      s.owner.clear();
      s.hookX = point.x();
      s.hookY = point.y();
    });
    return;
  }
  wreathOwner.set(QString());
  wreathHookX.set(point.x());
  wreathHookY.set(point.y());
}

void AdventStore::removeWreath(int index) {
  if (wreathCount() == 1 || index < 0 || index >= wreathCount()) return;
  // The first wreath becomes a slot like the others, so one erase serves every index and whichever
  // is then in front can take its place.
  WreathSlots shown{WreathSlot{namesOf(wreathTrims()), rawText(wreathBow()), wreathBowOff(), wreathOwner(),
                               wreathOffset(), wreathHookX(), wreathHookY(), rawText(wreathSize())}};
  for (int i = 1; i < wreathCount(); ++i) {
    // For a wreath not yet edited this is its fresh look; stored below, it moves with the wreath
    // instead of staying with the index.
    WreathSlot s = slot(i);
    // Written down now, because wreathSize may change below and a slot without a size would follow
    // it.
    if (!s.size) s.size = rawText(wreathSize());
    shown.push_back(std::move(s));
  }
  shown.erase(shown.begin() + index);

  const WreathSlot& first = shown.front();
  wreathTrims.set(trimsOf(first.trims));
  wreathBow.set(optionFrom<BowColor>(first.bow).value_or(BowColor::red));
  wreathBowOff.set(first.bowOff);
  wreathOwner.set(first.owner);
  wreathOffset.set(first.offset);
  wreathHookX.set(first.hookX);
  wreathHookY.set(first.hookY);
  // A size that cannot be read leaves wreathSize as it is.
  if (const auto size = first.size ? optionFrom<WreathSize>(*first.size) : std::nullopt) wreathSize.set(*size);
  extraWreaths.set(WreathSlots(shown.begin() + 1, shown.end()));
  wreathCount.set(wreathCount() - 1);
  // Follows the edited wreath when an earlier one goes (editing 2, removing 0 gives 1) and steps
  // back when the index falls off the end. The count must already be lowered here.
  if (index < editingWreath() || editingWreath() >= wreathCount()) editingWreath.set(std::max(0, editingWreath() - 1));
  Notifications::post(kWreathsMoved);
}

}  // namespace bk
