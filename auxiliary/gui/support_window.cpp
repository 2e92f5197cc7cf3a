/*
 * A support request form: a reply address, a subject, a message and attachment boxes, sent in two
 * steps through a sender it owns. send checks the form, stores the reply address, gathers the
 * boxes into choices and asks the sender to prepare them. The prepared signal comes back to
 * p_prepared, which may ask about missing attachments, reads the endpoint again and uploads. The
 * finished signal comes back to p_finished, which reports the result. The endpoint setting decides
 * whether the Send button is enabled and the notice shown, and both follow changes to that setting
 * while the window is open. open may be called again on a window that is already showing, and
 * closing returns the focus to the window that was active before.
 */
#include "auxiliary/gui/support_window.h"
#include "auxiliary/gui/previous_window.h"

#include "auxiliary/support_attachments.h"
#include "auxiliary/support_request_sender.h"
#include "controls/gui/accessible_role.h"
#include "foundation/alert.h"
#include "foundation/log_files.h"
#include "platform/defaults/user_defaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// With no buttons given, the alert has a single translated OK. Callers compare runModal's answer
// with 0 for the first button.
TDAlert alert(const QString& message, const QString& information, const QStringList& buttons = {}) {
    TDAlert made;
    made.messageText = message;
    made.informativeText = information;
    made.buttons =
        buttons.isEmpty() ? QStringList{QCoreApplication::translate("TDSupportWindow", "OK")} : buttons;
    return made;
}

// The message takes pasted text as text. Qt's own reading of a paste asks for the first form the data
// offers without asking whether there is one, and a clipboard whose owner has gone offers none.
class SupportMessageField final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Only text is taken. A null source, or one that offers no text, inserts nothing, so rich
    // content and images in a paste are dropped.
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) insertPlainText(source->text());
    }
};

}  // namespace

// Each widget has this window as its parent. m_attachmentBoxes has none until the main layout
// below adds it.
TDSupportWindow::TDSupportWindow(TDSupportWindowContext context)
    : m_context(std::move(context)),
      m_sender(new TDSupportRequestSender(this)),
      m_replyTo(new QLineEdit(this)),
      m_subject(new QLineEdit(this)),
      m_body(new SupportMessageField(this)),
      m_attachmentBoxes(new QVBoxLayout),
      m_endpointNotice(new QLabel(this)),
      m_send(new QPushButton(tr("Send"), this)) {
    setWindowTitle(tr("Contact Support"));
    setWindowFlag(Qt::Window);
    // A form to fill in and send: read as a dialog, not as a plain grouping.
    TDSetAccessibleRole(this, QAccessible::Dialog);
    m_replyTo->setObjectName(QStringLiteral("replyTo"));
    m_replyTo->setPlaceholderText(tr("you@example.org"));
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setPlaceholderText(tr("Ordello Support Request"));
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAccessibleName(tr("Message"));
    m_body->setTabChangesFocus(true);
    m_body->setPlaceholderText(tr("What happened, and what did you expect?"));
    m_attachmentBoxes->setSpacing(2);
    // The fixed boxes are added in this order, so they show in this order above any additional
    // boxes that open adds later.
    m_systemInformation = p_attachmentBox(QStringLiteral("sendSystemInformation"));
    m_systemInformation->setText(TDSupportAttachmentLabel(TDSupportAttachmentKind::SystemInformation));
    m_preferencesFile = p_attachmentBox(QStringLiteral("sendPreferencesFile"));
    m_preferencesFile->setText(TDSupportAttachmentLabel(TDSupportAttachmentKind::PreferencesFile));
    m_applicationLog = p_attachmentBox(QStringLiteral("sendApplicationLog"));
    m_applicationLog->setText(TDSupportAttachmentLabel(TDSupportAttachmentKind::ApplicationLog));
    m_library = p_attachmentBox(QStringLiteral("sendLibrary"));
    m_library->setText(TDSupportAttachmentLabel(TDSupportAttachmentKind::Library));
    // The library box starts unchecked; checking it goes through setSendLibrary, which asks
    // whether to anonymize.
    for (QCheckBox* box : {m_systemInformation, m_preferencesFile, m_applicationLog}) box->setChecked(true);
    // This connects clicked, not toggled, so the setChecked call inside setSendLibrary does not
    // call it again; only a person's click asks the question.
    connect(m_library, &QCheckBox::clicked, this, &TDSupportWindow::setSendLibrary);
    m_endpointNotice->setObjectName(QStringLiteral("endpointNotice"));
    m_endpointNotice->setWordWrap(true);
    m_endpointNotice->setContentsMargins(0, 0, 0, 6);
    m_endpointNotice->setText(
        tr("<b>No support address is configured.</b> Support requests go to the HTTPS address in the "
           "setting \"%1\", which holds none: nothing can be sent from here.")
            .arg(TDSupportRequestURLKey));
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &TDSupportWindow::send);
    // Return in a field, or Ctrl+Return anywhere, sends as the default button would in a dialog.
    for (QLineEdit* field : {m_replyTo, m_subject})
        connect(field, &QLineEdit::returnPressed, this, &TDSupportWindow::send);
    auto* sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(sendShortcut, &QShortcut::activated, this, &TDSupportWindow::send);
    // prepare ends in p_prepared, and upload ends in p_finished.
    connect(m_sender, &TDSupportRequestSender::prepared, this, &TDSupportWindow::p_prepared);
    connect(m_sender, &TDSupportRequestSender::finished, this, &TDSupportWindow::p_finished);
    // Only the endpoint key matters here; a change to it updates the notice and the Send button at
    // once.
    connect(&m_context.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == TDSupportRequestURLKey) p_showEndpoint();
    });

    auto* form = new QFormLayout;
    form->addRow(tr("Your email:"), m_replyTo);
    form->addRow(tr("Subject:"), m_subject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_endpointNotice);
    layout->addLayout(form);
    layout->addWidget(m_body, 1);
    layout->addWidget(new QLabel(tr("Attach:"), this));
    layout->addLayout(m_attachmentBoxes);
    layout->addLayout(buttons);
    resize(620, 480);
    p_showEndpoint();
}

