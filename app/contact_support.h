#pragma once

#include <QString>

class TDLibrary;

// The scheme of the links that address a support request: "x-com-vantorel-ordello-support://ann@example.org".
inline const QString TDSupportLinkScheme = QStringLiteral("x-com-vantorel-ordello-support");

// The "user@host" a support link names (also written without "//"); empty when it names no valid
// address.
QString TDSupportLinkRecipient(const QString& link);

// What happens before Contact Support opens, from the menu or from a link: whether calendar sync is on
// goes to the log and the library is validated, each problem logged, so that the log a request sends
// tells of both. Nothing happens to the library without one open.
void TDPrepareContactSupport(TDLibrary* library);
