#pragma once

// Which strip the hints bar shows: the task buttons, or a short help while something is edited.
// A date or duration typed so far that cannot be read has a strip of its own: Return refuses it.
enum class TDHintsStrip {
    MainButtons,
    TitleHelp,
    NoteHelp,
    DateHelp,
    EstimateHelp,
    UnreadDateHelp,
    UnreadEstimateHelp
};

// What the keyboard is in: a note editor, a title editor, or another cell editor of the task list (its
// column; -1 when none) or a date or estimate balloon of it.
struct TDEditingFocus {
    bool note = false;
    bool title = false;
    int editedColumn = -1;
    // Whether the edited cell reads the text typed in it.
    bool readsText = true;
};

TDHintsStrip TDHintsStripForEditing(const TDEditingFocus& focus);
