#pragma once
// The sprig's layers: a twine from the top of the panel down to the hook, and the sprig
// hanging from the hook in two depth layers that swing by different amounts, grown from
// the hook by a scale. Hearts float up from under it. Layer space is y up; the hook is
// at (W / 2, H) of the panel.
#include <QSizeF>
#include <memory>

namespace bk {

class Layer;

class MistletoeView {
 public:
  // The sizes of one layout: the picture height h, the panel's width W and its height H
  // below the hook, and the twine's drop above it.
  struct Size {
    double h = 150;
    double pictureWidth() const { return h * 380 / 340; }
    double width() const { return pictureWidth() + 40; }
    double height() const { return h + 70; }
  };

  MistletoeView();
  ~MistletoeView();
  MistletoeView(const MistletoeView&) = delete;
  MistletoeView& operator=(const MistletoeView&) = delete;

  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<Layer>& sprig() const { return sprig_; }
  const std::shared_ptr<Layer>& back() const { return back_; }
  const std::shared_ptr<Layer>& front() const { return front_; }
  const std::shared_ptr<Layer>& twine() const { return twine_; }

  void layout(Size size, double drop);
  // The sprig grown by `grown` (0 to 1, overshooting a little on the way) and swung by
  // `angle` radians.
  void pose(double grown, double angle);
  // Sends one heart up from under the sprig.
  void sendHeart();
  // The sprig's scale for a growth (at least 0.02).
  static double growthScale(double grown);

 private:
  std::shared_ptr<Layer> root_, sprig_, back_, front_, twine_;
  Size size_;
  QSizeF pictureSize_;  // the size the sprig's pictures were loaded at
};

}  // namespace bk
