#pragma once

#include "taskviews/gui/file_attachment_object.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>

#include <memory>

class QPainter;
class QTextDocument;
class TDTask;

// Notes open in a row, set as a document where plain text set anew at every paint will not do: rich
// text (attached files as their icon and name, links in the link colour, all in the row's note font),
// and plain notes so long that setting them whole for each paint would stall the window. A document is
// laid out at the width it is measured or drawn at, keeps the height it took at each width (the task
// column takes two, with the scroll bar and without, and a list shown again comes back to them), and
// draws only the part of it in sight. It is kept per task until the notes or the font change. Short
// plain notes are left to plain text, which is cheaper to set than a document is to keep.
class TDNoteTextDrawing {
public:
    // Plain notes of up to this many characters are set each time they are drawn: a few dozen lines.
    static constexpr qsizetype kLongestPlainNotesSetAtEachPaint = 4096;

    // Notes set as a document, and the heights they took at the widths they were laid out at.
    struct Notes {
        std::unique_ptr<QTextDocument> document;
        QHash<qreal, qreal> heights;
    };

    TDNoteTextDrawing() = default;
    TDNoteTextDrawing(const TDNoteTextDrawing&) = delete;
    TDNoteTextDrawing& operator=(const TDNoteTextDrawing&) = delete;

    // The task's notes ready to draw in the font; nullptr when plain text shows them as well.
    std::shared_ptr<Notes> notesDocument(const TDTask* task, const QFont& font) const;
    // The height the notes take at the width; they are laid out only at a width new to them.
    qreal height(Notes& notes, qreal width) const;
    // Draws the notes in the frame, text in `textColor` where the notes give none: only the lines that
    // reach into `visible` (in the painter's coordinates, as the frame).
    void draw(QPainter& painter, Notes& notes, const QRectF& frame, const QRectF& visible,
              const QColor& textColor) const;
    // How many times notes have been laid out.
    qint64 layoutCount() const { return m_layouts; }

private:
    void p_layOut(Notes& notes, qreal width) const;

    struct Entry {
        std::weak_ptr<const QTextDocument> source;
        QFont font;
        std::shared_ptr<Notes> prepared;  // nullptr: plain text will do
    };
    mutable TDFileAttachmentObject m_attachments;
    mutable QHash<const TDTask*, Entry> m_prepared;
    mutable qint64 m_layouts = 0;
};
