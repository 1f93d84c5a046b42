/*
 * Builds the buttons that close or keep the card, and runs the frameless window that holds them.
 * Button content is a function returning a view: the window's host builds from it, and fittingSize
 * builds from it separately to measure. Each save button keeps its own state, which goes from idle
 * to an outcome and back by a timer. The window is outside the window manager's care, so showing
 * and hiding also enter it in and take it out of the stacking list. Fades are chains of timed
 * steps with one pending id, which show, fadeOut, hide and the destructor cancel first so that two
 * fades never run against each other.
 */
#include "morning/KeepsakePanel.h"

#include <QDir>
#include <QWidget>

#include "components/Palette.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/StackedWindows.h"
#include "platform/layers/MediaTimingFunction.h"
#include "platform/ui/Host.h"
#include "platform/ui/Node.h"
#include "platform/ui/Stage.h"
#include "runtime/Fonts.h"

namespace bk {
namespace {

using W = Fonts::TextWeight;

constexpr double kSettle = 3;

// Idle and working share a symbol, so only the title changes while a save runs.
QString symbolOf(bool video, Saving s) {
  switch (s) {
    case Saving::idle:
    case Saving::working: return video ? QStringLiteral("film") : QStringLiteral("photo");
    case Saving::saved: return QStringLiteral("checkmark.circle.fill");
    case Saving::failed: return QStringLiteral("exclamationmark.circle");
  }
  return {};
}

// The content shape makes the whole capsule take clicks, including the clear parts around the
// text. A filled pill keeps its border at opacity 0.
ui::View pill(const QString& title, const QString& symbol, bool filled, std::function<void()> action) {
  const ui::Font font = Fonts::text(13, W::bold);
  const ui::View label =
      ui::HStack(ui::VAlign::center, 6,
                 {ui::Symbol(symbol).font(font), ui::Text(title).font(font).lineLimit(1).fixedSize()})
          .foreground(Palette::cream)
          .padding(ui::kHorizontal, 16)
          .frame(std::nullopt, 34)
          .background(ui::Capsule().fill(filled ? Palette::pine : ui::Color::black(0.25)))
          .overlay(ui::Capsule().strokeBorder(Palette::cream.opacity(filled ? 0 : 0.55), 1))
          .contentShape(ui::Capsule());
  return ui::Button(std::move(action), label);
}

// Back to idle a few seconds after an outcome, whatever has become of the view by then.
void settle(ui::State<Saving> state) {
  RunLoop::after(kSettle, [state] { state.set(Saving::idle); });
}

QString savingTitle(bool video, Saving state) {
  switch (state) {
    case Saving::idle: return video ? QStringLiteral("Save video") : QStringLiteral("Save image");
    case Saving::working: return QStringLiteral("Saving…");
    case Saving::saved: return QStringLiteral("Saved to Downloads");
    case Saving::failed: return QStringLiteral("Couldn't save");
  }
  return {};
}

// The slash is part of the prefix test: with home "/home/ann", "/home/ann/Pictures" becomes
// "~/Pictures", but "/home/anna" stays as it is.
QString homeAsTilde(const QString& folder) {
  const QString home = QDir::homePath();
  if (folder == home) return QStringLiteral("~");
  if (folder.startsWith(home + '/')) return '~' + folder.mid(home.size());
  return folder;
}

}  // namespace

ui::View CardButtons(CardButtonActions a) {
  return ui::Component([a](ui::Ctx& c) {
    // Two separate states, so the picture can be saved while the video is still being made.
    const ui::State<Saving> image = c.state(Saving::idle), video = c.state(Saving::idle);
    auto saveImage = [a, image] {
      if (image.get() != Saving::idle) return;
      // The picture is saved within the click itself, so this button goes straight from idle to
      // its outcome without passing through working. A missing onSave counts as a failure.
      const bool ok = a.onSave && a.onSave();
      image.set(ok ? Saving::saved : Saving::failed);
      settle(image);
    };
    auto saveVideo = [a, video] {
      if (video.get() != Saving::idle) return;
      // Set before onVideo is called: further clicks are refused from here on, and an outcome
      // reported at once is not overwritten by "Saving…".
      video.set(Saving::working);
      if (!a.onVideo) return;
      a.onVideo([video](bool ok) {
        video.set(ok ? Saving::saved : Saving::failed);
        settle(video);
      });
    };
    ui::Children row;
    if (a.ours)
      row.push_back(
          pill(QStringLiteral("Make your own card"), QStringLiteral("pencil.and.outline"), true, a.onMakeOwn));
    // The filled look marks the main choice: both save buttons on the user's own card, "Make your
    // own card" on the makers' card.
    row.push_back(pill(savingTitle(false, image.get()), symbolOf(false, image.get()), !a.ours, saveImage));
    row.push_back(pill(savingTitle(true, video.get()), symbolOf(true, video.get()), !a.ours, saveVideo));
    if (!a.ours) {
      const QString title = a.sharedUnseenIn.isEmpty() ? QStringLiteral("Share…")
                                                       : QStringLiteral("Saved in ") + homeAsTilde(a.sharedUnseenIn);
      row.push_back(pill(title, QStringLiteral("square.and.arrow.up"), false, a.onShare));
    }
    row.push_back(pill(QStringLiteral("Done"), QStringLiteral("checkmark"), false, a.onDone)
                      .keyboardShortcut(ui::KeyboardShortcut::cancelAction));
    return ui::HStack(ui::VAlign::center, 10, std::move(row)).padding(8).frame(ui::Frame().maxWidth(ui::infinity));
  });
}

// The padding comes after the button is made, so the margin adds to the size (36 + 6 + 6 = 48) but
// lies outside the circle that takes clicks.
ui::View ShowCloseButton(std::function<void()> close) {
  const ui::View label = ui::Symbol(QStringLiteral("xmark"))
                             .font(ui::Font::system(14, ui::Weight::bold))
                             .foreground(Palette::cream)
                             .frame(36, 36)
                             .background(ui::Circle().fill(ui::Color::black(0.35)))
                             .overlay(ui::Circle().strokeBorder(Palette::cream.opacity(0.4), 1))
                             .contentShape(ui::Circle());
  return ui::Button(std::move(close), label)
      .keyboardShortcut(ui::KeyboardShortcut::cancelAction)
      .help(QStringLiteral("Close"))
      .accessibilityLabel(QStringLiteral("Close"))
      .padding(6);
}

KeepsakePanel::KeepsakePanel(std::function<ui::View()> content)
    : host_(std::make_unique<ui::HostWidget>()), content_(std::move(content)) {
  // Bypassing the window manager means nothing else stacks this window or gives it the keyboard;
  // show does both itself.
  host_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                        Qt::NoDropShadowWindowHint);
  host_->setAttribute(Qt::WA_TranslucentBackground);
  host_->setAttribute(Qt::WA_ShowWithoutActivating);
  host_->cutWhereClear();
  host_->setRoot(content_);
}

