#pragma once
// The card's faces as the show lays them (cover, message page, room), drawn on a pool
// thread from the moment the show knows its card, so that no frame of the show draws one:
// each takes longer than a frame. Their views are made on the main thread (they read their
// pictures from the art store); only their drawing runs on the pool. Whoever needs the faces
// before they are done waits for them, or draws them itself if the pool has not begun: a face
// is never shown blank.
//
//   DrawnFaces faces({CardCoverFace(info), CardMessagePage(info), CardRoom(info)}, 1.77);
//   ...   if (faces.ready()) card.fillCover(faces.get().cover);
#include <QImage>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace bk {

class DrawnFaces {
 public:
  struct Views {
    ui::View cover, message, room;  // `CardCoverFace`, `CardMessagePage`, `CardRoom`
  };
  struct Pictures {
    QImage cover, message, room;
  };
  // Runs a task off the main thread; a pool thread of low priority unless another is given.
  using Runner = std::function<void(std::function<void()>)>;

  // Starts drawing the faces at `scale` pixels a point of the faces; the views are the
  // drawing's alone from here on.
  DrawnFaces(Views views, double scale, const Runner& run = {});
  // A drawing not begun is dropped; one under way ends on its own and is let go.
  ~DrawnFaces();
  DrawnFaces(const DrawnFaces&) = delete;
  DrawnFaces& operator=(const DrawnFaces&) = delete;

  bool ready() const;
  // The faces: at once when drawn, else once the pool has drawn them, or drawn here.
  const Pictures& get();

 private:
  struct Job;
  std::shared_ptr<Job> job_;
};

}  // namespace bk
