#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The folder a file dialog opens in: `folder` when it exists, else the home folder. A dialog given a
// missing folder opens in whatever folder the program was started from.
inline QString existingFolderOrHome(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}
