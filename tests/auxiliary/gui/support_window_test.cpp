/*
 * Drives the support window end to end against a local HTTPS server. Each test starts from the
 * fixture's filled form, triggers a send and checks three things: the alert the scripted prompter
 * recorded, whether the window is still visible, and what reached the server. The fixture points
 * the endpoint default at the server and makes the sender trust the server's test certificate.
 * sendAndWait waits for sendFinished and returns the last alert shown. Tests that expect no upload
 * instead let the event loop run once and check that the server's connection count is still zero.
 */
#include "auxiliary/gui/support_window.h"
#include "auxiliary/support_request.h"
#include "auxiliary/support_request_sender.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/test_environment.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

namespace {

// Reads a file from the support test data folder. A file that cannot be opened yields an empty
// array rather than an error.
QByteArray testData(const char* name) {
    QFile file(QDir(QStringLiteral(ORDELLO_TEST_DATA_DIR "/support")).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loopback HTTPS server that keeps each request and answers with the reply the test sets.
class LoopbackServer final : public QObject {
public:
    // Sets up TLS with the test certificate and key. On each notification it drains every pending
    // connection, since several can queue before the signal is handled. It then listens on any
    // free port of the loopback address.
    LoopbackServer() {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(testData("loopback.crt")));
        configuration.setPrivateKey(QSslKey(testData("loopback.key"), QSsl::Rsa));
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    // Built on each call from the port chosen by listen.
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Body sent back for every request. Tests change it before sending to see how the window
    // judges the answer.
    QByteArray reply = "OK thanks";
    // Each complete request, headers and body, exactly as received.
    QList<QByteArray> requests;
    // Counted on accept, before any byte is read, so a test can show that no connection was opened
    // at all.
    int connections = 0;

private:
    // Buffers a socket's bytes in a heap array shared by its two handlers. The readyRead handler
    // waits until the headers have ended and the body given by Content-Length has fully arrived.
    // It then records the request and answers once.
    void serve(QTcpSocket* socket) {
        ++connections;
        auto* received = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            // The blank line after the headers has not arrived yet, so keep buffering.
            if (headerEnd < 0) return;
            // Lowercased only so the header name matches in any case; the stored request keeps its
            // original case.
            const QByteArray headers = received->left(headerEnd).toLower();
            const qsizetype lengthAt = headers.indexOf("content-length:");
            // 15 is the length of "content-length:", and the value runs to the next CRLF. For
            // example, " 42" trims to 42. Without the header the body is taken as empty.
            const qsizetype length =
                lengthAt < 0 ? 0
                             : headers.mid(lengthAt + 15, headers.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                   .trimmed()
                                   .toLongLong();
            // Example: headers ending at offset 100 with a length of 42 need 146 bytes (100, plus
            // 4 for the blank line, plus 42) before the request counts as complete.
            if (received->size() < headerEnd + 4 + length) return;
            requests << *received;
            // Connection: close, followed by disconnectFromHost, ends the exchange after this one
            // request.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(reply.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply);
            socket->disconnectFromHost();
        });
        // Frees the buffer, and deletes the socket later because it is still emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
            delete received;
            socket->deleteLater();
        });
    }

    QSslServer m_server;
};

// Each test gets a new window and a new server. The endpoint default is set after the window
// exists, and the endpoint test shows that the window follows changes to that key while it is
// open.
class SupportWindowTest : public testsupport::TempFoldersTest {
protected:
    void SetUp() override {
        TempFoldersTest::SetUp();
        window = std::make_unique<TDSupportWindow>(TDSupportWindowContext{defaults(), prompter, {}});
        window->sender().setExtraTrustedCertificates({QSslCertificate(testData("loopback.crt"))});
        defaults().setValue(TDSupportRequestURLKey, server.url());
        defaults().setValue(TDSupportEmailAddressKey, QStringLiteral("help@example.org"));
        // Unticks every box so that no attachment goes with the form unless a test ticks one.
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) box->setChecked(false);
        window->open();
        // Padded with spaces; the first test expects the header and the remembered default to
        // carry it trimmed.
        window->replyToField().setText(QStringLiteral("  ann@example.org "));
        window->subjectField().setText(QStringLiteral("Tags"));
        window->bodyField().setPlainText(QStringLiteral("Hello"));
    }
    void TearDown() override {
        // The window goes before the base fixture's own teardown runs.
        window.reset();
        TempFoldersTest::TearDown();
    }
    // Sends and waits for the outcome; the alert shown.
    TDAlert sendAndWait() {
        // The spy exists before send, so a sendFinished emitted during send itself is still
        // caught. If no alert was shown, value() gives a default TDAlert, so the text checks fail
        // instead of crashing.
        QSignalSpy finished(window.get(), &TDSupportWindow::sendFinished);
        window->send();
        EXPECT_TRUE(finished.wait(60000));
        return prompter.shown.value(prompter.shown.size() - 1);
    }

    LoopbackServer server;
    testsupport::ScriptedAlertPrompter prompter;
    std::unique_ptr<TDSupportWindow> window;
};

