/*
 * Reads, adds and strips links in QTextDocument rich text, tests whether text has formatting
 * beyond the notes style, and moves text to and from HTML. A link is the AnchorHref property of a
 * fragment's format. Adjacent fragments of one block with equal values form one run, which
 * URLOfLinkAtIndex and linkRanges both rely on. linkifiedString first rewrites "message:" links
 * and then adds detected links where no link exists yet. textOfHTML and HTMLString remove what
 * Qt's HTML reader and writer put around the text.
 */
#include "foundation/attributed_string_additions.h"

#include "foundation/constants.h"
#include "foundation/link_detection.h"
#include "foundation/regex_additions.h"
#include "platform/base/log.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>

namespace {

// The link of a link value; nullopt for none.
std::optional<QUrl> linkOfValue(const QVariant& value) {
    // A missing property means no link, and an empty string also counts as none.
    if (!value.isValid()) return std::nullopt;
    if (value.metaType().id() == QMetaType::QUrl) return value.toUrl();
    if (value.metaType().id() == QMetaType::QString) {
        if (value.toString().isEmpty()) return std::nullopt;
        return QUrl(value.toString());
    }
    // Any other stored type is logged and treated as no link, so callers skip it.
    logWithLevel(TDLogWarning, "WARNING",
                 "Found unexpected class of object in NSLinkAttribute of attributed string: %@",
                 QString::fromLatin1(value.metaType().name()));
    return std::nullopt;
}

// The raw link value, for comparing runs: two fragments belong to one run when their values are equal.
QVariant linkValue(const QTextCharFormat& format) {
    return format.property(QTextFormat::AnchorHref);
}

// Held by value, so textOfHTML can gather a list of these before it starts changing the document.
struct Fragment {
    qsizetype position;
    qsizetype length;
    QTextCharFormat format;
};

QList<Fragment> fragmentsOfBlock(const QTextBlock& block) {
    QList<Fragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            fragments.append({fragment.position(), fragment.length(), fragment.charFormat()});
    }
    return fragments;
}

// Text that stands as a URL as it is: printable ASCII without the characters a URL never holds, and
// every "%" starting an escape.
bool isURLText(const QString& text) {
    // A "%" must be followed by two hex digits, so "%4" at the end or "%zz" rejects the text. The
    // tolerant QUrl parse is a last check on the whole string.
    static const QString excluded = QStringLiteral("\"<>\\^`{|}");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || excluded.contains(c)) return false;
        if (c == u'%' &&
            (i + 2 >= text.size() || !isxdigit(text[i + 1].toLatin1()) || !isxdigit(text[i + 2].toLatin1())))
            return false;
    }
    return QUrl(text, QUrl::TolerantMode).isValid();
}

// The "message:" links of the plain text, in order: those a URL can hold.
QList<TDRange> messageLinkRanges(const QString& plain) {
    // (?i) makes the scheme match in any case. \S+ runs up to the next whitespace, so punctuation
    // right after a link belongs to the match.
    QList<TDRange> links = rangesOfRegex(plain, QStringLiteral("(?i)\\bmessage:(//)?\\S+"));
    // Text a URL cannot hold stays text (a "message://" link with an escaped host, say).
    links.removeIf(
        [&plain](const TDRange& link) { return !isURLText(plain.mid(link.location, link.length)); });
    return links;
}

// Only the lowercase escapes are replaced, because replace is case-sensitive here; "%3C" stays as
// it is.
QString shownMessageLink(QString link) {
    return link.replace(QStringLiteral("%3c"), QStringLiteral("<"))
        .replace(QStringLiteral("%3e"), QStringLiteral(">"));
}

// The characters a document does not keep as they are in its plain text.
bool changesInDocument(char16_t c) {
    // plainTextOfDocumentHolding uses this to find the next character it must rewrite. 0x00a0
    // becomes a space there, and every other listed character becomes a line break.
    return c == u'\r' || c == 0x00a0 || c == 0x2028 || c == 0x2029 || c == 0xfdd0 || c == 0xfdd1;
}

// Checks every fragment that overlaps the range, from the block holding its start through each
// block that begins before its end. An invalid link value does not count.
bool hasLinkIn(const QTextDocument& text, TDRange range) {
    for (QTextBlock block = text.findBlock(int(range.location));
         block.isValid() && block.position() < range.end(); block = block.next()) {
        for (const Fragment& fragment : fragmentsOfBlock(block))
            if (fragment.position < range.end() && fragment.position + fragment.length > range.location &&
                linkValue(fragment.format).isValid())
                return true;
    }
    return false;
}

