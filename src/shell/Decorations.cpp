/*
 * Makes the decorations from their descriptors and keeps them, display by display, in an order
 * where needed ones come first. `makingOrder` settles that order once, the constructor makes
 * display 0, and `refresh` adds displays as they appear before updating what was made.
 * `doorsBroughtBack` stands apart: it only works out door ids from changed settings.
 */
#include "shell/Decorations.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "runtime/Displays.h"

namespace bk {

Decorations::Decorations(AdventStore& store, std::function<std::optional<QRectF>()> menuFrame,
                         const std::vector<const DecorationDescriptor*>& descriptors)
    : store_(store), menuFrame_(std::move(menuFrame)), rows_(makingOrder(descriptors)) {
  makeDisplay(0);
}

// Later decorations hold on to earlier ones (the snow to its tree): they go first.
Decorations::~Decorations() {
  while (!made_.empty()) made_.pop_back();
}

void Decorations::makeDisplay(int displayIndex) {
  for (const DecorationDescriptor* d : rows_) {
    if (!d->make || (displayIndex > 0 && !d->perDisplay)) continue;
    // Throwing on an undeclared need exposes it at once; otherwise the lookup would work or return
    // null depending on list order.
    const auto made = [this, d, displayIndex](Day::Id door) {
      if (std::find(d->needs.begin(), d->needs.end(), door) == d->needs.end())
        throw std::logic_error(std::string(d->name) + " asks for door " + std::to_string(door) +
                               ", which its descriptor does not name among its needs");
      return find(door, displayIndex);
    };
    for (int piece = 0; piece < d->pieces; ++piece) {
      const DecorationContext context{store_, displayIndex, piece, made, menuFrame_};
      made_.push_back(Made{d, displayIndex, piece, d->make(context)});
    }
  }
  displays_ = displayIndex + 1;
}

// For a door with several pieces this gives the first one made. Null means nothing was made for
// that door on that display, as with a decoration that is not `perDisplay` on display 1.
Decoration* Decorations::find(Day::Id door, int displayIndex) const {
  for (const Made& m : made_)
    if (m.descriptor->day == door && m.displayIndex == displayIndex) return m.decoration.get();
  return nullptr;
}

void Decorations::refresh() {
  // Decorations of a display that has gone are kept and told so: with two made and one present,
  // index 1 gets `displayPresent` false.
  const int present = static_cast<int>(Displays::all().size());
  while (displays_ < std::max(1, present)) makeDisplay(displays_);
  // `made_` is grouped by display, so walking `rows_` outside refreshes a needed decoration on all
  // displays before those that need it.
  for (const DecorationDescriptor* d : rows_)
    for (const Made& m : made_)
      if (m.descriptor == d) {
        m.decoration->displayPresent = m.displayIndex < present;
        m.decoration->refresh();
      }
}

void Decorations::followTray(const TrayPlace& tray) const {
  for (const Made& m : made_)
    if (m.descriptor->followTray) m.descriptor->followTray(*m.decoration, tray);
}

std::vector<const DecorationDescriptor*> makingOrder(const std::vector<const DecorationDescriptor*>& descriptors) {
  std::vector<const DecorationDescriptor*> order;
  std::vector<const DecorationDescriptor*> path;  // those being placed, each needing the next
  const auto place = [&](const auto& self, const DecorationDescriptor* d) -> void {
    if (std::find(order.begin(), order.end(), d) != order.end()) return;
    // Meeting a descriptor still on the path means a ring: if A needs B and B needs A, the message
    // reads "A needs B needs A".
    if (std::find(path.begin(), path.end(), d) != path.end()) {
      std::string ring;
      for (auto it = std::find(path.begin(), path.end(), d); it != path.end(); ++it)
        ring += std::string((*it)->name) + " needs ";
      throw std::logic_error("decorations that need each other: " + ring + d->name);
    }
    path.push_back(d);
    for (const Day::Id need : d->needs)
      for (const DecorationDescriptor* other : descriptors)
        if (other->day == need) self(self, other);
    path.pop_back();
    order.push_back(d);
  };
  for (const DecorationDescriptor* d : descriptors) place(place, d);
  return order;
}

std::vector<Day::Id> doorsBroughtBack(const std::vector<const DecorationDescriptor*>& descriptors, Day::Id editing,
                                      const std::vector<QString>& changedKeys) {
  std::vector<Day::Id> doors{editing};
  const auto add = [&doors](Day::Id door) {
    if (std::find(doors.begin(), doors.end(), door) == doors.end()) doors.push_back(door);
  };
  for (const DecorationDescriptor* d : descriptors)
    for (const char* key : d->broughtBackBy)
      if (std::find(changedKeys.begin(), changedKeys.end(), QString::fromLatin1(key)) != changedKeys.end()) add(d->day);
  // The count is fixed before parents are added, so `partOf` is followed one step only. Indexing
  // stays valid while `add` grows the vector.
  const std::size_t named = doors.size();
  for (std::size_t i = 0; i < named; ++i)
    for (const DecorationDescriptor* d : descriptors)
      if (d->day == doors[i] && d->partOf) add(*d->partOf);
  return doors;
}

}  // namespace bk
