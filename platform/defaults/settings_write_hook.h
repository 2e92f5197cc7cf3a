#pragma once

#include <QString>

#include <functional>

namespace platform {

// Called on the writing thread at the start of each write of a settings file, with its path, after the
// write has taken the changes it carries. Tests hold a write there; nullptr removes the hook.
void setSettingsWriteHook(std::function<void(const QString& filePath)> hook);

}  // namespace platform
