/*
 * Holds what other programs ask until the launch has opened a library, then carries it out.
 * Handed-over arguments go to the dispatcher, which calls back into this object's private target
 * methods. Texts and quick-entry toggles wait in their own queues. Every entry point funnels into
 * p_libraryDidOpen: the launch finishing, the delegate's library-open signal, and each new text or
 * toggle. It drains the dispatcher, then the texts, then the toggles, each in arrival order and
 * only while isLibraryOpen holds. Links are routed by scheme, and search records are resolved to
 * an object of the open library before being revealed.
 */
#include "app/desktop_requests.h"

#include "app/app_delegate.h"
#include "app/contact_support.h"
#include "app/tasks_from_text.h"
#include "auxiliary/url_handler.h"
#include "foundation/localized_string.h"
#include "model/library_object.h"
#include "model/managed_object_context.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"

#include <algorithm>

namespace {
// A search record names one object: anything longer is no record of Ordello's.
constexpr qsizetype kSearchRecordMaximumBytes = 64 * 1024;
}  // namespace

// The dispatcher keeps this object as its target. Connecting to libraryDidOpen lets requests that
// waited through a switch or a restore run once a library is open again.
TDDesktopRequests::TDDesktopRequests(AppDelegate& delegate, TDLibraryManager& manager, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_manager(manager), m_dispatcher(*this) {
    connect(&m_delegate, &AppDelegate::libraryDidOpen, this, &TDDesktopRequests::p_libraryDidOpen);
}

void TDDesktopRequests::launchDidFinish() {
    // Set before draining, since isLibraryOpen answers false until it is.
    m_launched = true;
    p_libraryDidOpen();
}

void TDDesktopRequests::open(const QStringList& arguments) {
    m_dispatcher.open(arguments);
}

void TDDesktopRequests::createTasksFromText(const QString& text, TaskCreationReply reply) {
    // Queued first and drained at once, so with a library open the text is handled now, behind any
    // older waiting texts.
    m_waitingTexts.append({text, std::move(reply)});
    p_libraryDidOpen();
}

void TDDesktopRequests::toggleQuickEntry(bool withContext, const QString& activationToken) {
    m_waitingToggles.append({withContext, activationToken});
    p_libraryDidOpen();
}

// A toggle drained while no toggle handler is set is discarded; with no text handler, texts make
// tasks directly.
void TDDesktopRequests::setQuickEntryHandlers(QuickEntryToggle toggle, QuickEntryText text) {
    m_quickEntryToggle = std::move(toggle);
    m_quickEntryText = std::move(text);
}

bool TDDesktopRequests::isLibraryOpen() const {
    // During the launch a library may stand open that the launch still replaces or restores.
    return m_launched && m_delegate.isLibraryOpen();
}

QString TDDesktopRequests::libraryPath() const {
    // An empty path makes the dispatcher's same-package check fail, so a handed-over package is
    // switched to.
    return isLibraryOpen() ? m_manager.libraryPath() : QString();
}

void TDDesktopRequests::switchToLibraryAtPath(const QString& path) {
    m_delegate.switchToLibraryAtPath(path);
}

void TDDesktopRequests::restoreFromBackupAtPath(const QString& path) {
    m_delegate.restoreFromBackupAtPath(path);
}

void TDDesktopRequests::createTasksFromFiles(const QStringList& paths) {
    m_delegate.createTasksFromFiles(paths);
}

void TDDesktopRequests::openLink(const QString& link) {
    // The scheme read off the text: QUrl's tolerant parse would change the rest of a link that holds a
    // lone "%".
    const QString scheme = link.left(std::max<qsizetype>(link.indexOf(QLatin1Char(':')), 0));
    if (m_urlHandler && scheme.compare(QLatin1String("ordello"), Qt::CaseInsensitive) == 0) {
        m_urlHandler->handleLink(link);
        return;
    }
    if (m_supportLinkHandler && scheme.compare(TDSupportLinkScheme, Qt::CaseInsensitive) == 0) {
        const QString recipient = TDSupportLinkRecipient(link);
        if (recipient.isEmpty())
            logWithLevel(TDLogWarning, "WARNING", "Ignoring support link '%@': it names no address",
                         link.left(200));
        else
            m_supportLinkHandler(recipient);
        return;
    }
    logWithLevel(TDLogInfo, "INFO", "Ignoring link '%@': Ordello opens only its own links", link.left(200));
}

void TDDesktopRequests::revealSearchRecord(const QString& path) {
    // A record is a property list whose "objectURI" names one object of a library.
    const Result<QVariant> record = platform::readPropertyListFile(path, kSearchRecordMaximumBytes);
    const QString uri = record ? record->toMap().value(QStringLiteral("objectURI")).toString() : QString();
    TDLibraryObject* object = nullptr;
    if (platform::ManagedObjectContext* context = m_manager.managedObjectContext();
        context && !uri.isEmpty()) {
        if (const Result<platform::ObjectID> id = context->objectIDForURIString(uri))
            object = dynamic_cast<TDLibraryObject*>(context->objectWithID(*id));
    }
    // A missing reveal handler is logged the same way as an unknown object.
    if (!object || !m_revealObject) {
        logWithLevel(TDLogInfo, "INFO", "The search record '%@' names no object of the open library", path);
        return;
    }
    m_revealObject(object);
}

void TDDesktopRequests::p_libraryDidOpen() {
    m_dispatcher.libraryDidOpen();
    // The open state is checked before each text, so a library that closes mid-drain leaves the
    // rest waiting for the next call.
    while (!m_waitingTexts.isEmpty() && isLibraryOpen()) {
        auto [text, reply] = m_waitingTexts.takeFirst();
        // Read for each text, so a changed default applies to the next waiting text.
        const bool immediately =
            platform::UserDefaults::standard().boolean(QStringLiteral("createTaskFromServiceImmediately"));
        if (immediately || !m_quickEntryText) {
            // The reply gets the new tasks' UIDs or the error.
            reply(TDCreateTasksFromText(*m_manager.library(), text));
        } else {
            // The reply moves into the panel's answer: made gives an empty UID list, and not made
            // gives TDErrorNoTaskFromText.
            m_quickEntryText(text, [reply = std::move(reply)](bool made) {
                if (made)
                    reply(QStringList());
                else
                    reply(TDError::make(TDErrorNoTaskFromText,
                                        TDLocalizedString("Could not create task from selection")));
            });
        }
    }
    while (!m_waitingToggles.isEmpty() && isLibraryOpen()) {
        const auto [withContext, token] = m_waitingToggles.takeFirst();
        if (m_quickEntryToggle) m_quickEntryToggle(withContext, token);
    }
}
