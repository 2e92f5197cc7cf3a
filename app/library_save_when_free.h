#pragma once

#include <functional>

class QObject;
class TDLibraryManager;

// Saves the library now or, while an operation holds its store, once the library manager's queues have
// let it go, and then calls `done` on the main thread, while `receiver` lives, with whether the edits are
// on disk. A failed save has been reported by the manager; a library that ends while the save waits
// answers false (its end saves it).
void TDSaveLibraryWhenFree(TDLibraryManager& manager, QObject* receiver,
                           std::function<void(bool saved)> done);
