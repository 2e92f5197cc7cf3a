/*
 * Builds the preferences configuration as four panes, each with a localized title, an icon and a
 * factory that makes its controller only when the pane is needed.
 */
#include "app/gui/application_preferences.h"

#include "auxiliary/gui/general_preferences_pane.h"
#include "auxiliary/gui/keyboard_preferences_pane.h"
#include "auxiliary/gui/placeholder_preference_pane.h"
#include "auxiliary/gui/preference_icons.h"
#include "foundation/localized_string.h"
#include "sync/gui/calendar_sync_preference_pane.h"
#include "sync/gui/corvane_sync_preference_pane.h"

// Each factory captures the context by value, so it stays usable after the caller's context is
// gone.
TDPreferencesConfiguration TDApplicationPreferencesConfiguration(const TDPreferencesContext& context) {
    TDPreferencesConfiguration configuration;
    configuration.panes = {
        {TDGeneralPreferencePane, TDLocalizedString("General"),
         TDPreferenceIcon(TDPreferenceIconKind::General),
         [context] { return std::make_unique<TDGeneralPreferencesController>(context); }},
        {TDCorvaneSyncPreferencePane, TDLocalizedString("Sync Service"),
         TDPreferenceIcon(TDPreferenceIconKind::Sync),
         [context]() -> std::unique_ptr<TDPreferencePane> {
             // Without sync windows, the pane becomes a placeholder with a message and a help key,
             // so `*context.syncWindows` below is reached only when it is set.
             if (!context.syncWindows)
                 return std::make_unique<TDPlaceholderPreferencePane>(
                     TDLocalizedString("The sync service is not available."),
                     QStringLiteral("prefs_online_sync"));
             return std::make_unique<TDCorvaneSyncPane>(context.manager, context.prompter,
                                                        *context.syncWindows, context.defaults);
         }},
        {TDCalendarSyncPreferencePane, TDLocalizedString("Calendar Sync"),
         TDPreferenceIcon(TDPreferenceIconKind::CalendarSync),
         [context] {
             // The calendar pane takes only the manager, the calendar sync and the prompter from
             // the context.
             return std::make_unique<TDCalendarSyncPane>(context.manager, context.calendarSync,
                                                         context.prompter);
         }},
        {TDKeyboardPreferencePane, TDLocalizedString("Shortcuts"),
         TDPreferenceIcon(TDPreferenceIconKind::Keyboard),
         [context] { return std::make_unique<TDKeyboardPreferencesController>(context); }},
    };
    return configuration;
}