// The box has a name but no text; callers set its label. Each call adds it below the boxes added
// before.
QCheckBox* TDSupportWindow::p_attachmentBox(const QString& name) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    m_attachmentBoxes->addWidget(box);
    return box;
}

// The endpoint is read from the settings on each call, so the answer follows the setting without a
// cached copy.
bool TDSupportWindow::canSend() const {
    return TDSupportEndpoint(m_context.defaults).isValid();
}

void TDSupportWindow::p_showEndpoint() {
    m_endpointNotice->setVisible(!canSend());
    m_send->setEnabled(canSend());
}

// Returns early when availability has not changed, so a log box the person unchecked keeps that
// state on a later open. When it does change, the check follows: a log that appears is checked,
// and a missing one is unchecked and labelled as none yet.
void TDSupportWindow::p_showLogAvailability() {
    const bool hasLog = !latestLogFilePath().isEmpty();
    if (hasLog == m_applicationLog->isEnabled()) return;
    m_applicationLog->setEnabled(hasLog);
    m_applicationLog->setChecked(hasLog);
    m_applicationLog->setText(
        hasLog ? TDSupportAttachmentLabel(TDSupportAttachmentKind::ApplicationLog)
               : tr("%1: none yet").arg(TDSupportAttachmentTitle(TDSupportAttachmentKind::ApplicationLog)));
}

TDSupportWindow::~TDSupportWindow() = default;

