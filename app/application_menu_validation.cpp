/*
 * Decides from a snapshot of the menu's state whether an application command is enabled. Each
 * command belongs to a group that shares one rule.
 */
#include "app/application_menu_validation.h"

bool TDIsApplicationCommandEnabled(TDApplicationCommand command, const TDApplicationMenuState& state) {
    // An upgrade after a library load error disables every command before any of the per-command
    // rules are checked.
    if (state.upgradingAfterLibraryLoadError) return false;
    // Commands that need the main window may bring it up when it is away.
    const bool mainWindowAvailable = state.mainWindowKey || !state.mainWindowVisible;
    switch (command) {
        case TDApplicationCommand::Print:
            // Print needs the main window to be key with rows or a card shown; a hidden main
            // window does not count here.
            return state.mainWindowKey && state.tasksShown;
        case TDApplicationCommand::GotoGroup:
        case TDApplicationCommand::ToggleDisplayMode:
        case TDApplicationCommand::FixLibrary:
        case TDApplicationCommand::RevealLibrary:
            // These are refused only when the main window is visible but not key: key false and
            // visible true gives false.
            return mainWindowAvailable;
        case TDApplicationCommand::BackupLibrary:
        case TDApplicationCommand::RestoreLibrary:
        case TDApplicationCommand::ImportXML:
            // Backup, restore and import all wait until no sheet is in front and no restore is
            // running.
            return !state.sheetInFront && !state.restoringLibrary;
        case TDApplicationCommand::Sync:
            return !state.sheetInFront && state.syncEnabled && !state.syncing;
        case TDApplicationCommand::FullSync:
        case TDApplicationCommand::Help:
        case TDApplicationCommand::WebPage:
        case TDApplicationCommand::FullScreen:
        case TDApplicationCommand::ToggleTaskCount:
        case TDApplicationCommand::Debug:
        case TDApplicationCommand::Preferences:
        case TDApplicationCommand::About:
        case TDApplicationCommand::Support:
        case TDApplicationCommand::QuickEntry:
            return true;
    }
    // Reached only for a value outside the listed cases, which counts as enabled.
    return true;
}
