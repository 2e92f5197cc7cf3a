#pragma once

#include "platform/base/error.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QTextDocument;
class TDTask;

// A task's notes as a script edits them: a copy of their rich text, read and changed by ranges of
// characters, then stored into the task whole (processEditing). Characters are counted in the notes'
// text, a character outside the basic plane once and an attached file as one character (U+FFFC), so
// without attachments they are those of the "Notes" property. A range outside the notes, or a value
// typed input would not accept, is error 9010 and changes nothing.
class TDScriptingNotesTextStorage final {
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
    };

    explicit TDScriptingNotesTextStorage(TDTask* task);
    ~TDScriptingNotesTextStorage();
    TDScriptingNotesTextStorage(const TDScriptingNotesTextStorage&) = delete;
    TDScriptingNotesTextStorage& operator=(const TDScriptingNotesTextStorage&) = delete;

    // The attributes of the notes scripts read and set, those the stored notes keep: "Bold", "Italic",
    // "Underline" and "StrikeOut" (flags), "Color" ("#rrggbb", "" for the notes' own) and "Link" (a URL
    // with its scheme, "" for none).
    static const QStringList& attributeNames();

    QString string() const;
    // Every attribute of the character at the index, and the longest range around it whose characters
    // all have the same.
    Result<QVariantMap> attributesAtIndex(qsizetype index, Range* effectiveRange) const;
    // Plain text in the format of the text before the range, as typing there would be.
    Status replaceCharactersInRange(Range range, const QString& text);
    // The attributes named, over the range; the others stay. An attached file keeps its own: it is
    // stored as the link to its file.
    Status setAttributes(const QVariantMap& attributes, Range range);
    // Stores the whole text into the task.
    void processEditing();

private:
    // The range in UTF-16 offsets of the text, or a 9010 error.
    Result<std::pair<int, int>> p_offsets(Range range) const;

    TDTask* m_task;
    std::unique_ptr<QTextDocument> m_text;
};
