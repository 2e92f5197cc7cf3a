/*
 * Builds the errors scripts receive. Each refusal pairs a fixed code from the header with a
 * localized text through TDScriptError, and TDScriptErrorName turns a code back into a short name.
 * Codes are shared: CouldNotMove backs both the object and the task message, and NotSelectable
 * backs both the selection and the group message.
 */
#include "auxiliary/script_errors.h"

#include "foundation/localized_string.h"

// Only wraps TDError::make, so the text is whatever the caller localized.
TDError TDScriptError(TDScriptErrorCode code, const QString& text) {
    return TDError::make(code, text);
}

TDError TDCannotDeleteSpecialGroupsError() {
    return TDScriptError(TDScriptErrorCannotDeleteSpecialGroups,
                         TDLocalizedString("Cannot delete special groups"));
}

TDError TDCouldNotMoveObjectError() {
    return TDScriptError(TDScriptErrorCouldNotMove, TDLocalizedString("Could not move object"));
}

TDError TDCouldNotMoveTaskError() {
    return TDScriptError(TDScriptErrorCouldNotMove, TDLocalizedString("Could not move task"));
}

TDError TDUnknownObjectError() {
    return TDScriptError(TDScriptErrorUnknownObject,
                         TDLocalizedString("Cannot select object because of unknown type"));
}

TDError TDSelectionOnlyTasksError() {
    return TDScriptError(TDScriptErrorNotSelectable,
                         TDLocalizedString("Selection can only consists of tasks"));
}

TDError TDGroupNotSelectableError() {
    return TDScriptError(TDScriptErrorNotSelectable, TDLocalizedString("Group is not selectable"));
}

TDError TDCouldNotSaveLibraryError() {
    return TDScriptError(TDScriptErrorCouldNotSave, TDLocalizedString("Could not save library"));
}

TDError TDLibraryBusyError() {
    return TDScriptError(
        TDScriptErrorLibraryBusy,
        TDLocalizedString("The library is busy with another operation and was not saved yet; "
                          "it saves itself once that operation is done"));
}

// Maps by code alone, so the two CouldNotMove errors share one name, as do the two NotSelectable
// ones. 9010 and any code not listed fall to the default and are named InvalidValue.
QString TDScriptErrorName(const TDError& error) {
    switch (error.code) {
        case TDScriptErrorCannotDeleteSpecialGroups:
            return QStringLiteral("CannotDeleteSpecialGroups");
        case TDScriptErrorCouldNotMove:
            return QStringLiteral("CouldNotMove");
        case TDScriptErrorUnknownObject:
            return QStringLiteral("UnknownObject");
        case TDScriptErrorNotSelectable:
            return QStringLiteral("NotSelectable");
        case TDScriptErrorCouldNotSave:
            return QStringLiteral("CouldNotSave");
        case TDScriptErrorLibraryBusy:
            return QStringLiteral("LibraryBusy");
        default:
            return QStringLiteral("InvalidValue");
    }
}
