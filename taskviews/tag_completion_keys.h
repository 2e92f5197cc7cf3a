#pragma once

#include <QString>
#include <Qt>

class TDLibrary;

// What a key does while the tag completion list of a title editor is open. The keys that end a title
// or move to another cell (Return, Enter, Tab, Shift-Tab) take the chosen completion only when it
// changes the tag being typed; a tag typed out in full, or a choice that is already what was typed,
// leaves them to end the title or move as they do without the list, so the keys typed next go where
// the person aims them. A choice the person moved to with Up or Down is taken.
class TDTagCompletionKeys {
public:
    // The open list and the tag being typed.
    struct State {
        // The tag's title as typed up to the caret, without its marker.
        QString typedWord;
        // The title the list has chosen; empty when none is.
        QString chosenCompletion;
        // Up or Down chose it since the list was filled.
        bool movedInList = false;
        // The typed word is the whole title of a tag of the library, whatever the list offers.
        bool typedWordIsWholeTag = false;
    };

    enum class Action {
        PassOn,          // the list leaves the key to the editor
        ChooseNext,      // Down
        ChoosePrevious,  // Up
        Close,           // Escape: the list closes and the key ends there
        TakeCompletion,  // the choice replaces the typed word; the key ends there
        CloseAndPassOn,  // the list closes and the key acts as it does without it
    };

    static Action actionForKey(int key, Qt::KeyboardModifiers modifiers, const State& state);
    // Whether the key may take the choice: only for these does the state's whole-tag question matter.
    static bool mayTakeCompletion(int key, Qt::KeyboardModifiers modifiers);

    // Whether the partial word (its marker included, "/blue", "@home", "/read later") names a tag of
    // the library by its whole title, as the title's tokens find their tags.
    static bool isWholeTagTitle(TDLibrary* library, const QString& partialWord);
};
