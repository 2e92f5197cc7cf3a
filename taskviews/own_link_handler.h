#pragma once

class QUrl;

// Opens Ordello's own "ordello:" links, which a note may hold: the task views hand them over instead of
// giving them to the desktop.
class TDOwnLinkHandler {
public:
    virtual ~TDOwnLinkHandler() = default;
    virtual void handleURL(const QUrl& url) = 0;
};
