#include "auxiliary/support_attachments.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TDSupportAttachments", text);
}

}  // namespace

QString TDSupportAttachmentTitle(TDSupportAttachmentKind kind) {
    switch (kind) {
        case TDSupportAttachmentKind::SystemInformation:
            return tr("System information");
        case TDSupportAttachmentKind::PreferencesFile:
            return tr("Preferences file");
        case TDSupportAttachmentKind::Library:
            return tr("Library");
        case TDSupportAttachmentKind::ApplicationLog:
            return tr("Log file");
        case TDSupportAttachmentKind::Additional:
            break;
    }
    return tr("File");
}

QString TDSupportAttachmentLabel(TDSupportAttachmentKind kind, bool anonymizedLibrary) {
    const QString title = TDSupportAttachmentTitle(kind);
    switch (kind) {
        case TDSupportAttachmentKind::SystemInformation:
            return tr("%1: system version, processor and computer name").arg(title);
        case TDSupportAttachmentKind::PreferencesFile:
            return tr("%1: your settings, the library's location and the open tabs' titles (never "
                      "anonymized)")
                .arg(title);
        case TDSupportAttachmentKind::Library:
            return anonymizedLibrary
                       ? tr("%1, anonymized: lists and tasks with random titles and notes").arg(title)
                       : tr("%1: all lists and tasks with their titles, notes and attachments").arg(title);
        case TDSupportAttachmentKind::ApplicationLog:
            return tr("%1: what Ordello noted in its newest run, such as the library's location").arg(title);
        case TDSupportAttachmentKind::Additional:
            break;
    }
    return title;
}

TDAlert TDMissingSupportAttachmentsAlert(const QList<std::pair<QString, QString>>& titlesAndReasons) {
    QStringList titles, lines;
    for (const auto& [title, reason] : titlesAndReasons) {
        titles << tr("“%1”").arg(title);
        lines << tr("%1: %2").arg(title, reason);
    }
    const bool one = titles.size() == 1;
    const QString named =
        one ? titles.first()
            : tr("%1 and %2").arg(titles.mid(0, titles.size() - 1).join(tr(", ")), titles.last());
    TDAlert alert;
    alert.messageText = tr("%1 could not be attached").arg(named);
    alert.informativeText = lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                            (one ? tr("Send the message without it, or cancel and change what it attaches?")
                                 : tr("Send the message without them, or cancel and change what it "
                                      "attaches?"));
    alert.buttons = {one ? tr("Send Without It") : tr("Send Without Them"), tr("Cancel")};
    return alert;
}
