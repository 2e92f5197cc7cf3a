#pragma once

#include "auxiliary/support_attachments.h"
#include "auxiliary/support_request.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the person chose to send besides the form's text.
struct TDSupportRequestChoices {
    TDSupportForm form;
    bool sendSystemInformation = true;
    bool sendPreferencesFile = true;
    bool sendApplicationLog = true;
    bool sendLibrary = false;
    bool anonymizeLibrary = false;
    QString preferencesPath;
    QString logPath;
    QString libraryPath;
    // Files the window was opened with (the log of a run that quit unexpectedly), sent after the log
    // under their own names.
    QStringList additionalPaths;
};

// The form with the attachments that could be made, and those chosen that could not.
struct TDPreparedSupportRequest {
    TDSupportForm form;
    QList<TDSupportAttachmentFailure> failures;
};

// Sends support requests in two steps, each on a thread of its own with its outcome coming back on the
// sender's thread: preparing gathers the attachments and packs the library, so that what could not be
// made is known before anything leaves; uploading sends the form over HTTPS, where certificate errors
// fail the send, never ignored.
class TDSupportRequestSender final : public QObject {
    Q_OBJECT
public:
    explicit TDSupportRequestSender(QObject* parent = nullptr);

    // Certificates trusted beside the system's (a test's own server).
    void setExtraTrustedCertificates(const QList<QSslCertificate>& certificates) { m_trusted = certificates; }
    // One step at a time; `prepared` follows.
    void prepare(const TDSupportRequestChoices& choices);
    // `endpoint` must be valid; `finished` follows.
    void upload(const QUrl& endpoint, const TDSupportForm& form);
    // Preparing or uploading.
    bool isSending() const { return m_sending; }

    // The form with its attachments, as the preparing thread builds it.
    static TDPreparedSupportRequest prepareForm(const TDSupportRequestChoices& choices);

Q_SIGNALS:
    void prepared(const TDPreparedSupportRequest& request);
    void finished(bool sent);

private:
    // Runs `work` on a thread of its own and `done` with its outcome here, unless the sender has gone.
    template <typename Outcome>
    void p_runAside(std::function<Outcome()> work, std::function<void(Outcome)> done);

    QList<QSslCertificate> m_trusted;
    bool m_sending = false;
};
