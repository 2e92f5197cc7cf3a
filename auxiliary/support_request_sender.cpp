/*
 * Prepares and uploads support requests away from the calling thread. prepare gathers the chosen
 * files and packs the library through prepareForm, collects what could not be made as failures,
 * and reports the result through prepared. upload posts a form and reports through finished. Both
 * go through p_runAside, which marks the sender as sending until the outcome comes back on the
 * application object's thread.
 */
#include "auxiliary/support_request_sender.h"

#include "auxiliary/support_library_archive.h"
#include "platform/base/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Two minutes with no data moving aborts the transfer, which then counts as a failed send.
constexpr int kTransferTimeoutMilliseconds = 120000;

// A file that cannot be read (no log yet, say) is left out and named among the failures.
void attachFile(TDPreparedSupportRequest& request, TDSupportAttachmentKind kind, const QString& path,
                const QString& fieldName, const QString& fileName) {
    QFile file(path);
    // An empty path means there is no such file yet, so it gets its own reason rather than the
    // cannot-be-read one.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        logWithLevel(TDLogWarning, "WARNING", "Support request: could not read '%@'", path);
        const QString reason =
            path.isEmpty() ? QCoreApplication::translate("TDSupportRequestSender", "There is none yet.")
                           : QCoreApplication::translate("TDSupportRequestSender", "%1 cannot be read.")
                                 .arg(QFileInfo(path).fileName());
        request.failures.append({kind, path, reason});
        return;
    }
    // The whole file is read into memory here; nothing leaves until upload.
    request.form.attachments.append({fieldName, fileName, file.readAll()});
}

// Runs on the worker thread. The network manager lives there and a local event loop waits for the
// reply, so the thread blocks until the reply finishes or times out.
bool postForm(const QUrl& endpoint, const TDSupportForm& form, const QList<QSslCertificate>& trusted) {
    QNetworkAccessManager network;
    QNetworkRequest request(endpoint);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader,
        QStringLiteral("multipart/form-data; boundary=%1").arg(QString::fromLatin1(TDSupportFormBoundary)));
    request.setRawHeader("User-Agent", "TDSupportEmail");
    request.setRawHeader("X-From-Email", form.replyTo.toUtf8());
    request.setTransferTimeout(kTransferTimeoutMilliseconds);
    // The extra certificates are added to the default ones, not put in their place. No SSL error
    // is ignored, so an untrusted server fails the send.
    if (!trusted.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(trusted);
        request.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = network.post(request, TDSupportFormBody(form));
    QEventLoop waiting;
    QObject::connect(reply, &QNetworkReply::finished, &waiting, &QEventLoop::quit);
    waiting.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (failed) logWithLevel(TDLogError, "ERROR", "Support request not sent: %@", reply->errorString());
    // A transport error fails the send whatever status and body came back.
    const bool sent = TDIsSupportReplySuccess(status, failed, reply->readAll());
    // The reply belongs to this thread's manager and is deleted here, before the manager goes.
    delete reply;
    return sent;
}

}  // namespace

TDSupportRequestSender::TDSupportRequestSender(QObject* parent) : QObject(parent) {
}

TDPreparedSupportRequest TDSupportRequestSender::prepareForm(const TDSupportRequestChoices& choices) {
    // Starts from the person's form. The attachments made here follow in a fixed order:
    // preferences, library, log, then the additional files.
    TDPreparedSupportRequest request{choices.form, {}};
    if (choices.sendSystemInformation) request.form.systemInformation = TDSupportSystemInformation();
    if (choices.sendPreferencesFile)
        attachFile(request, TDSupportAttachmentKind::PreferencesFile, choices.preferencesPath,
                   QStringLiteral("prefFile"), QFileInfo(choices.preferencesPath).fileName());
    if (choices.sendLibrary) {
        // The archive is packed in a temporary folder that is removed when this block ends; only
        // its bytes are kept.
        QTemporaryDir folder;
        const Result<QByteArray> library =
            TDPackSupportLibrary(choices.libraryPath, choices.anonymizeLibrary, folder.path());
        if (library.ok()) {
            request.form.attachments.append(
                {QStringLiteral("library"), QStringLiteral("library.tgz"), *library});
        } else {
            logWithLevel(TDLogError, "ERROR", "Support request without the library: %@",
                         library.error().description);
            request.failures.append(
                {TDSupportAttachmentKind::Library, choices.libraryPath, library.error().description});
        }
    }
    if (choices.sendApplicationLog)
        attachFile(request, TDSupportAttachmentKind::ApplicationLog, choices.logPath,
                   QStringLiteral("logFile"), QStringLiteral("log.txt"));
    for (const QString& path : choices.additionalPaths)
        attachFile(request, TDSupportAttachmentKind::Additional, path, QStringLiteral("additionalFile"),
                   QFileInfo(path).fileName());
    return request;
}

template <typename Outcome>
void TDSupportRequestSender::p_runAside(std::function<Outcome()> work, std::function<void(Outcome)> done) {
    // Set here on the calling thread; it is cleared only when the outcome is delivered.
    m_sending = true;
    QPointer<TDSupportRequestSender> self(this);
    // The thread's function holds work and done. self is a guarded pointer, so a sender destroyed
    // in the meantime is noticed before done runs.
    QThread* thread = QThread::create([self, work = std::move(work), done = std::move(done)] {
        Outcome outcome = work();
        // Queued to the application object, so done runs on that object's thread, not on the
        // worker's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, outcome = std::move(outcome)] {
                if (!self) return;
                self->m_sending = false;
                done(outcome);
            },
            Qt::QueuedConnection);
    });
    // The thread deletes itself once the work returns; nothing keeps it or waits on it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TDSupportRequestSender::prepare(const TDSupportRequestChoices& choices) {
    p_runAside<TDPreparedSupportRequest>(
        [choices] { return prepareForm(choices); },
        [this](const TDPreparedSupportRequest& request) { Q_EMIT prepared(request); });
}

void TDSupportRequestSender::upload(const QUrl& endpoint, const TDSupportForm& form) {
    // Copied before the thread starts, so a later setExtraTrustedCertificates affects only later
    // sends.
    const QList<QSslCertificate> trusted = m_trusted;
    p_runAside<bool>([endpoint, form, trusted] { return postForm(endpoint, form, trusted); },
                     [this](bool sent) { Q_EMIT finished(sent); });
}
