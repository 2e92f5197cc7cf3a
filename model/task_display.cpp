/*
 * Maps sort-attribute keys to localized titles and back, labels priorities, sorts keys into date
 * and time kinds, picks the completion sound, works out the checkbox state and builds the task's
 * URL. The notes accessors read through the notes relationship and give null or empty results when
 * a task has none. Both notes setters go through p_fillNotes. It creates a TaskNotes object when
 * non-blank text arrives, fills it and links it, and it deletes the object once the text turns
 * blank.
 */
#include "model/task.h"

#include "foundation/attributed_string_additions.h"
#include "foundation/localized_string.h"
#include "foundation/regex_additions.h"
#include "model/task_notes.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/sound/sound_resources.h"

#include <array>
#include <utility>

namespace {

using AttributeNames = QList<std::pair<QString, QString>>;  // (display name, attribute key)

// Built on first use, so the translations installed at start-up are those in force.
const AttributeNames& displayNames() {
    // One title per key, in menu order; displayStringForAttributeName takes the first pair whose
    // key matches.
    static const AttributeNames names{
        {TDLocalizedString("Due"), QStringLiteral("dueDate")},
        {TDLocalizedString("Estimated Time"), QStringLiteral("totalEstimatedTime")},
        {TDLocalizedString("Actual Time"), QStringLiteral("actualTime")},
        {TDLocalizedString("Act On"), QStringLiteral("nextActionDate")},
        {TDLocalizedString("Priority"), QStringLiteral("priority")},
        {TDLocalizedString("Start"), QStringLiteral("startDate")},
        {TDLocalizedString("Completed"), QStringLiteral("completedDate")},
        {TDLocalizedString("Modified"), QStringLiteral("modifiedDate")},
        {TDLocalizedString("Added"), QStringLiteral("createdDate")},
        {TDLocalizedString("List"), QStringLiteral("list")},
    };
    return names;
}

// Searched in this order: the column titles, then the menu titles.
const std::array<AttributeNames, 2>& reverseNames() {
    // Unlike displayNames, this holds "Today" for dueOrStartDate, so that key converts from a
    // title but displayStringForAttributeName("dueOrStartDate") returns a null string.
    static const std::array<AttributeNames, 2> tables{
        AttributeNames{
            {TDLocalizedString("Due"), QStringLiteral("dueDate")},
            {TDLocalizedString("Today"), QStringLiteral("dueOrStartDate")},
            {TDLocalizedString("Estimated Time"), QStringLiteral("totalEstimatedTime")},
            {TDLocalizedString("Actual Time"), QStringLiteral("actualTime")},
            {TDLocalizedString("Upcoming"), QStringLiteral("nextActionDate")},
            {TDLocalizedString("Priority"), QStringLiteral("priority")},
            {TDLocalizedString("Start"), QStringLiteral("startDate")},
            {TDLocalizedString("Completed"), QStringLiteral("completedDate")},
            {TDLocalizedString("Modified"), QStringLiteral("modifiedDate")},
            {TDLocalizedString("Added"), QStringLiteral("createdDate")},
            {TDLocalizedString("List"), QStringLiteral("list")},
        },
        AttributeNames{
            {TDLocalizedString("By Due"), QStringLiteral("dueDate")},
            {TDLocalizedString("By Estimated Time"), QStringLiteral("totalEstimatedTime")},
            {TDLocalizedString("By Actual Time"), QStringLiteral("actualTime")},
            {TDLocalizedString("By Priority"), QStringLiteral("priority")},
            {TDLocalizedString("By Start"), QStringLiteral("startDate")},
            {TDLocalizedString("By Completed"), QStringLiteral("completedDate")},
            {TDLocalizedString("By Modified"), QStringLiteral("modifiedDate")},
            {TDLocalizedString("By Added"), QStringLiteral("createdDate")},
        },
    };
    return tables;
}

// Played when no themed sound applies, or when the themed file is not among the sound resources.
const QString kTaskCompletedSound = QStringLiteral("task_completed.oga");

}  // namespace

QString TDTask::attributeNameForDisplayString(const QString& displayString) {
    // Checked before the tables, so "Manual Order" gives the null key; an unknown title also gives
    // null, and callers cannot tell the two apart.
    if (displayString == TDLocalizedString("Manual Order")) return QString();
    for (const AttributeNames& table : reverseNames())
        for (const auto& [name, key] : table)
            if (name == displayString) return key;
    return QString();
}

QString TDTask::displayStringForAttributeName(const QString& key) {
    // Only a null key means manual order; an empty but non-null key is searched for like any other
    // and finds nothing.
    if (key.isNull()) return TDLocalizedString("Manual Order");
    for (const auto& [name, attribute] : displayNames())
        if (attribute == key) return name;
    return QString();
}

QString TDTask::displayStringForPriority(qint64 priority) {
    if (priority == 0) return TDLocalizedString("No Priority");
    // For example, 3 gives "Priority 3"; only 0 has its own label, and negative values are
    // formatted the same way.
    return TDLocalizedString("Priority %1").arg(priority);
}

