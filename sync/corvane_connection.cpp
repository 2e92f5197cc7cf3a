/*
 * Sends requests to the sync service from the calling thread and turns their outcomes into
 * answers. send() makes one attempt: it refuses bad or disallowed URLs, builds a locked-down
 * request, and waits in a local event loop that ends on completion, an idle time-out, a cancel, or
 * a body over the cap, then inflates gzip. responseDictionary() wraps send() with one retry on the
 * alternate base URL, error mapping, wire logging and JSON parsing. While send() waits, closures
 * and the waiting reply are published so that timeOutWaitingRequest() and abortWaitingRequest()
 * can end it; they are cleared before send() returns.
 */
#include "sync/corvane_connection.h"

#include "foundation/data_additions.h"
#include "foundation/paths.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_trust.h"
#include "sync/corvane_wire_log.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Longest delay before a cancel is noticed when abortWaitingRequest() is not called.
constexpr int kCancelPollMilliseconds = 50;

// "localhost" is matched by name; any other host must parse as an IP address, so a host name other
// than localhost never counts as loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Failures of the transfer itself, as opposed to HTTP statuses that Qt also reports as errors. Qt
// reports some client errors (400 among them) in its protocol range: with a status, they are the
// server's answer.
bool isConnectionLevel(QNetworkReply::NetworkError error, int status) {
    const int code = error;
    // Protocol-range codes count as transfer failures only when no HTTP status came back; with a
    // status the server did answer, and the status mapping decides.
    if (code >= 300 && code < 400) return status == 0;
    // Codes 1 to 199 and UnknownNetworkError always count; every other code (such as the proxy or
    // content ranges) is left to the status.
    return (code >= 1 && code < 200) || code == QNetworkReply::UnknownNetworkError;
}

// Redirects are not followed, caches and cookies are bypassed, credentials are not reused, and
// HTTP/2 is off, so the request carries only what the caller put on it.
QNetworkRequest networkRequest(const TDCorvaneRequest& request, const QSslConfiguration& trust) {
    QNetworkRequest result(request.url);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The caller's headers go first, so the Accept-Encoding set next replaces any value they gave.
    for (const auto& [name, value] : request.headers) result.setRawHeader(name, value);
    // Asked for here, so Qt leaves inflating to us and its cap.
    result.setRawHeader("Accept-Encoding", "gzip");
    // The trust configuration is applied only to HTTPS; plain HTTP reaches only loopback after
    // p_refusedBeforeConnecting.
    if (request.url.scheme() == QStringLiteral("https")) result.setSslConfiguration(trust);
    return result;
}

}  // namespace

TDCorvaneConnection::Options TDCorvaneConnection::standardOptions(const platform::UserDefaults& defaults) {
    Options options;
    options.urls = TDCorvaneServiceURLs::fromDefaults(defaults);
    // The service anchors come from the text stored under the defaults key and are added to the
    // bundled ones.
    options.extraAnchors =
        corvaneBundledAnchors() +
        corvaneServiceAnchors(defaults.string(QStringLiteral("corvaneSyncServiceCertificates")));
    return options;
}

TDCorvaneConnection::TDCorvaneConnection(Options options, std::function<bool()> isCancelled)
    : m_options(std::move(options)), m_isCancelled(std::move(isCancelled)) {
}

TDCorvaneConnection::~TDCorvaneConnection() = default;

std::optional<TDError> TDCorvaneConnection::p_refusedBeforeConnecting(const QUrl& url) const {
    const QString text = url.toString();
    // Checked in order: a malformed URL or one without a host, then a non-loopback host while
    // testing, then the scheme.
    if (!url.isValid() || url.host().isEmpty())
        return corvaneConnectionError(TDConnectionFailed, QStringLiteral("The URL is not valid."), text);
    const bool loopback = isLoopbackHost(url.host());
    if (isRunningUnitTests() && !loopback)
        return corvaneConnectionError(TDConnectionNotAllowed,
                                      QStringLiteral("Only this machine is contacted while testing."), text);
    // Plain HTTP only to a development server on this machine.
    if (url.scheme() != QStringLiteral("https") && !(url.scheme() == QStringLiteral("http") && loopback))
        return corvaneConnectionError(TDConnectionNotAllowed,
                                      QStringLiteral("The sync service is reached over HTTPS only."), text);
    return std::nullopt;
}

