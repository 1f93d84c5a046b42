#pragma once
#include <QString>
#include <memory>

#include "platform/Signal.h"

class QLocalServer;

namespace bk {

// One running copy per user and display. The first copy holds a lock and listens on a
// local socket, both in a folder only the user can enter, named after the display; a
// later launch asks that copy to open its popover and leaves. A request is answered only
// when the peer runs as the same user.
//
//   SingleInstance instance(qEnvironmentVariable("DISPLAY"));
//   if (instance.another()) return instance.askToOpen() ? 0 : 1;
//   auto sub = instance.openRequested.connect([&] { delegate.showPopover(); });
class SingleInstance {
 public:
  // `folder` is the private folder to use; empty: BrambleknotChristmas in the user's
  // runtime folder ($XDG_RUNTIME_DIR, else /tmp/BrambleknotChristmas-<uid>).
  explicit SingleInstance(const QString& display, const QString& folder = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Another copy runs on this display.
  bool another() const { return lock_ < 0 && usable_; }
  // Asks the running copy to open its popover; true once it has said it will.
  bool askToOpen(int waitMs = 5000);
  // The running copy was asked to open its popover (on the main thread).
  Signal<> openRequested;

  // The file-name part for a display (":0.0" and ":0" give the same).
  static QString nameFor(const QString& display);

 private:
  void listen();
  QString base_;         // folder + name, without the extension
  bool usable_ = false;  // the private folder could be made and trusted
  int lock_ = -1;        // held while this copy is the running one
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace bk
