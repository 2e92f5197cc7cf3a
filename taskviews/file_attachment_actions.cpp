/*
 * Carries out the actions on a file attached through an alias: naming it, opening it, listing and
 * using the applications that can open it, and showing it in the file manager. Each action asks
 * path() again. An empty result means the file can't be reached, and the action then does nothing
 * or returns false. The one exception is open, which warns through the prompter. The workspace and
 * the prompter may each be null, and each action checks before using them.
 */
#include "taskviews/file_attachment_actions.h"

#include "foundation/alert.h"
#include "foundation/localized_string.h"

#include <QFileInfo>

TDFileAttachmentActions::TDFileAttachmentActions(BDAlias alias, platform::Workspace* workspace,
                                                 TDAlertPrompter* prompter)
    : m_alias(std::move(alias)), m_workspace(workspace), m_prompter(prompter) {
}

QString TDFileAttachmentActions::title() const {
    const QString current = path();
    // When the current path is empty, the title falls back to the file name of the alias's own
    // path.
    return QFileInfo(current.isEmpty() ? m_alias.path() : current).fileName();
}

void TDFileAttachmentActions::open() {
    const QString current = path();
    if (!current.isEmpty()) {
        if (m_workspace) m_workspace->openFile(current);
        return;
    }
    // Without a prompter, a failed open passes silently.
    if (!m_prompter) return;
    TDAlert alert;
    alert.messageText = TDLocalizedString("Cannot open file");
    alert.informativeText = TDLocalizedString(
        "The linked file has been deleted or it's in a network location that is not currently reachable.");
    alert.buttons = {TDLocalizedString("OK")};
    m_prompter->runModal(alert);
}

QList<platform::DesktopApplication> TDFileAttachmentActions::openWithApplications() const {
    const QString current = path();
    if (current.isEmpty() || !m_workspace) return {};
    // Desktops list an application under several entries of the same name; the menu shows each once.
    QList<platform::DesktopApplication> applications;
    QStringList names;
    for (const platform::DesktopApplication& application : m_workspace->applicationsForFile(current)) {
        // The first entry with each name is kept, and the workspace's order is otherwise
        // preserved.
        if (names.contains(application.name)) continue;
        names << application.name;
        applications << application;
    }
    return applications;
}

bool TDFileAttachmentActions::openWith(const platform::DesktopApplication& application) {
    const QString current = path();
    return !current.isEmpty() && m_workspace && m_workspace->openFileWithApplication(current, application);
}

// A desktop file path that names no application gives false, and nothing is opened.
bool TDFileAttachmentActions::openWithApplicationAtPath(const QString& desktopFilePath) {
    if (!m_workspace) return false;
    const std::optional<platform::DesktopApplication> application =
        m_workspace->applicationAtPath(desktopFilePath);
    return application && openWith(*application);
}

bool TDFileAttachmentActions::showInFileManager() {
    const QString current = path();
    return !current.isEmpty() && m_workspace && m_workspace->showInFileManager(current);
}
