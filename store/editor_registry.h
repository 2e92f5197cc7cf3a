#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// A view that edits library values in place and holds an edit not yet written to its object.
class TDEditor {
public:
    virtual ~TDEditor() = default;
    // Writes the pending edit to the model; false when the edit cannot be accepted as it stands.
    virtual bool commitEditing() = 0;
    // Writes what is typed so far to the model and goes on editing, the caret where it was: for a save
    // nobody at the keyboard asked for.
    virtual void writeEditing() = 0;
    // The UIDs of the objects whose edit is under way (none when nothing is edited).
    virtual QSet<QString> editedObjectUIDs() const { return {}; }
};

// The editors a save asks to end their editing first, so that what the user typed reaches the store.
class TDEditorRegistry final {
public:
    void registerEditor(TDEditor* editor);  // not owned
    void unregisterEditor(TDEditor* editor);
    // Asks every editor; false when one refused (the others have still been asked).
    bool commitEditing();
    // Every editor writes what is typed so far and stays open.
    void writeEditing();
    // What every editor has under way: a sync leaves these objects standing while they are edited.
    QSet<QString> editedObjectUIDs() const;

    // An editor tells that the program ended its editing while a person typed in it: the keys they type
    // on were aimed at it. The application's typing guard hears it and holds them.
    void editingEndedUnderTyping();
    void setTypingInterruptedHandler(std::function<void()> handler) {
        m_typingInterrupted = std::move(handler);
    }

private:
    QList<TDEditor*> m_editors;
    std::function<void()> m_typingInterrupted;
};
