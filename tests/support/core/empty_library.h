#pragma once

#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A new library at the package path, opened, without its starter tasks (they would stand in every list a test
// looks at), its changes processed and nothing to undo; the defaults get no autosave while a test runs.
// Null, with the test failed, when the library cannot be made. In the header: the widgets tests that share a
// folder's fixtures link no core test support.
inline std::unique_ptr<TDLibraryManager> makeEmptyLibrary(const QString& packagePath,
                                                          platform::UserDefaults& defaults) {
    defaults.setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    auto manager = std::make_unique<TDLibraryManager>(packagePath);
    const auto created = manager->createLibrary();
    if (!created.ok()) {
        ADD_FAILURE() << created.error().detailedDescription().toStdString();
        return nullptr;
    }
    for (TDTask* task : manager->library()->allTasks())
        if (!task->isDeleted()) task->deleteObject();
    manager->managedObjectContext()->processPendingChanges();
    manager->undoManager()->removeAllActions();
    return manager;
}

}  // namespace testsupport
