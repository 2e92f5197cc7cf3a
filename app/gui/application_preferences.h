#pragma once

#include "auxiliary/gui/preferences_context.h"

// The panes of Ordello's preferences, in toolbar order: General, Sync Service, Calendar Sync, Shortcuts.
TDPreferencesConfiguration TDApplicationPreferencesConfiguration(const TDPreferencesContext& context);
