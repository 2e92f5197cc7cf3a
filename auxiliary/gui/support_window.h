#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QVBoxLayout;
class TDAlertPrompter;
class TDSupportRequestSender;
struct TDPreparedSupportRequest;

namespace platform {
class UserDefaults;
}

// What the support window works with; all outlive it.
struct TDSupportWindowContext {
    platform::UserDefaults& defaults;
    TDAlertPrompter& prompter;
    // The open library's package; empty when none is open.
    std::function<QString()> libraryPath;
};

// A file offered beside the usual attachments, ticked, in a box of its own with this label.
struct TDAdditionalAttachment {
    QString path;
    QString label;
};

// The support request window: the reply-to address (remembered in the settings), a subject, the message
// and what to attach, each box saying what it sends. The attachments are made first, behind a progress
// dialog, and any that could not be made is named before anything is sent; then the form goes as one
// upload; "Message Sent" closes the window, a failure leaves the form as it was. Without a configured
// endpoint the window says so from the start and Send stays disabled: nothing leaves the machine.
class TDSupportWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TDSupportWindow(TDSupportWindowContext context);
    ~TDSupportWindow() override;

    // Centres the window and shows it, the reply-to address taken from the settings, with a box for each
    // additional attachment it does not offer yet; addressed to the recipient a support link named
    // (shown in the title), or to the maker's support.
    void open(const QList<TDAdditionalAttachment>& additional = {}, const QString& recipient = {});
    const QString& recipient() const { return m_recipient; }
    // Checks the address, makes the attachments and sends; see the class comment.
    void send();
    // Ticking the library asks whether to anonymise it.
    void setSendLibrary(bool send);

    TDSupportRequestSender& sender() const { return *m_sender; }
    QLineEdit& replyToField() const { return *m_replyTo; }
    QLineEdit& subjectField() const { return *m_subject; }
    QPlainTextEdit& bodyField() const { return *m_body; }
    bool anonymizeLibrary() const { return m_anonymizeLibrary; }
    // The configured endpoint is usable: Send is offered.
    bool canSend() const;

Q_SIGNALS:
    // The upload has ended and its outcome was shown.
    void sendFinished(bool sent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckBox* p_attachmentBox(const QString& name);
    // Shows whether requests can go anywhere, and offers Send only then.
    void p_showEndpoint();
    // The log box offers the newest log, when there is one.
    void p_showLogAvailability();
    void p_showProgress(const QString& text);
    void p_endProgress();
    void p_prepared(const TDPreparedSupportRequest& request);
    void p_finished(bool sent);
    QString p_supportAddress() const;

    TDSupportWindowContext m_context;
    TDSupportRequestSender* m_sender;
    QLineEdit* m_replyTo;
    QLineEdit* m_subject;
    QPlainTextEdit* m_body;
    QCheckBox* m_systemInformation;
    QCheckBox* m_preferencesFile;
    QCheckBox* m_applicationLog;
    QCheckBox* m_library;
    QVBoxLayout* m_attachmentBoxes;
    QList<std::pair<QString, QCheckBox*>> m_additional;
    QLabel* m_endpointNotice;
    QPushButton* m_send;
    QProgressDialog* m_progress = nullptr;
    bool m_anonymizeLibrary = false;
    QString m_recipient;
    // Made at the first opening; shown while a support link's address is the recipient.
    QLabel* m_recipientLabel = nullptr;
    // The window that was active before this one opened; it gets the keyboard back at the close.
    QPointer<QWidget> m_previousWindow;
};