TEST_F(SupportWindowTest, TheUploadIsTheFormByteForByteAndAnOKReplyClosesTheWindow) {
    const TDAlert shown = sendAndWait();
    EXPECT_EQ(shown.messageText, QStringLiteral("Message Sent"));
    EXPECT_EQ(shown.informativeText, QStringLiteral("We will contact you shortly."));
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    EXPECT_TRUE(request.startsWith("POST /bugsubmit/universal.php HTTP/1.1\r\n"));
    // Keeps the headers up to and including the last header's CRLF, so each check below can anchor
    // on "\r\n" on both sides, the last header included.
    const QByteArray headers = request.left(request.indexOf("\r\n\r\n") + 2);
    EXPECT_TRUE(headers.contains("\r\nContent-Type: multipart/form-data; boundary=0xKhTmLbOuNdArY\r\n"));
    EXPECT_TRUE(headers.contains("\r\nUser-Agent: TDSupportEmail\r\n"));
    EXPECT_TRUE(headers.contains("\r\nX-From-Email: ann@example.org\r\n"));
    // The expected body comes from TDSupportFormBody on a form holding the trimmed values, so the
    // upload must equal that formatter's output byte for byte.
    TDSupportForm form = TDMakeSupportForm();
    form.replyTo = QStringLiteral("ann@example.org");
    form.subject = QStringLiteral("Tags");
    form.message = QStringLiteral("Hello");
    EXPECT_EQ(request.mid(request.indexOf("\r\n\r\n") + 4), TDSupportFormBody(form));
    EXPECT_EQ(defaults().string(TDSupportReplyToKey), QStringLiteral("ann@example.org"))
        << "remembered, trimmed";
}

TEST_F(SupportWindowTest, AnyOtherReplyFailsAndKeepsTheForm) {
    // Each reply differs from the accepted one: wrong case, a bare prefix, or another word. All
    // three must count as failure.
    for (const QByteArray& reply : {QByteArray("ok thanks"), QByteArray("OK"), QByteArray("Error")}) {
        server.reply = reply;
        const TDAlert shown = sendAndWait();
        EXPECT_EQ(shown.messageText, QStringLiteral("Failed to send message")) << reply.constData();
        EXPECT_TRUE(shown.informativeText.endsWith(QStringLiteral("send us an email to help@example.org.")));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->bodyField().toPlainText(), QStringLiteral("Hello"));
    }
}

TEST_F(SupportWindowTest, ACertificateNotTrustedFailsTheSend) {
    // With no extra certificates, the loopback certificate is unknown to the sender.
    window->sender().setExtraTrustedCertificates({});
    const TDAlert shown = sendAndWait();
    EXPECT_EQ(shown.messageText, QStringLiteral("Failed to send message"));
    // A connection may be accepted, but the refused handshake means no request is ever completed.
    EXPECT_TRUE(server.requests.isEmpty()) << "nothing was sent over the refused connection";
}