// Font keys, and the decorations kept among them that are formatting of their own when switched on.
bool isFontProperty(int property) {
    // TextUnderlineStyle is named on its own, beside the font property range, so an underline
    // style alone counts as font formatting.
    return (property >= QTextFormat::FirstFontProperty && property <= QTextFormat::LastFontProperty) ||
           property == QTextFormat::TextUnderlineStyle;
}

bool hasDecoration(const QTextCharFormat& format) {
    return format.fontUnderline() || format.fontOverline() || format.fontStrikeOut();
}

bool hasFont(const QTextCharFormat& format) {
    const auto properties = format.properties();
    return std::any_of(properties.keyBegin(), properties.keyEnd(), isFontProperty);
}

// The format's font against the notes font: the properties it sets must match the notes font's.
bool isNotesFont(const QTextCharFormat& format, const std::optional<QFont>& notesFont) {
    // resolve fills the properties the format leaves unset from the notes font, so only properties
    // the format sets can differ. Without a notes font, no font matches.
    if (!notesFont) return false;
    const QFont font = format.font().resolve(*notesFont);
    return font.families() == notesFont->families() && font.pointSizeF() == notesFont->pointSizeF() &&
           font.pixelSize() == notesFont->pixelSize() && font.weight() == notesFont->weight() &&
           font.italic() == notesFont->italic() && font.styleName() == notesFont->styleName() &&
           font.capitalization() == notesFont->capitalization() &&
           font.letterSpacing() == notesFont->letterSpacing() &&
           font.wordSpacing() == notesFont->wordSpacing() && font.stretch() == notesFont->stretch();
}

// The character format the HTML's body gives every character: what the reader makes of all that comes
// before the body's content, followed by one character.
QTextCharFormat baseOfHTML(const QString& html) {
    // Example: for "<html><body style='font-size:9pt'><p>hi</p></body>" the probe parses
    // everything up to the body tag's ">" followed by "x", so its single fragment carries only the
    // body's style. HTML without a body tag gives an empty format, which textOfHTML reads as no
    // base.
    const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype content = body < 0 ? -1 : html.indexOf(u'>', body);
    if (content < 0) return {};
    QTextDocument probe;
    probe.setHtml(html.left(content + 1) + u'x');
    const QTextBlock::iterator first = probe.begin().begin();
    return first.atEnd() ? QTextCharFormat() : first.fragment().charFormat();
}

// Clears a property only when its value equals the base's exactly. A character that set the same
// key to a different value keeps it.
QTextCharFormat withoutBase(QTextCharFormat format, const QTextCharFormat& base) {
    const QMap<int, QVariant> properties = base.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (format.property(it.key()) == it.value()) format.clearProperty(it.key());
    return format;
}

}  // namespace

std::unique_ptr<QTextDocument> copyOfText(const QTextDocument& text) {
    if (text.isEmpty()) return std::make_unique<QTextDocument>();
    return std::unique_ptr<QTextDocument>(text.clone());
}

QUrl URLOfLinkAtIndex(const QTextDocument& text, qsizetype index, TDRange* effectiveRange) {
    // Set first, so each early return below leaves a not-found range unless it sets one itself.
    if (effectiveRange) *effectiveRange = TDRange::notFound();
    // findBlock takes an int, and the clamp keeps a negative or very large index from wrapping in
    // the cast.
    const QTextBlock block = text.findBlock(int(std::clamp<qsizetype>(index, 0, INT_MAX)));
    // An index outside the text, or on the block's closing separator, has no link. Inside the text
    // that one character is reported as the run. Example: in a block "ab" at 0 of length 3, index
    // 2 gives {2, 1} and an empty URL.
    if (index < 0 || !block.isValid() || index >= block.position() + block.length() - 1) {
        if (effectiveRange && block.isValid() && index >= 0) *effectiveRange = {index, 1};
        return {};
    }
    const QList<Fragment> fragments = fragmentsOfBlock(block);
    const auto hit = std::find_if(fragments.cbegin(), fragments.cend(), [index](const Fragment& f) {
        return index >= f.position && index < f.position + f.length;
    });
    if (hit == fragments.cend()) return {};
    const QVariant value = linkValue(hit->format);
    auto first = hit;
    while (first != fragments.cbegin() && linkValue((first - 1)->format) == value) --first;
    auto last = hit;
    while (last + 1 != fragments.cend() && linkValue((last + 1)->format) == value) ++last;
    if (effectiveRange) *effectiveRange = {first->position, last->position + last->length - first->position};
    // A value of a kind that is not a link gives an empty URL, after linkOfValue has logged it.
    return linkOfValue(value).value_or(QUrl());
}

