#include "shell/StartingOver.h"

#include <QProcess>
#include <cstdlib>

#include "platform/Log.h"
#include "store/AdventStore.h"

namespace bk {

void eraseEverythingAndRelaunch(Defaults& defaults, const QString& executable) {
  AdventStore::eraseEverything(defaults);
  // The path goes to the shell as an argument, never into the script.
  if (!QProcess::startDetached("/bin/sh", {"-c", "sleep 0.8; exec \"$0\"", executable}))
    log("could not start the application again after erasing everything");
  std::_Exit(0);  // nothing may be written back now
}

}  // namespace bk
