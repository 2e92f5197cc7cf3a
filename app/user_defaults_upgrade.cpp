#include "app/user_defaults_upgrade.h"

#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

namespace {

constexpr int kFirstBuildWithLibraryURL = 198;
constexpr int kLastBuildWithSettingsInUserDefaults = 98;

const QString kLastQuitBuildKey = QStringLiteral("version");
const QString kOldLibraryPathKey = QStringLiteral("libraryPath");
const QString kStoredLibraryURLKey = QStringLiteral("libraryURL");

}  // namespace

int TDLastQuitBuildNumber(const platform::UserDefaults& defaults) {
    // As a whole number is read from text: the leading digits count, anything else reads as 0.
    const QString text = defaults.value(kLastQuitBuildKey).toString().trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && digits < 9 && text.at(digits).isDigit()) ++digits;
    return digits > 0 ? text.left(digits).toInt() : 0;
}

void TDUpgradeLibraryLocationIfNecessary(platform::UserDefaults& defaults,
                                         const QString& defaultLibraryPath) {
    if (TDLastQuitBuildNumber(defaults) >= kFirstBuildWithLibraryURL) return;
    if (!defaults.hasStoredValue(kOldLibraryPathKey)) return;
    const QString path = defaults.string(kOldLibraryPathKey);
    if (QDir::cleanPath(path) == QDir::cleanPath(defaultLibraryPath)) {
        defaults.removeValue(kOldLibraryPathKey);
        return;
    }
    if (path.isEmpty() || defaults.hasStoredValue(kStoredLibraryURLKey)) return;
    logWithLevel(TDLogInfo, "INFO", "Taking the library location '%@' of an earlier build", path);
    defaults.setValue(kStoredLibraryURLKey, QUrl::fromLocalFile(path).toString());
}

void TDUpgradeUserDefaultsIfNecessary(platform::UserDefaults& defaults, TDLibraryManager& manager) {
    if (TDLastQuitBuildNumber(defaults) > kLastBuildWithSettingsInUserDefaults) return;
    static const QStringList movedKeys{
        QStringLiteral("quickEntryTargetGroupUID"),
        QStringLiteral("sourceListMode"),
        QStringLiteral("groupViewOptions"),
        QStringLiteral("lastUsedFileToGroupMnemonic"),
        QStringLiteral("lastUsedFileToGroupUID"),
        QStringLiteral("lastSmartFolderReloadDate"),
        QStringLiteral("groupToCalendarStoreCalendarMapping"),
        QStringLiteral("orderedCalendarUIDs"),
        QStringLiteral("syncEnabledCalendarUIDs"),
        QStringLiteral("calendarStoreSyncEnabled"),
    };
    static const QStringList oldWindowPrefixes{QStringLiteral("sourceListBottom "), QStringLiteral("tasks "),
                                               QStringLiteral("tasksWindowMain ")};
    bool foundOldSettings = false;
    for (const QString& key : movedKeys) {
        if (!defaults.hasStoredValue(key)) continue;
        manager.setOption(defaults.value(key), key);
        // The library keeps it from now on; left here, it would be moved again into every library
        // opened until the first clean quit.
        defaults.removeValue(key);
        foundOldSettings = true;
    }
    for (const QString& key : defaults.storedKeys()) {
        for (const QString& prefix : oldWindowPrefixes) {
            if (!key.startsWith(prefix)) continue;
            defaults.removeValue(key);
            foundOldSettings = true;
            break;
        }
    }
    // The window state in the user defaults is an earlier build's only when it left its settings there;
    // otherwise it may be another library's, which this one must not take.
    if (!foundOldSettings) return;
    logWithLevel(TDLogInfo, "INFO", "Moved the settings of an earlier build into the library at '%@'",
                 manager.libraryPath());
    manager.copyOptionsFromUserDefaults();
}