QList<TDLinkRange> linkRanges(const QTextDocument& text) {
    QList<TDLinkRange> ranges;
    // Runs restart at each block, so a link that spans a paragraph break comes out as one range
    // per paragraph.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QVariant runValue;
        TDRange run = TDRange::notFound();
        // Closes the current run. Unlinked runs and values that linkOfValue rejects are dropped.
        // The text is the stored string for a link kept as text, and the URL's encoded form
        // otherwise.
        const auto endRun = [&] {
            if (!run.isFound() || !runValue.isValid()) return;
            if (const std::optional<QUrl> url = linkOfValue(runValue))
                ranges.append({run, *url,
                               runValue.metaType().id() == QMetaType::QString
                                   ? runValue.toString()
                                   : QString::fromUtf8(url->toEncoded())});
        };
        for (const Fragment& fragment : fragmentsOfBlock(block)) {
            const QVariant value = linkValue(fragment.format);
            // Example: fragments of 3 and 4 characters that link to the same address give one run
            // of length 7.
            if (run.isFound() && value == runValue) {
                run.length += fragment.length;
                continue;
            }
            endRun();
            run = {fragment.position, fragment.length};
            runValue = value;
        }
        endRun();
    }
    return ranges;
}

std::unique_ptr<QTextDocument> linkifiedString(const QTextDocument& text) {
    std::unique_ptr<QTextDocument> result = copyOfText(text);
    const QString plain = result->toPlainText();
    const QList<TDRange> messages = messageLinkRanges(plain);
    // Message links are rewritten from last to first, because shortening "%3c" to "<" moves every
    // later position.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const QString link = plain.mid(it->location, it->length);
        QTextCursor cursor(result.get());
        // A cursor's char format is that of the character before its position. Reading one
        // character in gives the link text's own formatting.
        cursor.setPosition(int(it->location + 1));
        QTextCharFormat format = cursor.charFormat();
        format.setAnchor(true);
        format.setAnchorHref(link);
        cursor.setPosition(int(it->location));
        cursor.setPosition(int(it->end()), QTextCursor::KeepAnchor);
        // Inserting over the selection replaces the link's text with its shown form, while the
        // anchor keeps the escaped original.
        cursor.insertText(shownMessageLink(link), format);
    }
    // Detection runs on the rewritten text, whose positions now match the document.
    const QString linked = result->toPlainText();
    for (const TDDetectedLink& link : detectedLinks(linked)) {
        // Text that overlaps an existing link, including a message link made just above, is left
        // as it is.
        if (hasLinkIn(*result, link.range)) continue;
        QTextCursor cursor(result.get());
        cursor.setPosition(int(link.range.location));
        cursor.setPosition(int(link.range.end()), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(link.url.toString(QUrl::FullyEncoded));
        // Merging adds the anchor and keeps the text's other formatting.
        cursor.mergeCharFormat(format);
    }
    return result;
}

QString linkifiedPlainText(const QString& plain) {
    QString shown;
    qsizetype copied = 0;
    // Only the changed links are spliced in, and the plain text between them is copied in
    // stretches.
    for (const TDRange& link : messageLinkRanges(plain)) {
        const QString text = plain.mid(link.location, link.length);
        const QString linkShown = shownMessageLink(text);
        if (linkShown == text) continue;
        shown += QStringView(plain).sliced(copied, link.location - copied);
        shown += linkShown;
        copied = link.end();
    }
    // copied moves past every changed link, so 0 means that none changed.
    if (copied == 0) return plain;
    shown += QStringView(plain).sliced(copied);
    return shown;
}

QString plainTextOfDocumentHolding(const QString& text) {
    const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto* const end = begin + text.size();
    // The text before the first special character is copied in one piece. After that, each special
    // character is replaced and the stretch up to the next one is appended.
    const char16_t* p = std::find_if(begin, end, changesInDocument);
    if (p == end) return text;
    QString plain;
    plain.reserve(text.size());
    plain.append(QStringView(begin, p));
    while (p < end) {
        plain.append(*p == 0x00a0 ? u' ' : u'\n');
        // A line ending "\r\n" is one break.
        p += *p == u'\r' && p + 1 < end && p[1] == u'\n' ? 2 : 1;
        const char16_t* const special = std::find_if(p, end, changesInDocument);
        plain.append(QStringView(p, special));
        p = special;
    }
    return plain;
}

