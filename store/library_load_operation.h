#pragma once

#include "platform/operations/operation.h"

#include <QPointer>

class TDLibraryManager;

// Loads the library of a library manager from whatever queue it is put on. The manager and its
// context live on the main thread, so the step hands the loading to the main thread and waits for it;
// on the main thread it loads at once. The main thread must keep its event loop running meanwhile.
class TDLibraryLoadOperation final : public platform::Operation {
public:
    // The manager is not owned; one that is gone by the time the step runs loads nothing.
    explicit TDLibraryLoadOperation(TDLibraryManager& libraryManager);

protected:
    void main() override;

private:
    void p_loadOnTheManagersThread();

    QPointer<TDLibraryManager> m_libraryManager;
};
