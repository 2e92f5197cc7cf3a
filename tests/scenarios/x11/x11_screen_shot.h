#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

namespace scenario {

// What the X server's screen shows, as a person sees it (the window manager's work and all), into
// build/screenshots/<name>.png.
inline bool screenShot(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return screen->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace scenario
