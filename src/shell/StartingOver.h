#pragma once
#include <QString>

namespace bk {

class Defaults;

// Erases the defaults and the data folder, starts `executable` anew, and exits at once.
[[noreturn]] void eraseEverythingAndRelaunch(Defaults& defaults, const QString& executable);

}  // namespace bk
