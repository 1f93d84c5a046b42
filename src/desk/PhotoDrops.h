#pragma once
// Pictures dropped onto the photo garland: local files, promised files and plain image
// data, each kept on the shelf while fewer than eight photos hang. The string glows while
// a drop is possible. Dropped things are only ever read as pictures: never run, never
// followed, and the temporary folder for image data goes on every path.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Panel.h"

namespace bk {

class AdventStore;
class PhotoGarlandView;

// A file the drag source writes out only when dropped. X11 drags carry none that Qt
// reads, so the desktop finds no receivers; the path stays for sources that do.
class PhotoPromise {
 public:
  virtual ~PhotoPromise() = default;
  // Writes the file into `folder` and reports its path, or none on failure, on the main thread.
  virtual void deliver(const QString& folder, std::function<void(std::optional<QString> file)> done) = 0;
};

class PhotoDrops final : public Panel::DropTarget {
 public:
  PhotoDrops(AdventStore& store, PhotoGarlandView& garland);
  ~PhotoDrops() override;
  PhotoDrops(const PhotoDrops&) = delete;
  PhotoDrops& operator=(const PhotoDrops&) = delete;

  // Whether the drop would be taken (a copy); a full garland refuses and stays dark.
  bool entered() override;
  void exited() override;
  // Whether the drop was taken.
  bool perform(const QMimeData& data) override;

  // The local files among the drag's addresses, in order: file addresses on this machine
  // only, their escapes decoded; anything else is left out.
  static QStringList localFiles(const QMimeData& data);

  // The promised files a drag carries; none on this desktop, tests put fakes in place.
  static std::function<std::vector<std::shared_ptr<PhotoPromise>>(const QMimeData&)> promisesIn;

 private:
  AdventStore& store_;
  PhotoGarlandView& garland_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
