/*
 * Turns a link's text into an action. handleLink cuts off the fragment, query and authority by
 * hand, decodes each path component and passes them to p_handle. p_handle walks the components
 * through objectForPathComponent to a target. A tasks target with a POST query has its query
 * parsed into a dictionary, checked against the title and notes rules, and added as one task in
 * one undo group; any other target is revealed through the scripting host. decodedQueryValue
 * serves both the path and the query, so both refuse the same malformed escapes.
 */
#include "auxiliary/url_handler.h"

#include "auxiliary/scripting_host.h"
#include "auxiliary/scripting_objects.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"

#include <QStringDecoder>

#include <algorithm>

namespace {
const QString kTasksComponent = QStringLiteral("tasks");

// One hex digit's value in either case; -1 for anything else, which decodedQueryValue reads as a
// malformed escape.
int hexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

// A group matches by its UID exactly or by its localized title regardless of case, so "inbox"
// finds a group titled "Inbox"; a null group never matches.
bool matches(const TDGroup* group, const QString& component) {
    return group && (group->uid() == component || group->localizedTitle().toLower() == component.toLower());
}

// Enough of a refused link for the log to say which it was.
constexpr qsizetype kLoggedLinkLength = 200;

// The texts a link adds to the library pass the checks typed and scripted input gets; the link's own
// address and its title become part of the notes.
Status validateLinkText(const QVariantMap& dictionary) {
    // Keys are compared lowercased, so "Title" is checked too; keys other than these four pass
    // unchecked, and the first failing text's status is returned.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString key = it.key().toLower();
        const QString text = it.value().toString();
        if (key == QLatin1String("title")) {
            if (const Status valid = TDScriptingObjects::validateTitle(text); !valid) return valid;
        } else if (key == QLatin1String("notes") || key == QLatin1String("url") ||
                   key == QLatin1String("urltitle")) {
            if (const Status valid = TDScriptingObjects::validateNotes(text); !valid) return valid;
        }
    }
    return {};
}
}  // namespace

TDURLHandler::TDURLHandler(TDScriptingHost& host) : m_host(host) {
}

std::optional<QString> TDURLHandler::decodedQueryValue(QStringView value) {
    QByteArray bytes;
    bytes.reserve(value.size());
    // Text between escapes is encoded a run at a time: a character outside the basic plane is two
    // UTF-16 units that only encode together.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('%')) continue;
        bytes.append(value.sliced(runStart, i - runStart).toUtf8());
        // For "a%2Fb": at i = 1 the run "a" is flushed, high = 2 and low = 15 give the byte 0x2F,
        // i moves to 3 and the next run starts at "b". The bounds test refuses a "%" with fewer
        // than two characters after it, as in "%4".
        const int high = i + 2 < value.size() ? hexValue(value[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(value[i + 2]) : -1;
        // A bad first digit forces low to -1 as well, so this one test covers either digit.
        if (low < 0) return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
        runStart = i + 1;
    }
    bytes.append(value.sliced(runStart).toUtf8());
    // Stateless: a sequence cut short at the end is an error too, not held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The bytes are decoded as a whole: "%C3%A9" gives one "é", while a lone "%C3" or a "%FF" sets
    // the error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QVariantMap TDURLHandler::dictionaryFromURLQueryString(const QString& query) {
    QVariantMap dictionary;
    // Empty parameters are kept, so "a&&b" also stores the empty key as true.
    for (const QString& parameter : query.split(QLatin1Char('&'))) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals < 0) {
            dictionary.insert(parameter, true);
            continue;
        }
        QString raw = parameter.mid(equals + 1);
        // The "+" is replaced before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a
        // b+c". The key itself is never decoded.
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
        if (const std::optional<QString> value = decodedQueryValue(raw))
            dictionary.insert(parameter.left(equals), *value);
    }
    return dictionary;
}

TDURLTarget TDURLHandler::objectForPathComponents(const QStringList& components) const {
    TDURLTarget current;
    // A component that resolves to nothing sets current back to an empty target, so the next
    // component searches from the top again.
    for (const QString& component : components)
        if (!component.isEmpty()) current = objectForPathComponent(component, current);
    return current;
}