TDCorvaneExchange TDCorvaneConnection::send(const TDCorvaneRequest& request) {
    TDCorvaneExchange exchange;
    exchange.url = request.url;
    const QString urlText = request.url.toString();
    logWithLevel(TDLogDebug, "DEBUG", "Sending request to %@", urlText);
    if (auto refused = p_refusedBeforeConnecting(request.url)) {
        exchange.connectionError = refused;
        return exchange;
    }
    if (m_wireLog) {
        const QByteArray authorization = request.header("Authorization");
        // The Basic credential after its six-character prefix is handed to the wire log as a
        // secret before anything is sent, so it can be masked in what is logged.
        if (authorization.startsWith("Basic "))
            m_wireLog->addSecret(QString::fromLatin1(authorization.mid(6)));
    }
    if (!m_manager) {
        // Made on the first send, on the thread that sends; replies are not auto-deleted because
        // send() owns each through a unique_ptr.
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setAutoDeleteReplies(false);
    }
    static thread_local std::optional<QSslConfiguration> trust;
    static thread_local QList<QSslCertificate> trustAnchors;
    // The trust configuration is cached per thread and rebuilt only when the anchors differ from
    // those it was built from.
    if (!trust || trustAnchors != m_options.extraAnchors) {
        trust = corvaneTrustConfiguration(m_options.extraAnchors);
        trustAnchors = m_options.extraAnchors;
    }

    std::unique_ptr<QNetworkReply> reply(
        m_manager->sendCustomRequest(networkRequest(request, *trust), request.method, request.body));
    QByteArray raw;
    bool timedOut = false;
    bool cancelled = false;
    bool tooLarge = false;
    QEventLoop loop;
    // The idle timer restarts on every readyRead and uploadProgress, so the time-out measures
    // silence, not the length of the whole transfer.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(m_options.timeoutMilliseconds);
    QTimer cancelPoll;
    cancelPoll.setInterval(kCancelPollMilliseconds);
    QNetworkReply* r = reply.get();
    // The flag records why the reply was aborted; the flags are checked before the reply's own
    // error, which the abort also sets.
    const auto refuse = [&](bool& flag) {
        flag = true;
        r->abort();
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the cap is refused before any of the body is read.
        if (length.isValid() && length.toLongLong() > kCorvaneMaximumAnswerSize) refuse(tooLarge);
    });
    QObject::connect(r, &QNetworkReply::readyRead, &loop, [&] {
        raw += r->readAll();
        idle.start();
        // The running count also catches bodies with no or a wrong length; it caps the raw bytes,
        // and the inflated size is capped later.
        if (raw.size() > kCorvaneMaximumAnswerSize) refuse(tooLarge);
    });
    QObject::connect(r, &QNetworkReply::uploadProgress, &loop, [&] { idle.start(); });
    // Certificate errors are only logged, never ignored, so the handshake fails and is reported as
    // TDConnectionTrustFailed below.
    QObject::connect(r, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& error : errors) texts.append(error.errorString());
        logWithLevel(TDLogError, "ERROR", "Certificate validation failed: %@",
                     texts.join(QStringLiteral("; ")));
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { refuse(timedOut); });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (m_isCancelled && m_isCancelled()) refuse(cancelled);
    });
    idle.start();
    cancelPoll.start();
    // Both closures capture locals of this call by reference, which is why they are cleared before
    // send() returns.
    m_timeOutWaiting = [&] {
        if (!r->isFinished()) refuse(timedOut);
    };
    m_cancelWaiting = [&] {
        if (!r->isFinished()) refuse(cancelled);
    };
    {
        std::lock_guard lock(m_waitingMutex);
        // Published under the mutex so abortWaitingRequest() on another thread sees either this
        // reply or null.
        m_waitingReply = r;
    }
    // A cancel that came before the reply was known here is not missed.
    if (m_isCancelled && m_isCancelled()) refuse(cancelled);
    // The reply may have ended already, for example when refused just above; then the loop is not
    // entered.
    if (!r->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        std::lock_guard lock(m_waitingMutex);
        m_waitingReply = nullptr;
    }
    m_timeOutWaiting = nullptr;
    m_cancelWaiting = nullptr;
    // Collects bytes that arrived after the last readyRead; skipped when the reply was refused,
    // whose data is discarded.
    if (!tooLarge && !timedOut && !cancelled) raw += r->readAll();

    exchange.cancelled = cancelled;
    // A cancel outranks every other outcome and carries no error, then a time-out, then an
    // oversized body.
    if (cancelled) return exchange;
    if (timedOut) {
        exchange.connectionError =
            corvaneConnectionError(TDConnectionTimedOut, QStringLiteral("The request timed out."), urlText);
        return exchange;
    }
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        // The status is kept with an oversized body so the error can report what the server said.
        exchange.status = status;
        exchange.answerProblem = QStringLiteral("larger than 64 MiB");
        return exchange;
    }
    if (r->error() != QNetworkReply::NoError && isConnectionLevel(r->error(), status)) {
        // An answer cut short is no answer.
        const auto code = r->error() == QNetworkReply::SslHandshakeFailedError ? TDConnectionTrustFailed
                                                                               : TDConnectionFailed;
        exchange.connectionError = corvaneConnectionError(code, r->errorString(), urlText);
        return exchange;
    }
    exchange.status = status;
    // Inflated only when the server declares gzip and something came; the same cap applies to the
    // inflated size, and a too-large result is told apart from a broken stream.
    if (r->rawHeader("Content-Encoding").trimmed().compare("gzip", Qt::CaseInsensitive) == 0 &&
        !raw.isEmpty()) {
        auto inflated = gzipDecompressedData(raw, kCorvaneMaximumAnswerSize);
        if (!inflated) {
            exchange.answerProblem = inflated.error().code == TDDataErrorTooLarge
                                         ? QStringLiteral("larger than 64 MiB")
                                         : QStringLiteral("not a valid gzip stream");
            return exchange;
        }
        raw = std::move(*inflated);
    }
    exchange.body = std::move(raw);
    return exchange;
}

