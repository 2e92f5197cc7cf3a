/*
 * Keeps passwords in two mutex-guarded hashes: generic ones by the service and account pair,
 * internet ones by one string joined from their five fields. Every public method locks the mutex
 * first. The five Keychain calls then ask p_accessible, so the chosen State turns each into a
 * locked or unavailable error before any map is touched. The test setters and itemCount work in
 * any state.
 */
#include "platform/keychain/memory_keychain.h"

#include <QStringList>

namespace platform {

namespace {
// The fields are joined with a NUL character, so server "ab" with account "" and server "a" with
// account "b" give different keys; the port takes part as its decimal text, 0 included.
QString keyOf(const InternetPasswordItem& item) {
    return QStringList{item.server, item.account, item.path, QString::number(item.port), item.protocol}.join(
        QChar(0));
}
}  // namespace

Status MemoryKeychain::p_accessible() const {
    switch (m_state) {
        case State::Open:
            return {};
        case State::Locked:
            return keychainError(KeychainErrorLocked, QStringLiteral("The keyring is locked."));
        case State::Unavailable:
            return keychainError(KeychainErrorUnavailable, QStringLiteral("No keyring is available."));
    }
    // Reached only by a value outside the three enumerators, which then counts as open.
    return {};
}

Result<std::optional<QString>> MemoryKeychain::findPassword(const QString& service, const QString& account) {
    QMutexLocker lock(&m_mutex);
    if (Status accessible = p_accessible(); !accessible) return accessible.error();
    const auto it = m_items.constFind({service, account});
    // A missing item is an answer, not an error: an empty optional inside a successful Result.
    if (it == m_items.cend()) return std::optional<QString>();
    return std::optional<QString>(*it);
}

Status MemoryKeychain::storePassword(const QString& service, const QString& account,
                                     const QString& password) {
    QMutexLocker lock(&m_mutex);
    if (Status accessible = p_accessible(); !accessible) return accessible;
    // Checked after the state, so an unavailable keyring still reports that; when open, the store
    // fails and nothing is inserted.
    if (m_storesFail) return keychainError(KeychainErrorLocked, QStringLiteral("The keyring is locked."));
    m_items.insert({service, account}, password);
    return {};
}

Status MemoryKeychain::removePassword(const QString& service, const QString& account) {
    QMutexLocker lock(&m_mutex);
    if (Status accessible = p_accessible(); !accessible) return accessible;
    m_items.remove({service, account});
    return {};
}

Result<std::optional<QString>> MemoryKeychain::findInternetPassword(const InternetPasswordItem& item) {
    QMutexLocker lock(&m_mutex);
    if (Status accessible = p_accessible(); !accessible) return accessible.error();
    const auto it = m_internetItems.constFind(keyOf(item));
    if (it == m_internetItems.cend()) return std::optional<QString>();
    return std::optional<QString>(*it);
}

Status MemoryKeychain::removeInternetPassword(const InternetPasswordItem& item) {
    QMutexLocker lock(&m_mutex);
    if (Status accessible = p_accessible(); !accessible) return accessible;
    m_internetItems.remove(keyOf(item));
    return {};
}

void MemoryKeychain::addInternetPassword(const InternetPasswordItem& item, const QString& password) {
    QMutexLocker lock(&m_mutex);
    m_internetItems.insert(keyOf(item), password);
}

void MemoryKeychain::setStoresFail(bool fail) {
    QMutexLocker lock(&m_mutex);
    m_storesFail = fail;
}

void MemoryKeychain::setState(State state) {
    QMutexLocker lock(&m_mutex);
    m_state = state;
}

int MemoryKeychain::itemCount() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_items.size() + m_internetItems.size());
}

}  // namespace platform
