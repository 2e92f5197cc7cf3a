/*
 * Runs one exchange of a library with the sync service. main posts the start notification and
 * calls performOperation, which builds the upload through TDCorvaneLibrarySync and sends it in PUT
 * pages, or sends a single GET when there is nothing to upload. It then follows the download's
 * bookmark and session page by page until a page carries none, and merges and commits with the
 * token of the last page. Library work goes through p_onLibraryThread: it runs on this thread for
 * the coordinator-built operation and on the main thread, waited for, otherwise. Errors and
 * finished exchanges end in p_finish, while a cancel before the merge returns without it. Two
 * process-wide maps, each under its own mutex, carry state between operations: the last account
 * logged and the PUT sessions left unfinished.
 */
#include "sync/corvane_sync_operation.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "store/library_manager.h"
#include "sync/corvane_change_set.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_library_sync.h"
#include "sync/corvane_sync_settings.h"
#include "sync/corvane_task_get_operation.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QRandomGenerator>

namespace {

// Path of both the GET and the PUT requests; a GET adds its parameters as a query.
const QString kLibraryPath = QStringLiteral("/sync/library/");

// The account last logged in this process, so that each change of account is logged once.
QString& lastLoggedUsername() {
    // Shared by every operation of the process; read and written only under
    // lastLoggedUsernameMutex.
    static QString username;
    return username;
}
QMutex& lastLoggedUsernameMutex() {
    static QMutex mutex;
    return mutex;
}

// An upload cut off after the server may have taken some of its pages: the server keeps them under
// their session and refuses any other session of the account until that one ends (409, "locked by
// another sync session"). The next upload of the account from this machine goes on under the same
// session: it sends every record again, each page replacing what the cut-off pages held. By account and
// node, so that the pages of one machine never join another's session.
QHash<QString, QString>& unfinishedPutSessions() {
    // Keyed by the uploader string built in p_upload. An entry exists from the moment an upload
    // begins sending a page other than its last until that upload reaches its end.
    static QHash<QString, QString> sessions;
    return sessions;
}
QMutex& unfinishedPutSessionsMutex() {
    static QMutex mutex;
    return mutex;
}

}  // namespace

// Each of the eight characters is drawn uniformly from the table's 62 through the process-wide
// generator.
QString TDRandomSessionID() {
    static const QString characters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString session;
    for (int index = 0; index < 8; ++index)
        session.append(characters.at(QRandomGenerator::global()->bounded(int(characters.size()))));
    return session;
}

// Main-library form: m_mergeInBackground stays false, so library work happens on the main thread
// and the manager is handed to TDCorvaneLibrarySync.
TDCorvaneSyncOperation::TDCorvaneSyncOperation(TDLibraryManager* manager, TDLibrary* mainLibrary)
    : m_mainLibrary(mainLibrary) {
    setLibraryManager(manager);
}

// Background form: no main library is set; performOperation takes threadedLibrary() and does all
// library work on the calling thread.
TDCorvaneSyncOperation::TDCorvaneSyncOperation(platform::PersistentStoreCoordinator* coordinator)
    : TDCorvaneOperation(coordinator), m_mergeInBackground(true) {
}

// Returns only after work has run in either case, so callers can read what work wrote through its
// reference captures right afterwards.
void TDCorvaneSyncOperation::p_onLibraryThread(const std::function<void()>& work) {
    if (m_mergeInBackground)
        work();
    else
        TDPerformOnMainThreadAndWait(work);
}

void TDCorvaneSyncOperation::main() {
    platform::NotificationCenter::defaultCenter().post(TDSyncWillStart, this, p_libraryInfo());
    performOperation();
}

