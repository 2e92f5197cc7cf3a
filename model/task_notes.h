#pragma once

#include "model/library_object.h"

#include <QByteArray>
#include <QTextDocument>

#include <memory>

// The notes of a task, in an object of their own so that tasks stay small and rich text is read only
// when someone looks at it. Stored as plain text (searched, synced) and, when the notes have
// formatting, as HTML ("webArchiveData"). The rich text in memory is a QTextDocument built on demand,
// in which files are attachments (foundation/file_attachment.h); stored, an attachment is a link
// "file://<path>?alias=<alias record in base64>" over the file's name, never a copy of the file.
class TDTaskNotes final : public TDLibraryObject {
public:
    using TDLibraryObject::TDLibraryObject;

    // Stored HTML larger than this is not read: no note needs it.
    static constexpr qsizetype kMaximumWebArchiveSize = 16 * 1024 * 1024;
    // Notes longer than this (characters of plain text, bytes of HTML) are summarised from their start:
    // rich text is built for the start only, and the whole is only counted.
    static constexpr qsizetype kSummarisedPlainLength = 4096;
    static constexpr qsizetype kSummarisedHTMLLength = 64 * 1024;

    TDLibraryObject* task() const { return objectAs<TDLibraryObject>(QStringLiteral("task")); }

    QString string() const { return primitiveValue(QStringLiteral("string")).toString(); }
    // A new plain text stamps the task's modified date and enters the sync journal (not while a library
    // is restored). Setting an equal text, or empty over nothing, changes nothing.
    void setString(const QString& string);
    QByteArray webArchiveData() const {
        return primitiveValue(QStringLiteral("webArchiveData")).toByteArray();
    }
    // The same for the HTML; a null array stores nothing.
    void setWebArchiveData(const QByteArray& data);

    // The rich text, built from the stored forms when first asked for after they changed; nullptr when
    // there are no notes or the stored HTML cannot be read. Shared, so a holder keeps its copy intact
    // when the notes change.
    std::shared_ptr<const QTextDocument> attributedString() const;
    // Whether the rich text of the whole notes is built for the stored forms as they are.
    bool isAttributedStringBuilt() const;
    // One line under the task in the outline: a paper clip and a count for files and links, then the
    // first line of the text. nullptr without notes. Long notes give it without building the rich text
    // of the whole.
    std::shared_ptr<const QTextDocument> summaryAttributedString() const;
    // Stores the text: its plain form, and HTML when it is rich text (else no HTML); nullptr clears both.
    // Text without formatting is stored as setPlainText stores it.
    void setAttributedString(const QTextDocument* text);
    // Stores what setAttributedString stores of a document holding `plain` (as its toPlainText gives
    // it), read off the text: its rich text is built when someone first looks at it.
    void setPlainText(const QString& plain);
    // Rebuilds the rich text and the summary from the stored forms.
    void reloadAttributedString();

    // Characters of the rich text that are attachments (files and images).
    qsizetype numberOfFilesInNotes() const;
    qsizetype numberOfLinksInNotes() const;

    // Long notes read in part, for their summary: the start that the summary's line comes from, and the
    // links and files it counts of the whole, without rich text of the whole notes.
    // The first `length` characters of the text, or all of it; a surrogate pair is never split.
    static QString startOfPlainNotes(const QString& text, qsizetype length);
    // The HTML before the last tag that begins within its first `length` bytes, or all of it: no tag or
    // character is cut in two.
    static QByteArray startOfHTMLNotes(const QByteArray& html, qsizetype length);
    // How many links the plain notes hold once linkified (linkifiedString). Links never reach across
    // white space, so only the words that could be one (holding ":", "@" or "www.") are read as rich text.
    static qsizetype numberOfLinksInPlainNotes(const QString& text);
    // The HTML with every line of text between two tags cut down to one letter, tags without the
    // attributes that make no characters, and paragraphs of nothing but text one after another joined
    // into one; lines of white space and comments stay as they are, as do the contents of style, script
    // and title elements. Read as rich text it has the links, images and attachments of the whole, and
    // holds other characters as the whole does, at a fraction of the work.
    static QByteArray skeletonOfHTML(const QByteArray& html);

    // Attachment links ("file://…?alias=…") back to file attachments; other links stay.
    static std::unique_ptr<QTextDocument> convertFileURLsToAttachmentsInAttributedString(
        const QTextDocument& text);
    // File attachments to their links; an attachment without an alias record is dropped. A file that
    // cannot be found keeps its link under its last known path, so it is found again if it comes back.
    static std::unique_ptr<QTextDocument> convertAttachmentsToFileURLsInAttributedString(
        const QTextDocument& text);

    // The generic record; for a completed or canceled task also "completed_time", the task's completion
    // date in seconds since 2001 (the task's own record is what carries it back).
    QVariantMap syncDictionaryRepresentation() const override;
    Status updateFromSyncDictionaryRepresentation(QVariantMap record) override;

    // "string" and "webArchiveData" are routed through their setters.
    void setValue(const QString& key, const QVariant& value) override;

protected:
    // Rich notes always carry their plain text.
    void willSave() override;
    void willDelete() override;

private:
    void p_storedFormChanged(const QString& key);
    void p_ensureAttributedString() const;
    void p_ensureSummary() const;
    void p_setSummary(std::unique_ptr<QTextDocument> summary) const;
    void p_setCache(std::unique_ptr<QTextDocument> text) const;
    std::unique_ptr<QTextDocument> p_makeSummaryOfLongNotes() const;
    qsizetype p_numberOfLinksInLongPlainNotes() const;
    QString p_plainTextAsSet() const;

    // The rich text and the stored forms it was built from.
    mutable std::shared_ptr<const QTextDocument> m_attributedString;
    mutable bool m_cacheBuilt = false;
    mutable QString m_cachedString;
    mutable QByteArray m_cachedData;
    // The summary, from the whole rich text or from the start of long notes, and its stored forms.
    mutable std::shared_ptr<const QTextDocument> m_summary;
    mutable bool m_summaryBuilt = false;
    mutable QString m_summaryString;
    mutable QByteArray m_summaryData;
    // The text setPlainText was given, before its links showed in it, and the stored text it gave: the
    // rich text is built from it while the stored text is that one.
    QString m_plainTextAsSet;
    QString m_storedOfPlainTextAsSet;
    // The links of long plain notes, counted as their text is stored or first summarised (a library
    // opens without reading any notes), and the text counted.
    mutable qsizetype m_countedLinks = 0;
    mutable QString m_countedString;
};