// At the top a task or group UID wins first, then the inbox, today and upcoming lists, the
// folders' subgroups and the archive, by UID or title; under a folder only its subgroups are
// candidates.
TDURLTarget TDURLHandler::objectForPathComponent(const QString& component, const TDURLTarget& parent) const {
    QList<TDGroup*> candidates;
    if (!parent.object) {
        TDLibrary* library = m_host.library();
        if (!library) return {};
        if (TDTask* task = library->taskWithUID(component)) return {task};
        if (TDGroup* group = library->groupWithUID(component)) return {group};
        candidates = {library->inboxGroup(), library->todayGroup(), library->upcomingGroup()};
        if (TDGroup* folders = library->foldersGroup())
            candidates += folders->orderedSubgroups()->objectsAs<TDGroup>();
        candidates.append(library->archiveGroup());
    } else if (TDGroup* folder = TDGroup::from(parent.object);
               folder && !parent.isTasks && folder->isFolder()) {
        candidates = folder->orderedSubgroups()->objectsAs<TDGroup>();
    }
    for (TDGroup* candidate : std::as_const(candidates))
        if (matches(candidate, component)) return {candidate};

    // The candidates are tried first, so a subgroup titled "tasks" wins over the tasks target.
    // "inbox/tasks" gives the inbox's tasks, while "inbox/tasks/tasks" gives nothing.
    if (component != kTasksComponent || !parent.object || parent.isTasks) return {};
    const TDGroup* group = TDGroup::from(parent.object);
    // A group counts only when hasTasks says so; any task counts.
    const bool hasTasks = group ? group->hasTasks() : TDTask::from(parent.object) != nullptr;
    return hasTasks ? TDURLTarget{parent.object, true} : TDURLTarget{};
}

void TDURLHandler::handleLink(const QString& link) {
    // scheme ":" ["//" authority] path ["?" query] ["#" fragment]; the authority and fragment are
    // not read.
    QStringView rest = QStringView(link).sliced(std::max<qsizetype>(link.indexOf(QLatin1Char(':')) + 1, 0));
    // The fragment goes first, so a "?" after "#" starts no query.
    if (const qsizetype fragment = rest.indexOf(QLatin1Char('#')); fragment >= 0) rest = rest.first(fragment);
    QStringView query;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.sliced(mark + 1);
        rest = rest.first(mark);
    }
    if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        rest = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    // A component that does not decode is taken as it stands.
    QStringList components;
    // The split happens before decoding, so "%2F" stays inside its component; a component like
    // "100%" fails to decode.
    for (const QStringView component : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        components.append(decodedQueryValue(component).value_or(component.toString()));
    p_handle(link, components, query.toString());
}

void TDURLHandler::p_handle(const QString& link, const QStringList& components, const QString& query) {
    logWithLevel(TDLogDebug, "DEBUG", "Handling URL: %@", link);
    // An empty path does nothing, not even a reveal.
    if (components.isEmpty()) return;
    const TDURLTarget target = objectForPathComponents(components);
    // The method is compared uppercased; a tasks target with any other query falls through and
    // reveals its object.
    if (target.isTasks && !query.isEmpty()) {
        const QVariantMap dictionary = dictionaryFromURLQueryString(query);
        const QString method = dictionary.value(QStringLiteral("method")).toString().toUpper();
        if (!dictionary.isEmpty() && method == QLatin1String("POST")) {
            if (const Status valid = validateLinkText(dictionary); !valid) {
                logWithLevel(TDLogError, "ERROR", "Failed to handle URL '%@': %@",
                             link.left(kLoggedLinkLength), valid.error().description);
                return;
            }
            // A place that takes no task is refused by the library, which logs why.
            TDLibrary* library = m_host.library();
            // The undo grouping makes the whole creation one undo step; the created task is not
            // used further.
            platform::UndoManager* undo = library ? library->undoManager() : nullptr;
            if (undo) undo->beginUndoGrouping();
            if (library) (void)library->createTaskFromImportDictionary(dictionary, target.object);
            if (undo) undo->endUndoGrouping();
            return;
        }
    }
    if (target.object) m_host.revealObject(target.object);
}