// Every call updates the recipient, adds new attachment boxes and refreshes the endpoint and log
// state. Only a window that was hidden gets centred, filled from the stored reply address and told
// which window to return to.
void TDSupportWindow::open(const QList<TDAdditionalAttachment>& additional, const QString& recipient) {
    m_recipient = recipient;
    setWindowTitle(recipient.isEmpty() ? tr("Contact Support") : tr("Contact Support: %1").arg(recipient));
    // The label is made on the first call and put at index 0, above the endpoint notice. After
    // that, calls only change its text and visibility.
    if (!m_recipientLabel) {
        m_recipientLabel = new QLabel(this);
        m_recipientLabel->setObjectName(QStringLiteral("recipient"));
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_recipientLabel);
    }
    m_recipientLabel->setText(tr("To: %1").arg(recipient));
    m_recipientLabel->setVisible(!recipient.isEmpty());
    // Additional attachments are keyed by path. A path offered by an earlier open keeps its box
    // and that box's check, and a new path gets a checked box with the path as its tooltip.
    // Nothing here removes boxes.
    for (const TDAdditionalAttachment& attachment : additional) {
        const bool offered = std::any_of(m_additional.cbegin(), m_additional.cend(),
                                         [&](const auto& box) { return box.first == attachment.path; });
        if (offered) continue;
        auto* box = new QCheckBox(attachment.label, this);
        box->setChecked(true);
        box->setToolTip(attachment.path);
        m_attachmentBoxes->addWidget(box);
        m_additional.append({attachment.path, box});
    }
    p_showEndpoint();
    p_showLogAvailability();
    if (!isVisible()) {
        // An address already typed stays; only an empty field takes the stored one.
        if (m_replyTo->text().isEmpty()) m_replyTo->setText(m_context.defaults.string(TDSupportReplyToKey));
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
        // Taken only while hidden, so opening a window that is already showing does not make
        // closeEvent return to that window itself.
        m_previousWindow = TDWindowBefore(this);
    }
    show();
    raise();
    activateWindow();
    (m_replyTo->text().isEmpty() ? static_cast<QWidget*>(m_replyTo) : m_subject)->setFocus();
}

// Checking asks the question: answer 0 (Anonymize) sets the flag, and any other answer clears it.
// Unchecking keeps the earlier answer, but the label says anonymized only when both are true; for
// example, checking and then answering 1 gives the plain label.
void TDSupportWindow::setSendLibrary(bool send) {
    m_library->setChecked(send);
    if (send) {
        const int answer = m_context.prompter.runModal(alert(
            tr("Anonymize library?"),
            tr("We can anonymize your library by substituting data with random text. We also replace any "
               "links or images in your notes with placeholders."),
            {tr("Anonymize"), tr("Send As Is")}));
        m_anonymizeLibrary = answer == 0;
    }
    m_library->setText(
        TDSupportAttachmentLabel(TDSupportAttachmentKind::Library, send && m_anonymizeLibrary));
}

// The trimmed address is written back into the field, and a blank subject is filled in before the
// address is checked. Both edits stay when the check fails and the alert shows.
void TDSupportWindow::send() {
    // The window says why nothing can be sent; Return in a field does no more than the disabled button.
    if (m_sender->isSending() || !canSend()) return;
    const QString replyTo = m_replyTo->text().trimmed();
    m_replyTo->setText(replyTo);
    if (m_subject->text().trimmed().isEmpty())
        m_subject->setText(tr("%1 Support Request").arg(QStringLiteral("Ordello")));
    if (!TDIsValidSupportEmailAddress(replyTo)) {
        m_context.prompter.runModal(alert(tr("A valid email address is needed"), QString()));
        return;
    }
    // Stored only after the check, so an invalid address never replaces the stored one.
    m_context.defaults.setValue(TDSupportReplyToKey, replyTo);
    TDSupportRequestChoices choices;
    // Starts from TDMakeSupportForm's form, then sets the three typed fields on it.
    choices.form = TDMakeSupportForm();
    choices.form.replyTo = replyTo;
    choices.form.subject = m_subject->text();
    choices.form.message = m_body->toPlainText();
    choices.sendSystemInformation = m_systemInformation->isChecked();
    choices.sendPreferencesFile = m_preferencesFile->isChecked();
    choices.sendApplicationLog = m_applicationLog->isChecked();
    choices.sendLibrary = m_library->isChecked();
    choices.anonymizeLibrary = m_anonymizeLibrary;
    choices.preferencesPath = m_context.defaults.filePath();
    choices.logPath = latestLogFilePath();
    // Only checked additional boxes send their paths.
    for (const auto& [path, box] : m_additional)
        if (box->isChecked()) choices.additionalPaths << path;
    // libraryPath is optional; without it the library path is empty.
    choices.libraryPath = m_context.libraryPath ? m_context.libraryPath() : QString();
    // Written out before preparing, so the settings file at preferencesPath holds current values,
    // the reply address just stored among them.
    m_context.defaults.synchronize();
    p_showProgress(tr("Preparing the attachments…"));
    m_sender->prepare(choices);
}

