#pragma once

#include "platform/base/error.h"
#include "platform/keychain/keychain.h"

#include <QString>

#include <optional>

// The sync account's password in the user's keychain: a generic password with the service
// "com.brisvale.ordello.syncservice" and the account = the sync user name. Earlier versions kept it
// in an internet password of the service's host (kLegacyServer, no path, port 0, protocol "https"),
// which is taken over the first time it is read. A keyring that cannot be reached or stays locked is
// error 615, so it is never taken for a missing password.
class TDCorvaneKeychainManager final {
public:
    static const QString kServiceName;
    static const QString kLegacyServer;

    explicit TDCorvaneKeychainManager(platform::Keychain& keychain);
    // The keychain of the session, or the one tests installed.
    static TDCorvaneKeychainManager defaultManager();

    // No stored item gives nullopt. A password found only in the earlier item is stored as today's item,
    // and the earlier item is deleted once that store succeeded.
    Result<std::optional<QString>> passwordForUsername(const QString& username) const;
    static platform::InternetPasswordItem legacyItem(const QString& username);
    Status storeUsername(const QString& username, const QString& password) const;
    Status removePasswordForUsername(const QString& username) const;

private:
    void p_takeOverLegacyItem(const QString& username, const QString& password) const;

    platform::Keychain& m_keychain;
};
