#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

// The graphics drivers mapped into a process (this one by default): GL vendor libraries behind the
// dispatchers Qt links (libEGL_*, libGLX_*), DRI and Vulkan modules and what they bring (LLVM). None is
// there until something draws with GL.
QStringList loadedGraphicsDrivers(const QString& mapsPath = QStringLiteral("/proc/self/maps"));

// Fails the run when a graphics driver was loaded by its end. A driver that the platform unloads before
// the leak check leaves leaks no suppression can name, and which driver a machine has is chance: the tiers
// with a real window system draw into shared memory instead.
class NoGraphicsDriverEnvironment : public ::testing::Environment {
public:
    void TearDown() override;
};

}  // namespace testsupport
