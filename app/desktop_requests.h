#pragma once

#include "app/external_open_dispatcher.h"
#include "platform/base/error.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class AppDelegate;
class TDLibraryManager;
class TDLibraryObject;
class TDURLHandler;

// What other programs ask of the running one: files and links to open, text to make tasks from.
// A library package handed over at start is the library the launch opens; everything else waits until
// the launch has opened the library (and while a switch or a restore has none open), then is carried out
// by the delegate in the order it came.
class TDDesktopRequests final : public QObject, private TDExternalOpenTarget {
    Q_OBJECT
public:
    // Answers a request for tasks from text with the new tasks' UIDs, or with the error.
    using TaskCreationReply = std::function<void(const Result<QStringList>& uids)>;

    TDDesktopRequests(AppDelegate& delegate, TDLibraryManager& manager, QObject* parent = nullptr);

    // The launch has opened the library: what waited is carried out now.
    void launchDidFinish();
    // Absolute paths and links (see platform::handOverArguments), in their order.
    void open(const QStringList& arguments);
    // Before the launch: the first library package handed over, which the launch opens instead of the
    // stored library; it is not switched to again afterwards.
    std::optional<QString> takeLibraryToLaunchWith() { return m_dispatcher.takeLibraryToLaunchWith(); }
    // Replies once the tasks exist. Unless the user default "createTaskFromServiceImmediately" is on,
    // the text goes to quick entry instead (when a handler is set): the panel opens holding its tasks,
    // and the reply carries no UIDs, for the tasks are filed only when the person files them.
    void createTasksFromText(const QString& text, TaskCreationReply reply);
    // Where "ordello:" links go (not owned; none: they are logged and ignored).
    void setURLHandler(TDURLHandler* handler) { m_urlHandler = handler; }
    // What a support link opens: Contact Support addressed to the link's "user@host".
    using SupportLinkHandler = std::function<void(const QString& recipient)>;
    void setSupportLinkHandler(SupportLinkHandler handler) { m_supportLinkHandler = std::move(handler); }
    // What shows an object of the open library in the main window (a search record's); none: records are
    // logged and ignored.
    void setRevealObject(std::function<void(TDLibraryObject*)> reveal) { m_revealObject = std::move(reveal); }
    // Toggles quick entry once a library is open: with the window in front's context, and the
    // activation token of the request (maybe empty).
    void toggleQuickEntry(bool withContext, const QString& activationToken);

    // What opens quick entry: the toggle, and the panel holding tasks from text, which answers whether
    // the text made a task once the panel holds them.
    using QuickEntryToggle = std::function<void(bool withContext, const QString& activationToken)>;
    using QuickEntryText = std::function<void(const QString& text, std::function<void(bool made)> answered)>;
    void setQuickEntryHandlers(QuickEntryToggle toggle, QuickEntryText text);

private:
    bool isLibraryOpen() const override;
    QString libraryPath() const override;
    void switchToLibraryAtPath(const QString& path) override;
    void restoreFromBackupAtPath(const QString& path) override;
    void createTasksFromFiles(const QStringList& paths) override;
    void openLink(const QString& link) override;
    void revealSearchRecord(const QString& path) override;

    void p_libraryDidOpen();

    AppDelegate& m_delegate;
    TDLibraryManager& m_manager;
    TDExternalOpenDispatcher m_dispatcher;
    TDURLHandler* m_urlHandler = nullptr;
    SupportLinkHandler m_supportLinkHandler;
    std::function<void(TDLibraryObject*)> m_revealObject;
    QList<std::pair<QString, TaskCreationReply>> m_waitingTexts;
    QList<std::pair<bool, QString>> m_waitingToggles;
    QuickEntryToggle m_quickEntryToggle;
    QuickEntryText m_quickEntryText;
    bool m_launched = false;
};
