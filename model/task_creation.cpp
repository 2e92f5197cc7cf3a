// Tasks from outside data: import dictionaries, text lines, links, mail message files, other files,
// calendar-store tasks and whatever is pasted or dropped.

#include "foundation/alias.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/data_additions.h"
#include "foundation/email_parser.h"
#include "foundation/file_attachment.h"
#include "foundation/localized_string.h"
#include "language/date_additions.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_notes_text.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/log.h"
#include "platform/calendarstore/calendar_task.h"
#include "platform/plist/property_list.h"
#include "platform/transformers/value_transformer.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

// Pasted text and task dictionaries beyond this are not read.
constexpr qsizetype kMaximumPastedBytes = 8 * 1024 * 1024;

// Builds a new document holding only the given text, formatted as one anchor whose target is the
// link in fully encoded form. The caller owns the result; the callers here pass it straight to
// TDSetTaskNotes.
std::unique_ptr<QTextDocument> linkDocument(const QString& text, const QUrl& url) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    cursor.insertText(text, format);
    return document;
}

// A pasted or dropped task form comes from outside (another library, another program): a "uid" in it
// may be one an object here already has, so the task and the subtasks, notes and recurrence it brings
// all get new ones.
QVariantMap pastedTaskFormWithoutUIDs(QVariantMap form) {
    // The map is taken by value, so the caller's form is left alone. The task's own "uid" goes
    // first, then the uids nested in its notes and recurrence forms.
    const QString uid = QStringLiteral("uid");
    form.remove(uid);
    // Only entries that are dictionaries are rewritten. A notes or recurrence entry given as a
    // bare identifier string is left as it is.
    for (const char* key : {"notes", "recurrence"}) {
        const auto entry = form.find(QLatin1String(key));
        if (entry == form.end() || entry->typeId() != QMetaType::QVariantMap) continue;
        // toMap hands back a copy, so the stripped map has to be written back into the entry.
        QVariantMap nested = entry->toMap();
        nested.remove(uid);
        *entry = nested;
    }
    // Each subtask that is a dictionary is stripped by recursion, at any depth. Subtask entries
    // that are identifiers pass through unchanged.
    if (const auto subtasks = form.find(QStringLiteral("subtasks"));
        subtasks != form.end() && subtasks->typeId() == QMetaType::QVariantList) {
        QVariantList list = subtasks->toList();
        for (QVariant& subtask : list)
            if (subtask.typeId() == QMetaType::QVariantMap)
                subtask = pastedTaskFormWithoutUIDs(subtask.toMap());
        *subtasks = list;
    }
    return form;
}

// The dictionary's keys the importer knows, lower-cased, with values of the kinds it accepts.
QVariantMap normalisedImportDictionary(const QVariantMap& dictionary) {
    // Builds a fresh map, so keys, values and types the importer does not accept never reach
    // updateFromImportDictionary.
    QVariantMap result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // Keys are matched after lower-casing. If a dictionary holds both "DueDate" and "duedate",
        // both normalise to the same key. The map is iterated in key order, and upper-case letters
        // sort first, so the value of "duedate" is inserted last and wins.
        const QString key = it.key().toLower();
        if (!TDTask::importDictionaryKeys().contains(key)) continue;
        QVariant value = it.value();
        const int type = value.typeId();
        const bool isNumber = type == QMetaType::Int || type == QMetaType::LongLong ||
                              type == QMetaType::UInt || type == QMetaType::ULongLong ||
                              type == QMetaType::Double || type == QMetaType::Bool;
        // Lists, dictionaries, data and any other kinds are dropped here, before any key-specific
        // handling.
        if (type != QMetaType::QString && type != QMetaType::QDateTime && type != QMetaType::QUrl &&
            !isNumber)
            continue;
        // This matches "startdate" and "duedate". A string is read by the natural-language date
        // transformer. A number, or a missing transformer, gives a null value, which becomes an
        // invalid date and is skipped just below.
        if (key.endsWith(QLatin1String("date"))) {
            if (type != QMetaType::QDateTime) {
                const auto transformer =
                    platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageDate"));
                value = transformer && type == QMetaType::QString
                            ? transformer->reverseTransformedValue(value)
                            : QVariant();
            }
            const QDateTime date = value.toDateTime();
            if (!date.isValid()) continue;
            // Dates are stored at the start of their day, so a time of day in the input is not
            // kept.
            value = dates::dateAtStartOfDay(date);
        } else if (key.endsWith(QLatin1String("time"))) {
            // For "estimatedtime", numbers and booleans pass unchanged. A string is parsed as a
            // natural-language interval. Any other kind, or a failed parse, gives a null value
            // that is dropped before insertion.
            if (!isNumber) {
                const auto transformer =
                    platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageTimeInterval"));
                value = transformer && type == QMetaType::QString
                            ? transformer->reverseTransformedValue(value)
                            : QVariant();
            }
        } else if (key == QLatin1String("url")) {
            if (type == QMetaType::QString) {
                QString text = value.toString();
                text.replace(QLatin1Char(' '), QLatin1String("%20"));
                const QUrl url(text, QUrl::StrictMode);
                // A string without a scheme, such as a bare host and path, is refused here and
                // logged, not guessed at.
                if (!url.isValid() || url.scheme().isEmpty()) {
                    logWithLevel(TDLogError, "ERROR", "Could not make URL from string: %@", value.toString());
                    continue;
                }
                value = url;
            } else if (type != QMetaType::QUrl) {
                logWithLevel(TDLogError, "ERROR", "URL parameter was neither a string or a URL object");
                continue;
            }
            QUrl url = value.toUrl();
            // A file link carries an alias record of the file, so that it finds the file after a move.
            if (url.isLocalFile()) {
                if (const std::optional<BDAlias> alias = BDAlias::fromPath(url.toLocalFile())) {
                    const QUrl withAlias(url.toString(QUrl::FullyEncoded) + QStringLiteral("?alias=") +
                                         base64EncodedString(alias->data()));
                    if (withAlias.isValid()) url = withAlias;
                }
            }
            value = url;
        }
        // Failed transformations leave a null value, so that key counts as absent for the caller.
        if (!value.isNull()) result.insert(key, value);
    }
    return result;
}

}  // namespace

