/*
 * Builds the sync service's errors as TDError values and turns a finished HTTP exchange into one
 * of them. A shared helper sets the code, description, suggestion and an optional failure reason.
 * Errors the user must act on are flagged important, and some of them get two recovery buttons. A
 * connection error travels inside a sync error as a plain map under TDUnderlyingErrorKey, and
 * underlyingError rebuilds it from that map, so the writer and the reader must agree on the same
 * four keys.
 */
#include "sync/corvane_errors.h"

#include "foundation/localized_string.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An empty reason adds no TDFailureReasonKey entry, so failureReason later returns an empty string
// for that error.
TDError syncError(int code, const QString& description, const QString& reason, const QString& suggestion) {
    TDError error = TDError::make(code, description, suggestion);
    if (!reason.isEmpty()) error.userInfo.insert(TDFailureReasonKey, reason);
    return error;
}

// Errors the user must act on: they offer the sync preferences or signing out, which the operation's
// error sink carries out (TDCorvaneOperation::setError names it).
TDError important(TDError error, bool withRecovery) {
    // This flag is the only thing isImportantSyncError reads.
    error.userInfo.insert(TDSyncImportantError, true);
    // Version-too-old passes false, so it is flagged important but offers no buttons;
    // authentication and full-sync-required get both.
    if (withRecovery)
        error.recoveryOptions = {TDLocalizedString("Sync Preferences…"), TDLocalizedString("Sign Out")};
    return error;
}

// Keeps domain, code, description and userInfo only, and recovery options are dropped.
// underlyingError reads back exactly these four keys, so renaming one here loses that part on the
// way back.
QVariantMap wrapped(const TDError& error) {
    QVariantMap map;
    map.insert(QStringLiteral("domain"), error.domain);
    map.insert(QStringLiteral("code"), error.code);
    map.insert(QStringLiteral("description"), error.description);
    map.insert(QStringLiteral("userInfo"), error.userInfo);
    return map;
}

// Named statuses come first, then a fallback by range. For example, 429 is not listed and gives
// "client error", 302 gives "redirected", and 0 or anything below 200 gives "no response".
QString statusText(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("bad request");
        case 403:
            return QStringLiteral("forbidden");
        case 404:
            return QStringLiteral("not found");
        case 405:
            return QStringLiteral("method not allowed");
        case 500:
            return QStringLiteral("internal server error");
        case 502:
            return QStringLiteral("bad gateway");
        case 504:
            return QStringLiteral("gateway timed out");
        default:
            break;
    }
    if (status >= 500) return QStringLiteral("server error");
    if (status >= 400) return QStringLiteral("client error");
    if (status >= 300) return QStringLiteral("redirected");
    if (status >= 200) return QStringLiteral("no error");
    return QStringLiteral("no response");
}

}  // namespace

// The domain set by make is overwritten, so codes 1 to 4 here are told apart from the sync codes
// in TDErrorDomain.
TDError corvaneConnectionError(TDConnectionErrorCode code, const QString& description,
                               const QString& failingURL) {
    TDError error = TDError::make(code, description);
    error.domain = TDConnectionErrorDomain;
    error.userInfo.insert(TDFailingURLKey, failingURL);
    return error;
}

// The status goes into the suggestion as text and number, so 502 gives "Server response: bad
// gateway (502)". The failure reason is left empty.
TDError corvaneUnexpectedServerError(int status, const std::optional<TDError>& underlying) {
    TDError error =
        syncError(TDCorvaneErrorUnexpected, TDLocalizedString("Unexpected server error"), {},
                  TDLocalizedString("Server response: %1 (%2)").arg(statusText(status)).arg(status));
    if (underlying) error.userInfo.insert(TDUnderlyingErrorKey, wrapped(*underlying));
    return error;
}

// The connection error's own description becomes the suggestion, and the whole error is also kept
// as the underlying error.
TDError corvaneCommunicationError(const TDError& connectionError) {
    TDError error = syncError(TDCorvaneErrorCommunication,
                              TDLocalizedString("Problem communicating with the sync server"), {},
                              connectionError.description);
    error.userInfo.insert(TDUnderlyingErrorKey, wrapped(connectionError));
    return error;
}

TDError corvaneAuthenticationError() {
    return important(
        syncError(TDCorvaneErrorAuthentication, TDLocalizedString("Username or password is wrong"), {},
                  TDLocalizedString("Please make sure your username and password are correct.")),
        true);
}