// A cancel is checked before the error, so a request that failed during a cancel yields an empty
// optional rather than an error. An incremental sync logs the whole answer; other syncs log
// per-entity counts, and only when debug logging is on.
Result<std::optional<TDCorvaneAnswer>> TDCorvaneSyncOperation::p_send(const TDCorvaneRequest& request) {
    auto answer = responseDictionary(request);
    if (isCancelled()) return std::optional<TDCorvaneAnswer>();
    if (!answer) return answer.error();
    if (m_syncType == TDCorvaneSyncType::Incremental) {
        logWithLevel(TDLogDebug, "DEBUG", "RESPONSE: %@",
                     QJsonDocument(answer->object()).toJson(QJsonDocument::Compact));
    } else if (isLogLevelEnabled(TDLogDebug) &&
               answer->object().value(QStringLiteral("changes")).isObject()) {
        // A full sync's pages are too large to log whole: their counts by entity stand for them.
        ODLCorvaneChangeSet page;
        // A page whose changes fail to parse is only left unlogged; the answer is returned
        // unchanged.
        if (page.addChangesFromDictionary(answer->object().value(QStringLiteral("changes")).toObject()))
            page.logInfo();
    }
    return std::optional<TDCorvaneAnswer>(std::move(*answer));
}

void TDCorvaneSyncOperation::p_postProgress(const QVariantMap& userInfo) {
    platform::NotificationCenter::defaultCenter().post(TDSyncProgressDidChange, this, userInfo);
}

// Parameters are taken by value, so putsession never reaches the caller's parameters used for the
// later GETs.
Result<std::optional<TDCorvaneAnswer>> TDCorvaneSyncOperation::p_upload(TDCorvaneLibrarySync& sync,
                                                                        QJsonObject parameters,
                                                                        const QString& account) {
    // Joins account and node with a newline: account "a" on node "n1" gives "a\nn1", and the same
    // account on another node gets a separate session.
    const QString uploader =
        account + QLatin1Char('\n') + parameters.value(QStringLiteral("node_id")).toString();
    QString session;
    {
        QMutexLocker locker(&unfinishedPutSessionsMutex());
        session = unfinishedPutSessions().value(uploader);
    }
    // Reusing a stored session lets the server accept the pages of an interrupted upload's
    // successor; when none is stored, a fresh one is drawn.
    if (session.isEmpty()) session = TDRandomSessionID();
    parameters.insert(QStringLiteral("putsession"), session);
    const auto rememberUnfinished = [&uploader, &session](bool unfinished) {
        QMutexLocker locker(&unfinishedPutSessionsMutex());
        if (unfinished)
            unfinishedPutSessions().insert(uploader, session);
        else
            unfinishedPutSessions().remove(uploader);
    };
    // One PUT request is built, then copied for each page and given that page's JSON body.
    auto put = request(corvaneURL(kLibraryPath), QByteArrayLiteral("PUT"));
    if (!put) return put.error();
    logWithLevel(TDLogDebug, "DEBUG", "PUT %ld changes", qlonglong(sync.upload().count));
    TDCorvaneUploadPager pager = sync.uploadPager(parameters);
    std::optional<TDCorvaneAnswer> last;
    while (!pager.atEnd()) {
        const Result<QJsonObject> body = pager.nextPage();
        if (!body) return body.error();
        TDCorvaneRequest page = *put;
        if (const Status encoded = setJSONBody(page, *body); !encoded) return encoded.error();
        // Checked after encoding and before the mark is set, so a cancel between pages leaves the
        // mark as the previous page left it.
        if (isCancelled()) return std::optional<TDCorvaneAnswer>();
        // Marked before the send, since the server may hold this page even if the request fails.
        // The last page sets no mark of its own.
        if (!pager.atEnd()) rememberUnfinished(true);
        auto answer = p_send(page);
        // An error or a cancel leaves the mark in place, so the next upload with the same key
        // resumes this session.
        if (!answer || !answer->has_value()) return answer;
        logWithLevel(TDLogDebug, "DEBUG", "Got PUT response");
        p_postProgress({{QStringLiteral("phase"), QStringLiteral("upload")},
                        {QStringLiteral("uploaded"), qlonglong(pager.sent())},
                        {QStringLiteral("total"), qlonglong(pager.total())}});
        last = std::move(*answer);
    }
    // Reached only after every page was answered: the key's session is forgotten and the next
    // upload draws a new one.
    rememberUnfinished(false);
    // The answer to the last page becomes the first page of the download loop in performOperation.
    return last;
}

