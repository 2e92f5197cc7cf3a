#include "app/gui/file_dialog_library_chooser.h"

#include "foundation/localized_string.h"

#include <QDir>
#include <QFileDialog>

namespace {

const QString kExtension = QStringLiteral(".odllibrary");

}  // namespace

// Both dialogs open in the home folder: without a folder of their own they would open wherever the
// program was started from.
std::optional<QString> TDFileDialogLibraryChooser::chooseExistingLibrary() {
    for (;;) {
        const QString path = QFileDialog::getExistingDirectory(
            m_parent, TDLocalizedString("Open Ordello Library"), QDir::homePath());
        if (path.isEmpty()) return std::nullopt;
        if (path.endsWith(kExtension)) return path;
    }
}

std::optional<QString> TDFileDialogLibraryChooser::chooseNewLibraryLocation() {
    QString path =
        QFileDialog::getSaveFileName(m_parent, TDLocalizedString("New Ordello Library"), QDir::homePath(),
                                     TDLocalizedString("Ordello Library (*.odllibrary)"));
    if (path.isEmpty()) return std::nullopt;
    if (!path.endsWith(kExtension)) path += kExtension;
    return path;
}
