/*
 * Builds the full-sync prompt shown for an account, and maps between the rows of its sync-type
 * popup and TDCorvaneSyncType. Row order comes from kTypes and must match syncTypeTitles: merge,
 * replace here (FullGet), replace on server (FullPut).
 */
#include "sync/corvane_full_sync_alert.h"

#include "foundation/localized_string.h"

namespace {
// Index i here and title i in syncTypeTitles describe the same choice; reordering one without the
// other mislabels the popup.
constexpr TDCorvaneSyncType kTypes[] = {TDCorvaneSyncType::FullMerge, TDCorvaneSyncType::FullGet,
                                        TDCorvaneSyncType::FullPut};
}  // namespace

TDCorvaneFullSyncAlert TDCorvaneFullSyncAlert::make(const QString& username, bool required,
                                                    bool serverLibraryEmpty, bool replaceHereByDefault) {
    TDCorvaneFullSyncAlert result;
    result.alert.messageText = TDLocalizedString("Perform full sync?");
    result.alert.informativeText =
        required ? TDLocalizedString(
                       "Since this is your first time syncing with the account \"%1\", you first need to "
                       "perform a full sync.")
                       .arg(username)
                 : TDLocalizedString("Your can choose how your information will be synced with account '%1'.")
                       .arg(username);
    // When the sync is required, the second button offers signing out instead of cancelling.
    result.alert.buttons = {TDLocalizedString("Full Sync"),
                            required ? TDLocalizedString("Sign Out") : TDLocalizedString("Cancel")};
    // The type choice is offered only when the server already has a library. FullGet is
    // preselected only in that case; otherwise syncType keeps the value the struct gives it.
    result.offersSyncType = !serverLibraryEmpty;
    if (result.offersSyncType && replaceHereByDefault) result.syncType = TDCorvaneSyncType::FullGet;
    return result;
}

QStringList TDCorvaneFullSyncAlert::syncTypeTitles() {
    return {TDLocalizedString("Merge Information"), TDLocalizedString("Replace Information on This Computer"),
            TDLocalizedString("Replace Information on Sync Server")};
}

TDCorvaneSyncType TDCorvaneFullSyncAlert::syncTypeForIndex(int index) {
    // Out-of-range rows, for example -1 or 3, fall back to merging.
    if (index < 0 || index >= 3) return TDCorvaneSyncType::FullMerge;
    return kTypes[index];
}

int TDCorvaneFullSyncAlert::indexForSyncType(TDCorvaneSyncType type) {
    // A type not in kTypes maps to row 0.
    for (int i = 0; i < 3; ++i)
        if (kTypes[i] == type) return i;
    return 0;
}
