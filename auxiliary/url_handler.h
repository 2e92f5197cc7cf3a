#pragma once

#include "taskviews/own_link_handler.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class TDLibraryObject;
class TDScriptingHost;

// Where a path of an "ordello:" link leads: an object, or the ordered tasks of `object` when the path
// ended in "tasks".
struct TDURLTarget {
    TDLibraryObject* object = nullptr;
    bool isTasks = false;

    explicit operator bool() const { return object != nullptr; }
    bool operator==(const TDURLTarget&) const = default;
};

// Opens "ordello:" links: a path of UIDs or titles names a list, folder or task, which is revealed in
// the main window; a path ending in "tasks" with the query "method=POST" adds a task made from the
// query's keys there instead. A link is input from any web page: its title and notes must pass the
// checks of scripted input. Main thread.
class TDURLHandler final : public TDOwnLinkHandler {
public:
    explicit TDURLHandler(TDScriptingHost& host);

    // Resolves and acts on a link's text as another program or a note writes it: split here rather
    // than by QUrl, which would turn every "%" into "%25" once one of them is not an escape, and decode
    // an escaped "/" before the path is split. A task is made only from a title and notes that pass the
    // checks scripts get; a refusal is logged and makes nothing. Failures are logged, never reported.
    void handleLink(const QString& link) override;

    // The walk of the path's components; a component that names nothing makes the next one start again
    // from the top.
    TDURLTarget objectForPathComponents(const QStringList& components) const;
    TDURLTarget objectForPathComponent(const QString& component, const TDURLTarget& parent) const;

    // The raw query (percent escapes as they came) as a dictionary: parameters split at "&", the key up
    // to the first "=" as it stands, the rest the value with "+" as a blank and escapes decoded as UTF-8;
    // a bare key is true; a value that does not decode is left out; a later key replaces an earlier one.
    static QVariantMap dictionaryFromURLQueryString(const QString& query);
    // Percent escapes decoded as UTF-8; nothing when an escape is malformed or the bytes are not UTF-8.
    static std::optional<QString> decodedQueryValue(QStringView value);

private:
    // The path's components decoded, the query raw.
    void p_handle(const QString& link, const QStringList& components, const QString& query);

    TDScriptingHost& m_host;
};
