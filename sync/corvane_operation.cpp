/*
 * Base of the sync-service operations: an error is stored with the operation's error sink and
 * library path attached. The connection and its wire log are made lazily under a mutex, so
 * cancel() from another thread can abort a waiting request. Requests take the operation's own
 * credentials, or else those of the library's sync settings.
 */
#include "sync/corvane_operation.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "platform/defaults/user_defaults.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_sync_settings.h"
#include "sync/corvane_wire_log.h"

TDCorvaneOperation::TDCorvaneOperation(platform::PersistentStoreCoordinator* coordinator)
    : TDLibraryOperation(coordinator) {
}

TDCorvaneOperation::~TDCorvaneOperation() = default;

void TDCorvaneOperation::setError(const std::optional<TDError>& error) {
    // A null error clears the stored one.
    if (!error) {
        m_error.reset();
        return;
    }
    TDError own = TDWithRecoveryBy(*error, errorSink());
    // A library path already in the error is kept; one is added only when the operation has a
    // path.
    if (!libraryPath().isEmpty() && !own.userInfo.contains(TDSyncLibraryPathKey))
        own.userInfo.insert(TDSyncLibraryPathKey, libraryPath());
    m_error = std::move(own);
}

platform::UserDefaults& TDCorvaneOperation::defaults() const {
    return m_defaults ? *m_defaults : platform::UserDefaults::standard();
}

void TDCorvaneOperation::cancel() {
    TDLibraryOperation::cancel();
    // Shares the mutex with connection(), so a connection being made is not aborted half-built;
    // before any exists, nothing is aborted.
    std::lock_guard lock(m_connectionMutex);
    if (m_connection) m_connection->abortWaitingRequest();
}

TDCorvaneConnection& TDCorvaneOperation::connection() {
    std::lock_guard lock(m_connectionMutex);
    if (!m_connection) {
        // Opened before the connection so it can be attached at once.
        m_wireLog = TDCorvaneWireLog::openFromDefaults(defaults());
        m_connection = std::make_unique<TDCorvaneConnection>(
            m_options.value_or(TDCorvaneConnection::standardOptions(defaults())),
            [this] { return isCancelled(); });
        m_connection->setWireLog(m_wireLog.get());
    }
    return *m_connection;
}

QUrl TDCorvaneOperation::corvaneURL(const QString& path,
                                    const std::optional<TDCorvaneParameters>& parameters) {
    return corvaneURLWithPath(corvaneBaseURLText(defaults(), connection().options().urls), path, parameters);
}

Result<TDCorvaneRequest> TDCorvaneOperation::request(const QUrl& url, const QByteArray& method,
                                                     bool authenticated) {
    TDCorvaneRequest request = makeCorvaneRequest(url, method);
    if (!authenticated) return request;
    QString username = m_username;
    QString password = m_password;
    // Both must be set: a user name with an empty password falls back to the account's name and
    // password together.
    if (username.isEmpty() || password.isEmpty()) {
        // The account's user name is in the sync set, read here through the operation's own context.
        TDLibrary* library = threadedLibrary();
        // The sync set is read through this operation's context unless the library already has
        // one.
        if (library && !library->corvaneSyncSetManagedObjectContext())
            library->setCorvaneSyncSetManagedObjectContext(managedObjectContext());
        auto settings = TDCorvaneSyncSettings::make(library);
        if (!settings) return settings.error();
        if ((*settings)->hasEmptyUsernameOrPassword()) return corvaneAuthenticationError();
        username = (*settings)->username();
        password = (*settings)->password();
    }
    // The password is handed to the wire log as a secret before the request carries it.
    if (TDCorvaneWireLog* log = wireLog()) log->addSecret(password);
    setBasicAuthentication(request, username, password);
    return request;
}

Status TDCorvaneOperation::setJSONBody(TDCorvaneRequest& request, const QJsonObject& body) {
    // Whether bodies may be compressed follows the configured service URL.
    const bool mayCompress =
        corvaneMayCompressBodies(defaults().string(QStringLiteral("corvaneSyncServiceURL")));
    return ::setJSONBody(request, body, mayCompress, wireLog());
}

Result<TDCorvaneAnswer> TDCorvaneOperation::responseDictionary(const TDCorvaneRequest& request) {
    return connection().responseDictionary(request, defaults());
}
