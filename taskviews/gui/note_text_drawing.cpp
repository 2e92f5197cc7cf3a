/*
 * Prepares a task's notes as a text document to be drawn in a row, and draws it. notesDocument
 * builds or reuses a per-task entry, keyed by the task pointer and checked against the notes
 * document (held weakly) and the font. height and draw then take the Notes it returned and lay
 * them out through p_layOut, which lays out again only when the width changes. The heights found
 * are kept per width inside Notes, so notesDocument must come first and its result is passed on to
 * the other two.
 */
#include "taskviews/gui/note_text_drawing.h"

#include "foundation/attributed_string_additions.h"
#include "foundation/file_attachment.h"
#include "model/task.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// Enough for every note open at once; beyond it the cache starts afresh.
constexpr qsizetype kMostPreparedNotes = 512;

// Every fragment of every block is looked at until the first one whose character format is a file
// attachment.
bool hasAttachment(const QTextDocument& text) {
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (isFileAttachment(it.fragment().charFormat())) return true;
    return false;
}

}  // namespace

std::shared_ptr<TDNoteTextDrawing::Notes> TDNoteTextDrawing::notesDocument(const TDTask* task,
                                                                           const QFont& font) const {
    if (!task) return nullptr;
    const std::shared_ptr<const QTextDocument> source = task->attributedNotes();
    if (!source || source->isEmpty()) return nullptr;
    // A cached entry counts only while its source document is still alive, is the one the task
    // gives now, and the font is equal; a new notes document or another font falls through and the
    // entry is built again.
    if (auto it = m_prepared.constFind(task);
        it != m_prepared.cend() && it->source.lock() == source && it->font == font)
        return it->prepared;
    // Everything is dropped at once; Notes already handed out stay alive through their shared
    // pointers.
    if (m_prepared.size() >= kMostPreparedNotes) m_prepared.clear();
    // The entry is cached even when prepared stays null, so short plain notes are not scanned
    // again at every paint.
    Entry entry{source, font, nullptr};
    const QList<TDLinkRange> links = linkRanges(*source);
    const bool rich = !links.isEmpty() || hasAttachment(*source);
    // Plain notes of 5000 characters without links exceed 4096 and get a plain document; plain
    // notes of 300 characters get null and are left to plain text.
    if (rich || source->characterCount() > kLongestPlainNotesSetAtEachPaint) {
        std::unique_ptr<QTextDocument> notes;
        if (rich) {
            // Rich notes are copied whole to keep their attachments and formats; plain notes only
            // need their text, and rich is false only when links is empty, so the loop below then
            // does nothing.
            notes = copyOfText(*source);
        } else {
            notes = std::make_unique<QTextDocument>();
            notes->setPlainText(source->toPlainText());
        }
        notes->setDefaultFont(font);
        notes->setDocumentMargin(0);
        QTextCharFormat link;
        // The colour the notes editor gives its links.
        link.setForeground(QGuiApplication::palette().color(QPalette::Link));
        link.setFontUnderline(true);
        for (const TDLinkRange& range : links) {
            QTextCursor cursor(notes.get());
            cursor.setPosition(int(range.range.location));
            cursor.setPosition(int(range.range.end()), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(link);
        }
        // The layout is made last: made earlier, each of the changes above would lay the notes out.
        notes->documentLayout()->registerHandler(TDFileAttachmentObjectType, &m_attachments);
        entry.prepared = std::make_shared<Notes>(Notes{std::move(notes), {}});
    }
    m_prepared.insert(task, entry);
    return entry.prepared;
}

void TDNoteTextDrawing::p_layOut(Notes& notes, qreal width) const {
    // The width is compared exactly; only a different width sets the text width again, and each
    // such layout is counted.
    if (notes.document->textWidth() == width) return;
    notes.document->setTextWidth(width);
    ++m_layouts;
}

qreal TDNoteTextDrawing::height(Notes& notes, qreal width) const {
    // Heights are found by exact width and rounded up, so 41.2 is kept and returned as 42.
    if (const auto known = notes.heights.constFind(width); known != notes.heights.cend()) return *known;
    p_layOut(notes, width);
    const qreal height = std::ceil(notes.document->size().height());
    notes.heights.insert(width, height);
    return height;
}

void TDNoteTextDrawing::draw(QPainter& painter, Notes& notes, const QRectF& frame, const QRectF& visible,
                             const QColor& textColor) const {
    // A frame at (10, 100) of 200 by 300 with the visible part reaching to y 250 shows y 100 to
    // 250, which becomes a clip from y 0 to 150 once moved into the notes' own coordinates.
    const QRectF shown = frame.intersected(visible);
    if (shown.isEmpty()) return;
    p_layOut(notes, frame.width());
    painter.save();
    painter.translate(frame.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, textColor);
    // The layout draws the blocks that reach into its clip and passes over the others.
    context.clip = shown.translated(-frame.topLeft());
    painter.setClipRect(context.clip, Qt::IntersectClip);
    notes.document->documentLayout()->draw(&painter, context);
    painter.restore();
}
