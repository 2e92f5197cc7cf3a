/*
 * Decides which note links may open without asking, and collects the links of a task's notes, each
 * URL once, for the controller to open.
 */
#include "taskviews/task_link_opener.h"

#include "foundation/attributed_string_additions.h"
#include "foundation/link_detection.h"
#include "model/task.h"

#include <QFileInfo>

#include <algorithm>

// The scheme is lowercased first, so "HTTPS:" opens at once like "https:". Any scheme not listed,
// such as "ssh:", asks.
bool TDLinkNeedsConfirmation(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Ordello's own links are opened inside Ordello.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto") || scheme == QLatin1String("ordello"))
        return false;
    if (scheme != QLatin1String("file")) return true;
    const QFileInfo file(url.toLocalFile());
    // A desktop entry asks whatever its permissions. Otherwise only an existing regular file with
    // execute permission asks, so folders and documents open at once.
    if (file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) return true;
    return file.isFile() && file.isExecutable();
}

QList<TDNoteLink> TDLinksInNotes(const TDTask* task) {
    QList<TDNoteLink> links;
    if (!task || !task->hasNotes()) return links;
    const auto add = [&links](const QUrl& url, const QString& text) {
        if (!url.isValid()) return;
        // The first occurrence of a URL wins, so an explicit link keeps its own text over the same
        // address found again in the plain text.
        if (std::none_of(links.cbegin(), links.cend(), [&url](const TDNoteLink& l) { return l.url == url; }))
            links.append({url, text});
    };
    const auto addDetected = [&add](const QString& plain) {
        for (const TDDetectedLink& link : detectedLinks(plain))
            add(link.url, plain.mid(link.range.location, link.range.length));
    };
    if (const std::shared_ptr<const QTextDocument> notes = task->attributedNotes()) {
        for (const TDLinkRange& range : linkRanges(*notes)) add(range.url, range.text);
        addDetected(notes->toPlainText());
    } else {
        addDetected(task->notesString());
    }
    return links;
}
