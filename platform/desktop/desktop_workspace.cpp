/*
 * Finds and launches desktop applications by the freedesktop conventions. A link is handed to
 * xdg-open when that is found and watched asynchronously, so a failure reaches the caller later
 * through a callback. For a file, the applications whose desktop entries declare its MIME type or
 * a direct parent type are listed by name, with the mimeapps.list default first. A chosen
 * application is started by expanding its Exec value into a command line. Desktop entries are read
 * by hand from the applications folders, and an id found in an earlier folder hides the same id in
 * later ones.
 */
#include "platform/desktop/desktop_workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

// How long the opener may take to say that no program takes a link.
constexpr qint64 kOpenerVerdictMilliseconds = 30000;

// The parts of a desktop file that are used: the application as shown, its raw Exec value and the
// MIME types it declares.
struct DesktopEntry {
    DesktopApplication application;
    QString exec;
    QStringList mimeTypes;
};

// The [Desktop Entry] group of a desktop file. QSettings would read the file as INI but mangles the
// semicolon lists and the localised keys, so the few keys needed are read by hand.
std::optional<DesktopEntry> readDesktopEntry(const QString& filePath) {
    QFile file(filePath);
    // Files over one megabyte are refused before any line is read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024) return std::nullopt;
    DesktopEntry entry;
    // The id is the bare file name, such as "editor.desktop", the form defaultApplicationID yields
    // and compares against.
    entry.application.id = QFileInfo(filePath).fileName();
    entry.application.desktopFilePath = filePath;
    bool inMainGroup = false;
    bool hidden = false;
    QString type;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Only exact keys match, so localised variants such as Name[fr] are passed over and the
        // plain Name is taken.
        if (key == QLatin1String("Name"))
            entry.application.name = value;
        else if (key == QLatin1String("Icon"))
            entry.application.iconName = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Hidden") || key == QLatin1String("NoDisplay"))
            hidden = hidden || value == QLatin1String("true");
    }
    // Anything but an Application entry with both an Exec and a Name is rejected.
    if (type != QLatin1String("Application") || entry.exec.isEmpty() || entry.application.name.isEmpty())
        return std::nullopt;
    // A hidden entry still reads as an application, so it can be opened by path, but it declares
    // no types and is never listed for a file by type.
    if (hidden) entry.mimeTypes.clear();
    return entry;
}

QStringList applicationFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// The entry with the id, from the first applications folder that has it.
std::optional<DesktopEntry> entryWithID(const QString& id) {
    for (const QString& folder : applicationFolders()) {
        const QString candidate = QDir(folder).filePath(id);
        if (QFileInfo::exists(candidate)) return readDesktopEntry(candidate);
    }
    return std::nullopt;
}

// The default application's id for the MIME type from the "mimeapps.list" files, first one wins.
QString defaultApplicationID(const QString& mimeType) {
    // Config folders come before application folders, each in QStandardPaths' order, and the first
    // list with a non-empty entry for the type decides.
    QStringList lists;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& folder : applicationFolders())
        lists << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& list : std::as_const(lists)) {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            if (inDefaults && line.startsWith(mimeType + u'=')) {
                const QString ids = line.mid(mimeType.size() + 1);
                // Of "a.desktop;b.desktop;" only "a.desktop" is taken; an entry with no ids lets
                // later lists be searched.
                const QString first = ids.split(u';', Qt::SkipEmptyParts).value(0);
                if (!first.isEmpty()) return first;
            }
        }
    }
    return {};
}

// Splits an Exec value into arguments: blanks separate, double quotes group, backslash escapes.
std::optional<QStringList> splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash escapes the next character only inside quotes; outside them it stays in the
        // argument as is.
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            // A pair of quotes marks an argument even when empty, so "" yields one empty argument;
            // 'app "a b" %f' yields app, a b and %f.
            hasArgument = true;
        } else if (!quoted && c.isSpace()) {
            if (hasArgument || !current.isEmpty()) arguments << current;
            current.clear();
            hasArgument = false;
        } else {
            current += c;
        }
    }
    // An unclosed quote makes the whole value unusable.
    if (quoted) return std::nullopt;
    if (hasArgument || !current.isEmpty()) arguments << current;
    return arguments;
}

}  // namespace

DesktopWorkspace::~DesktopWorkspace() {
    // An opener still running is ended with its workspace; what it reports then is nobody's business.
    for (QProcess* opener : m_openers.findChildren<QProcess*>()) opener->disconnect();
}

