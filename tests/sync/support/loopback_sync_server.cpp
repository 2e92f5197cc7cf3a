/*
 * Implements a TLS HTTP/1.1 sync service on localhost for tests. The constructor runs a QTcpServer
 * listener on its own thread, and each accepted connection reads one request, records it, and
 * either plays an injected Fault or hands the request to State::route. route checks Basic
 * credentials, then dispatches to the user, library, objects and tasks handlers, which work on one
 * SyncRecordStore per user. Every piece of shared state lives in State behind one mutex, which
 * both the server thread and the test-facing methods take. Uploads gather pages in put sessions
 * until the last page arrives, and downloads are paged through get sessions with random ids.
 */
#include "tests/sync/support/loopback_sync_server.h"

#include "foundation/data_additions.h"
#include "tests/sync/support/record_keys.h"
#include "tests/sync/support/test_certificates.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

namespace synctest {

namespace {

// An empty contentEncoding means no Content-Encoding header is sent.
struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentEncoding;
};

Answer json(int status, const QJsonObject& object) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

// Error answers carry only a numeric "code" beside the HTTP status; callers match on both.
Answer code(int status, int serverCode) {
    return json(status, QJsonObject{{QStringLiteral("code"), serverCode}});
}

// Any status not listed, such as one from an injected Answer fault, still sends its real number
// with a generic phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Every answer closes the connection. A 304 gets neither content headers nor a body, and otherwise
// Content-Length is the body size unless declaredLength is 0 or more.
QByteArray serialized(const Answer& answer, qint64 declaredLength = -1) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    head += "Connection: close\r\n";
    if (answer.status != 304) {
        head += "Content-Type: application/json\r\n";
        head += "Content-Length: " +
                QByteArray::number(declaredLength >= 0 ? declaredLength : answer.body.size()) + "\r\n";
    }
    if (!answer.contentEncoding.isEmpty()) head += "Content-Encoding: " + answer.contentEncoding + "\r\n";
    return head + "\r\n" + (answer.status == 304 ? QByteArray() : answer.body);
}

// Returns 12 characters drawn from a 36-symbol alphabet, used both as get-session ids and as the
// library id of a full put.
QString randomID() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id;
    for (int i = 0; i < 12; ++i) id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return id;
}

}  // namespace

// Matches the header name case-insensitively and returns the first match, or an empty array when
// absent, which callers read as missing (Content-Length then parses to 0).
QByteArray LoopbackSyncServer::RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Splits on '&' and then at the first '=', and percent-decodes only after splitting, so an encoded
// '&' or '=' stays inside its key or value; e.g. "a=1&b&c=x%3Dy" gives (a,"1"), (b,""), (c,"x=y").
QList<std::pair<QString, QString>> LoopbackSyncServer::RecordedRequest::queryItems() const {
    QList<std::pair<QString, QString>> items;
    if (rawQuery.isEmpty()) return items;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

QString LoopbackSyncServer::RecordedRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : queryItems())
        if (k == key) return v;
    return {};
}

// Invalid JSON, or JSON that is not an object, gives an empty object, which library() refuses as a
// bad PUT.
QJsonObject LoopbackSyncServer::RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

struct LoopbackSyncServer::State {
    // A fault plays for the next `remaining` requests whose decoded path starts with `prefix`.
    struct PendingFault {
        QString prefix;
        Fault fault;
        int remaining;
    };
    // One upload in progress per user: its id, its synctype and its pages in arrival order,
    // applied together when the last page comes.
    struct PutSession {
        QString id;
        QString synctype;
        QList<QJsonObject> pages;
    };
    // A download fixed when it starts: the entries and the token handed out with its last page,
    // bound to the user who began it.
    struct GetSession {
        QString username;
        QList<SyncRecordStore::Entry> entries;
        QString token;
    };

    // Mutable so the const accessors can lock it.
    mutable QMutex mutex;
    Options options;
    QMap<QString, Account> accounts;
    QList<PendingFault> faults;
    bool versionRefused = false;
    bool libraryProcessing = false;
    bool maintenance = false;
    QList<RecordedRequest> requests;
    QMap<QString, SyncRecordStore> stores;
    QMap<QString, PutSession> putSessions;  // by user name
    QMap<QString, GetSession> getSessions;  // by id
    // The size of the full serialized answer, recorded before a Truncated or Drop fault shortens
    // what is sent.
    qint64 lastAnswerSize = 0;
    // Decoded paths of requests whose connection ended before their answer was handed to the
    // socket.
    QList<QByteArray> abortedPaths;
    QList<std::function<void()>> heldAnswers;  // run on the server's thread
    // Called without the mutex held, so it may call back into the locking public methods.
    std::function<void()> stallObserver;

