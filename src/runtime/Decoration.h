#pragma once

namespace bk {

// What the application asks of every decoration: to bring itself in line with the store.
// The one refresh after each change calls it; showing, hiding and every setting follow
// from what the store says at that moment.
class Decoration {
 public:
  virtual ~Decoration() = default;
  virtual void refresh() = 0;
};

}  // namespace bk