// Every entry must stay lower-case, because normalisedImportDictionary lower-cases incoming keys
// before looking them up here. "index" is listed so that it survives normalisation, though only
// createTaskFromImportDictionary reads it, from the raw dictionary.
const QStringList& TDTask::importDictionaryKeys() {
    static const QStringList keys = {
        QStringLiteral("title"),         QStringLiteral("startdate"), QStringLiteral("duedate"),
        QStringLiteral("estimatedtime"), QStringLiteral("priority"),  QStringLiteral("url"),
        QStringLiteral("urltitle"),      QStringLiteral("notes"),     QStringLiteral("index")};
    return keys;
}

void TDTask::updateFromImportDictionary(const QVariantMap& dictionary) {
    const QVariantMap values = normalisedImportDictionary(dictionary);
    // Title and dates change only when their keys survived normalisation. An unreadable date
    // leaves the task's date as it was.
    if (values.contains(QStringLiteral("title"))) setTitle(values.value(QStringLiteral("title")).toString());
    if (values.contains(QStringLiteral("startdate")))
        setStartDate(values.value(QStringLiteral("startdate")).toDateTime());
    if (values.contains(QStringLiteral("duedate")))
        setDueDate(values.value(QStringLiteral("duedate")).toDateTime());
    // Estimate and priority are set even when absent: a missing or dropped key reads as 0, so an
    // update without "priority" resets the priority to 0.
    setEstimatedTime(values.value(QStringLiteral("estimatedtime")).toDouble());
    setPriority(values.value(QStringLiteral("priority")).toLongLong());

    const QUrl url = values.value(QStringLiteral("url")).toUrl();
    const bool hasNotes = values.contains(QStringLiteral("notes"));
    const QString text = values.value(QStringLiteral("notes")).toString().trimmed();
    const QVariant urlTitle = values.value(QStringLiteral("urltitle"));
    // A string "urltitle" becomes the link text. A title of any other accepted kind, or none,
    // falls back to the URL's own encoded text.
    const QString linkText =
        urlTitle.typeId() == QMetaType::QString ? urlTitle.toString() : url.toString(QUrl::FullyEncoded);
    // With a link, the notes are rebuilt as the link, then a blank line and the notes text.
    // Linkifying afterwards turns addresses in the pasted text into links too. Without notes text,
    // the notes are the link alone.
    if (!url.isEmpty()) {
        std::unique_ptr<QTextDocument> notes = linkDocument(linkText, url);
        if (!text.isEmpty()) {
            QTextCursor cursor(notes.get());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("\n\n") + text, QTextCharFormat());
            // linkifiedString returns a new document; reassigning the pointer frees the one built
            // above.
            notes = linkifiedString(*notes);
        }
        TDSetTaskNotes(this, notes.get());
    } else if (hasNotes) {
        QTextDocument plain(text);
        TDSetTaskNotes(this, linkifiedString(plain).get());
    }
}

