/*
 * Checks how a support request is built and judged: the multipart body made from a form, the
 * system information block, the reply-to address check, which server replies count as sent, the
 * endpoint derived from the configured URL, and how prepareForm gathers attachments and reports
 * the ones it could not make. Each test builds a TDSupportForm or TDSupportRequestChoices, runs it
 * through one free function or TDSupportRequestSender::prepareForm, and compares the result with
 * exact bytes or strings. The tests share the temporary folders of TempFoldersTest and the
 * defaults() store, which the endpoint test writes to. The library test creates a real library
 * package and lists the archive it is sent as with the external tar tool.
 */
#include "auxiliary/support_request.h"
#include "auxiliary/support_request_sender.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "store/library_manager.h"

namespace {

using SupportRequestTest = testsupport::TempFoldersTest;

// Fills every text field that the body prints and leaves systemInformation and attachments unset,
// so each test that adds either one starts from the same expected prefix, kTextFields.
TDSupportForm plainForm() {
    TDSupportForm form;
    form.application = QStringLiteral("ordello");
    form.buildVersion = QStringLiteral("100");
    form.shortVersion = QStringLiteral("1.0.0");
    form.replyTo = QStringLiteral("ann@example.org (Ann)");
    form.subject = QStringLiteral("Tags");
    // The message holds a bare newline and a non-ASCII letter, which checks that the body keeps
    // the newline as it is, while its own parts are separated by \r\n, and writes the letter as
    // UTF-8 bytes.
    form.message = QStringLiteral("Hello\nthere ü");
    return form;
}

const QByteArray kTextFields =
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"Application\"\r\n\r\nordello\r\n"
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"BuildVersion\"\r\n\r\n100\r\n"
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"Email\"\r\n\r\nann@example.org (Ann)\r\n"
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"Subject\"\r\n\r\nTags\r\n"
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"Submission\"\r\n\r\nInquiry\r\n"
    "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"Body\"\r\n\r\nHello\nthere "
    "\xc3\xbc\r\n\r\n# "
    "-------------------------------------------------------------------------------------------------------"
    "\r\nProduct Info:\r\n\r\nEmail: ann@example.org (Ann)\r\nApplication: ordello\r\nVersion: 1.0.0 (100)";

// With nothing attached, the closing boundary (the boundary followed by --) comes straight after
// the product information, with no \r\n between them.
TEST_F(SupportRequestTest, WithNothingAttachedTheBodyIsTheTextFieldsAndTheProductInformation) {
    EXPECT_EQ(TDSupportFormBody(plainForm()), kTextFields + "--0xKhTmLbOuNdArY--\r\n");
}

TEST_F(SupportRequestTest, SystemInformationFollowsTheProductInformationAndFilesComeInTheirOrder) {
    TDSupportForm form = plainForm();
    // The expected bytes show one \r\n added between the product info and systemInformation, and
    // the first file part's boundary following it with no line break.
    form.systemInformation = QStringLiteral("\r\nSystem Info:");
    // Attachments keep the order in which they are given. Each becomes a 'file' part with its
    // fieldName as the name, its fileName as the filename and application/octet-stream as the
    // type, followed by the raw bytes and \r\n. The log bytes start with a zero byte, which shows
    // that binary content is copied whole.
    form.attachments = {
        {QStringLiteral("prefFile"), QStringLiteral("Ordello.conf"), QByteArray("[General]\n")},
        {QStringLiteral("logFile"), QStringLiteral("log.txt"), QByteArray("\x00\x01", 2)}};
    EXPECT_EQ(
        TDSupportFormBody(form),
        kTextFields +
            "\r\n\r\nSystem Info:"
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: file; name=\"prefFile\"; filename=\"Ordello.conf\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n[General]\n\r\n"
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: file; name=\"logFile\"; filename=\"log.txt\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            QByteArray("\x00\x01", 2) + "\r\n--0xKhTmLbOuNdArY--\r\n");

    // The real block splits on \r\n into eight pieces: an empty first piece, a '# ' rule of 103
    // dashes, the heading, a blank line, three labelled lines whose values depend on the machine,
    // and an empty last piece left by the trailing \r\n.
    const QStringList lines = TDSupportSystemInformation().split(QStringLiteral("\r\n"));
    // Joining the pieces with '|' prints what was produced when the count is wrong.
    ASSERT_EQ(lines.size(), 8) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.at(0), QString());
    EXPECT_EQ(lines.at(1), QStringLiteral("# ") + QString(103, QLatin1Char('-')));
    EXPECT_EQ(lines.at(2), QStringLiteral("System Info:"));
    EXPECT_EQ(lines.at(3), QString());
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("System:    ")));
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("Processor: ")));
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("Host name: ")));
    EXPECT_EQ(lines.last(), QString());
}