void TDCorvaneSyncOperation::performOperation() {
    std::unique_ptr<TDCorvaneLibrarySync> sync;
    QString account;
    QVariant token;
    Status prepared;
    TDLibrary* library = m_mainLibrary;
    // A background merge gets its library from the coordinator, and the context settings are made
    // before any library work begins.
    if (m_mergeInBackground) {
        library = threadedLibrary();
        if (!library) {
            setError(
                TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("The library to sync has no store.")));
            return p_finish();
        }
        managedObjectContext()->setRestoringLibrary(true);
        if (!library->corvaneSyncSetManagedObjectContext())
            library->setCorvaneSyncSetManagedObjectContext(managedObjectContext());
    }
    // The sync object is built, read and prepared where the library lives; the captured locals are
    // read right after, which the wait in p_onLibraryThread allows.
    p_onLibraryThread([&] {
        sync = std::make_unique<TDCorvaneLibrarySync>(library, m_syncType,
                                                      m_mergeInBackground ? nullptr : libraryManager());
        if (const TDSyncSet* syncSet = library->corvaneSyncSet(false)) {
            account = syncSet->username();
            token = syncSet->lastSyncToken();
        }
        prepared = sync->prepareUpload();
    });
    // The type is taken back from the sync object, and the parameters below follow it.
    m_syncType = sync->syncType();
    m_skippedItemIDs = sync->upload().skippedItemIDs;
    {
        QMutexLocker locker(&lastLoggedUsernameMutex());
        // Logs only when the account differs from the last one logged by any operation in the
        // process; an empty account is neither logged nor stored.
        if (!account.isEmpty() && account != lastLoggedUsername()) {
            logWithLevel(TDLogInfo, "INFO", "Syncing to Corvane account: %@", account);
            lastLoggedUsername() = account;
        }
    }
    // A cancel here returns without p_finish, so no TDSyncDidFinish is posted.
    if (isCancelled()) return;
    if (!prepared) {
        setError(prepared.error());
        return p_finish();
    }

    QJsonObject parameters{
        {QStringLiteral("node_id"), m_nodeID.isEmpty() ? TDCorvaneSyncSettings::syncNodeID() : m_nodeID}};
    // An incremental sync sends its token only when one is stored; without one it sends neither a
    // token nor a synctype.
    if (m_syncType == TDCorvaneSyncType::Incremental && token.isValid() && !token.isNull())
        parameters.insert(QStringLiteral("token"), QJsonValue::fromVariant(token));
    else if (m_syncType == TDCorvaneSyncType::FullMerge || m_syncType == TDCorvaneSyncType::FullGet)
        parameters.insert(QStringLiteral("synctype"), QStringLiteral("full"));
    else if (m_syncType == TDCorvaneSyncType::FullPut)
        parameters.insert(QStringLiteral("synctype"), QStringLiteral("fullput"));

    // Rebuilt from the current parameters on every call, so the bookmark, getsession and limit
    // inserted by the loop reach the next GET.
    const auto getWithParameters = [&]() -> Result<std::optional<TDCorvaneAnswer>> {
        TDCorvaneParameters query;
        for (auto parameter = parameters.begin(); parameter != parameters.end(); ++parameter)
            query.append({parameter.key(), parameter.value().toVariant()});
        auto get = request(corvaneURL(kLibraryPath, query));
        if (!get) return get.error();
        return p_send(*get);
    };

    // The requests authenticate with the operation's own account when it has one.
    if (!username().isEmpty()) account = username();
    // With changes to upload, the last PUT answer serves as the first download page and no GET is
    // sent.
    Result<std::optional<TDCorvaneAnswer>> answer =
        sync->upload().count > 0 ? p_upload(*sync, parameters, account) : getWithParameters();
    std::optional<QString> newToken;
    int pages = 0;
    while (true) {
        if (isCancelled()) return;
        if (!answer) {
            setError(answer.error());
            return p_finish();
        }
        if (!answer->has_value()) return;  // cancelled
        const TDCorvaneAnswer& page = **answer;
        // A 304 ends the exchange as finished, with no merge and no new token.
        if (page.status() == 304) return p_finish();
        // Pages accumulate in the sync's change set; nothing reaches the library before
        // mergeAndCommit.
        if (const Status added = sync->addDownloadPage(page.object()); !added) {
            setError(added.error());
            return p_finish();
        }
        p_postProgress({{QStringLiteral("phase"), QStringLiteral("download")},
                        {QStringLiteral("downloaded"), qulonglong(sync->changes().totalNumberOfObjects())}});
        const auto bookmark = page.optionalScalar(QStringLiteral("bookmark"));
        const auto session = page.optionalScalar(QStringLiteral("getsession"));
        const auto limit = page.optionalScalar(QStringLiteral("limit"));
        const auto pageToken = page.optionalString(QStringLiteral("token"));
        // A bookmark, getsession or limit that is present but malformed ends the sync with its
        // error; an absent one is an empty optional.
        for (const auto* field : {&bookmark, &session, &limit})
            if (!*field) {
                setError(field->error());
                return p_finish();
            }
        if (!pageToken) {
            setError(pageToken.error());
            return p_finish();
        }
        // Only a page carrying both a bookmark and a getsession leads to another GET; otherwise
        // this page's token, possibly absent, is the final one.
        if (bookmark->has_value() && session->has_value()) {
            // With the default of 2000, the 2000th page that asks for more ends the sync with an
            // error, so at most 1999 follow-up GETs are sent.
            if (++pages >= m_maximumDownloadPages) {
                setError(corvaneMalformedAnswerError(
                    page.status(), QStringLiteral("bookmark"),
                    QStringLiteral("more than %1 download pages").arg(m_maximumDownloadPages)));
                return p_finish();
            }
            parameters.insert(QStringLiteral("bookmark"), **bookmark);
            parameters.insert(QStringLiteral("getsession"), **session);
            // A limit is sent only once some page supplies it, and it stays for later requests
            // unless a page replaces it.
            if (limit->has_value()) parameters.insert(QStringLiteral("limit"), **limit);
            answer = getWithParameters();
            continue;
        }
        // newToken may hold no value when the last page has none; mergeAndCommit receives it as it
        // is.
        newToken = *pageToken;
        break;
    }
    if (isCancelled()) return;

    sync->changes().logInfo();
    p_postProgress({{QStringLiteral("phase"), QStringLiteral("merge")}});
    // Once started, the merge runs to its commit: a cancel now would leave the library half merged.
    Status merged;
    // Waited for on the library's thread; no cancel check follows, so the outcome always goes
    // through p_finish.
    p_onLibraryThread([&] { merged = sync->mergeAndCommit(newToken); });
    if (!merged) setError(merged.error());
    p_finish();
}

