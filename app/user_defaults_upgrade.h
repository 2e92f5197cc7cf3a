#pragma once

#include <QString>

class TDLibraryManager;

namespace platform {
class UserDefaults;
}

// Settings written by earlier builds, brought up to this one's. "version" holds the build number of the
// build that last quit cleanly, read as a whole number; none (a first run, or no clean quit yet) counts
// as 0.
int TDLastQuitBuildNumber(const platform::UserDefaults& defaults);

// Builds before 198 named the library by its path under "libraryPath". The old default location is
// dropped, as the default location applies; another path becomes the stored "libraryURL" unless a
// location is stored already (one chosen since wins), and "libraryPath" stays. Run as launching is
// about to finish.
void TDUpgradeLibraryLocationIfNecessary(platform::UserDefaults& defaults, const QString& defaultLibraryPath);

// Builds up to 98 kept ten per-library settings and the window state in the user defaults: each of
// the ten that is stored becomes the library's option and leaves the user defaults, the old window
// keys are removed, and then the window state is copied into the library. A library of a later build
// finds none of them and is left as it is. Run each time a library is opened, before its options are
// copied out.
void TDUpgradeUserDefaultsIfNecessary(platform::UserDefaults& defaults, TDLibraryManager& manager);
