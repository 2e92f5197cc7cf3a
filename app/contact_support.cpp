/*
 * Turns support links into an email address, and logs the state that a support request should
 * carry before Contact Support opens.
 */
#include "app/contact_support.h"

#include "auxiliary/support_request.h"
#include "model/calendar_store_sync_settings.h"
#include "model/library.h"
#include "platform/base/log.h"
#include "store/library_maintenance.h"

#include <QUrl>

QString TDSupportLinkRecipient(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(TDSupportLinkScheme, Qt::CaseInsensitive) != 0) return {};
    const QString recipient = url.host().isEmpty()
                                  ? url.path(QUrl::FullyDecoded)
                                  : QStringLiteral("%1@%2").arg(url.userName(QUrl::FullyDecoded), url.host());
    return TDIsValidSupportEmailAddress(recipient) ? recipient : QString();
}

void TDPrepareContactSupport(TDLibrary* library) {
    const bool calendarSync = library && library->calendarStoreSyncSettings().isSyncingEnabled();
    logWithLevel(TDLogInfo, "INFO", "Calendar syncing: %@",
                 calendarSync ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // The validation result is discarded; what it logs is what the request carries.
    if (library) (void)TDValidateLibrary(library);
}