bool isRichText(const QTextDocument& text) {
    const TDConstants& constants = TDConstants::shared();
    return isRichText(text, constants.TDTaskNoteFont, constants.TDNoteTextColor);
}

bool isRichText(const QTextDocument& text, const std::optional<QFont>& notesFont, const QColor& notesColor) {
    if (text.isEmpty()) return false;
    // Any child frame, such as a table, makes the text rich.
    if (!text.rootFrame()->childFrames().isEmpty()) return true;
    std::optional<QTextCharFormat> first;
    const QTextBlockFormat firstBlockFormat = text.begin().blockFormat();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // Every block must have the first block's paragraph format and belong to no list.
        if (block.textList() || block.blockFormat() != firstBlockFormat) return true;
        const QList<Fragment> fragments = fragmentsOfBlock(block);
        if (fragments.isEmpty()) continue;
        // All fragments of all blocks must share one character format. That first format is then
        // checked against the notes style.
        for (const Fragment& fragment : fragments) {
            if (!first)
                first = fragment.format;
            else if (fragment.format != *first)
                return true;
        }
    }
    // Text with no fragments at all, such as only empty paragraphs, is plain.
    if (!first) return false;
    if (hasFont(*first) && !isNotesFont(*first, notesFont)) return true;
    if (hasDecoration(*first)) return true;
    // A solid brush in exactly the notes colour passes; any other pattern or colour is rich.
    if (first->hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush brush = first->foreground();
        if (brush.style() != Qt::SolidPattern || brush.color() != notesColor) return true;
    }
    // Any property left over, besides font properties and the foreground, is formatting of its
    // own, such as a link anchor or a background.
    const auto properties = first->properties();
    return std::any_of(properties.keyBegin(), properties.keyEnd(), [](int property) {
        return !isFontProperty(property) && property != QTextFormat::ForegroundBrush;
    });
}

std::unique_ptr<QTextDocument> textOfHTML(const QString& html) {
    auto text = std::make_unique<QTextDocument>();
    // Undo is off so that the format changes below record no history.
    text->setUndoRedoEnabled(false);
    text->setHtml(html);
    const QTextCharFormat base = baseOfHTML(html);
    if (base.properties().isEmpty()) return text;
    // Gathered first: setting a format merges and splits the fragments being walked.
    QList<Fragment> lifted;
    QList<std::pair<int, QTextCharFormat>> liftedBlocks;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // Block char formats are lifted as well as fragment formats, and only those that actually
        // change are recorded.
        if (const QTextCharFormat own = withoutBase(block.charFormat(), base); own != block.charFormat())
            liftedBlocks.append({block.position(), own});
        for (const Fragment& fragment : fragmentsOfBlock(block))
            if (const QTextCharFormat own = withoutBase(fragment.format, base); own != fragment.format)
                lifted.append({fragment.position, fragment.length, own});
    }
    QTextCursor cursor(text.get());
    for (const auto& [position, format] : liftedBlocks) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(format);
    }
    for (const Fragment& fragment : lifted) {
        cursor.setPosition(int(fragment.position));
        cursor.setPosition(int(fragment.position + fragment.length), QTextCursor::KeepAnchor);
        // setCharFormat replaces the whole format instead of merging, which is what removes the
        // base's properties.
        cursor.setCharFormat(fragment.format);
    }
    return text;
}

QString HTMLString(const QTextDocument& text) {
    if (text.isEmpty()) return {};
    const QString html = text.toHtml();
    // Qt writes one body element; what lies between its tags is the text.
    const qsizetype bodyStart = html.indexOf(QLatin1String("<body"));
    const qsizetype contentStart = bodyStart < 0 ? -1 : html.indexOf(u'>', bodyStart);
    const qsizetype contentEnd = html.lastIndexOf(QLatin1String("</body>"));
    // If the body cannot be found, the whole HTML is returned.
    if (contentStart < 0 || contentEnd < contentStart) return html;
    QString body = html.mid(contentStart + 1, contentEnd - contentStart - 1);
    // Qt's fragment markers are removed, and trimming drops the whitespace around the content.
    body.remove(QStringLiteral("<!--StartFragment-->")).remove(QStringLiteral("<!--EndFragment-->"));
    return body.trimmed();
}
