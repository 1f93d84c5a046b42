#include "platform/Clock.h"
#include "store/AdventStore.h"
#include "store/Door.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {
constexpr size_t maxPhotos = 8;
}

void AdventStore::addPhotos(const QStringList& files) {
  Photos list = photos();
  for (const auto& file : files) {
    if (list.size() >= maxPhotos) break;
    if (auto item = PhotoShelf::keep(file)) list.push_back(std::move(*item));
  }
  if (list != photos()) photos.set(std::move(list));
}

void AdventStore::removePhoto(const QUuid& id) {
  const auto it = std::find_if(photos().begin(), photos().end(), [&](auto& p) { return p.id == id; });
  if (it == photos().end()) return;
  const QString file = it->file;
  photos.edit([&](Photos& l) { std::erase_if(l, [&](auto& p) { return p.id == id; }); });
  PhotoShelf::remove(file);
}

void AdventStore::startFocus() {
  if (focusMinutes() < 1) return;
  wrapEnd.set(std::nullopt);
  focusEnd.set(Clock::now() + focusMinutes() * 60.0);
}

void AdventStore::startWrapTimer() {
  focusEnd.set(std::nullopt);
  wrapEnd.set(Clock::now() + wrapMinutes() * 60.0);
}

void AdventStore::buildSnowman() {
  if (isShowing(Door::snowman)) snowmanBuilds.set(snowmanBuilds() + 1);
  else snowman.set(Snowman::built());
}

}  // namespace bk
