#pragma once
#include <QString>

namespace bk {

// The user's base folders as the desktop's base-directory rules define them: the
// variable's value when it is an absolute path, otherwise (unset, empty or relative,
// which the rules say to ignore) the folder in the home folder.
QString configHome();  // $XDG_CONFIG_HOME, else ~/.config
QString dataHome();    // $XDG_DATA_HOME, else ~/.local/share
QString cacheHome();   // $XDG_CACHE_HOME, else ~/.cache

}  // namespace bk