    std::optional<Fault> takeFault(const QByteArray& path);
    Answer route(const RecordedRequest& request);
    std::optional<QString> authenticatedUser(const RecordedRequest& request) const;
    Answer user(const QString& username, const QString& pathName);
    Answer library(const QString& username, const RecordedRequest& request);
    Answer downloadPage(const QString& sessionID, int offset);
    Answer objects(const QString& username, const RecordedRequest& request);
    Answer tasks(const QString& username, const RecordedRequest& request);
};

// Faults are tried in injection order, and the first matching one is used. Each use decrements its
// count and removes the fault at zero or below, so count 2 hits two matching requests and a count
// of 0 still plays once.
std::optional<LoopbackSyncServer::Fault> LoopbackSyncServer::State::takeFault(const QByteArray& path) {
    for (int i = 0; i < faults.size(); ++i) {
        if (!QString::fromUtf8(path).startsWith(faults[i].prefix)) continue;
        Fault fault = faults[i].fault;
        if (--faults[i].remaining <= 0) faults.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

// Splits the decoded credentials at the first colon, so a password may contain colons; an unknown
// name or unequal password gives no user, like a malformed header.
std::optional<QString> LoopbackSyncServer::State::authenticatedUser(const RecordedRequest& request) const {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Basic ")) return std::nullopt;
    const QByteArray pair = QByteArray::fromBase64(authorization.mid(6));
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0) return std::nullopt;
    const QString name = QString::fromUtf8(pair.left(colon));
    const auto it = accounts.constFind(name);
    if (it == accounts.cend() || it->password != QString::fromUtf8(pair.mid(colon + 1))) return std::nullopt;
    return name;
}

// Credentials are checked before the service-wide switches, so a bad login gets 401 even during
// maintenance. After that, maintenance takes precedence over a refused version, and a refused
// version over a library still processing. Paths are compared decoded and without the query.
Answer LoopbackSyncServer::State::route(const RecordedRequest& request) {
    const auto username = authenticatedUser(request);
    if (!username) return code(401, 40100);
    if (maintenance) return code(503, 50300);
    if (versionRefused) return code(403, 40301);
    if (libraryProcessing) return code(403, 40302);
    const QString path = QString::fromUtf8(request.path);
    if (path.startsWith(QStringLiteral("/user/")) && request.method == "GET")
        return user(*username, path.mid(6));
    if (path == QStringLiteral("/sync/library/") && (request.method == "GET" || request.method == "PUT"))
        return library(*username, request);
    if (path == QStringLiteral("/sync/objects/") && request.method == "GET")
        return objects(*username, request);
    if (path == QStringLiteral("/sync/tasks/") && request.method == "GET") return tasks(*username, request);
    return code(404, 40400);
}

Answer LoopbackSyncServer::State::user(const QString& username, const QString& pathName) {
    // A user may only read their own record; the token is the store's current one, and stores[]
    // adds an empty store for a name without one.
    if (pathName != username) return code(403, 40300);
    return json(200, QJsonObject{{QStringLiteral("email"), accounts.value(username).email},
                                 {QStringLiteral("token"), stores[username].token()}});
}

Answer LoopbackSyncServer::State::library(const QString& username, const RecordedRequest& request) {
    const bool isGET = request.method == "GET";
    QJsonObject parameters;
    // GET parameters come from the query, so every value is a string; PUT parameters come from the
    // JSON body and may be typed.
    if (isGET) {
        for (const auto& [key, value] : request.queryItems()) parameters.insert(key, value);
    } else {
        parameters = request.json();
        if (parameters.isEmpty()) return code(400, 40000);
    }
    const QString node = parameters.value(QStringLiteral("node_id")).toString();
    if (node.isEmpty()) return code(400, 40001);
    const QString getSession = parameters.value(QStringLiteral("getsession")).toString();
    if (isGET && !getSession.isEmpty()) {
        const QJsonValue bookmark = parameters.value(QStringLiteral("bookmark"));
        // The bookmark arrives as a string in a query and may be a number in a body, so both are
        // read; an unparsable string gives offset 0.
        const int offset = bookmark.isString() ? bookmark.toString().toInt() : bookmark.toInt();
        if (!getSessions.contains(getSession) || getSessions[getSession].username != username)
            return code(400, 40002);
        return downloadPage(getSession, offset);
    }

    SyncRecordStore& store = stores[username];
    const QString synctype = parameters.value(QStringLiteral("synctype")).toString();
    const QString token = parameters.value(QStringLiteral("token")).toString();
    // Only a request with a token and no synctype is incremental. An unknown token, or one whose
    // counter is ahead of the store's (e.g. 7 against 5), answers 410, and the client must start
    // over.
    const bool incremental = synctype.isEmpty() && !token.isEmpty();
    std::optional<qint64> since;
    if (incremental) {
        since = store.counterOfToken(token);
        if (!since || *since > store.counter()) return code(410, 41000);
    }

    if (!isGET) {
        // A record with a key the client may not rely on would be lost here: refused whole.
        const QJsonObject changes = parameters.value(QStringLiteral("changes")).toObject();
        // Every record is checked before any page is stored, so one bad key refuses the whole
        // request and leaves the session unchanged.
        for (auto entity = changes.begin(); entity != changes.end(); ++entity) {
            const QJsonObject records = entity->toObject();
            for (auto record = records.begin(); record != records.end(); ++record)
                if (!unnamedRecordKeys(record->toObject()).isEmpty()) return code(400, 40004);
        }
        const QString putSession = parameters.value(QStringLiteral("putsession")).toString();
        if (putSession.isEmpty()) return code(400, 40003);
        auto pending = putSessions.constFind(username);
        // A different putsession id while one is pending is a conflict; the same id adds the next
        // page.
        if (pending != putSessions.cend() && pending->id != putSession) return code(409, 40900);
        PutSession& session = putSessions[username];
        session.id = putSession;
        session.synctype = synctype;
        session.pages.append(parameters.value(QStringLiteral("changes")).toObject());
        // With "more" set the page is only kept; nothing reaches the store until the page without
        // it.
        if (parameters.value(QStringLiteral("more")).toBool()) return json(200, {});
        const PutSession finished = putSessions.take(username);
        // A fullput gives the store a fresh library id before the pages are applied.
        if (finished.synctype == QStringLiteral("fullput")) store.replaceLibrary(randomID());
        QJsonObject merged;
        // Pages merge per entity, and a UID in a later page replaces the same UID from an earlier
        // one.
        for (const QJsonObject& page : finished.pages) {
            for (auto entity = page.begin(); entity != page.end(); ++entity) {
                QJsonObject records = merged.value(entity.key()).toObject();
                const QJsonObject added = entity.value().toObject();
                for (auto it = added.begin(); it != added.end(); ++it) records.insert(it.key(), it.value());
                merged.insert(entity.key(), records);
            }
        }
        store.apply(merged, node);
    }

    // Both a finished PUT and a plain GET answer with the first download page; the token is
    // captured now, so later changes cannot alter it.
    GetSession session;
    session.username = username;
    session.token = store.token();
    session.entries = incremental ? store.changesSince(*since, node) : store.fullDownload();
    // Only an incremental GET with no changes gets 304; a PUT always gets a 200 page, even an
    // empty one.
    if (incremental && isGET && session.entries.isEmpty()) return {304, {}, {}};
    const QString id = randomID();
    getSessions.insert(id, session);
    return downloadPage(id, 0);
}

// Sends entries [offset, offset+limit). While more remain it returns a bookmark, the session id
// and the limit, and the last page carries the token and ends the session. For example, 250
// entries at limit 100 give bookmarks "100" and "200", and offset 200 returns 50 entries with the
// token.
Answer LoopbackSyncServer::State::downloadPage(const QString& sessionID, int offset) {
    const GetSession& session = getSessions[sessionID];
    const int limit = options.pageLimit;
    const QList<SyncRecordStore::Entry> page = session.entries.mid(offset, limit);
    QJsonObject answer{{QStringLiteral("changes"), changesObject(page)}};
    if (offset + limit < session.entries.size()) {
        answer.insert(QStringLiteral("bookmark"), QString::number(offset + limit));
        answer.insert(QStringLiteral("getsession"), sessionID);
        answer.insert(QStringLiteral("limit"), limit);
    } else {
        answer.insert(QStringLiteral("token"), session.token);
        getSessions.remove(sessionID);
    }
    return json(200, answer);
}

Answer LoopbackSyncServer::State::objects(const QString& username, const RecordedRequest& request) {
    // node_id must be present, although its value is unused here; empty pieces of "uids" are
    // skipped, so "a,,b" asks for two objects.
    if (request.queryValue(QStringLiteral("node_id")).isEmpty()) return code(400, 40001);
    const QStringList uids =
        request.queryValue(QStringLiteral("uids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return json(200, QJsonObject{{QStringLiteral("objects"), stores[username].objectsWithUIDs(uids)}});
}

Answer LoopbackSyncServer::State::tasks(const QString& username, const RecordedRequest& request) {
    if (request.queryValue(QStringLiteral("node_id")).isEmpty()) return code(400, 40001);
    const QString parent = request.queryValue(QStringLiteral("parent_uid"));
    const QString lastUID = request.queryValue(QStringLiteral("last_uid"));
    const QString start = request.queryValue(QStringLiteral("completed_start"));
    std::optional<double> completedStart;
    // completed_start counts only together with last_uid, as the cursor of a following page; a
    // first page sends neither.
    if (!lastUID.isEmpty() && !start.isEmpty()) completedStart = start.toDouble();
    // Stays true unless completedTasks clears it.
    bool noMore = true;
    const QJsonArray found =
        stores[username].completedTasks(parent, completedStart, lastUID, options.taskPageLimit, &noMore);
    return json(200, QJsonObject{{QStringLiteral("tasks"), found}, {QStringLiteral("nomore"), noMore}});
}

// One client connection: reads one request, then answers it (or plays the fault).
class ServerConnection final : public QObject {
public:
    // Serves either the trusted server certificate or the untrusted one and asks no certificate of
    // the client. The signals are connected before the descriptor is adopted, and a connection
    // whose descriptor cannot be taken deletes itself without starting encryption.
    ServerConnection(qintptr descriptor, LoopbackSyncServer::State& state, QObject* parent)
        : QObject(parent), m_state(state), m_socket(new QSslSocket(this)) {
        const TestCertificates& certificates = TestCertificates::shared();
        const bool untrusted = m_state.options.untrustedCertificate;
        m_socket->setLocalCertificate(untrusted ? certificates.untrusted : certificates.server);
        m_socket->setPrivateKey(untrusted ? certificates.untrustedKey : certificates.serverKey);
        m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(m_socket, &QSslSocket::readyRead, this, [this] { p_read(); });
        connect(m_socket, &QSslSocket::disconnected, this, [this] { p_gone(); });
        connect(m_socket, &QSslSocket::encryptedBytesWritten, this, [this] { p_written(); });
        // A socket error ends the connection only when the socket has left the connected state.
        connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
            if (m_socket->state() != QAbstractSocket::ConnectedState) p_gone();
        });
        if (!m_socket->setSocketDescriptor(descriptor)) {
            deleteLater();
            return;
        }
        m_socket->startServerEncryption();
    }

private:
    // Bytes arriving after the request was answered are discarded; until then they are buffered
    // across calls.
    void p_read() {
        if (m_answered) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        LoopbackSyncServer::RecordedRequest request;
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        // The request line is split on spaces into method and target; missing parts become empty.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qint64 contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Header lines are split at the first colon, and a line with no name before it is
            // ignored.
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        contentLength = request.header("Content-Length").toLongLong();
        // Waits for the whole body: with the blank line ending at index 100 and Content-Length 20,
        // the buffer must reach 124 bytes.
        if (m_buffer.size() - headerEnd - 4 < contentLength) return;
        request.rawBody = m_buffer.mid(headerEnd + 4, contentLength);
        request.body = request.rawBody;
        if (request.header("Content-Encoding") == "gzip") {
            auto inflated = gzipDecompressedData(request.rawBody);
            // A gzip body that fails to inflate becomes empty, so a PUT gets 400 from library().
            request.body = inflated ? *inflated : QByteArray();
        }
        const qsizetype question = request.target.indexOf('?');
        request.path =
            QByteArray::fromPercentEncoding(question < 0 ? request.target : request.target.left(question));
        request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
        // The decoded path is kept for p_gone, which records it if the connection ends unanswered.
        m_path = request.path;
        m_answered = true;
        p_answer(request);
    }

    void p_answer(const LoopbackSyncServer::RecordedRequest& request) {
        // Every request is recorded before any fault is applied, so tests see faulted requests
        // too.
        QMutexLocker lock(&m_state.mutex);
        m_state.requests.append(request);
        const auto fault = m_state.takeFault(request.path);
        // A stall sends nothing and leaves the socket open; the observer runs after the unlock
        // because QMutex is not recursive.
        if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Stall) {
            const std::function<void()> observer = m_state.stallObserver;
            lock.unlock();
            if (observer) observer();
            return;
        }
        Answer answer;
        if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Answer) {
            answer = {fault->status, fault->body, fault->contentEncoding};
        } else if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::GzipBomb) {
            // Built once: 65 MiB of spaces, gzip-compressed and sent with status 200 as a gzip
            // body.
            static const QByteArray bomb = *gzipCompressedData(QByteArray(65 * 1024 * 1024, ' '));
            answer = {200, bomb, "gzip"};
        } else if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Oversized) {
            // A body of over 64 MiB, sent uncompressed with its full Content-Length.
            QByteArray body = "{\"changes\":\"" + QByteArray(64 * 1024 * 1024, 'x') + "\"}";
            answer = {200, body, {}};
        } else {
            answer = m_state.route(request);
            const bool acceptsGzip = request.header("Accept-Encoding").contains("gzip");
            // Routed answers are compressed only when the client accepts gzip, the body is at
            // least 1025 bytes, and no encoding is set.
            if (acceptsGzip && answer.body.size() >= 1025 && answer.contentEncoding.isEmpty()) {
                answer.body = *gzipCompressedData(answer.body);
                answer.contentEncoding = "gzip";
            }
        }
        QByteArray bytes = serialized(answer);
        m_state.lastAnswerSize = bytes.size();
        if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Truncated) {
            bytes = serialized(answer);
            // Removes the body's larger half, so a 101-byte body sends 50 bytes under a
            // Content-Length of 101, and the connection then closes normally.
            bytes.chop(answer.body.size() - answer.body.size() / 2);
            m_closeWhenWritten = true;
        } else if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Drop) {
            // Sends the first dropAtByte bytes, then aborts the connection instead of closing it.
            bytes = bytes.left(fault->dropAtByte);
            m_abortWhenWritten = true;
        } else {
            m_closeWhenWritten = true;
        }
        lock.unlock();
        // With nothing to write no encryptedBytesWritten signal will come, so the connection
        // finishes here.
        if (bytes.isEmpty()) {
            m_answerSent = true;
            p_finish();
            return;
        }
        if (fault && fault->kind == LoopbackSyncServer::Fault::Kind::Hold) {
            QMutexLocker relock(&m_state.mutex);
            // Runs on the server thread through releaseHeldAnswers. The QPointer skips a
            // connection already deleted, and m_answerSent prevents a second send; it also stays
            // false until release, so a client leaving first is recorded as aborted.
            m_state.heldAnswers.append([self = QPointer<ServerConnection>(this), bytes] {
                if (!self || self->m_answerSent) return;
                self->m_answerSent = true;
                self->m_socket->write(bytes);
            });
            return;
        }
        m_answerSent = true;
        m_socket->write(bytes);
    }

    void p_written() {
        // Waits until both plain and encrypted buffers are drained, so no answer bytes are lost to
        // an early close.
        if (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0) return;
        p_finish();
    }

    // The connection ended: by the client, when its answer had not gone out.
    void p_gone() {
        // Only a connection that parsed a request and had not handed out its answer counts as
        // aborted.
        if (m_answered && !m_answerSent) {
            m_answerSent = true;
            QMutexLocker lock(&m_state.mutex);
            m_state.abortedPaths.append(m_path);
        }
        deleteLater();
    }

    void p_finish() {
        if (m_abortWhenWritten) {
            m_socket->abort();
            deleteLater();
        } else if (m_closeWhenWritten) {
            // A graceful close later emits disconnected, and p_gone then deletes the connection.
            m_socket->disconnectFromHost();
        }
    }

    // Shared with every connection; any access to it is made under its mutex.
    LoopbackSyncServer::State& m_state;
    QSslSocket* m_socket;
    QByteArray m_buffer;
    QByteArray m_path;
    bool m_answered = false;
    bool m_answerSent = false;  // its bytes handed to the socket, or the connection ended by a fault
    bool m_closeWhenWritten = false;
    bool m_abortWhenWritten = false;
};