void TDCorvaneConnection::timeOutWaitingRequest() {
    // Set only while send() waits, so outside a wait this does nothing.
    if (m_timeOutWaiting) m_timeOutWaiting();
}

void TDCorvaneConnection::abortWaitingRequest() {
    std::lock_guard lock(m_waitingMutex);
    // Runs in the waiting loop, on the reply's thread; dropped with the reply when that has ended.
    if (m_waitingReply)
        QMetaObject::invokeMethod(
            m_waitingReply,
            [this] {
                if (m_cancelWaiting) m_cancelWaiting();
            },
            Qt::QueuedConnection);
}

bool TDCorvaneConnection::shouldRetryWithAlternateURL(const TDError& error) const {
    std::optional<TDError> connectionError = error;
    // An error of the communication domain is unwrapped to the connection error beneath it; only
    // its time-out qualifies.
    if (error.isInDomain(TDCorvaneErrorCommunication)) connectionError = underlyingError(error);
    if (!connectionError || !connectionError->isInDomain(TDConnectionTimedOut, TDConnectionErrorDomain))
        return false;
    const QString failing = connectionError->userInfo.value(TDFailingURLKey).toString();
    const QString& primary = m_options.urls.primary;
    const QString& alternate = m_options.urls.alternate;
    if (failing.isEmpty() || primary.isEmpty() || alternate.isEmpty() || primary == alternate) return false;
    return failing.startsWith(primary) && !failing.startsWith(alternate);
}

TDCorvaneRequest TDCorvaneConnection::requestOnAlternateURL(const TDCorvaneRequest& request) const {
    TDCorvaneRequest copy = request;
    const QString text = request.url.toString(QUrl::FullyEncoded);
    // Both sides are compared fully encoded so differences in percent-encoding do not defeat the
    // prefix match; a URL not under the primary is returned unchanged.
    const QString primary = QUrl(m_options.urls.primary).toString(QUrl::FullyEncoded);
    if (text.startsWith(primary))
        copy.url =
            QUrl(QUrl(m_options.urls.alternate).toString(QUrl::FullyEncoded) + text.mid(primary.size()),
                 QUrl::StrictMode);
    return copy;
}

Result<TDCorvaneAnswer> TDCorvaneConnection::responseDictionary(const TDCorvaneRequest& request,
                                                                platform::UserDefaults& defaults) {
    const auto cancelledError = [] {
        TDError error = TDError::make(TDConnectionCancelled, QStringLiteral("The request was cancelled."));
        error.domain = TDConnectionErrorDomain;
        return error;
    };
    TDCorvaneExchange exchange = send(request);
    if (exchange.cancelled) return cancelledError();
    // At most one retry; the second exchange replaces the first entirely, so its outcome is the
    // one mapped.
    if (exchange.connectionError && shouldRetryWithAlternateURL(*exchange.connectionError)) {
        logWithLevel(TDLogInfo, "INFO", "Retrying communication with Corvane through alternate URL…");
        exchange = send(requestOnAlternateURL(request));
        if (exchange.cancelled) return cancelledError();
        // Any HTTP status without a connection error counts as the alternate answering, and it
        // becomes the stored service URL with the time of the switch.
        if (exchange.status > 0 && !exchange.connectionError) {
            logWithLevel(TDLogInfo, "INFO", "Success through alternate URL");
            defaults.setValue(QStringLiteral("corvaneSyncServiceURL"), m_options.urls.alternate);
            defaults.setValue(QStringLiteral("corvaneSyncServiceAlternateURLSwitchOverDate"),
                              QDateTime::currentDateTimeUtc());
        }
    }
    const std::optional<TDError> error =
        corvaneErrorFromExchange(exchange.connectionError, exchange.status, exchange.body);
    // Logged before any error is returned, so failed responses appear in the wire log too.
    if (m_wireLog) {
        if (exchange.body.isEmpty())
            m_wireLog->log(QStringLiteral("Response %1").arg(exchange.status));
        else
            m_wireLog->log(
                QStringLiteral("Response %1: %2").arg(exchange.status).arg(QString::fromUtf8(exchange.body)));
    }
    if (error) return *error;
    // Checked after the mapped error, so an error from the status takes precedence over an
    // unusable body.
    if (exchange.answerProblem)
        return corvaneMalformedAnswerError(exchange.status, QStringLiteral("body"), *exchange.answerProblem);
    // Redirects are not followed, and an answer that only points elsewhere is of no use.
    if (exchange.status >= 300 && exchange.status != 304)
        return corvaneUnexpectedServerError(exchange.status);
    return TDCorvaneAnswer::fromBody(exchange.status, exchange.body);
}