// Without a library path the notifications carry no TDSyncLibraryPathKey.
QVariantMap TDCorvaneSyncOperation::p_libraryInfo() const {
    if (libraryPath().isEmpty()) return {};
    return {{TDSyncLibraryPathKey, libraryPath()}};
}

// On an error the delegate hears of the failure and the notification carries TDSyncError;
// otherwise the delegate hears of success. skippedObjectIDs is added whenever the upload skipped
// items, whatever the outcome.
void TDCorvaneSyncOperation::p_finish() {
    QVariantMap userInfo = p_libraryInfo();
    if (!m_skippedItemIDs.isEmpty())
        userInfo.insert(QStringLiteral("skippedObjectIDs"), QVariant::fromValue(m_skippedItemIDs));
    if (error()) {
        logWithLevel(TDLogError, "ERROR", "TDCorvaneSyncOperation failed: %@",
                     error()->detailedDescription());
        informDelegateDidFailWithError(*error());
        userInfo.insert(TDSyncError, QVariant::fromValue(*error()));
    } else {
        informDelegateDidFinish();
        logWithLevel(TDLogDebug, "DEBUG", "Corvane sync successful");
    }
    platform::NotificationCenter::defaultCenter().post(TDSyncDidFinish, this, userInfo);
}

// Registers makers for both kinds of operation the library manager starts: syncs and task gets.
void TDInstallCorvaneSyncOperation() {
    TDLibraryManager::setSyncOperationMaker([](TDLibraryManager* manager, TDLibrary* library) {
        return std::make_shared<TDCorvaneSyncOperation>(manager, library);
    });
    TDLibraryManager::setTaskGetOperationMaker(
        [](TDLibraryManager* manager, TDLibrary* library, const platform::ObjectID& container) {
            return std::make_shared<TDCorvaneTaskGetOperation>(manager, library, container);
        });
}
