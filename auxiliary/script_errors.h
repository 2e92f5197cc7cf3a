#pragma once

#include "platform/base/error.h"

// The errors a script sees: the four numbered refusals of the object model, a value a script handed in
// that typed input would not accept either, a save that failed and one that must wait for the store.
enum TDScriptErrorCode : int {
    TDScriptErrorCannotDeleteSpecialGroups = 9001,
    TDScriptErrorCouldNotMove = 9002,
    TDScriptErrorUnknownObject = 9003,
    TDScriptErrorNotSelectable = 9004,
    TDScriptErrorInvalidValue = 9010,
    TDScriptErrorCouldNotSave = 9011,
    TDScriptErrorLibraryBusy = 9012,
};

TDError TDScriptError(TDScriptErrorCode code, const QString& text);
// The refusals with their fixed texts.
TDError TDCannotDeleteSpecialGroupsError();
TDError TDCouldNotMoveObjectError();
TDError TDCouldNotMoveTaskError();
TDError TDUnknownObjectError();
TDError TDSelectionOnlyTasksError();
TDError TDGroupNotSelectableError();
TDError TDCouldNotSaveLibraryError();
// An operation holds the store: nothing was written yet, and the library saves itself once it is free.
TDError TDLibraryBusyError();
// The short name of the error's kind ("CannotDeleteSpecialGroups", …, "CouldNotSave", "LibraryBusy"),
// for the bus.
QString TDScriptErrorName(const TDError& error);