TDError corvaneLibraryLockedError() {
    return syncError(
        TDCorvaneErrorLibraryLocked, TDLocalizedString("Sync failed"),
        TDLocalizedString("The library on the server is locked by another sync session."),
        TDLocalizedString("You have another sync still in progress. Try again in a little bit."));
}

TDError corvaneLibraryProcessingError() {
    return syncError(
        TDCorvaneErrorLibraryProcessing, TDLocalizedString("Sync failed"),
        TDLocalizedString("The library on the server is being processed."),
        TDLocalizedString("The library on the server is being processed. Try again in a little bit."));
}

TDError corvaneFullSyncRequiredError() {
    return important(
        syncError(TDCorvaneErrorFullSyncRequired, TDLocalizedString("Full sync required"),
                  TDLocalizedString("Full sync required."), TDLocalizedString("Please perform a full sync.")),
        true);
}

TDError corvaneMaintenanceError() {
    return syncError(
        TDCorvaneErrorMaintenance, TDLocalizedString("Sync Service under maintenance"),
        TDLocalizedString("The sync service server is currently under maintenance."),
        TDLocalizedString(
            "The sync service server is currently under maintenance. Try again in about an hour."));
}

// Only a code and a description are given, and the error is not flagged important.
TDError corvaneRequestTooBigError() {
    return TDError::make(TDCorvaneErrorRequestTooBig, TDLocalizedString("Request is too big."));
}

TDError corvaneVersionTooOldError() {
    return important(
        syncError(
            TDCorvaneErrorVersionTooOld, TDLocalizedString("Sync failed"),
            TDLocalizedString("This version is too old to sync."),
            TDLocalizedString("This version is no longer compatible with Ordello Sync Service. Please update "
                              "the app to continue syncing.")),
        false);
}

TDError corvaneKeychainError(const QString& failureReason, const QString& recoverySuggestion) {
    return syncError(TDCorvaneErrorKeychain, TDLocalizedString("Could not access Keychain"), failureReason,
                     recoverySuggestion);
}

// Starts from error 600 without an underlying error. It then records the failing field and sets
// the failure reason to the problem; the suggestion still shows the status.
TDError corvaneMalformedAnswerError(int status, const QString& field, const QString& problem) {
    TDError error = corvaneUnexpectedServerError(status);
    error.userInfo.insert(TDCorvaneAnswerFieldKey, field);
    error.userInfo.insert(TDFailureReasonKey, problem);
    return error;
}

std::optional<TDError> corvaneErrorFromExchange(const std::optional<TDError>& connectionError, int status,
                                                const QByteArray& body) {
    // With no connection error, any status below 400 counts as success, including 2xx and 3xx.
    if (!connectionError && status < 400) return std::nullopt;
    // Status 0 without a connection error already returned above, so the optional always holds a
    // value here.
    if (status == 0) return corvaneCommunicationError(*connectionError);
    if (status == 401) return corvaneAuthenticationError();
    // A body that is empty, not JSON, or without a numeric "code" leaves 0, so a 403 then falls
    // through to error 600.
    int code = 0;
    if (!body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        code = document.object().value(QStringLiteral("code")).toInt();
    }
    switch (status) {
        case 403:
            if (code == 40301) return corvaneVersionTooOldError();
            if (code == 40302) return corvaneLibraryProcessingError();
            return corvaneUnexpectedServerError(status);
        case 409:
            return corvaneLibraryLockedError();
        case 410:
            return corvaneFullSyncRequiredError();
        case 503:
            return corvaneMaintenanceError();
        default:
            // Also reached when a connection error came with a status below 400 other than 0. For
            // example, status 200 plus a connection error gives 600 "no error (200)" with that
            // error kept as the underlying error.
            return corvaneUnexpectedServerError(status, connectionError);
    }
}

bool isImportantSyncError(const TDError& error) {
    return error.userInfo.value(TDSyncImportantError).toBool();
}

QString failureReason(const TDError& error) {
    return error.userInfo.value(TDFailureReasonKey).toString();
}

// An absent or empty map gives none; the rebuilt error has no recovery options.
std::optional<TDError> underlyingError(const TDError& error) {
    const QVariantMap map = error.userInfo.value(TDUnderlyingErrorKey).toMap();
    if (map.isEmpty()) return std::nullopt;
    TDError underlying;
    underlying.domain = map.value(QStringLiteral("domain")).toString();
    underlying.code = map.value(QStringLiteral("code")).toInt();
    underlying.description = map.value(QStringLiteral("description")).toString();
    underlying.userInfo = map.value(QStringLiteral("userInfo")).toMap();
    return underlying;
}
