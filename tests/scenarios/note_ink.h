#pragma once

#include <QString>

#include <optional>
#include <ostream>

class TDTasksView;

namespace scenario {

// How the first word of a row's open notes is drawn, read from the outline's task cell painting the row
// on white: the stroke down its first letter gives the font's size and the text colour, the word's
// width the font's size and face.
struct NoteInk {
    int stemHeight = 0;
    int wordWidth = 0;
    int darkest = 255;  // the stroke's darkest grey
};

std::ostream& operator<<(std::ostream& out, const NoteInk& ink);

// The ink of the notes of the task of that title in the outline; none when it shows no notes for it.
std::optional<NoteInk> inkOfNotes(const TDTasksView& view, const QString& title);

}  // namespace scenario
