/*
 * Decides per key what the open tag completion list does: mayTakeCompletion picks the keys that
 * end a title or move to another cell, actionForKey weighs them against the list's State, and
 * isWholeTagTitle computes that State's whole-tag answer from the library. The keypad modifier is
 * dropped first, so keypad Enter and the keypad arrows act as their main-keyboard keys do.
 */
#include "taskviews/tag_completion_keys.h"

#include "language/title_parser.h"
#include "model/library.h"
#include "model/tag.h"

// The keys that end a title or move to another cell, and so may take the choice on their way.
bool TDTagCompletionKeys::mayTakeCompletion(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return plain;
        case Qt::Key_Backtab:
            // Backtab may arrive with Shift still held.
            return plain || modifiers == Qt::ShiftModifier;
        default:
            return false;
    }
}

TDTagCompletionKeys::Action TDTagCompletionKeys::actionForKey(int key, Qt::KeyboardModifiers modifiers,
                                                              const State& state) {
    modifiers &= ~Qt::KeypadModifier;
    if (mayTakeCompletion(key, modifiers)) {
        // Typed "rea" with "read later" chosen takes the choice; a choice equal to "rea" closes
        // the list and passes the key on. Typed "home" that is a whole tag, not moved from, also
        // passes on even with "homework" chosen.
        const bool changesWord =
            !state.chosenCompletion.isEmpty() && state.chosenCompletion != state.typedWord;
        const bool keepsWholeTag = state.typedWordIsWholeTag && !state.movedInList;
        return changesWord && !keepsWholeTag ? Action::TakeCompletion : Action::CloseAndPassOn;
    }
    // Any other key with a modifier is left to the editor.
    if (modifiers != Qt::NoModifier) return Action::PassOn;
    switch (key) {
        case Qt::Key_Down:
            return Action::ChooseNext;
        case Qt::Key_Up:
            return Action::ChoosePrevious;
        case Qt::Key_Escape:
            return Action::Close;
        default:
            return Action::PassOn;
    }
}

bool TDTagCompletionKeys::isWholeTagTitle(TDLibrary* library, const QString& partialWord) {
    if (!library || !TDTitleParser::hasTagPrefix(partialWord)) return false;
    const QString typed = TDTitleParser::tagTitleFromEditingString(partialWord);
    if (typed.isEmpty()) return false;
    // Only an exact, whole-title match among the prefix matches counts.
    for (TDTag* tag : library->tagsWithTitlePrefix(typed))
        if (tag->title() == typed) return true;
    return false;
}
