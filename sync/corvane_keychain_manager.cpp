/*
 * Reads, stores and removes the sync account's password as a generic keychain password under
 * kServiceName, keyed by user name. A read that finds no such item falls back to the older
 * internet-password item from legacyItem; if that holds a password, p_takeOverLegacyItem stores it
 * as the current item and only then deletes the old one. Every keychain failure becomes the error
 * keychain615 builds, so callers can tell an unreadable keyring from a missing password.
 */
#include "sync/corvane_keychain_manager.h"

#include "platform/base/log.h"
#include "platform/keychain/keychain.h"
#include "sync/corvane_errors.h"

#include <QCoreApplication>

const QString TDCorvaneKeychainManager::kServiceName = QStringLiteral("com.brisvale.ordello.syncservice");
const QString TDCorvaneKeychainManager::kLegacyServer = QStringLiteral("sync.corvane.com");

namespace {
// The suggestion depends only on whether the keychain reported KeychainErrorLocked. The keychain's
// own domain, code and description are kept under TDUnderlyingErrorKey.
TDError keychain615(const TDError& keychainError) {
    const QString suggestion =
        keychainError.code == platform::KeychainErrorLocked
            ? QCoreApplication::translate(
                  "TDCorvaneSyncSettings",
                  "Ordello does not have permission to retrieve your sync account password "
                  "from Keychain.")
            : QCoreApplication::translate(
                  "TDCorvaneSyncSettings",
                  "Make sure a keyring (Secret Service) is running and unlocked in your "
                  "session, then try again.");
    TDError error = corvaneKeychainError(keychainError.description, suggestion);
    error.userInfo.insert(TDUnderlyingErrorKey,
                          QVariantMap{{QStringLiteral("domain"), keychainError.domain},
                                      {QStringLiteral("code"), keychainError.code},
                                      {QStringLiteral("description"), keychainError.description}});
    return error;
}
}  // namespace

TDCorvaneKeychainManager::TDCorvaneKeychainManager(platform::Keychain& keychain) : m_keychain(keychain) {
}

TDCorvaneKeychainManager TDCorvaneKeychainManager::defaultManager() {
    return TDCorvaneKeychainManager(platform::Keychain::standard());
}

platform::InternetPasswordItem TDCorvaneKeychainManager::legacyItem(const QString& username) {
    // Server, account, empty path, port 0 and "https" together name the old item, both for the
    // fallback read and for its deletion.
    return {kLegacyServer, username, QString(), 0, QStringLiteral("https")};
}

Result<std::optional<QString>> TDCorvaneKeychainManager::passwordForUsername(const QString& username) const {
    // An empty name returns success with nullopt, without calling the keychain.
    if (username.isEmpty()) return std::optional<QString>();
    auto found = m_keychain.findPassword(kServiceName, username);
    // Only a successful read with no item counts as legacy; a failed read skips the fallback and
    // is reported below.
    const bool legacy = found && !found->has_value();
    if (legacy) found = m_keychain.findInternetPassword(legacyItem(username));
    if (!found) {
        logWithLevel(TDLogError, "ERROR", "Could not read the sync password from the keychain: %@",
                     found.error().description);
        return keychain615(found.error());
    }
    // The password is returned whether or not the takeover succeeds.
    if (legacy && found->has_value()) p_takeOverLegacyItem(username, **found);
    return *found;
}

void TDCorvaneKeychainManager::p_takeOverLegacyItem(const QString& username, const QString& password) const {
    // The earlier item stays until today's holds the password, so a failed store loses nothing: the
    // password found is used all the same, and taken over at the next read.
    if (!storeUsername(username, password)) return;
    // The old item is deleted only once the store has succeeded, so a failed store leaves the
    // password in the old item.
    const Status removed = m_keychain.removeInternetPassword(legacyItem(username));
    if (!removed) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Could not delete the earlier keychain item of the sync password: %@",
                     removed.error().description);
        return;
    }
    logWithLevel(TDLogInfo, "INFO", "Moved the sync password from the earlier keychain item");
}

Status TDCorvaneKeychainManager::storeUsername(const QString& username, const QString& password) const {
    const Status stored = m_keychain.storePassword(kServiceName, username, password);
    if (!stored) {
        logWithLevel(TDLogError, "ERROR", "Could not store the sync password in the keychain: %@",
                     stored.error().description);
        return keychain615(stored.error());
    }
    return {};
}

Status TDCorvaneKeychainManager::removePasswordForUsername(const QString& username) const {
    const Status removed = m_keychain.removePassword(kServiceName, username);
    // Only the current item is removed; any legacy item stays.
    if (!removed) return keychain615(removed.error());
    return {};
}
