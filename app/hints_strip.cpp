/*
 * Chooses the hints strip for what is being edited: a note editor wins over a title editor, and
 * otherwise the edited column decides.
 */
#include "app/hints_strip.h"

#include "taskviews/task_cell_values.h"

TDHintsStrip TDHintsStripForEditing(const TDEditingFocus& focus) {
    if (focus.note) return TDHintsStrip::NoteHelp;
    if (focus.title) return TDHintsStrip::TitleHelp;
    switch (TDTaskColumn(focus.editedColumn)) {
        case TDTaskColumn::Task:
            return TDHintsStrip::TitleHelp;
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
            // A date that cannot be read gets its own strip.
            return focus.readsText ? TDHintsStrip::DateHelp : TDHintsStrip::UnreadDateHelp;
        case TDTaskColumn::Estimate:
            return focus.readsText ? TDHintsStrip::EstimateHelp : TDHintsStrip::UnreadEstimateHelp;
        // Any other column shows the main buttons.
        default:
            return TDHintsStrip::MainButtons;
    }
}
