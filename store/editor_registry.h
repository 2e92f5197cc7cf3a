#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class TDEditorRegistry;

// A view that edits library values in place and holds an edit not yet written to its object.
class TDEditor {
public:
    virtual ~TDEditor() = default;
    // Writes the pending edit to the model; false when the edit cannot be accepted as it stands.
    virtual bool commitEditing() = 0;
    // Writes what is typed so far to the model and goes on editing, the caret where it was: for a save
    // nobody at the keyboard asked for.
    virtual void writeEditing() = 0;
};

// An editor's place among those a save asks, for as long as the handle lives.
class TDEditorRegistration final {
public:
    TDEditorRegistration() = default;
    TDEditorRegistration(TDEditorRegistration&& other) noexcept;
    TDEditorRegistration& operator=(TDEditorRegistration&& other) noexcept;
    ~TDEditorRegistration();

private:
    friend class TDEditorRegistry;
    TDEditorRegistration(TDEditorRegistry* registry, TDEditor* editor);
    void p_leave();

    QPointer<TDEditorRegistry> m_registry;
    TDEditor* m_editor = nullptr;
};

// Taken by the editor that has the keyboard on an object, for as long as the edit is under way: the
// object counts as being edited (a sync leaves it standing) until the lease ends. Carries the UID only,
// so it may outlive the object and its library.
class TDEditLease final {
public:
    TDEditLease() = default;
    TDEditLease(TDEditLease&& other) noexcept;
    TDEditLease& operator=(TDEditLease&& other) noexcept;
    ~TDEditLease();

    bool isHeld() const { return m_registry; }
    const QString& uid() const { return m_uid; }
    // The edit ends; `hadKeyboard` when its editor had the keyboard then, so that a person may have been
    // typing in it.
    void release(bool hadKeyboard = false);

private:
    friend class TDEditorRegistry;
    TDEditLease(TDEditorRegistry* registry, quint64 id, QString uid);

    QPointer<TDEditorRegistry> m_registry;
    quint64 m_id = 0;
    QString m_uid;
};

// The editors a save asks to end their editing first, so that what the user typed reaches the store,
// and the leases of the edits under way.
class TDEditorRegistry final : public QObject {
    Q_OBJECT
public:
    // While it lives, the editing that ends is ended by the program, not by the person: a save, a sync,
    // a script, a library's end. Should an editor that had the keyboard end meanwhile, the keys typed on
    // were aimed at it, and the typing guard holds them once the last such scope goes.
    class ProgramEnd final {
    public:
        explicit ProgramEnd(TDEditorRegistry& registry);
        ProgramEnd(const ProgramEnd&) = delete;
        ProgramEnd& operator=(const ProgramEnd&) = delete;
        ~ProgramEnd();

    private:
        TDEditorRegistry& m_registry;
    };

    [[nodiscard]] TDEditorRegistration registerEditor(TDEditor* editor);  // not owned
    // Asks every editor; false when one refused (the others have still been asked).
    bool commitEditing();
    // Every editor writes what is typed so far and stays open.
    void writeEditing();

    [[nodiscard]] TDEditLease lease(const QString& uid);
    bool isEditing() const { return !m_leases.isEmpty(); }
    // What every editor has under way: a sync leaves these objects standing while they are edited.
    QSet<QString> editedObjectUIDs() const;

    // The program ended an editing while a person typed in it: the keys they type on were aimed at it.
    // The application's typing guard hears it and holds them.
    void editingEndedUnderTyping();
    void setTypingInterruptedHandler(std::function<void()> handler) {
        m_typingInterrupted = std::move(handler);
    }

Q_SIGNALS:
    // The last lease ended: nothing is edited any more.
    void editingEnded();

private:
    friend class TDEditorRegistration;
    friend class TDEditLease;
    void p_unregister(TDEditor* editor);
    void p_endLease(quint64 id, bool hadKeyboard);

    QList<TDEditor*> m_editors;
    QHash<quint64, QString> m_leases;
    quint64 m_lastLeaseID = 0;
    int m_programEnds = 0;
    bool m_endedUnderTyping = false;
    std::function<void()> m_typingInterrupted;
};
