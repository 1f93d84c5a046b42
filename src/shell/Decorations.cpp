#include "shell/Decorations.h"

#include <algorithm>

#include "runtime/Displays.h"

namespace bk {

Decorations::Decorations(AdventStore& store, std::function<std::optional<QRectF>()> menuFrame,
                         const std::vector<const DecorationDescriptor*>& descriptors)
    : store_(store), menuFrame_(std::move(menuFrame)), descriptors_(descriptors) {
  makeDisplay(0);
}

// Later decorations hold on to earlier ones (the snow to its tree): they go first.
Decorations::~Decorations() {
  while (!made_.empty()) made_.pop_back();
}

void Decorations::makeDisplay(int displayIndex) {
  for (const DecorationDescriptor* d : descriptors_) {
    if (!d->make || (displayIndex > 0 && !d->perDisplay)) continue;
    for (int piece = 0; piece < d->pieces; ++piece) {
      const DecorationContext context{store_, displayIndex, piece,
                                      [this, displayIndex](Day::Id door) { return find(door, displayIndex); },
                                      menuFrame_};
      made_.push_back(Made{d, displayIndex, piece, d->make(context)});
    }
  }
  displays_ = displayIndex + 1;
}

Decoration* Decorations::find(Day::Id door, int displayIndex) const {
  for (const Made& m : made_)
    if (m.descriptor->day == door && m.displayIndex == displayIndex) return m.decoration.get();
  return nullptr;
}

void Decorations::refresh() {
  const int present = static_cast<int>(Displays::all().size());
  while (displays_ < std::max(1, present)) makeDisplay(displays_);
  for (const DecorationDescriptor* d : descriptors_)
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

std::vector<int> doorsBroughtBack(const std::vector<const DecorationDescriptor*>& descriptors, int editing,
                                  const std::vector<QString>& changedKeys) {
  std::vector<int> doors{editing};
  for (const DecorationDescriptor* d : descriptors)
    for (const char* key : d->broughtBackBy)
      if (std::find(changedKeys.begin(), changedKeys.end(), QString::fromLatin1(key)) != changedKeys.end())
        doors.push_back(d->day);
  const std::size_t named = doors.size();
  for (std::size_t i = 0; i < named; ++i)
    for (const DecorationDescriptor* d : descriptors)
      if (d->day == doors[i] && d->partOf) doors.push_back(d->partOf);
  return doors;
}

}  // namespace bk