class LoopbackSyncServer::Listener final : public QTcpServer {
public:
    explicit Listener(State& state) : m_state(state) {}

protected:
    // Connections are children of the listener, so they live on the server thread and are deleted
    // with it.
    void incomingConnection(qintptr descriptor) override { new ServerConnection(descriptor, m_state, this); }

private:
    State& m_state;
};

LoopbackSyncServer::LoopbackSyncServer(Options options)
    : m_state(std::make_unique<State>()), m_thread(std::make_unique<QThread>()) {
    m_state->options = options;
    // Loads the certificates once on the constructing thread, before any connection needs them.
    TestCertificates::shared();
    m_thread->setObjectName(QStringLiteral("LoopbackSyncServer"));
    // The thread must run before the blocking call below, or that call would wait forever.
    m_thread->start();
    m_listener = new Listener(*m_state);
    m_listener->moveToThread(m_thread.get());
    // Listens on an ephemeral localhost port, and blocks until m_port is set, so baseURL is valid
    // when the constructor returns.
    QMetaObject::invokeMethod(
        m_listener,
        [this] {
            m_listener->listen(QHostAddress::LocalHost, 0);
            m_port = m_listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackSyncServer::~LoopbackSyncServer() {
    // The listener is deleted on its own thread, taking the live connections with it, before the
    // thread stops.
    QMetaObject::invokeMethod(
        m_listener, [this] { delete m_listener; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QString LoopbackSyncServer::baseURL() const {
    // Uses the IP literal that the listener binds, so no name lookup is involved.
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QSslCertificate LoopbackSyncServer::authorityCertificate() {
    return TestCertificates::shared().authority;
}

// Replaces an account of the same name but keeps its store, so credentials can change without
// losing records.
void LoopbackSyncServer::addAccount(const Account& account) {
    QMutexLocker lock(&m_state->mutex);
    m_state->accounts.insert(account.username, account);
    if (!m_state->stores.contains(account.username))
        m_state->stores.insert(account.username, SyncRecordStore());
}

// The fault plays for the next `count` requests whose path starts with pathPrefix.
void LoopbackSyncServer::injectFault(const QString& pathPrefix, const Fault& fault, int count) {
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append({pathPrefix, fault, count});
}

// Answers already held are not affected.
void LoopbackSyncServer::clearFaults() {
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.clear();
}

void LoopbackSyncServer::setVersionRefused(bool refused) {
    QMutexLocker lock(&m_state->mutex);
    m_state->versionRefused = refused;
}

void LoopbackSyncServer::setLibraryProcessing(bool processing) {
    QMutexLocker lock(&m_state->mutex);
    m_state->libraryProcessing = processing;
}

void LoopbackSyncServer::setUnderMaintenance(bool maintenance) {
    QMutexLocker lock(&m_state->mutex);
    m_state->maintenance = maintenance;
}

void LoopbackSyncServer::setStallObserver(std::function<void()> observer) {
    QMutexLocker lock(&m_state->mutex);
    m_state->stallObserver = std::move(observer);
}

int LoopbackSyncServer::heldAnswerCount() const {
    QMutexLocker lock(&m_state->mutex);
    return static_cast<int>(m_state->heldAnswers.size());
}

void LoopbackSyncServer::releaseHeldAnswers() {
    QList<std::function<void()>> held;
    {
        QMutexLocker lock(&m_state->mutex);
        // Swapped out under the lock, so answers held later wait for the next release.
        held.swap(m_state->heldAnswers);
    }
    // Runs the sends on the server thread, which owns the sockets. The call blocks, so it must not
    // be made from that thread.
    QMetaObject::invokeMethod(
        m_listener,
        [held] {
            for (const auto& send : held) send();
        },
        Qt::BlockingQueuedConnection);
}

// Returns a copy, so tests can read it while the server keeps recording.
QList<LoopbackSyncServer::RecordedRequest> LoopbackSyncServer::requests() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

void LoopbackSyncServer::clearRequests() {
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
}

QList<QByteArray> LoopbackSyncServer::abortedRequests() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->abortedPaths;
}

qint64 LoopbackSyncServer::lastAnswerSize() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->lastAnswerSize;
}

// Returns a copy; an unknown user gives a default-constructed store.
SyncRecordStore LoopbackSyncServer::store(const QString& username) const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->stores.value(username);
}

// Adds or replaces a user's store; an account is needed before its records can be served.
void LoopbackSyncServer::setStore(const QString& username, const SyncRecordStore& store) {
    QMutexLocker lock(&m_state->mutex);
    m_state->stores.insert(username, store);
}

}  // namespace synctest
