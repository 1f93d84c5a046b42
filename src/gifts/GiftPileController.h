#pragma once
// The gift pile (decoration 20) of one display: a present under the desktop tree for every
// written gift idea, a plain box while an idea, with a bow once bought and in its paper
// once wrapped. The pile's panel follows the tree's panel of its display and stays just
// above it, takes no clicks, and shows whom a present is for while the pointer rests on
// it. After the Christmas-morning keepsake closes, the presents open one after another.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class EmitterLayer;
class Layer;
class Pacer;
class TextLayer;

class GiftPileController : public Decoration {
 public:
  GiftPileController(AdventStore& store, int displayIndex);
  ~GiftPileController() override;
  GiftPileController(const GiftPileController&) = delete;
  GiftPileController& operator=(const GiftPileController&) = delete;

  // The tree panel of the same display, which the pile follows; none: the pile stays put.
  std::function<std::shared_ptr<DecorationPanel>()> treeWindow;

  void refresh() override;
  // The pacer's tick: follows the tree, then the pointer.
  void step();

  struct Present {
    explicit Present(const QUuid& id);
    std::shared_ptr<Layer> layer;
    QUuid id;
    QString person;
    QString shape = "cube";
    QString art = "gift_plain_cube";
    std::optional<GiftStatus> status;
    std::shared_ptr<Layer> bow;
    std::shared_ptr<const QImage> picture;  // what the layer shows, kept from one layout to the next
  };

  // For tests and the benchmark.
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::vector<std::shared_ptr<Present>>& presents() const { return presents_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<Layer>& tag() const { return tag_; }
  const std::shared_ptr<TextLayer>& tagText() const { return tagText_; }
  std::optional<QUuid> hovered() const { return hovered_; }
  std::size_t openings() const { return openings_.size(); }
  bool isRunning() const;
  bool isFast() const;

 private:
  struct Opening {
    std::shared_ptr<Present> present;
    QImage whole;
    std::vector<std::shared_ptr<Layer>> pieces;  // body, glow, lid
    std::shared_ptr<EmitterLayer> sparks;
  };

  void place(bool force);
  void layout();
  void point();
  void keepAboveTree();
  void openPresents();
  void closePresents();
  void fizz(std::size_t n);
  void hush(std::size_t n);
  void later(double seconds, std::function<void(GiftPileController&)> call);
  void rest();
  void stirred(QPointF pointer);

  AdventStore& store_;
  int displayIndex_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_, pile_, tag_;
  std::shared_ptr<TextLayer> tagText_;
  std::vector<std::shared_ptr<Present>> presents_;
  QString laidOut_;
  std::optional<QRectF> lastTree_;
  std::unique_ptr<Pacer> ticker_;
  std::optional<QUuid> hovered_;
  bool partyWas_ = false;
  std::vector<Opening> openings_;
  std::vector<RunLoop::TaskId> pending_;  // the opening's delayed calls, cancelled together
  // At rest the pacer stops and the shared pointer source wakes the pile when the pointer
  // comes near it or the tree is dragged.
  std::shared_ptr<void> pointerWatch_;
  Subscription moved_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace bk