// Only the address part is judged. A bare address, one in angle brackets after a name, and one
// followed by a name in parentheses all pass. Unbalanced brackets, a missing top-level domain or
// one of a single letter, a non-ASCII local part, an empty string, empty brackets and an empty
// local part all fail.
TEST_F(SupportRequestTest, TheReplyToAddressIsCheckedOnItsAddressPart) {
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"ann@example.org", true},
        {u"Ann Lee <ann.lee@mail.example.org>", true},
        {u"ann@example.org (Ann Lee)", true},
        {u"a@b.co", true},
        {u"ann@example", false},
        {u"ann@example.c", false},
        {u"Ann <ann@example.org", false},
        {u"ann@example.org>", false},
        {u"ann@example.org)", false},
        {u"änn@example.org", false},
        {u"", false},
        {u"<>", false},
        {u"@example.org", false},
    };
    // Each failure prints its case's text, so the loop shows which entry went wrong.
    for (const auto& entry : cases)
        EXPECT_EQ(TDIsValidSupportEmailAddress(QString::fromUtf16(entry.text)), entry.valid)
            << QString::fromUtf16(entry.text).toStdString();
}

// Sent needs all three: status 200, no transport error, and a reply that begins with uppercase
// "OK" and a space. "OK" alone, "ok thanks" and "OKAY" fail, and "OK thanks" fails at status 500
// or with a transport error.
TEST_F(SupportRequestTest, OnlyAnOKReplyWithStatus200CountsAsSent) {
    const struct {
        int status;
        bool transportError;
        const char* reply;
        bool sent;
    } cases[] = {
        {200, false, "OK thanks", true}, {200, false, "OK ", true},   {200, false, "ok thanks", false},
        {200, false, "OK", false},       {200, false, "OKAY", false}, {500, false, "OK thanks", false},
        {200, true, "OK thanks", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TDIsSupportReplySuccess(entry.status, entry.transportError, entry.reply), entry.sent)
            << entry.status << " " << entry.reply;
}

TEST_F(SupportRequestTest, TheEndpointIsTheConfiguredHTTPSHostWithTheRequestPath) {
    const struct {
        QString setting;
        QString endpoint;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("http://support.example.org"), QString()},
        {QStringLiteral("support.example.org"), QString()},
        {QStringLiteral("https://support.example.org"),
         QStringLiteral("https://support.example.org/bugsubmit/universal.php")},
        {QStringLiteral("https://127.0.0.1:8443/other/path"),
         QStringLiteral("https://127.0.0.1:8443/bugsubmit/universal.php")},
    };
    for (const auto& entry : cases) {
        // The setting is written before each call, so TDSupportEndpoint reads this case's value
        // from the defaults it is given.
        defaults().setValue(TDSupportRequestURLKey, entry.setting);
        EXPECT_EQ(TDSupportEndpoint(defaults()).toString(), entry.endpoint) << entry.setting.toStdString();
    }
}