// The parent may be null, a task, or a group that is not a folder and not a smart folder other
// than Today. Anything else is refused before a task is made, so a refusal never leaves an object
// behind.
TDTask* TDLibrary::createTaskFromImportDictionary(const QVariantMap& dictionary, TDLibraryObject* parent) {
    TDGroup* group = TDGroup::from(parent);
    TDTask* parentTask = TDTask::from(parent);
    if (parent && !group && !parentTask) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Tried to create a task inside something other than a group or task");
        return nullptr;
    }
    if (group && group->isFolder()) {
        logWithLevel(TDLogWarning, "WARNING", "Cannot create a task directly inside a folder");
        return nullptr;
    }
    if (group && group->isSmartFolder() && !group->isTodayGroup()) {
        logWithLevel(TDLogWarning, "WARNING", "Cannot create a task directly inside a smart folder");
        return nullptr;
    }
    // The index is read from the raw dictionary, case-insensitively. An absent or non-numeric
    // value gives 0, which places the task first.
    qsizetype index = 0;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        if (it.key().compare(QLatin1String("index"), Qt::CaseInsensitive) == 0)
            index = it.value().toLongLong();
    // The task is made and filled before it is placed, so a failed placement below has to delete
    // it again.
    TDTask* task = createOrphanTask();
    task->updateFromImportDictionary(dictionary);

    // A default Status counts as success. With no parent, or with the Today group, no insertion
    // runs, and the task is returned without being placed in any ordered collection.
    Status placed;
    if (group && group->isTodayGroup()) {
        group->addObjects(QStringLiteral("tasks"), {task});
    } else if (group && group->isTag()) {
        TDGroup* inbox = inboxGroup();
        if (inbox) placed = inbox->orderedTasks()->insertObjectsAtStoredIndex({task}, 0);
        if (placed) group->addObjects(QStringLiteral("tasks"), {task});
    } else if (parent) {
        // The dictionary comes from a script or a link, which cannot see what a window filters or sorts.
        TDOrderedCollection* collection = group ? group->orderedTasks() : parentTask->orderedTasks();
        // Insertion is at a stored index, meaning the order kept in the collection, not a position
        // as shown on screen.
        placed = collection->insertObjectsAtStoredIndex({task}, index);
    }
    // On failure the task is deleted and null returned, so the caller never receives a half-placed
    // task.
    if (!placed) {
        logWithLevel(TDLogWarning, "WARNING", "Could not create task from import dictionary: %@",
                     placed.error().description);
        task->deleteObject();
        return nullptr;
    }
    return task;
}

// Reads one line of pasted text. Example: "✓ Pay rent" loses its marker and becomes a completed
// task titled "Pay rent". "× Old idea" becomes a canceled task. "- Call back" and "• Call back"
// become plain tasks titled "Call back".
TDTask* TDLibrary::createTaskFromString(const QString& line) {
    QString rest = line;
    QString status;
    static const std::array<std::pair<QString, QString>, 4> markers = {{
        {QStringLiteral("- "), QString()},
        {QStringLiteral("\u2022 "), QString()},
        {QStringLiteral("\u00D7 "), QStringLiteral("X")},
        {QStringLiteral("\u2713 "), QStringLiteral("C")},
    }};
    // A marker counts only at the very start of the line, with its trailing space. At most one
    // marker is removed.
    for (const auto& [marker, markerStatus] : markers) {
        if (!rest.startsWith(marker)) continue;
        rest = rest.mid(marker.size());
        status = markerStatus;
        break;
    }
    static const QStringList schemes = {QStringLiteral("http://"), QStringLiteral("https://"),
                                        QStringLiteral("file://"), QStringLiteral("mailto:"),
                                        QStringLiteral("ftp://"),  QStringLiteral("ssh://"),
                                        QStringLiteral("sftp://"), QStringLiteral("afp:/"),
                                        QStringLiteral("smb://"),  QStringLiteral("irc://")};
    for (const QString& scheme : schemes) {
        if (!rest.startsWith(scheme)) continue;
        const QUrl url(rest.trimmed(), QUrl::StrictMode);
        // If the text after the prefix does not parse strictly, the line falls through and becomes
        // an ordinary task whose title is the whole text.
        if (url.isValid()) return createTaskFromURL(url);
        break;
    }
    TDTask* task = createOrphanTask();
    task->setTitle(rest.trimmed());
    if (status == QLatin1String("X")) task->setCanceled(true);
    if (status == QLatin1String("C")) task->setCompleted(true);
    return task;
}

