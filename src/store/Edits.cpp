#include <algorithm>

#include "platform/Clock.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {
constexpr size_t maxPhotos = 8;
}

// The pictures are read and reduced off the main thread (a large photo takes a good part of
// a second); `photosComing` counts those still on their way, and each lands as it is ready.
void AdventStore::addPhotos(const QStringList& files) {
  const std::size_t taken = photos().size() + static_cast<std::size_t>(photosComing());
  if (files.isEmpty() || taken >= maxPhotos) return;
  photosComing.set(photosComing() + static_cast<int>(files.size()));
  std::weak_ptr<int> alive = alive_;
  PhotoShelf::keepAll(files, maxPhotos - taken, [this, alive](std::optional<PhotoItem> item) {
    if (!alive.lock()) {
      if (item) PhotoShelf::remove(item->file);  // no record will name it
      return;
    }
    photosComing.set(photosComing() - 1);
    if (!item) return;
    if (photos().size() >= maxPhotos)
      PhotoShelf::remove(item->file);
    else
      photos.edit([&](Photos& list) { list.push_back(std::move(*item)); });
  });
}

void AdventStore::removePhoto(const QUuid& id) {
  const auto it = std::find_if(photos().begin(), photos().end(), [&](auto& p) { return p.id == id; });
  if (it == photos().end()) return;
  const QString file = it->file;
  photos.edit([&](Photos& l) { std::erase_if(l, [&](auto& p) { return p.id == id; }); });
  // A stored list may name one file twice (a record copied by hand keeps its file when
  // it gets an id of its own): the picture goes only with the last record showing it.
  if (std::none_of(photos().begin(), photos().end(), [&](auto& p) { return p.file == file; })) PhotoShelf::remove(file);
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
  if (isShowing(Day::snowman))
    snowmanBuilds.set(snowmanBuilds() + 1);
  else
    snowman.set(Snowman::built());
}

}  // namespace bk