// One dialog serves both steps. It is made on first use with no cancel button, a 0 to 0 range that
// shows as busy, and a minimum duration of 0 so it appears at once; later calls change only its
// label.
void TDSupportWindow::p_showProgress(const QString& text) {
    if (!m_progress) {
        m_progress = new QProgressDialog(text, QString(), 0, 0, this);
        m_progress->setObjectName(QStringLiteral("progressSheet"));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
    }
    m_progress->setLabelText(text);
    m_progress->show();
}

// Does nothing when there is no dialog, so both signal handlers can call it. Clearing the pointer
// makes the next p_showProgress create a new dialog.
void TDSupportWindow::p_endProgress() {
    if (!m_progress) return;
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;
    // The form gets the keyboard back, whatever the window manager does after the dialog.
    if (isVisible()) activateWindow();
}

// When attachments failed, the progress ends and the person sees what is missing. An additional
// attachment is named by its box's label, not the general title. Any answer but the first drops
// the request and leaves the form as it was. Otherwise the endpoint is read again and the upload
// starts with a new progress label.
void TDSupportWindow::p_prepared(const TDPreparedSupportRequest& request) {
    if (!request.failures.isEmpty()) {
        p_endProgress();
        QList<std::pair<QString, QString>> missing;
        for (const TDSupportAttachmentFailure& failure : request.failures) {
            QString title = TDSupportAttachmentTitle(failure.kind);
            for (const auto& [path, box] : m_additional)
                if (failure.kind == TDSupportAttachmentKind::Additional && path == failure.path)
                    title = box->text();
            missing.append({title, failure.reason});
        }
        if (m_context.prompter.runModal(TDMissingSupportAttachmentsAlert(missing)) != 0) return;
    }
    // The endpoint may have gone from the settings while the attachments were made.
    const QUrl endpoint = TDSupportEndpoint(m_context.defaults);
    // Ends without an alert; the settings signal has already shown the notice that says why.
    if (!endpoint.isValid()) {
        p_endProgress();
        return;
    }
    p_showProgress(tr("Sending…"));
    m_sender->upload(endpoint, request.form);
}

// On success, confirms, emits sendFinished(true) and closes. On failure, the window stays open
// with its content so the person can try again. If the support address setting is empty, the
// message leaves out the sentence that gives an address.
void TDSupportWindow::p_finished(bool sent) {
    p_endProgress();
    if (sent) {
        m_context.prompter.runModal(alert(tr("Message Sent"), tr("We will contact you shortly.")));
        Q_EMIT sendFinished(true);
        close();
        return;
    }
    const QString address = p_supportAddress();
    QString text = tr("An error occured while sending email. Check your internet connection and try again.");
    text += QStringLiteral("\n\n") +
            (address.isEmpty() ? tr("If the problem persists, send us an email.")
                               : tr("If the problem persists, send us an email to %1.").arg(address));
    m_context.prompter.runModal(alert(tr("Failed to send message"), text));
    Q_EMIT sendFinished(false);
}

QString TDSupportWindow::p_supportAddress() const {
    return m_context.defaults.string(TDSupportEmailAddressKey);
}

// After the base handling, the keyboard goes back to the window that open recorded.
void TDSupportWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    TDActivateAgain(m_previousWindow);
}

// While a request is being sent, Escape goes to QWidget like any other key, so the window stays
// open until the sender finishes.
void TDSupportWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_sender->isSending()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
