#pragma once

#include "platform/files/workspace.h"

#include <QStringList>

namespace testsupport {

// A desktop that records what it is asked to open and show, with a fixed list of applications.
class RecordingWorkspace : public platform::Workspace {
public:
    using platform::Workspace::openURL;
    bool openURL(const QUrl& url, std::function<void()>) override {
        if (opensNothing) return false;
        opened << url;
        return true;
    }
    QList<platform::DesktopApplication> applicationsForFile(const QString&) const override {
        return applications;
    }
    std::optional<platform::DesktopApplication> applicationAtPath(const QString& path) const override {
        for (const platform::DesktopApplication& application : applications)
            if (application.desktopFilePath == path) return application;
        return std::nullopt;
    }
    bool openFileWithApplication(const QString& path,
                                 const platform::DesktopApplication& application) override {
        openedWith << QStringLiteral("%1 with %2").arg(path, application.id);
        return true;
    }
    bool showInFileManager(const QString& path) override {
        shown << path;
        return true;
    }

    // A desktop without a program for links: every link is refused.
    bool opensNothing = false;
    QList<QUrl> opened;
    QStringList openedWith;
    QStringList shown;
    QList<platform::DesktopApplication> applications;
};

}  // namespace testsupport
