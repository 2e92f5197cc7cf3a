/*
 * Keeps the list of editors a save asks and the table of edit leases, with move-only handles that
 * take an editor off the list or end a lease when they are destroyed or reassigned. Each handle
 * reaches the registry through a QPointer, so a handle that outlives the registry does nothing at
 * its end. ProgramEnd scopes count up and down; a lease ended with the keyboard inside one sets a
 * flag that the outermost scope's end turns into the typing-interrupted call. Both commitEditing
 * and writeEditing walk a copy of the editor list.
 */
#include "store/editor_registry.h"

#include <utility>

TDEditorRegistration::TDEditorRegistration(TDEditorRegistry* registry, TDEditor* editor)
    : m_registry(registry), m_editor(editor) {
}

TDEditorRegistration::TDEditorRegistration(TDEditorRegistration&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_editor(std::exchange(other.m_editor, nullptr)) {
}

// The registration already held is left first, so its editor is unregistered before this handle
// takes the other's.
TDEditorRegistration& TDEditorRegistration::operator=(TDEditorRegistration&& other) noexcept {
    if (this == &other) return *this;
    p_leave();
    m_registry = std::exchange(other.m_registry, nullptr);
    m_editor = std::exchange(other.m_editor, nullptr);
    return *this;
}

TDEditorRegistration::~TDEditorRegistration() {
    p_leave();
}

// Clearing both fields makes a second call, such as the destructor after a move-assignment, do
// nothing.
void TDEditorRegistration::p_leave() {
    if (m_registry) m_registry->p_unregister(m_editor);
    m_registry = nullptr;
    m_editor = nullptr;
}

TDEditLease::TDEditLease(TDEditorRegistry* registry, quint64 id, QString uid)
    : m_registry(registry), m_id(id), m_uid(std::move(uid)) {
}

TDEditLease::TDEditLease(TDEditLease&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)),
      m_id(std::exchange(other.m_id, 0)),
      m_uid(std::exchange(other.m_uid, QString())) {
}

TDEditLease& TDEditLease::operator=(TDEditLease&& other) noexcept {
    if (this == &other) return *this;
    release();
    m_registry = std::exchange(other.m_registry, nullptr);
    m_id = std::exchange(other.m_id, 0);
    m_uid = std::exchange(other.m_uid, QString());
    return *this;
}

TDEditLease::~TDEditLease() {
    release();
}

// A default or moved-from lease has no registry, so releasing it, or releasing twice, does
// nothing.
void TDEditLease::release(bool hadKeyboard) {
    // Cleared first: the registry's news of the ended edit may take a new lease into this one.
    const QPointer<TDEditorRegistry> registry = std::exchange(m_registry, nullptr);
    const quint64 id = std::exchange(m_id, 0);
    m_uid.clear();
    if (registry) registry->p_endLease(id, hadKeyboard);
}

TDEditorRegistration TDEditorRegistry::registerEditor(TDEditor* editor) {
    // A null or already listed editor gets an empty registration, so its end cannot remove the
    // entry the first registration holds.
    if (!editor || m_editors.contains(editor)) return {};
    m_editors.append(editor);
    return TDEditorRegistration(this, editor);
}

void TDEditorRegistry::p_unregister(TDEditor* editor) {
    m_editors.removeAll(editor);
}

TDEditorRegistry::ProgramEnd::ProgramEnd(TDEditorRegistry& registry) : m_registry(registry) {
    ++m_registry.m_programEnds;
}

TDEditorRegistry::ProgramEnd::~ProgramEnd() {
    // Only the outermost scope reports: nested twice, the count goes 2 to 1 silently, then 1 to 0
    // with the call, and the exchange clears the flag so it fires once.
    if (--m_registry.m_programEnds == 0 && std::exchange(m_registry.m_endedUnderTyping, false))
        m_registry.editingEndedUnderTyping();
}

// A save asks: the person did not end the editing.
bool TDEditorRegistry::commitEditing() {
    const ProgramEnd programEnds(*this);
    bool committed = true;
    // A copy: an editor may leave the registry while it ends its editing.
    const QList<TDEditor*> editors = m_editors;
    for (TDEditor* editor : editors)
        if (m_editors.contains(editor) && !editor->commitEditing()) committed = false;
    return committed;
}

void TDEditorRegistry::writeEditing() {
    const QList<TDEditor*> editors = m_editors;
    for (TDEditor* editor : editors)
        if (m_editors.contains(editor)) editor->writeEditing();
}

TDEditLease TDEditorRegistry::lease(const QString& uid) {
    if (uid.isEmpty()) return {};
    // Ids start at 1 and only grow, so 0 never names a lease; one UID may be leased several times,
    // each under its own id.
    m_leases.insert(++m_lastLeaseID, uid);
    return TDEditLease(this, m_lastLeaseID, uid);
}

void TDEditorRegistry::p_endLease(quint64 id, bool hadKeyboard) {
    // An id already ended changes nothing, so editingEnded comes only when a real last lease goes.
    if (!m_leases.remove(id)) return;
    if (hadKeyboard && m_programEnds > 0) m_endedUnderTyping = true;
    if (m_leases.isEmpty()) Q_EMIT editingEnded();
}

QSet<QString> TDEditorRegistry::editedObjectUIDs() const {
    QSet<QString> uids;
    // Two leases on one UID give a single entry.
    for (const QString& uid : m_leases) uids.insert(uid);
    return uids;
}

void TDEditorRegistry::editingEndedUnderTyping() {
    // With no handler set the news is dropped.
    if (m_typingInterrupted) m_typingInterrupted();
}
