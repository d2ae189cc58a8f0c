// The user's own folders of the program: where per-user settings and
// run-time files live. Both are created (mode 0700) when missing.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/brannoch, else ~/.config/brannoch (home from $HOME or
// the password database). "" when neither can be found or made.
std::string UserConfigFolder();

// $XDG_RUNTIME_DIR when it names an existing folder by an absolute path,
// else UserConfigFolder(). "" when neither is usable.
std::string UserRuntimeFolder();

// Creates every missing folder of the path with the mode; true when the
// folder exists afterwards.
bool MakeFolders(const std::string& path, unsigned mode);
