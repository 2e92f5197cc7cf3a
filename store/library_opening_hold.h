#pragma once

#include <functional>

// For program-run tests only (ORDELLO_TESTING=1): when ORDELLO_HOLD_OPENING_AT names `step`, the opening
// of a library logs "Holding the opening at '<step>'" and waits there until `released` answers true, so
// that a test's quit signal arrives at that very step. Otherwise, or without `released`, it returns at once.
// The steps: "before-rows", "rows", "after-rows", "before-window" and "after-window" of the library
// manager's opening, and "end-of-launch", the launch's last step.
void TDHoldLibraryOpeningAt(const char* step, const std::function<bool()>& released);
