/*
 * Builds the text of a support request and the multipart body that carries it, checks the reply
 * address the person typed, reads the server's answer and derives the endpoint from a setting.
 * TDMakeSupportForm fills the application and version fields and the caller fills the rest.
 * TDSupportFormBody then writes the text fields, the body with its product and system sections,
 * and each attachment as parts separated by TDSupportFormBoundary.
 */
#include "auxiliary/support_request.h"

#include "foundation/regex_additions.h"
#include "foundation/version.h"
#include "platform/defaults/user_defaults.h"

#include <QSysInfo>

namespace {

const QByteArray kCRLF = QByteArrayLiteral("\r\n");

// A "# " line of dashes that sets the product and system sections apart from the person's message.
QString rule() {
    return QStringLiteral("# ") + QString(103, QLatin1Char('-'));
}

void appendBoundary(QByteArray& body) {
    // Every part opens with "--", the boundary and CRLF; the closing line adds "--" after the
    // boundary.
    body += "--" + TDSupportFormBoundary + kCRLF;
}

void appendTextField(QByteArray& body, const QString& name, const QString& value) {
    appendBoundary(body);
    body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + kCRLF + kCRLF;
    body += value.toUtf8() + kCRLF;
}

}  // namespace

TDSupportForm TDMakeSupportForm() {
    TDSupportForm form;
    form.application = QStringLiteral("ordello");
    form.buildVersion = QStringLiteral(ORDELLO_BUILD_NUMBER);
    form.shortVersion = QStringLiteral(ORDELLO_VERSION);
    return form;
}

// The text fields come first in a fixed order, then the body, then each attachment in the form's
// order.
QByteArray TDSupportFormBody(const TDSupportForm& form) {
    QByteArray body;
    appendTextField(body, QStringLiteral("Application"), form.application);
    appendTextField(body, QStringLiteral("BuildVersion"), form.buildVersion);
    appendTextField(body, QStringLiteral("Email"), form.replyTo);
    appendTextField(body, QStringLiteral("Subject"), form.subject);
    appendTextField(body, QStringLiteral("Submission"), QStringLiteral("Inquiry"));

    appendBoundary(body);
    body += "Content-Disposition: form-data; name=\"Body\"" + kCRLF + kCRLF;
    // With short version 2.1 and build 345, the product section ends "Version: 2.1 (345)".
    QString text = form.message + QStringLiteral("\r\n\r\n") + rule() + QStringLiteral("\r\n") +
                   QStringLiteral("Product Info:\r\n\r\nEmail: %1\r\nApplication: %2\r\nVersion: %3 (%4)")
                       .arg(form.replyTo, form.application, form.shortVersion, form.buildVersion);
    // Left out when not chosen. Because TDSupportSystemInformation begins with an empty line, a
    // blank line comes before it.
    if (!form.systemInformation.isEmpty()) text += QStringLiteral("\r\n") + form.systemInformation;
    body += text.toUtf8();

    for (const TDSupportAttachment& attachment : form.attachments) {
        appendBoundary(body);
        body += "Content-Disposition: file; name=\"" + attachment.fieldName.toUtf8() + "\"; filename=\"" +
                attachment.fileName.toUtf8() + "\"" + kCRLF;
        // Every attachment goes as opaque bytes, whatever the file holds.
        body += "Content-Type: application/octet-stream" + kCRLF + kCRLF;
        body += attachment.bytes + kCRLF;
    }
    body += "--" + TDSupportFormBoundary + "--" + kCRLF;
    return body;
}

QString TDSupportSystemInformation() {
    // Joined with CRLF, the empty first and last entries put a line break at each end, so the
    // section stands apart from the product lines before it.
    return QStringList{QString(),
                       rule(),
                       QStringLiteral("System Info:"),
                       QString(),
                       QStringLiteral("System:    %1").arg(QSysInfo::prettyProductName()),
                       QStringLiteral("Processor: %1").arg(QSysInfo::currentCpuArchitecture()),
                       QStringLiteral("Host name: %1").arg(QSysInfo::machineHostName()),
                       QString()}
        .join(QStringLiteral("\r\n"));
}

// Accepts a bare address, "Name <address>" or "address (Name)", and checks only the address part.
// A ">" with no "<", or a ")" with no " (", refuses the text.
bool TDIsValidSupportEmailAddress(const QString& text) {
    QString address = text;
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0) {
        if (text.contains(QLatin1Char('>'))) return false;
        const qsizetype name = text.indexOf(QStringLiteral(" ("));
        if (name >= 0)
            address = text.left(name);
        else if (text.contains(QLatin1Char(')')))
            return false;
    } else {
        const qsizetype close = text.indexOf(QLatin1Char('>'));
        if (close < 0) return false;
        address = text.mid(open + 1, close - open - 1).trimmed();
    }
    if (address.isEmpty()) return false;
    // Any character outside ASCII, and NUL, refuses the address before the pattern is tried.
    for (const QChar character : address)
        if (character.unicode() < 1 || character.unicode() > 127) return false;
    // A local part longer than one character starts and ends with a letter or digit. The domain
    // starts with one and ends with a dot and at least two letters.
    return isMatchedByRegex(address,
                            QStringLiteral("^([[:alnum:]][-a-zA-Z0-9_%\\.]*)?[[:alnum:]]@[[:alnum:]][-a-zA-"
                                           "Z0-9%\\.]*\\.[[:alpha:]]{2,}$"));
}

bool TDIsSupportReplySuccess(int httpStatus, bool transportError, const QByteArray& reply) {
    // A 200 status is not enough on its own: the answer itself must begin "OK ".
    return httpStatus == 200 && !transportError && QString::fromUtf8(reply).startsWith(QStringLiteral("OK "));
}

QUrl TDSupportEndpoint(const platform::UserDefaults& defaults) {
    // Only an https URL with a host is used. Anything else gives an empty, invalid URL, which
    // upload must not be given.
    const QUrl configured(defaults.string(TDSupportRequestURLKey).trimmed());
    if (configured.scheme() != QStringLiteral("https") || configured.host().isEmpty()) return {};
    // Only the scheme, host and port come from the setting, and the path is always the fixed
    // submission path. A path or query in the setting is dropped, and a missing port (-1) stays
    // unset.
    QUrl endpoint;
    endpoint.setScheme(configured.scheme());
    endpoint.setHost(configured.host());
    endpoint.setPort(configured.port());
    endpoint.setPath(QStringLiteral("/bugsubmit/universal.php"));
    return endpoint;
}