bool DesktopWorkspace::openURL(const QUrl& url, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without the opener, Qt looks for a browser of its own (the BROWSER variable, well-known names).
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    // Each opener belongs to m_openers and deletes itself once it has finished.
    auto* process = new QProcess(&m_openers);
    process->setProgram(opener);
    // The encoded URL is passed as one argument, and QProcess runs no shell, so its characters are
    // not interpreted.
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    // Its complaints go to the log, as the program's own do.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    // The handler's context is m_openers, so it is dropped once that object is gone.
    QObject::connect(process, &QProcess::finished, &m_openers,
                     [process, started, failed = std::move(failed)](int status, QProcess::ExitStatus how) {
                         process->deleteLater();
                         // Where the opener waits for the program it started (a browser without a
                         // desktop session), a late end is that program's, not the opener's verdict.
                         const bool verdict = started.elapsed() < kOpenerVerdictMilliseconds;
                         // Only a non-zero exit or a crash within 30 seconds calls failed: exit
                         // code 4 after two seconds reports a failure, the same after forty
                         // seconds does not.
                         if (verdict && (how != QProcess::NormalExit || status != 0) && failed) failed();
                     });
    process->start();
    // True once the opener runs, before it knows whether any program takes the link; a process
    // that never starts is deleted here, which also drops its handler.
    if (process->waitForStarted()) return true;
    delete process;
    return false;
}

QList<DesktopApplication> DesktopWorkspace::applicationsForFile(const QString& path) const {
    const QMimeType mimeType = QMimeDatabase().mimeTypeForFile(path);
    // The type and its direct parents all count, so a file of a subtype is offered to applications
    // that declare only its parent.
    QStringList types{mimeType.name()};
    types << mimeType.parentMimeTypes();
    QList<DesktopApplication> applications;
    QStringList seenIDs;
    for (const QString& folder : applicationFolders()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            // An id seen in an earlier folder hides later files of that name, even when the
            // earlier file could not be read.
            if (seenIDs.contains(file.fileName())) continue;
            seenIDs << file.fileName();
            const std::optional<DesktopEntry> entry = readDesktopEntry(file.filePath());
            if (!entry) continue;
            const bool opensType = std::any_of(types.cbegin(), types.cend(), [&](const QString& type) {
                return entry->mimeTypes.contains(type);
            });
            if (opensType) applications << entry->application;
        }
    }
    // Sorted by name without regard to case.
    std::sort(applications.begin(), applications.end(),
              [](const auto& a, const auto& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    const QString defaultID = defaultApplicationID(mimeType.name());
    if (!defaultID.isEmpty()) {
        const auto found = std::find_if(applications.begin(), applications.end(),
                                        [&](const DesktopApplication& a) { return a.id == defaultID; });
        // The default moves to the front; a default missing from the list, such as a hidden one or
        // one that declares no matching type, is read by id and put first anyway.
        if (found != applications.end()) {
            const DesktopApplication application = *found;
            applications.erase(found);
            applications.prepend(application);
        } else if (const std::optional<DesktopEntry> entry = entryWithID(defaultID)) {
            applications.prepend(entry->application);
        }
    }
    return applications;
}

std::optional<DesktopApplication> DesktopWorkspace::applicationAtPath(const QString& desktopFilePath) const {
    const std::optional<DesktopEntry> entry = readDesktopEntry(desktopFilePath);
    if (!entry) return std::nullopt;
    return entry->application;
}

QStringList DesktopWorkspace::commandForExec(const QString& exec, const QString& path, const QString& name) {
    const std::optional<QStringList> arguments = splitExec(exec);
    if (!arguments || arguments->isEmpty()) return {};
    // The file URL is percent-encoded, which %u and %U expand to.
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList command;
    bool fileGiven = false;
    for (const QString& argument : *arguments) {
        // A field code that is a whole argument becomes exactly one argument, so a path with
        // spaces stays whole; %F and %U receive the single file as well.
        if (argument == QLatin1String("%f") || argument == QLatin1String("%F")) {
            command << path;
            fileGiven = true;
            continue;
        }
        if (argument == QLatin1String("%u") || argument == QLatin1String("%U")) {
            command << url;
            fileGiven = true;
            continue;
        }
        // %i and %k are dropped without any replacement.
        if (argument == QLatin1String("%i") || argument == QLatin1String("%k")) continue;
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            // A '%' that ends the argument is kept literally.
            if (argument[i] != u'%' || i + 1 >= argument.size()) {
                expanded += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            if (code == u'%')
                expanded += u'%';
            else if (code == u'c')
                expanded += name;
            else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                expanded += code == u'f' || code == u'F' ? path : url;
                fileGiven = true;
            }
        }
        // An argument that expands to nothing, such as "%c" with an empty name, is left out.
        if (!expanded.isEmpty()) command << expanded;
    }
    // An entry that takes no file still gets it, as desktops do.
    if (!fileGiven) command << path;
    return command;
}

bool DesktopWorkspace::openFileWithApplication(const QString& path, const DesktopApplication& application) {
    // The desktop file is read again when opening, so its current Exec and Name are used.
    const std::optional<DesktopEntry> entry = readDesktopEntry(application.desktopFilePath);
    if (!entry) return false;
    QStringList command = commandForExec(entry->exec, path, entry->application.name);
    if (command.isEmpty()) return false;
    const QString program = command.takeFirst();
    // The first word is the program; it runs detached, and only whether it started is reported.
    return QProcess::startDetached(program, command);
}

bool DesktopWorkspace::showInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Blocks for up to five seconds on the session bus's FileManager1 ShowItems call with the
    // file's URL and an empty second argument.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // An error or no reply falls back to opening the containing folder, without selecting the file
    // and without a failure callback.
    return openURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace platform
