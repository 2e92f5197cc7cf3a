/*
 * Serves the Keychain calls from the desktop's secret service through libsecret. Generic passwords
 * use one schema of service and account attributes. Each lookup opens the shared service, searches
 * without unlocking, and hands the first match to passwordOf, which unlocks that item if needed
 * and loads its secret. Storing and removing go through libsecret's password calls with the same
 * schema. Internet items are searched by server, user and protocol under no schema, then filtered
 * here by path and port. Every GError passes through errorFrom, which maps it to one of the three
 * KeychainError codes.
 */
#include "platform/keychain/secret_service_keychain.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>
#include <vector>

namespace platform {

namespace {

// Built once on first use; made{} zeroes the unused attribute slots, and the first slot with no
// name ends libsecret's attribute list.
const SecretSchema* passwordSchema() {
    // Matched by attributes only, so items made by other programs for the same service count too.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.vantorel.Ordello.Password";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Takes ownership of the GError and frees it on return. Cancelled is left out of the first test,
// so a dismissed prompt falls through to the locked case instead of unavailable.
TDError errorFrom(GError* raw, const char* doing) {
    const ErrorPtr error(raw);
    const QString reason =
        QStringLiteral("%1: %2").arg(QString::fromUtf8(doing), QString::fromUtf8(error->message));
    if (error->domain == G_DBUS_ERROR ||
        (error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED)) {
        // Forgets the service, so a keyring started later in the session is found.
        secret_service_disconnect();
        return keychainError(KeychainErrorUnavailable, reason);
    }
    // A dismissed or impossible unlock prompt comes back as cancelled.
    if ((error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) ||
        (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED))
        return keychainError(KeychainErrorLocked, reason);
    return keychainError(KeychainErrorFailed, reason);
}

struct ServiceDeleter {
    void operator()(SecretService* s) const { g_object_unref(s); }
};
using ServicePtr = std::unique_ptr<SecretService, ServiceDeleter>;

// The session bus that libsecret shares ends the whole process with SIGTERM when the bus goes away;
// a keyring that vanishes is an error to report, so that connection is told to stay quiet. The shared
// connection is made anew after a loss, so every keychain call says so again.
void keepRunningWhenTheBusCloses() {
    // Errors are not asked for: without a session bus nothing is changed, and the secret service
    // call that follows reports the failure itself.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // Drops only this function's reference; the shared connection stays open for libsecret.
    g_object_unref(bus);
}

// Called afresh for every operation, so the service is looked up again after errorFrom
// disconnected it.
Result<ServicePtr> openService() {
    keepRunningWhenTheBusCloses();
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        // A null service with no GError still counts as no service at all.
        if (!error) return keychainError(KeychainErrorUnavailable, QStringLiteral("No secret service."));
        return errorFrom(error, "Connecting to the secret service");
    }
    return ServicePtr(service);
}

// The caller owns the returned table and must unref it.
GHashTable* attributesFor(const QString& service, const QString& account) {
    return secret_attributes_build(passwordSchema(), "service", service.toUtf8().constData(), "account",
                                   account.toUtf8().constData(), nullptr);
}

struct ItemDeleter {
    void operator()(SecretItem* i) const { g_object_unref(i); }
};
using ItemPtr = std::unique_ptr<SecretItem, ItemDeleter>;

// Searched without unlocking, so a locked item is told apart from a missing one.
Result<std::vector<ItemPtr>> search(SecretService* service, const SecretSchema* schema,
                                    GHashTable* attributes) {
    GError* error = nullptr;
    GList* found =
        secret_service_search_sync(service, schema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    std::vector<ItemPtr> items;
    // Each ItemPtr adopts the reference the list held, so only the list cells are freed below;
    // items are adopted before the error check, so none leaks on failure.
    for (GList* it = found; it; it = it->next) items.emplace_back(static_cast<SecretItem*>(it->data));
    g_list_free(found);
    if (error) return errorFrom(error, "Searching the keyring");
    return items;
}

Result<std::optional<QString>> passwordOf(SecretService* service, SecretItem* item) {
    GError* error = nullptr;
    if (secret_item_get_locked(item)) {
        // The list holds the item without a reference of its own, so plain g_list_free suffices,
        // while the returned unlocked list carries references and is freed with g_object_unref.
        GList* toUnlock = g_list_append(nullptr, item);
        GList* unlocked = nullptr;
        secret_service_unlock_sync(service, toUnlock, nullptr, &unlocked, &error);
        g_list_free(toUnlock);
        g_list_free_full(unlocked, g_object_unref);
        if (error) return errorFrom(error, "Unlocking the keyring");
        // The unlock call can return without error while the item stays locked, so the state is
        // read again.
        if (secret_item_get_locked(item))
            return keychainError(KeychainErrorLocked, QStringLiteral("The keyring stays locked."));
    }
    if (!secret_item_load_secret_sync(item, nullptr, &error)) {
        if (error) return errorFrom(error, "Reading the password");
        return keychainError(KeychainErrorFailed, QStringLiteral("The password could not be read."));
    }
    SecretValue* value = secret_item_get_secret(item);
    // A load that succeeds yet leaves no secret is taken as the service keeping the password back.
    if (!value) return keychainError(KeychainErrorLocked, QStringLiteral("The password was not handed out."));
    const QString password = QString::fromUtf8(secret_value_get_text(value));
    secret_value_unref(value);
    return std::optional<QString>(password);
}

// The internet items of server, user and protocol whose path and port are the item's, a missing
// attribute counting as an empty path or port 0.
Result<std::vector<ItemPtr>> internetItems(SecretService* service, const InternetPasswordItem& wanted) {
    const QByteArray server = wanted.server.toUtf8();
    const QByteArray user = wanted.account.toUtf8();
    const QByteArray protocol = wanted.protocol.toUtf8();
    // The table has no destroy functions; its keys are literals and its values point into the byte
    // arrays above, which outlive the search.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("server"), const_cast<char*>(server.constData()));
    g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>(user.constData()));
    g_hash_table_insert(attributes, const_cast<char*>("protocol"), const_cast<char*>(protocol.constData()));
    // A null schema matches on the attributes alone, so items of any schema are found.
    auto found = search(service, nullptr, attributes);
    g_hash_table_unref(attributes);
    if (!found) return found.error();
    std::vector<ItemPtr> matching;
    for (ItemPtr& item : *found) {
        GHashTable* has = secret_item_get_attributes(item.get());
        const auto* object = static_cast<const char*>(g_hash_table_lookup(has, "object"));
        const auto* port = static_cast<const char*>(g_hash_table_lookup(has, "port"));
        const bool samePath = QString::fromUtf8(object ? object : "") == wanted.path;
        // A port attribute "8080" matches port 8080; a missing or non-numeric one reads as 0 and
        // matches only port 0.
        const bool samePort = (port ? QByteArray(port).toInt() : 0) == wanted.port;
        // secret_item_get_attributes hands out a reference of its own, released here.
        g_hash_table_unref(has);
        if (samePath && samePort) matching.push_back(std::move(item));
    }
    return matching;
}

}  // namespace

Result<std::optional<QString>> SecretServiceKeychain::findPassword(const QString& service,
                                                                   const QString& account) {
    auto secretService = openService();
    if (!secretService) return secretService.error();
    GHashTable* attributes = attributesFor(service, account);
    auto items = search(secretService->get(), passwordSchema(), attributes);
    g_hash_table_unref(attributes);
    if (!items) return items.error();
    if (items->empty()) return std::optional<QString>();
    // When several items match, only the first the search returned is read.
    return passwordOf(secretService->get(), items->front().get());
}

Status SecretServiceKeychain::storePassword(const QString& service, const QString& account,
                                            const QString& password) {
    keepRunningWhenTheBusCloses();
    GError* error = nullptr;
    // Service "Sync" and account "main" give the label "Sync (main)".
    const QByteArray label = QStringLiteral("%1 (%2)").arg(service, account).toUtf8();
    // Goes through libsecret's own service instead of openService, into the default collection; a
    // matching item has its password replaced.
    const bool stored = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT,
                                                   label.constData(), password.toUtf8().constData(), nullptr,
                                                   &error, "service", service.toUtf8().constData(), "account",
                                                   account.toUtf8().constData(), nullptr);
    // The GError is checked first, so a reported error wins over the plain false.
    if (error) return errorFrom(error, "Storing the password");
    if (!stored) return keychainError(KeychainErrorFailed, QStringLiteral("The password was not stored."));
    return {};
}

