/*
 * Lets scripts read and edit a task's rich notes by character ranges, working on a private copy of
 * the document. p_offsets turns character ranges into UTF-16 offsets through utf16Offset, and
 * characterCount turns offsets back into characters. runsOf splits the document into formatted
 * stretches, which attributesAtIndex searches and setAttributes rewrites. checkAttribute checks
 * every value before applyAttribute writes any of them into formats, so a refused value changes
 * nothing. Nothing reaches the task until processEditing stores the whole copy.
 */
#include "auxiliary/scripting_notes_text_storage.h"

#include "auxiliary/script_errors.h"
#include "auxiliary/scripting_objects.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/constants.h"
#include "foundation/file_attachment.h"
#include "foundation/localized_string.h"
#include "model/task.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <vector>

namespace {

// The names scripts use. They are the keys of the maps attributesOf builds and the names that
// checkAttribute and applyAttribute compare against.
const QString kBold = QStringLiteral("Bold");
const QString kItalic = QStringLiteral("Italic");
const QString kUnderline = QStringLiteral("Underline");
const QString kStrikeOut = QStringLiteral("StrikeOut");
const QString kColor = QStringLiteral("Color");
const QString kLink = QStringLiteral("Link");

// Every refusal in this file is error 9010, TDScriptErrorInvalidValue.
TDError refusedValue(const QString& text) {
    return TDScriptError(TDScriptErrorInvalidValue, text);
}

TDError outsideTheNotes() {
    return refusedValue(TDLocalizedString("The range lies outside the notes"));
}

// Where the character `count` characters after the UTF-16 offset `from` begins, a character outside the
// basic plane counting once; -1 past the end.
qsizetype utf16Offset(const QString& text, qsizetype from, qsizetype count) {
    // Steps one character at a time: a high surrogate followed by a low one advances two units,
    // anything else one. Example: for "a", one character outside the basic plane, then "b" (four
    // UTF-16 units), from 0 with count 2 ends at 3. With count 4 the text runs out with one step
    // left, giving -1. Landing exactly on the end is allowed.
    qsizetype at = from;
    for (; count > 0 && at < text.size(); --count)
        at +=
            text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    return count == 0 ? at : -1;
}

// How many characters the UTF-16 offsets [from, to) hold, a character outside the basic plane once.
qsizetype characterCount(const QString& text, qsizetype from, qsizetype to) {
    // Counts a pair once only when both halves lie before `to`. For the same four-unit text, [0,
    // 3) holds 2 characters and [0, 4) holds 3.
    qsizetype count = 0;
    for (qsizetype at = from; at < to; ++count)
        at += text.at(at).isHighSurrogate() && at + 1 < to && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    return count;
}

// A stretch of the text in one format, in UTF-16 offsets; a paragraph's end is a stretch of its own.
struct Run {
    int start;
    int end;
    QTextCharFormat format;
};

// The text's runs in order, covering every character of its toPlainText(). A paragraph's end carries
// the format of the paragraph it begins, as the document keeps it.
std::vector<Run> runsOf(const QTextDocument& text) {
    std::vector<Run> runs;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.push_back(
                    {fragment.position(), fragment.position() + fragment.length(), fragment.charFormat()});
        }
        // Each block but the last is followed by a separator that toPlainText shows as a line
        // break, at the block's last position. Example: for blocks "ab" and "cd", the first block
        // starts at 0 with length 3, so its separator is the run [2, 3).
        const QTextBlock next = block.next();
        if (next.isValid()) {
            const int end = block.position() + block.length() - 1;
            runs.push_back({end, end + 1, next.charFormat()});
        }
    }
    return runs;
}

// Reduces a format to the six script attributes, so two runs compare equal when they differ only
// in properties scripts cannot see. Bold means a weight at or above QFont::Bold.
QVariantMap attributesOf(const QTextCharFormat& format) {
    // The notes' own colour, which text from a calendar carries, is no colour of the text's own.
    const bool colored = format.hasProperty(QTextFormat::ForegroundBrush) &&
                         format.foreground().style() != Qt::NoBrush &&
                         format.foreground().color() != TDConstants::shared().TDNoteTextColor;
    return {
        {kBold, format.fontWeight() >= QFont::Bold},
        {kItalic, format.fontItalic()},
        {kUnderline, format.fontUnderline()},
        {kStrikeOut, format.fontStrikeOut()},
        {kColor, colored ? format.foreground().color().name() : QString(QLatin1String(""))},
        {kLink, format.isAnchor() ? format.anchorHref() : QString(QLatin1String(""))},
    };
}