// The pending step captures this, so it must not outlive the panel. Hiding here also takes the
// window off the stacking list while its id still exists.
KeepsakePanel::~KeepsakePanel() {
  RunLoop::cancel(fadeStep_);
  hide();
}

void KeepsakePanel::setFrame(const QRectF& frame) {
  frame_ = frame;
  const double primary = Screens::shared().primaryHeight();
  // Qt counts y downwards, hence the flip, which needs the primary screen's height; without one
  // the frame is used as given. Rounding goes outwards, so a span from 10.5 to 20.5 becomes 10 to
  // 21 and no edge is cut.
  host_->setGeometry((primary > 0 ? Screens::flip(frame, primary) : frame).toAlignedRect());
}

// Measures in a throwaway stage, so the size is known before the window is shown and follows what
// the content returns now, not what the window last built. Content without a root measures zero.
ui::Size KeepsakePanel::fittingSize() const {
  ui::Stage stage;
  stage.setRoot(content_);
  stage.rebuild();
  return stage.root() ? stage.root()->sizeThatFits(ui::Proposal::ideal(), 1) : ui::Size{};
}

void KeepsakePanel::show(double fadeIn) {
  RunLoop::cancel(fadeStep_);
  // Set before the window is shown, so a fade does not begin with a flash at full opacity.
  host_->setWindowOpacity(fadeIn > 0 ? 0 : 1);
  host_->show();
  host_->raise();
  // An override-redirect window is given the keyboard directly, so no other window of
  // the desktop is activated or raised for it.
  host_->activateWindow();
  StackedWindows::set(std::uint32_t(host_->winId()), kLevel);
  host_->refresh();
  if (fadeIn > 0) stepFade(Clock::media(), fadeIn, 0, 1);
}

void KeepsakePanel::fadeOut(double seconds) {
  RunLoop::cancel(fadeStep_);
  if (!host_->isVisible()) return;
  host_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Starts from the present opacity, so leaving in the middle of a fade-in does not jump.
  stepFade(Clock::media(), seconds, host_->windowOpacity(), 0);
}

void KeepsakePanel::stepFade(double start, double seconds, double from, double to) {
  // Progress comes from the clock, not from a count of steps: in a 0.3 second fade, a step 0.15
  // seconds in has t = 0.5 however many ran before it. Late steps make the fade coarser, not
  // longer.
  const double t = std::min(1.0, (Clock::media() - start) / seconds);
  host_->setWindowOpacity(from + (to - from) * MediaTimingFunction::easeInEaseOut().evaluate(t));
  if (t < 1)
    fadeStep_ = RunLoop::after(1.0 / 60, [this, start, seconds, from, to] { stepFade(start, seconds, from, to); });
  else if (to == 0)
    hide();
}

void KeepsakePanel::hide() {
  RunLoop::cancel(fadeStep_);
  // Makes a repeated call harmless, such as the destructor's after a finished fade-out.
  if (!host_->isVisible()) return;
  StackedWindows::remove(std::uint32_t(host_->winId()));
  host_->hide();
}

bool KeepsakePanel::isVisible() const { return host_->isVisible(); }

void KeepsakePanel::rebuild() {
  host_->stage().invalidate();
  host_->refresh();
}

}  // namespace bk
