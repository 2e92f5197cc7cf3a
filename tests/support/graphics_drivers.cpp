/*
 * Reads a process's memory map and picks out the graphics driver libraries mapped in it; the test
 * environment's tear-down fails the run when any is found.
 */
#include "tests/support/graphics_drivers.h"

#include <QFile>
#include <QFileInfo>

namespace testsupport {

QStringList loadedGraphicsDrivers(const QString& mapsPath) {
    QFile maps(mapsPath);
    // A map that cannot be opened gives an empty list, which the tear-down takes as no driver
    // loaded.
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QStringList drivers;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        // Lines without a slash name no file and are skipped.
        if (slash < 0) continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        const QString name = QFileInfo(path).fileName();
        const bool driver =
            path.contains(QLatin1String("/dri/")) || name.startsWith(QLatin1String("libEGL_")) ||
            name.startsWith(QLatin1String("libGLX_")) || name.startsWith(QLatin1String("libvulkan_")) ||
            name.startsWith(QLatin1String("libgallium")) || name.startsWith(QLatin1String("libLLVM"));
        // A library mapped in several regions shows on several lines; each path is kept once.
        if (driver && !drivers.contains(path)) drivers << path;
    }
    return drivers;
}

void NoGraphicsDriverEnvironment::TearDown() {
    const QStringList drivers = loadedGraphicsDrivers();
    EXPECT_TRUE(drivers.isEmpty()) << "graphics drivers were loaded, whose leaks depend on the machine: "
                                   << drivers.join(QStringLiteral(", ")).toStdString();
}

}  // namespace testsupport