// Every check an attribute's new value gets, before anything changes.
Status checkAttribute(const QString& name, const QVariant& value) {
    // The name is checked first, then the type, then the content, so an unknown name is refused
    // before its value is looked at.
    if (!TDScriptingNotesTextStorage::attributeNames().contains(name))
        return refusedValue(TDLocalizedString("Notes have no attribute \"%1\"").arg(name));
    // The four flags must arrive as booleans, Color and Link as strings, and the message names the
    // expected type as "b" or "s". Example: Bold given the string "yes" is refused with "b".
    const bool flag = name != kColor && name != kLink;
    if (flag != (value.typeId() == QMetaType::Bool) || (!flag && value.typeId() != QMetaType::QString))
        return refusedValue(TDLocalizedString("%1 takes a value of type \"%2\"")
                                .arg(name, flag ? QStringLiteral("b") : QStringLiteral("s")));
    const QString text = value.toString();
    // An empty Color or Link passes, and applyAttribute reads it as clearing the colour or the
    // link.
    if (flag || text.isEmpty()) return {};
    if (name == kColor) {
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!hex.match(text).hasMatch())
            return refusedValue(TDLocalizedString("A colour is written \"#rrggbb\""));
        return {};
    }
    // A link must first pass the title checks (length and control characters), then parse strictly
    // as a URL that has a scheme.
    if (const Status valid = TDScriptingObjects::validateTitle(text); !valid) return valid;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return refusedValue(TDLocalizedString("\"%1\" is no link").arg(text));
    // Such a link is how a stored note keeps an attached file: it would come back as an attachment.
    if (url.isLocalFile() && url.query().contains(QLatin1String("alias=")))
        return refusedValue(TDLocalizedString("Files are attached with AddAttachment"));
    return {};
}

// Changes only the named property of the format. Names reaching here passed checkAttribute, so the
// final two branches handle Link.
void applyAttribute(QTextCharFormat& format, const QString& name, const QVariant& value) {
    if (name == kBold) {
        format.setFontWeight(value.toBool() ? QFont::Bold : QFont::Normal);
    } else if (name == kItalic) {
        format.setFontItalic(value.toBool());
    } else if (name == kUnderline) {
        format.setFontUnderline(value.toBool());
    } else if (name == kStrikeOut) {
        format.setFontStrikeOut(value.toBool());
    } else if (name == kColor) {
        if (value.toString().isEmpty())
            format.clearForeground();
        else
            format.setForeground(QColor(value.toString()));
    } else if (value.toString().isEmpty()) {
        format.setAnchor(false);
        format.clearProperty(QTextFormat::AnchorHref);
    } else {
        format.setAnchor(true);
        format.setAnchorHref(value.toString());
    }
}

}  // namespace

// The storage owns its document: a copy of the task's notes, or an empty one when the task has
// none. Edits change only this copy until processEditing.
TDScriptingNotesTextStorage::TDScriptingNotesTextStorage(TDTask* task) : m_task(task) {
    const std::shared_ptr<const QTextDocument> current = task->attributedNotes();
    m_text = current ? copyOfText(*current) : std::make_unique<QTextDocument>();
}

TDScriptingNotesTextStorage::~TDScriptingNotesTextStorage() = default;

const QStringList& TDScriptingNotesTextStorage::attributeNames() {
    static const QStringList names{kBold, kItalic, kUnderline, kStrikeOut, kColor, kLink};
    return names;
}

QString TDScriptingNotesTextStorage::string() const {
    return m_text->toPlainText();
}

