/*
 * Polls a yes-or-no function until it first answers yes, then stops its timer and tells listeners
 * once. The watch's state is the pair of trusted_ and timer_: a timer exists just while the answer
 * is still no. The row below is separate from the watch and passes its button press to
 * PermissionsCard.
 */
#include "components/AccessPermission.h"

#include <QObject>

#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "platform/RunLoop.h"
#include "runtime/Fonts.h"
#include "runtime/Timer.h"

namespace bk {

using W = Fonts::TextWeight;

AccessWatch& AccessWatch::shared() {
  static AccessWatch watch([] { return true; });
  return watch;
}

AccessWatch::AccessWatch(std::function<bool()> isTrusted) : isTrusted_(std::move(isTrusted)) {
  trusted_ = isTrusted_();
  // Leaving here keeps timer_ null, so polling() is false and changed is not sent for a permission
  // that was there from the start.
  if (trusted_) return;
  timer_ = Timer::make(2.0, true, [this](Timer& fired) {
    if (!isTrusted_()) return;
    fired.invalidate();
    // The timer is running this very action: let it go one turn later.
    RunLoop::nextTurn([done = std::move(timer_)] {});
    // Set before the signal, so a listener that reads trusted() sees the new value. Moving timer_
    // into the capture above has already emptied it, so polling() is false by then too.
    trusted_ = true;
    changed.send();
  });
  timer_->setTolerance(0.5);
  timer_->schedule();
}

AccessWatch::~AccessWatch() {
  // The timer's action holds a bare this, so it must be stopped before the watch goes. After a
  // yes, timer_ is already null.
  if (timer_) timer_->invalidate();
}

namespace {

// A fixed gap standing for a spacer at its minimum length.
ui::View gap(double w) { return ui::Rectangle().fill(ui::Color::clear()).frame(w, 0.0); }

}  // namespace

ui::View AccessRow(const QString& need, const QString& without) {
  return withHairline(
      ui::HStack(
          ui::VAlign::center, 10,
          {
              ui::VStack(
                  ui::HAlign::leading, 1,
                  {
                      ui::Text(need).font(Fonts::text(12, W::regular)).foreground(ui::Color::primary().opacity(0.85)),
                      ui::Text(without).font(Fonts::text(11, W::regular)).foreground(ui::Color::secondary()),
                  })
                  .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
              gap(6),
              ui::Button(QObject::tr("Allow"), [] { PermissionsCard::ask(); }).buttonStyle(OutlineButtonStyle()),
          })
          .frame(ui::Frame().minHeight(30))
          .padding(ui::kTop, 7));
}

void PermissionsCard::ask() {}

}  // namespace bk