// What a library attachment holds: the package's files by their paths in the archive.
QStringList archivedPaths(const QByteArray& archive, const QString& folder) {
    // Writes the archive to sent.tgz in the folder and lists it with tar tzf, skipping empty
    // lines. If the file cannot be written, the list is empty, which the caller's ASSERT_FALSE
    // catches. Each call overwrites the same file.
    const QString path = QDir(folder).filePath(QStringLiteral("sent.tgz"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(archive);
    file.close();
    QProcess listing;
    listing.start(QStringLiteral("tar"), {QStringLiteral("tzf"), path});
    // A timeout of -1 waits with no limit. If tar cannot run, its output is empty and so is the
    // list.
    listing.waitForFinished(-1);
    return QString::fromLocal8Bit(listing.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A saved library is sent as library.tgz. The archive's first entry is the package folder, under
// its own name when sent as it is or under a generated "Library Anonymized …" name when
// anonymised. It holds the store once and no lock file.
TEST_F(SupportRequestTest, TheLibraryIsSentFromACopyAsItIsOrAnonymised) {
    const QString package = QDir(tempPath()).filePath(QStringLiteral("Mine.odllibrary"));
    {
        // The manager lives in its own block, so it is closed and destroyed before prepareForm
        // reads the package.
        TDLibraryManager manager(package);
        ASSERT_TRUE(manager.createLibrary().ok());
        ASSERT_TRUE(manager.saveLibrary());
        manager.closeDiscardingChanges();
    }
    // Reads the package's store, or returns empty bytes if the store cannot be opened, so the
    // bytes can be compared after both cases.
    const auto storeBytes = [&package] {
        QFile store(QDir(package).filePath(QStringLiteral("library.sqlite3")));
        return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    };
    const QByteArray before = storeBytes();
    // The patterns are anchored and end with a slash, so the first archive entry must be the
    // package folder itself.
    const struct {
        bool anonymize;
        QString folderPattern;
    } cases[] = {{false, QStringLiteral("^Mine\\.odllibrary/$")},
                 {true, QStringLiteral("^Library Anonymized .+\\.odllibrary/$")}};
    for (const auto& entry : cases) {
        TDSupportRequestChoices choices;
        // With the other three choices off, the library is the only attachment, so a size of 1 and
        // first() pin it down.
        choices.sendSystemInformation = choices.sendPreferencesFile = choices.sendApplicationLog = false;
        choices.sendLibrary = true;
        choices.anonymizeLibrary = entry.anonymize;
        choices.libraryPath = package;
        const TDPreparedSupportRequest prepared = TDSupportRequestSender::prepareForm(choices);
        EXPECT_TRUE(prepared.failures.isEmpty());
        const TDSupportForm& form = prepared.form;
        ASSERT_EQ(form.attachments.size(), 1);
        EXPECT_EQ(form.attachments.first().fieldName, QStringLiteral("library"));
        EXPECT_EQ(form.attachments.first().fileName, QStringLiteral("library.tgz"));
        const QStringList paths = archivedPaths(form.attachments.first().bytes, tempPath());
        ASSERT_FALSE(paths.isEmpty());
        EXPECT_TRUE(paths.first().contains(QRegularExpression(entry.folderPattern)))
            << paths.first().toStdString();
        // filter matches substrings, so exactly one matching path shows the store went in once,
        // and no path containing library.lock shows the lock file was left out.
        EXPECT_TRUE(paths.filter(QStringLiteral("library.sqlite3")).size() == 1)
            << paths.join(u' ').toStdString();
        EXPECT_TRUE(paths.filter(QStringLiteral("library.lock")).isEmpty());
    }
    // The store is byte-for-byte unchanged after both cases, including the anonymised one.
    EXPECT_TRUE(storeBytes() == before) << "the package's store is left alone";
}

// prepareForm attaches what it can and records one failure, each with a non-empty reason, for each
// chosen item it could not make. The failures come in the order library, application log,
// additional paths. Here only the preferences file exists, so prefFile is the only attachment.
TEST_F(SupportRequestTest, WhatWasChosenButCouldNotBeMadeIsNamedWithItsReason) {
    const QString preferences = QDir(tempPath()).filePath(QStringLiteral("Ordello.conf"));
    QFile file(preferences);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n");
    file.close();
    TDSupportRequestChoices choices;
    choices.form = plainForm();
    choices.sendSystemInformation = false;
    choices.preferencesPath = preferences;
    choices.sendLibrary = true;   // with no library open: a blank path
    choices.logPath = QString();  // no log written yet
    // gone.log is never created, so it fails, and its failure carries this path.
    choices.additionalPaths = {QDir(tempPath()).filePath(QStringLiteral("gone.log"))};

    const TDPreparedSupportRequest prepared = TDSupportRequestSender::prepareForm(choices);
    ASSERT_EQ(prepared.form.attachments.size(), 1);
    EXPECT_EQ(prepared.form.attachments.first().fieldName, QStringLiteral("prefFile"));
    QList<TDSupportAttachmentKind> kinds;
    for (const TDSupportAttachmentFailure& failure : prepared.failures) {
        kinds << failure.kind;
        EXPECT_FALSE(failure.reason.isEmpty());
    }
    EXPECT_EQ(kinds, (QList<TDSupportAttachmentKind>{TDSupportAttachmentKind::Library,
                                                     TDSupportAttachmentKind::ApplicationLog,
                                                     TDSupportAttachmentKind::Additional}));
    EXPECT_EQ(prepared.failures.last().path, choices.additionalPaths.first());

    // The labels are passed in, not taken from the kinds. The alert quotes them joined with "and",
    // lists "label: reason" in its informative text starting with the first, and offers sending
    // without them or cancelling.
    const TDAlert alert =
        TDMissingSupportAttachmentsAlert({{QStringLiteral("Library"), prepared.failures.first().reason},
                                          {QStringLiteral("Log file"), prepared.failures.at(1).reason}});
    EXPECT_EQ(alert.messageText, QStringLiteral("“Library” and “Log file” could not be attached"));
    EXPECT_TRUE(
        alert.informativeText.startsWith(QStringLiteral("Library: ") + prepared.failures.first().reason));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Send Without Them"), QStringLiteral("Cancel")}));
}

}  // namespace
