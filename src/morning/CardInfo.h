#pragma once
// The content of one greeting card, composed afresh from the store whenever a card is
// shown, saved or filmed, and never stored. Everything that draws a card takes one.
//
//   CardInfo card = CardInfo::theirs(store, tree);  // the user's own card
//   QImage cover = renderFace(CardCoverFace(card), kPageSize);
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "store/DecorationOptions.h"
#include "store/StoreIO.h"

namespace bk {

class AdventStore;

// The title of a cover design shown to the user ("Cozy window") and its picture's name.
QString title(CardDesign design);
QString coverArt(CardDesign design);

struct CardInfo {
  // Which card: the user's own with its cover design, or the makers' card to the user
  // (which has no design of its own).
  class Kind {
   public:
    static Kind theirs(CardDesign d) { return Kind(false, d); }
    static Kind ours() { return Kind(true, CardDesign::cottage); }
    bool isOurs() const { return ours_; }
    CardDesign design() const { return design_; }  // the user's card's cover
    bool operator==(const Kind& o) const { return ours_ == o.ours_ && (ours_ || design_ == o.design_); }

   private:
    Kind(bool ours, CardDesign d) : ours_(ours), design_(d) {}
    bool ours_;
    CardDesign design_;
  };

  Kind kind = Kind::theirs(CardDesign::cottage);
  QString to;                  // the addressee line (makers' card only)
  QString greeting;            // the large greeting of the message page
  QString message;             // the body
  QString signedBy;            // who the card is from
  QString coverName;           // the foil name of the user's cover
  std::optional<QImage> tree;  // the desktop tree, at device pixel ratio 2 (points: half its pixels)
  std::vector<QImage> photos;  // at most four, for the polaroids
  int year = 0;

  // The desktop tree's current picture (a 2x bitmap), or none. Main thread only.
  using TreePicture = std::function<std::optional<QImage>()>;
  static CardInfo theirs(const AdventStore& store, const TreePicture& tree = {});
  static CardInfo ours(const AdventStore& store, const TreePicture& tree = {});

  // Forgets the kept snapshot (tests).
  static void forgetTree();

  // Limits of the user's texts, in user-perceived characters.
  static constexpr int kGreetingLimit = 28, kMessageLimit = 110, kSignatureLimit = 24;
  // A snapshot of the tree serves every card composed within this many seconds.
  static constexpr double kTreeReuse = 4;

 private:
  static std::optional<QImage> snapshot(const TreePicture& tree);
  static std::vector<QImage> pictures(const Photos& photos);
  static QString who(const AdventStore& store);
};

}  // namespace bk