TDTask* TDLibrary::createTaskFromURL(const QUrl& url) {
    // An empty URL gives no task; callers treat null as nothing to keep.
    if (url.isEmpty()) return nullptr;
    const QString absolute = url.toString(QUrl::FullyEncoded);
    TDTask* task = createOrphanTask();
    task->setTitle(formatString(TDLocalizedString("Look at <%@>"), {absolute}));
    const QString linkText = url.isLocalFile() ? url.fileName(QUrl::FullyDecoded) : absolute;
    TDSetTaskNotes(task, linkDocument(linkText, url).get());
    return task;
}

TDTask* TDLibrary::createTaskFromURL(const QUrl& url, const QString& urlTitle) {
    TDTask* task = createTaskFromURL(url);
    if (!task) return nullptr;
    // For a "message" link with a title, both the title and the notes' link text use the given
    // title. Without a title, only the task's title changes and the notes from the one-argument
    // overload stay. Other schemes with a title get "Look at" with that title, keeping the URL as
    // the link text.
    const bool isMessage = url.scheme() == QLatin1String("message");
    if (isMessage && !urlTitle.isEmpty()) {
        task->setTitle(formatString(TDLocalizedString("Handle email \"%@\""), {urlTitle}));
        TDSetTaskNotes(task, linkDocument(urlTitle, url).get());
    } else if (isMessage) {
        task->setTitle(TDLocalizedString("Handle email"));
    } else if (!urlTitle.isEmpty()) {
        task->setTitle(formatString(TDLocalizedString("Look at \"%@\""), {urlTitle}));
    }
    return task;
}

TDTask* TDLibrary::createTaskFromEmailFilepath(const QString& path) {
    const Result<TDEmailParser> parser = TDEmailParser::fromEmailFilepath(path);
    if (!parser) {
        logWithLevel(TDLogWarning, "WARNING", "Could not read mail message %@: %@", path,
                     parser.error().description);
        return nullptr;
    }
    // A message without an identifier cannot be found by it: the task links to the file instead.
    QUrl url = parser->messageURL();
    // The file URL is made absolute so that the link still works whatever the current directory
    // is.
    if (url.isEmpty()) url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QString linkTitle = parser->linkTitle();
    if (linkTitle.isEmpty()) linkTitle = QFileInfo(path).fileName();

    // The title set by createTaskFromURL is always overwritten below, by the subject, else the
    // sender, else a generic title. Only the notes it built remain.
    TDTask* task = createTaskFromURL(url, linkTitle);
    if (!task) return nullptr;
    const QString subject = parser->subject().trimmed();
    const QString sender = parser->sender().trimmed();
    if (!subject.isEmpty())
        task->setTitle(formatString(TDLocalizedString("Handle email \"%@\""), {subject}));
    else if (!sender.isEmpty())
        task->setTitle(formatString(TDLocalizedString("Handle email from %@"), {sender}));
    else
        task->setTitle(TDLocalizedString("Handle email"));
    return task;
}

TDTask* TDLibrary::createTaskFromFilepath(const QString& path) {
    // An empty path or a file that does not exist yields no task; createTasksFromMimeData drops
    // such nulls.
    if (path.isEmpty()) return nullptr;
    const QFileInfo info(path);
    if (!info.exists()) return nullptr;
    // A ".eml" suffix in any letter case is read as a mail message rather than as a plain file.
    if (info.suffix().compare(QLatin1String("eml"), Qt::CaseInsensitive) == 0)
        return createTaskFromEmailFilepath(path);
    TDTask* task = createOrphanTask();
    task->setTitle(formatString(TDLocalizedString("Look at \"%@\""), {info.fileName()}));
    // The notes hold a file attachment made from the alias. If no alias can be made, the task has
    // a title and no notes.
    if (const std::optional<BDAlias> alias = BDAlias::fromPath(info.absoluteFilePath())) {
        QTextDocument notes;
        QTextCursor cursor(&notes);
        insertFileAttachment(cursor, *alias);
        TDSetTaskNotes(task, &notes);
    }
    return task;
}