TEST_F(SupportWindowTest, WithoutAnEndpointTheWindowSaysSoAndSendIsDisabled) {
    auto* notice = window->findChild<QLabel*>(QStringLiteral("endpointNotice"));
    auto* sendButton = window->findChild<QPushButton*>(QStringLiteral("send"));
    ASSERT_TRUE(notice && sendButton);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(sendButton->isEnabled());
    // An empty value and a plain-http URL both count as no endpoint.
    for (const QString& endpoint : {QString(), QStringLiteral("http://127.0.0.1:1")}) {
        defaults().setValue(TDSupportRequestURLKey, endpoint);
        EXPECT_TRUE(notice->isVisible()) << endpoint.toStdString();
        EXPECT_TRUE(notice->text().contains(QStringLiteral("No support address is configured")));
        EXPECT_FALSE(sendButton->isEnabled());
        // Called directly, as pressing Return in a field would; it must be ignored while sending
        // is disabled.
        window->send();  // Return in a field
        EXPECT_FALSE(window->sender().isSending());
    }
    EXPECT_TRUE(prompter.shown.isEmpty()) << "the window has said it already";

    // Opened anew without one, it says so from the start.
    TDSupportWindow fresh(TDSupportWindowContext{defaults(), prompter, {}});
    fresh.open();
    EXPECT_TRUE(fresh.findChild<QLabel*>(QStringLiteral("endpointNotice"))->isVisible());
    EXPECT_FALSE(fresh.findChild<QPushButton*>(QStringLiteral("send"))->isEnabled());
    QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
    EXPECT_TRUE(fresh.grab().save(QStringLiteral(ORDELLO_SCREENSHOT_DIR "/support_window_no_endpoint.png")));
    // Lets queued events run, so any connection attempt would have been counted.
    QTest::qWait(0);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(SupportWindowTest, AnInvalidReplyToAddressSendsNothing) {
    // The address is refused before any connection is made, and a single alert explains why.
    window->replyToField().setText(QStringLiteral("ann@example"));
    window->send();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("A valid email address is needed"));
    EXPECT_FALSE(window->sender().isSending());
    QTest::qWait(0);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(SupportWindowTest, AnAttachmentThatCannotBeMadeIsNamedBeforeAnythingIsSent) {
    // The fixture's window has no library open: the library cannot be packed.
    prompter.answers = {1, 1};  // Send As Is, then Cancel
    window->findChild<QCheckBox*>(QStringLiteral("sendLibrary"))->click();
    window->send();
    // The first alert is the anonymise question raised by ticking the box; the second names the
    // attachment that failed. The loop spins until both have appeared.
    ASSERT_TRUE(testsupport::spinUntil([this] { return prompter.shown.size() == 2; }));
    const TDAlert named = prompter.shown.last();
    EXPECT_EQ(named.messageText, QStringLiteral("“Library” could not be attached"));
    EXPECT_TRUE(named.informativeText.startsWith(QStringLiteral("Library: ")));
    EXPECT_EQ(named.buttons, (QStringList{QStringLiteral("Send Without It"), QStringLiteral("Cancel")}));
    QTest::qWait(0);
    EXPECT_EQ(server.connections, 0) << "cancelled: nothing left";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->bodyField().toPlainText(), QStringLiteral("Hello"));
    EXPECT_FALSE(window->sender().isSending());

    // The library box stays ticked, but this answer sends the form without that part.
    prompter.answers = {0};  // Send Without It
    EXPECT_EQ(sendAndWait().messageText, QStringLiteral("Message Sent"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(server.requests.first().contains("name=\"library\""));
}

TEST_F(SupportWindowTest, EachAttachmentBoxSaysWhatItSends) {
    const auto label = [this](const char* name) {
        return window->findChild<QCheckBox*>(QString::fromLatin1(name))->text();
    };
    EXPECT_TRUE(label("sendSystemInformation").contains(QStringLiteral("processor")));
    EXPECT_TRUE(label("sendApplicationLog").startsWith(QStringLiteral("Log file")));
    const QString library = label("sendLibrary");
    EXPECT_TRUE(library.contains(QStringLiteral("titles, notes and attachments"))) << library.toStdString();
    // The library label follows the anonymise answer, while the preferences label names the
    // library's location and tab titles either way.
    for (const int answer : {0, 1}) {  // Anonymize, Send As Is
        prompter.answers = {answer};
        window->setSendLibrary(true);
        EXPECT_EQ(label("sendLibrary").contains(QStringLiteral("anonymized")), answer == 0);
        const QString preferences = label("sendPreferencesFile");
        EXPECT_TRUE(preferences.contains(QStringLiteral("the library's location")) &&
                    preferences.contains(QStringLiteral("open tabs' titles")))
            << "also with an anonymised library: " << preferences.toStdString();
    }
}

TEST_F(SupportWindowTest, TickingTheLibraryAsksWhetherToAnonymiseIt) {
    const struct {
        int answer;
        bool anonymize;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& entry : cases) {
        prompter.answers = {entry.answer};
        window->setSendLibrary(true);
        EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Anonymize library?"));
        EXPECT_EQ(prompter.shown.last().buttons,
                  (QStringList{QStringLiteral("Anonymize"), QStringLiteral("Send As Is")}));
        EXPECT_EQ(window->anonymizeLibrary(), entry.anonymize);
    }
}

// A clipboard whose owner has gone offers no form at all: Ctrl+V in the message adds nothing, and text
// from it comes in as typed.
TEST_F(SupportWindowTest, TheMessageTakesPastedTextAndNothingFromAnEmptyClipboard) {
    // Clears the clipboard however the test exits, so no later test pastes leftover text.
    const auto cleared = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
    QPlainTextEdit& body = window->bodyField();
    body.moveCursor(QTextCursor::End);
    // A QMimeData with no formats at all, as a clipboard whose owner has gone offers.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(&body, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(body.toPlainText(), QStringLiteral("Hello"));
    QGuiApplication::clipboard()->setText(QStringLiteral(", it crashed\ntwice"));
    QTest::keyClick(&body, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(body.toPlainText(), QStringLiteral("Hello, it crashed\ntwice"));
}

TEST_F(SupportWindowTest, Screenshot) {
    // The address as a person types it; the fixture's padded one is there for the trimming on send.
    window->replyToField().setText(QStringLiteral("ann@example.org"));
    window->findChild<QCheckBox*>(QStringLiteral("sendLibrary"))->setChecked(true);
    window->bodyField().setPlainText(
        QStringLiteral("Since this morning the Today list shows no tasks, though the Inbox "
                       "has three due today."));
    // Lets layout settle before the grab.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().toImage().save(QDir(folder).filePath(QStringLiteral("support_window.png"))));
}

}  // namespace
