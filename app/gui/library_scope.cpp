/*
 * Tracks the windows of one library: the destructor deletes those still alive, end() closes them
 * and then emits ending for the controllers.
 */
#include "app/gui/library_scope.h"

TDLibraryScope::TDLibraryScope(QObject* parent) : QObject(parent) {
}

TDLibraryScope::~TDLibraryScope() {
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) delete window.data();
}

void TDLibraryScope::end() {
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        if (window) window->close();
    Q_EMIT ending();
}