// Walks from the start of the text to `from`, then on from `from` to `to`. A negative location or
// length, or a range running past the end, gives -1 and so the 9010 error. Example: for "abc", {1,
// 2} gives (1, 3), {3, 0} gives (3, 3), and {2, 2} is refused.
Result<std::pair<int, int>> TDScriptingNotesTextStorage::p_offsets(Range range) const {
    const QString text = string();
    const qsizetype from = range.location < 0 ? -1 : utf16Offset(text, 0, range.location);
    const qsizetype to = from < 0 || range.length < 0 ? -1 : utf16Offset(text, from, range.length);
    if (to < 0) return outsideTheNotes();
    return std::pair<int, int>(int(from), int(to));
}

Result<QVariantMap> TDScriptingNotesTextStorage::attributesAtIndex(qsizetype index,
                                                                   Range* effectiveRange) const {
    // Asks for a one-character range, so an index at or past the end of the text is refused rather
    // than read.
    const Result<std::pair<int, int>> offsets = p_offsets({index, 1});
    if (!offsets) return offsets.error();
    const int at = offsets->first;
    const std::vector<Run> runs = runsOf(*m_text);
    // The run holding the offset. A paragraph separator is a run of its own, so it can be found
    // too.
    const auto found = std::find_if(runs.cbegin(), runs.cend(),
                                    [at](const Run& run) { return run.start <= at && at < run.end; });
    if (found == runs.cend()) return outsideTheNotes();
    const QVariantMap attributes = attributesOf(found->format);
    // Widens over neighbouring runs for as long as their script-visible attributes match, even
    // across paragraph separators. The result is reported back in characters.
    if (effectiveRange) {
        auto first = found;
        while (first != runs.cbegin() && attributesOf(std::prev(first)->format) == attributes) --first;
        auto last = found;
        while (std::next(last) != runs.cend() && attributesOf(std::next(last)->format) == attributes) ++last;
        const QString text = string();
        effectiveRange->location = characterCount(text, 0, first->start);
        effectiveRange->length = characterCount(text, first->start, last->end);
    }
    return attributes;
}

Status TDScriptingNotesTextStorage::replaceCharactersInRange(Range range, const QString& text) {
    const Result<std::pair<int, int>> offsets = p_offsets(range);
    if (!offsets) return offsets.error();
    const auto [from, to] = *offsets;
    if (const Status valid = TDScriptingObjects::validateNotes(text); !valid) return valid;
    // The limit is checked in UTF-16 units, on the length the text would have after the
    // replacement.
    if (string().size() - (to - from) + text.size() > TDScriptingObjects::kMaximumNotesLength)
        return refusedValue(TDLocalizedString("%1 is too long").arg(TDLocalizedString("The note")));
    // Selecting from `from` to `to` and inserting replaces the selection; an empty range only
    // inserts.
    QTextCursor cursor(m_text.get());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    return {};
}

Status TDScriptingNotesTextStorage::setAttributes(const QVariantMap& attributes, Range range) {
    // The range is checked before any attribute, so a bad range is reported first. Every attribute
    // is checked before any format changes.
    const Result<std::pair<int, int>> offsets = p_offsets(range);
    if (!offsets) return offsets.error();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        if (const Status valid = checkAttribute(it.key(), it.value()); !valid) return valid;
    const auto [from, to] = *offsets;
    // Gathered first: setting a format merges and splits the runs being walked.
    std::vector<Run> changes;
    // Each run that overlaps [from, to) is clipped to it and given its own format with every
    // requested attribute applied, so attributes not named keep the run's values. Example: a bold
    // run [0, 5), range [2, 8) and Italic true give the change [2, 5), bold and italic.
    for (const Run& run : runsOf(*m_text)) {
        const int start = std::max(run.start, from);
        const int end = std::min(run.end, to);
        if (start >= end || isFileAttachment(run.format)) continue;
        QTextCharFormat format = run.format;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            applyAttribute(format, it.key(), it.value());
        changes.push_back({start, end, format});
    }
    QTextCursor cursor(m_text.get());
    // One edit block groups every format change into a single step of the document.
    cursor.beginEditBlock();
    for (const Run& change : changes) {
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
    return {};
}

void TDScriptingNotesTextStorage::processEditing() {
    // Stores the whole copy into the task, edited or not.
    m_task->setAttributedNotes(m_text.get());
}
