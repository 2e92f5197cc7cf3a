#pragma once

class QString;

// Opens Ordello's own "ordello:" links, which a note may hold: the task views hand them over instead of
// giving them to the desktop, as the note writes them.
class TDOwnLinkHandler {
public:
    virtual ~TDOwnLinkHandler() = default;
    virtual void handleLink(const QString& link) = 0;
};
