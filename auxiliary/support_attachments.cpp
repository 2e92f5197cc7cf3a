/*
 * Turns attachment kinds into the words a support window shows: a short title, a box label that
 * says what the attachment reveals, and the alert shown before a request goes without attachments
 * that could not be made. The label and the alert both build on the title, so an attachment is
 * named the same way in each.
 */
#include "auxiliary/support_attachments.h"

#include "foundation/localized_string.h"

#include <QStringList>

// An additional file has no fixed name here and falls through to the generic "File".
QString TDSupportAttachmentTitle(TDSupportAttachmentKind kind) {
    switch (kind) {
        case TDSupportAttachmentKind::SystemInformation:
            return TDLocalizedString("System information");
        case TDSupportAttachmentKind::PreferencesFile:
            return TDLocalizedString("Preferences file");
        case TDSupportAttachmentKind::Library:
            return TDLocalizedString("Library");
        case TDSupportAttachmentKind::ApplicationLog:
            return TDLocalizedString("Log file");
        case TDSupportAttachmentKind::Additional:
            break;
    }
    return TDLocalizedString("File");
}

QString TDSupportAttachmentLabel(TDSupportAttachmentKind kind, bool anonymizedLibrary) {
    const QString title = TDSupportAttachmentTitle(kind);
    // The title fills each label's %1, so a translated label names the attachment as its title
    // does.
    switch (kind) {
        case TDSupportAttachmentKind::SystemInformation:
            return TDLocalizedString("%1: system version, processor and computer name").arg(title);
        case TDSupportAttachmentKind::PreferencesFile:
            return TDLocalizedString(
                       "%1: your settings, the library's location and the open tabs' titles (never "
                       "anonymized)")
                .arg(title);
        // Only the library's label depends on anonymizedLibrary; every other kind ignores it.
        case TDSupportAttachmentKind::Library:
            return anonymizedLibrary
                       ? TDLocalizedString("%1, anonymized: lists and tasks with random titles and notes")
                             .arg(title)
                       : TDLocalizedString("%1: all lists and tasks with their titles, notes and attachments")
                             .arg(title);
        case TDSupportAttachmentKind::ApplicationLog:
            return TDLocalizedString(
                       "%1: what Ordello noted in its newest run, such as the library's location")
                .arg(title);
        // An additional file's label is its title alone, with nothing said of what it holds.
        case TDSupportAttachmentKind::Additional:
            break;
    }
    return title;
}

// Each pair gives a quoted title for the message and a "title: reason" line for the details. With
// titles A, B and C the message reads "“A”, “B” and “C” could not be attached"; with A alone it
// reads "“A” could not be attached", and the question and first button say "it" rather than
// "them".
TDAlert TDMissingSupportAttachmentsAlert(const QList<std::pair<QString, QString>>& titlesAndReasons) {
    QStringList titles, lines;
    for (const auto& [title, reason] : titlesAndReasons) {
        titles << TDLocalizedString("“%1”").arg(title);
        lines << TDLocalizedString("%1: %2").arg(title, reason);
    }
    const bool one = titles.size() == 1;
    const QString named =
        one ? titles.first()
            : TDLocalizedString("%1 and %2")
                  .arg(titles.mid(0, titles.size() - 1).join(TDLocalizedString(", ")), titles.last());
    TDAlert alert;
    alert.messageText = TDLocalizedString("%1 could not be attached").arg(named);
    alert.informativeText =
        lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
        (one ? TDLocalizedString("Send the message without it, or cancel and change what it attaches?")
             : TDLocalizedString("Send the message without them, or cancel and change what it "
                                 "attaches?"));
    // The order fixes the return codes: send without (0), cancel (1).
    alert.buttons = {one ? TDLocalizedString("Send Without It") : TDLocalizedString("Send Without Them"),
                     TDLocalizedString("Cancel")};
    return alert;
}