Status SecretServiceKeychain::removePassword(const QString& service, const QString& account) {
    keepRunningWhenTheBusCloses();
    GError* error = nullptr;
    // The return value only tells whether anything was removed, so removing an absent password is
    // success.
    secret_password_clear_sync(passwordSchema(), nullptr, &error, "service", service.toUtf8().constData(),
                               "account", account.toUtf8().constData(), nullptr);
    if (error) return errorFrom(error, "Removing the password");
    return {};
}

Result<std::optional<QString>> SecretServiceKeychain::findInternetPassword(const InternetPasswordItem& item) {
    auto secretService = openService();
    if (!secretService) return secretService.error();
    auto items = internetItems(secretService->get(), item);
    if (!items) return items.error();
    if (items->empty()) return std::optional<QString>();
    return passwordOf(secretService->get(), items->front().get());
}

Status SecretServiceKeychain::removeInternetPassword(const InternetPasswordItem& item) {
    auto secretService = openService();
    if (!secretService) return secretService.error();
    auto items = internetItems(secretService->get(), item);
    if (!items) return items.error();
    // Deletes every match in turn; at the first failure it stops, and items deleted before it stay
    // deleted.
    for (const ItemPtr& found : *items) {
        GError* error = nullptr;
        if (secret_item_delete_sync(found.get(), nullptr, &error)) continue;
        if (error) return errorFrom(error, "Removing the password");
        return keychainError(KeychainErrorFailed, QStringLiteral("The password was not removed."));
    }
    return {};
}

}  // namespace platform
