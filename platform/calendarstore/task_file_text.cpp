#include "platform/calendarstore/task_file_text.h"

#include "platform/calendarstore/calendar_store_error.h"

#include <QSet>

#include <algorithm>

namespace platform {

namespace {

// One logical line of the file: its first physical line and the folded ones after it.
struct ContentLine {
    qsizetype begin = 0;
    qsizetype end = 0;  // past its last line end
    QByteArray name;    // upper case
    QByteArray value;   // upper case, kept for BEGIN and END lines only
};

// Joins a logical line's physical lines by dropping each line break together with the single blank
// that opens the next one, then strips trailing line ends, so the name can be cut at the first
// colon or semicolon.
QByteArray unfolded(const QByteArray& text) {
    QByteArray result = text;
    for (const char* fold : {"\r\n ", "\r\n\t", "\n ", "\n\t"}) result.replace(fold, "");
    while (result.endsWith('\n') || result.endsWith('\r')) result.chop(1);
    return result;
}

QList<ContentLine> contentLines(const QByteArray& file) {
    QList<ContentLine> lines;
    qsizetype position = 0;
    while (position < file.size()) {
        const qsizetype newline = file.indexOf('\n', position);
        const qsizetype end = newline < 0 ? file.size() : newline + 1;
        // A line starting with a space or tab continues the previous logical line, which is
        // stretched to cover it; a leading blank on the very first line starts a line of its own.
        const bool folded = file[position] == ' ' || file[position] == '\t';
        if (folded && !lines.isEmpty())
            lines.last().end = end;
        else
            lines.append(ContentLine{position, end, {}, {}});
        position = end;
    }
    for (ContentLine& line : lines) {
        const QByteArray text = unfolded(file.mid(line.begin, line.end - line.begin));
        qsizetype nameEnd = 0;
        while (nameEnd < text.size() && text[nameEnd] != ':' && text[nameEnd] != ';') ++nameEnd;
        line.name = text.left(nameEnd).trimmed().toUpper();
        if (line.name == "BEGIN" || line.name == "END")
            line.value = text.mid(nameEnd + 1).trimmed().toUpper();
    }
    return lines;
}

struct TodoLines {
    QList<qsizetype> own;  // indexes of its own property lines, not those of its alarms
    qsizetype insertAt = -1;
    bool overridesAnInstance = false;
};

// The VTODOs directly inside the calendar.
QList<TodoLines> todosOf(const QList<ContentLine>& lines) {
    QList<TodoLines> todos;
    QList<QByteArray> open;
    // Depth two means the outer component with a VTODO just inside it, so a VTODO nested deeper or
    // the lines of an alarm inside the VTODO never count; the stack holds names only, and an END
    // is not matched against its BEGIN.
    const auto inTodo = [&] { return open.size() == 2 && open.last() == "VTODO"; };
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const ContentLine& line = lines[index];
        if (line.name == "BEGIN") {
            // The first BEGIN inside a VTODO, such as its first alarm, fixes where missing
            // properties go; without one, the VTODO's END line does.
            if (inTodo() && todos.last().insertAt < 0) todos.last().insertAt = index;
            open.append(line.value);
            if (inTodo()) todos.append(TodoLines{});
        } else if (line.name == "END") {
            if (inTodo() && todos.last().insertAt < 0) todos.last().insertAt = index;
            if (!open.isEmpty()) open.removeLast();
        } else if (inTodo()) {
            todos.last().own.append(index);
            // A VTODO with RECURRENCE-ID overrides one instance and is not the main task.
            if (line.name == "RECURRENCE-ID") todos.last().overridesAnInstance = true;
        }
    }
    return todos;
}

struct Edit {
    qsizetype begin;
    qsizetype end;
    QByteArray text;
};

}  // namespace

Result<QByteArray> replaceTodoProperties(const QByteArray& file, const TaskPropertyLines& replacements) {
    const QList<ContentLine> lines = contentLines(file);
    const QList<TodoLines> todos = todosOf(lines);
    const auto isMain = [](const TodoLines& todo) { return !todo.overridesAnInstance; };
    // Exactly one VTODO without RECURRENCE-ID must be present; none, or two or more, is refused.
    if (std::count_if(todos.cbegin(), todos.cend(), isMain) != 1)
        return calendarStoreError(CalendarStoreErrorForeignFile,
                                  QStringLiteral("The file holds no single task to rewrite."));
    const TodoLines& todo = *std::find_if(todos.cbegin(), todos.cend(), isMain);
    // insertAt stays -1 when the file ends before the VTODO's END and before any BEGIN inside it.
    if (todo.insertAt < 0)
        return calendarStoreError(CalendarStoreErrorUnreadableFile, QStringLiteral("The task has no end."));

    const qsizetype firstLineEnd = file.indexOf('\n');
    // The file's line end is taken from its first line: CRLF if that ends in "\r\n", otherwise the
    // replacement text has its CRLFs turned into LF.
    const bool crlf = firstLineEnd > 0 && file[firstLineEnd - 1] == '\r';
    const auto inFileLineEnds = [crlf](QByteArray text) { return crlf ? text : text.replace("\r\n", "\n"); };

    QList<Edit> edits;
    QSet<QByteArray> placed;
    for (const qsizetype index : todo.own) {
        const ContentLine& line = lines[index];
        const auto replacement = std::find_if(replacements.cbegin(), replacements.cend(),
                                              [&](const auto& entry) { return entry.first == line.name; });
        if (replacement == replacements.cend()) continue;
        // Only the first line of a property takes the replacement; later lines of the same name
        // become empty edits, so two CATEGORIES lines give one new block, and an empty replacement
        // removes every line of the property.
        const bool first = !placed.contains(line.name);
        placed.insert(line.name);
        edits.append(Edit{line.begin, line.end, first ? inFileLineEnds(replacement->second) : QByteArray()});
    }
    const qsizetype insertAt = lines[todo.insertAt].begin;
    Edit added{insertAt, insertAt, {}};
    // Properties with no line in the VTODO are added together at insertAt, in the order of the
    // replacements; the edit's range is empty, so it removes nothing.
    for (const auto& [name, text] : replacements)
        if (!placed.contains(name)) added.text += inFileLineEnds(text);
    edits.append(added);
    // Edits never overlap: each covers a distinct logical line, and the insertion sits at the
    // start of a BEGIN or END line that no property edit covers, so after sorting one pass can
    // copy the gaps between them.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });

    QByteArray result;
    result.reserve(file.size() + added.text.size());
    qsizetype copied = 0;
    for (const Edit& edit : std::as_const(edits)) {
        // Copies the untouched bytes before each edit, then its text, and resumes after the edited
        // range.
        result += file.mid(copied, edit.begin - copied);
        result += edit.text;
        copied = edit.end;
    }
    result += file.mid(copied);
    return result;
}

}  // namespace platform
