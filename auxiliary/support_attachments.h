#pragma once

#include "foundation/alert.h"

#include <QList>
#include <QString>

// What a support request can carry beside its message.
enum class TDSupportAttachmentKind {
    SystemInformation,
    PreferencesFile,
    Library,
    ApplicationLog,
    Additional
};

// A chosen attachment that could not be made, and why: the person hears of it before anything is sent.
struct TDSupportAttachmentFailure {
    TDSupportAttachmentKind kind;
    // The file that could not be read; an additional attachment is known by it.
    QString path;
    QString reason;
};

// The short name of an attachment ("Library"); an additional one goes by the title it was offered with.
QString TDSupportAttachmentTitle(TDSupportAttachmentKind kind);
// The label of an attachment's box: its name and what it holds, which the person weighs before sending
// it. The preferences file holds the library's location and the open tabs' titles whether or not the
// library goes anonymised.
QString TDSupportAttachmentLabel(TDSupportAttachmentKind kind, bool anonymizedLibrary = false);
// The question before a request that would go without some of what was chosen: each attachment by its
// title with its reason. Buttons: send without them (0), cancel (1).
TDAlert TDMissingSupportAttachmentsAlert(const QList<std::pair<QString, QString>>& titlesAndReasons);