bool TDTask::isDateAttribute(const QString& key) {
    static const QSet<QString> keys{QStringLiteral("dueDate"),        QStringLiteral("startDate"),
                                    QStringLiteral("nextActionDate"), QStringLiteral("completedDate"),
                                    QStringLiteral("modifiedDate"),   QStringLiteral("createdDate")};
    return keys.contains(key);
}

// estimatedTime counts as a time here but has no title in displayNames, so it converts to a null
// display string.
bool TDTask::isTimeAttribute(const QString& key) {
    static const QSet<QString> keys{QStringLiteral("totalEstimatedTime"), QStringLiteral("estimatedTime"),
                                    QStringLiteral("actualTime")};
    return keys.contains(key);
}

// The first non-null task whose title matches decides the theme, and birthday is tested before
// space for each title. For example, "Moon launch" with first set gives space1.oga, and with first
// unset gives space2.oga.
QString TDTask::taskCompletedSoundName(const QList<TDTask*>& tasks, bool first) {
    static const QString birthday = QStringLiteral("(^|\\W)[Bb]irthday(\\W|$)");
    static const QString space =
        QStringLiteral("(^|\\W)([Rr]ocket|[Aa]stronaut|[Ss]pace [Ss]hip|[Ll]aunch|[Mm]oon)(\\W|$)");
    QString themed;
    for (const TDTask* task : tasks) {
        if (!task) continue;
        const QString title = task->title();
        if (isMatchedByRegex(title, birthday))
            themed = first ? QStringLiteral("party1.oga") : QStringLiteral("party2.oga");
        else if (isMatchedByRegex(title, space))
            themed = first ? QStringLiteral("space1.oga") : QStringLiteral("space2.oga");
        if (!themed.isNull()) break;
    }
    // A themed name is returned only when platform::soundResourcePath finds a file for it.
    if (themed.isNull() || platform::soundResourcePath(themed).isEmpty()) return kTaskCompletedSound;
    return themed;
}

// The earliest true test wins, so a completed recurring task reports 1, not 5. Otherwise the
// result is -1 when any descendant is completed, checked through each subtask's own state, and 0
// when none is.
qint64 TDTask::checkboxState() const {
    if (isCompleted()) return 1;
    if (isCanceled()) return 2;
    if (isTiming()) return 3;
    if (isPastDue()) return 4;
    if (isRecurring()) return 5;
    for (const TDTask* subtask : subtasks())
        if (subtask->isCompleted() || subtask->checkboxState() == -1) return -1;
    return 0;
}

QString TDTask::URLString() const {
    return QStringLiteral("%1:///%2").arg(QStringLiteral("ordello"), uid());
}

TDTaskNotes* TDTask::notes() const {
    // Asked of every row a list shows: the relationship is not looked up by name.
    return dynamic_cast<TDTaskNotes*>(object(properties().notes));
}

// Keeps notesUID in step with the relationship; a null notes clears it.
void TDTask::setNotes(TDTaskNotes* notes) {
    setObject(QStringLiteral("notes"), notes);
    TDLibraryObject::setValue(QStringLiteral("notesUID"), notes ? QVariant(notes->uid()) : QVariant());
}

QString TDTask::notesString() const {
    const TDTaskNotes* notes = this->notes();
    return notes ? notes->string() : QString();
}

QByteArray TDTask::notesWebArchiveData() const {
    const TDTaskNotes* notes = this->notes();
    return notes ? notes->webArchiveData() : QByteArray();
}

std::shared_ptr<const QTextDocument> TDTask::attributedNotes() const {
    const TDTaskNotes* notes = this->notes();
    return notes ? notes->attributedString() : nullptr;
}

std::shared_ptr<const QTextDocument> TDTask::attributedNotesSummary() const {
    const TDTaskNotes* notes = this->notes();
    return notes ? notes->summaryAttributedString() : nullptr;
}

void TDTask::setNotesString(const QString& text) {
    // A null text removes the notes through the blank path of p_fillNotes; an empty or
    // white-space-only text does the same.
    if (text.isNull()) {
        setAttributedNotes(nullptr);
        return;
    }
    // Stored as the notes of a document holding the text, without the document.
    const QString plain = plainTextOfDocumentHolding(text);
    // Blankness is judged on the trimmed plain text, but the untrimmed text is what gets stored.
    p_fillNotes(QStringView(plain).trimmed().isEmpty(),
                [&plain](TDTaskNotes& notes) { notes.setPlainText(plain); });
}

void TDTask::setAttributedNotes(const QTextDocument* text) {
    p_fillNotes(!text || text->toPlainText().trimmed().isEmpty(),
                [text](TDTaskNotes& notes) { notes.setAttributedString(text); });
}

// A new object is filled first and linked with setNotes afterwards, while an existing one is
// filled in place. Blank text with no notes does nothing. Blank text with notes deletes them, and
// TDTaskNotes::willDelete then clears the task's notesUID.
void TDTask::p_fillNotes(bool blank, const std::function<void(TDTaskNotes&)>& fill) {
    TDTaskNotes* notes = this->notes();
    if (!blank) {
        const bool created = !notes;
        if (created) notes = managedObjectContext()->insertObject<TDTaskNotes>(QStringLiteral("TaskNotes"));
        fill(*notes);
        if (created) setNotes(notes);
    } else if (notes) {
        managedObjectContext()->deleteObject(notes);
    }
}