TDTask* TDLibrary::createTaskFromCalTask(const platform::CalendarTask& calTask) {
    const QList<TDGroup*> groups =
        calendarStoreSyncSettings().groupsSyncingToCalendar(calTask.calendarUid(), this);
    // A calendar task whose calendar no group syncs with yields no task.
    if (groups.isEmpty()) return nullptr;

    const QString title = calTask.title();
    const qsizetype colon = title.indexOf(QLatin1Char(':'));
    // A title such as "Home: buy milk" puts the task at the top of the syncing list titled exactly
    // "Home", with the title "buy milk". The prefix is not trimmed, so "Home : x" looks for a list
    // titled "Home ". Only the first colon splits.
    if (colon >= 0) {
        const QString listTitle = title.left(colon);
        for (TDGroup* group : groups) {
            if (!group->isList() || group->title() != listTitle) continue;
            TDTask* task = createOrphanTask();
            task->updateFromCalTask(calTask);
            task->setTitle(title.mid(colon + 1).trimmed());
            (void)group->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
            return task;
        }
    }
    TDTask* task = createOrphanTask();
    task->updateFromCalTask(calTask);
    // Tagging, list placement or a start date of today apply only when exactly one group syncs
    // this calendar. With several groups the task gets none of these.
    if (groups.size() == 1) {
        TDGroup* group = groups.first();
        if (group->isTag())
            group->addObjects(QStringLiteral("tasks"), {task});
        else if (group->isList())
            (void)group->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
        else if (group->isTodayGroup())
            task->setStartDate(dates::dateAtStartOfDay(TDClock::currentDateTime()));
    }
    // Any task that the steps above left outside a list goes to the top of the inbox. This
    // includes tagged tasks, Today tasks and tasks from several groups.
    if (!task->list())
        // The collection logs a refusal.
        if (TDGroup* inbox = inboxGroup()) (void)inbox->orderedTasks()->insertObject(task, 0);
    return task;
}

QList<TDTask*> TDLibrary::createTasksFromMimeData(const QMimeData* data) {
    QList<TDTask*> tasks;
    // Only the first format found is read, in this order: task property lists, then URLs, then
    // text. A null pointer gives an empty list.
    if (!data) return tasks;
    auto keep = [&tasks](TDTask* task) {
        if (task) tasks.append(task);
    };
    if (data->hasFormat(TaskPlistMimeType)) {
        // The property list is read with the same size cap as pasted text. An unreadable one
        // yields no tasks at all.
        const Result<QVariant> list =
            platform::readPropertyList(data->data(TaskPlistMimeType), kMaximumPastedBytes);
        if (!list) {
            logWithLevel(TDLogWarning, "WARNING", "Could not read pasted tasks: %@",
                         list.error().description);
            return tasks;
        }
        // Elements that are not dictionaries are skipped. A task whose form fails is deleted and
        // the rest are still read, so one bad entry costs only itself.
        for (const QVariant& element : list->toList()) {
            if (element.typeId() != QMetaType::QVariantMap) continue;
            TDTask* task = createOrphanTask();
            if (const Status updated =
                    task->updateFromPropertyListRepresentation(pastedTaskFormWithoutUIDs(element.toMap()));
                !updated) {
                logWithLevel(TDLogWarning, "WARNING", "Could not read a pasted task: %@",
                             updated.error().description);
                task->deleteObject();
                continue;
            }
            tasks.append(task);
        }
        return tasks;
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // When every URL is a local file, each becomes a file task, and paths that no longer exist
        // are dropped.
        if (std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); })) {
            for (const QUrl& url : urls) keep(createTaskFromFilepath(url.toLocalFile()));
            return tasks;
        }
        // Browsers give each link's title in "text/x-moz-url": link and title on alternate lines.
        QHash<QUrl, QString> titles;
        const QByteArray mozURL = data->data(QStringLiteral("text/x-moz-url"));
        if (mozURL.size() <= kMaximumPastedBytes) {
            // The data is read as UTF-16, two bytes per code unit, so an odd trailing byte is
            // ignored. Lines pair up as link, then title; an unpaired last line is ignored.
            const QStringList lines =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(mozURL.constData()), mozURL.size() / 2)
                    .split(QLatin1Char('\n'));
            for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
                titles.insert(QUrl(lines[i].trimmed()), lines[i + 1].trimmed());
        }
        // In a mixed list, files still become file tasks. Other links take the browser's title
        // when their URL matches a listed one exactly, and an empty title otherwise.
        for (const QUrl& url : urls) {
            if (url.isLocalFile())
                keep(createTaskFromFilepath(url.toLocalFile()));
            else
                keep(createTaskFromURL(url, titles.value(url)));
        }
        return tasks;
    }
    if (data->hasText()) {
        const QString text = data->text();
        // Text over the cap is logged and yields no tasks, not a partial read.
        if (text.size() > kMaximumPastedBytes) {
            logWithLevel(TDLogWarning, "WARNING", "Pasted text of %ld characters is too long to read.",
                         qint64(text.size()));
            return tasks;
        }
        // "\r\n" is listed first, so it counts as one break rather than two that would leave an
        // empty line between. Blank or whitespace-only lines are skipped. Lines are passed
        // untrimmed, so a marker indented by spaces is not recognised.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
        for (const QString& line : text.split(lineBreak))
            if (!line.trimmed().isEmpty()) keep(createTaskFromString(line));
    }
    return tasks;
}
