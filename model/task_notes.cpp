#include "model/task_notes.h"

#include "foundation/attributed_string_additions.h"
#include "foundation/constants.h"
#include "foundation/data_additions.h"
#include "foundation/file_attachment.h"
#include "foundation/link_detection.h"
#include "foundation/localized_string.h"
#include "model/json_friendly.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const QString kStringKey = QStringLiteral("string");
const QString kWebArchiveDataKey = QStringLiteral("webArchiveData");
using TDRecordKeys::kCompletedTime;
const QString kModifiedTimeKey = QStringLiteral("modified_time");
using TDRecordKeys::kContents;
const QString kAliasMarker = QStringLiteral("?alias=");
// The paper clip before the summary's count; the views supply the image under this name.
const QString kPaperClipImage = QStringLiteral(":/images/attachment.png");

// Positions of the characters that stand for objects (file attachments, images), in document order.
QList<std::pair<qsizetype, QTextCharFormat>> objectCharacters(const QTextDocument& text) {
    QList<std::pair<qsizetype, QTextCharFormat>> objects;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().objectType() == QTextFormat::NoObject) continue;
            const QString characters = fragment.text();
            for (qsizetype i = 0; i < characters.size(); ++i)
                if (characters[i] == QChar::ObjectReplacementCharacter)
                    objects.append({fragment.position() + i, fragment.charFormat()});
        }
    }
    return objects;
}

// The alias record a stored attachment link carries; nullopt for any other link.
std::optional<BDAlias> aliasOfLink(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QString text = url.toString(QUrl::FullyEncoded);
    const qsizetype marker = text.indexOf(kAliasMarker);
    if (marker < 0) return std::nullopt;
    const QByteArray escaped = text.mid(marker + kAliasMarker.size()).toLatin1();
    const Result<QByteArray> data =
        dataWithBase64EncodedStringStrict(QString::fromLatin1(QByteArray::fromPercentEncoding(escaped)));
    if (!data) return std::nullopt;
    Result<BDAlias> alias = BDAlias::fromData(*data);
    if (!alias) return std::nullopt;
    return *alias;
}

QString attachmentLink(const QString& path, const BDAlias& alias) {
    return QStringLiteral("file://%1?alias=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")), base64EncodedString(alias.data()));
}

// Stored HTML is read only when it is UTF-8 and not too large.
bool isReadableHTML(const QByteArray& data) {
    if (data.size() > TDTaskNotes::kMaximumWebArchiveSize) {
        logWithLevel(TDLogWarning, "WARNING", "Notes of %ld bytes are too large to read.",
                     qint64(data.size()));
        return false;
    }
    if (!QByteArrayView(data).isValidUtf8()) {
        logWithLevel(TDLogWarning, "WARNING", "Could not read notes: the stored text is not UTF-8.");
        return false;
    }
    return true;
}

std::unique_ptr<QTextDocument> documentWithHTML(const QByteArray& data) {
    if (!isReadableHTML(data)) return nullptr;
    QStringDecoder decoder(QStringDecoder::Utf8);
    std::unique_ptr<QTextDocument> text = textOfHTML(decoder.decode(data));
    if (text->toPlainText().endsWith(u'\n')) {
        QTextCursor cursor(text.get());
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
    }
    return text;
}

qsizetype numberOfLinks(const QTextDocument& text) {
    return linkRanges(text).size();
}

// The stored forms are compared at every look at the notes: text shared with the cache is not read.
template <class Text>
bool isSame(const Text& cached, const Text& stored) {
    return (cached.constData() == stored.constData() && cached.size() == stored.size()) || cached == stored;
}

// What the summary shows: the text its line comes from and what it counts of the whole notes.
struct SummaryParts {
    QString text;      // the plain text of the notes, or of their start
    bool cut = false;  // the notes go on after `text`
    qsizetype files = 0;
    qsizetype links = 0;
    bool onlyItems = false;  // the notes hold nothing but their files and links
};

SummaryParts partsOfWholeText(const QTextDocument& text) {
    SummaryParts parts{text.toPlainText(), false, objectCharacters(text).size(), numberOfLinks(text)};
    parts.onlyItems = text.characterCount() - 1 == parts.files + parts.links;
    return parts;
}

std::unique_ptr<QTextDocument> summaryOf(const SummaryParts& parts) {
    const qsizetype lineEnd = parts.text.indexOf(u'\n');
    QString line = lineEnd >= 0 ? parts.text.left(lineEnd) + QChar(0x2026)
                   : parts.cut  ? parts.text + QChar(0x2026)
                                : parts.text;
    // Attachments stand alone at the front of the summary; their characters would show as boxes.
    line.remove(QChar::ObjectReplacementCharacter);

    QTextCharFormat format;
    if (const std::optional<QFont>& font = TDConstants::shared().TDTaskNoteSummaryFont) format.setFont(*font);
    format.setForeground(QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1.0f));

    auto summary = std::make_unique<QTextDocument>();
    QTextCursor cursor(summary.get());
    const qsizetype files = parts.files;
    const qsizetype links = parts.links;
    const qsizetype items = files + links;
    if (items == 0) {
        cursor.insertText(line, format);
        return summary;
    }
    QTextImageFormat paperClip;
    paperClip.setName(kPaperClipImage);
    cursor.insertImage(paperClip);
    // Raised to sit level with the paper clip: 4 points, as a share of the font's size.
    QTextCharFormat raised = format;
    raised.setBaselineOffset(400.0 / std::max(1.0, format.font().pointSizeF()));
    QString label;
    if (files == 0)
        label = links > 1 ? formatString(TDLocalizedString(" %ld links"), QVariantList{qint64(links)})
                          : QString();
    else
        label = items == 1 ? TDLocalizedString(" 1 item")
                           : formatString(TDLocalizedString(" %ld items"), QVariantList{qint64(items)});
    cursor.insertText(label, raised);
    if (!parts.onlyItems) {
        cursor.insertText(files > 0 || links > 1 ? QStringLiteral(".  ") : QStringLiteral(" "), raised);
        cursor.insertText(line, raised);
    }
    return summary;
}

// Long notes read in part
// White space both for the link finder's words and for the "\S" of the message pattern: a link never
// holds one, so the words around it are read on their own.
bool endsWord(char16_t c) {
    return c != 0x0b && c != 0x85 && QChar(c).isSpace();
}

bool isLetterW(char16_t c) {
    return (c | 0x20) == u'w';
}

// A character that every link holds one of: ":" (a scheme, "message:"), "@" (a mail address) or the
// dot of "www.".
bool isLinkMark(const char16_t* text, qsizetype i) {
    const char16_t c = text[i];
    return c == u':' || c == u'@' ||
           (c == u'.' && i >= 3 && isLetterW(text[i - 1]) && isLetterW(text[i - 2]) &&
            isLetterW(text[i - 3]));
}

// Whether the 32 characters from p (with the one before) may hold a mark: read many at a time, as notes
// run to millions of characters and every one of them is read.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) bool blockMayHoldMarkWide(const char16_t* p) {
    const __m256i colon = _mm256_set1_epi16(':');
    const __m256i at = _mm256_set1_epi16('@');
    const __m256i dot = _mm256_set1_epi16('.');
    const __m256i w = _mm256_set1_epi16('w');
    const __m256i lowerCase = _mm256_set1_epi16(0x20);
    __m256i likely = _mm256_setzero_si256();
    for (int k = 0; k < 32; k += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
        const __m256i dotAfterW = _mm256_and_si256(_mm256_cmpeq_epi16(c, dot),
                                                   _mm256_cmpeq_epi16(_mm256_or_si256(before, lowerCase), w));
        likely = _mm256_or_si256(
            likely, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(c, colon), _mm256_cmpeq_epi16(c, at)),
                                    dotAfterW));
    }
    return _mm256_movemask_epi8(likely) != 0;
}
#endif

bool blockMayHoldMarkNarrow(const char16_t* p) {
    unsigned likely = 0;
    for (int k = 0; k < 32; ++k)
        likely |= unsigned(p[k] == u':') | unsigned(p[k] == u'@') |
                  (unsigned(p[k] == u'.') & unsigned(isLetterW(p[k - 1])));
    return likely != 0;
}

using BlockTest = bool (*)(const char16_t*);

BlockTest blockMayHoldMark() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const BlockTest test =
        __builtin_cpu_supports("avx2") ? blockMayHoldMarkWide : blockMayHoldMarkNarrow;
    return test;
#else
    return blockMayHoldMarkNarrow;
#endif
}

// The first mark at or after `from`, or n.
qsizetype nextMark(const char16_t* text, qsizetype from, qsizetype n) {
    constexpr qsizetype kBlock = 32;
    qsizetype i = from;
    if (i == 0) {
        if (n > 0 && isLinkMark(text, 0)) return 0;
        i = 1;
    }
    const BlockTest mayHoldMark = blockMayHoldMark();
    while (i < n) {
        if (i + kBlock <= n && !mayHoldMark(text + i)) {
            i += kBlock;
            continue;
        }
        const qsizetype blockEnd = std::min(i + kBlock, n);
        for (; i < blockEnd; ++i)
            if (isLinkMark(text, i)) return i;
    }
    return n;
}

// Whether the word, on a line of its own, may make a link once linkified. Without "message:" in it, it
// makes those the link detection finds in its line; most words with a mark make none (a colon ends many
// a word), and only the others are read as rich text.
bool mayMakeLinks(QStringView word) {
    return word.contains(u"message:", Qt::CaseInsensitive) ||
           !detectedLinks(plainTextOfDocumentHolding(word.toString())).isEmpty();
}

const char* findInHTML(const char* from, const char* end, std::string_view what) {
    const std::string_view rest(from, size_t(end - from));
    const size_t at = rest.find(what);
    return at == std::string_view::npos ? end : from + at;
}

// Tags whose attributes count for the characters of rich text.
constexpr std::string_view kTagsKeptWhole[] = {"a", "img", "table", "tr", "td", "th", "col", "colgroup"};

// Just after the tag or comment that begins at p, or `end` when it never closes.
const char* endOfTag(const char* p, const char* end) {
    if (std::string_view(p, size_t(end - p)).starts_with("<!--")) {
        const char* close = findInHTML(p + 4, end, "-->");
        return close == end ? end : close + 3;
    }
    // A quote that begins a word quotes up to its match, ">" included.
    char quote = 0;
    for (++p; p < end; ++p) {
        const char before = p[-1];
        if (quote) {
            if (*p == quote) quote = 0;
        } else if ((*p == '"' || *p == '\'') &&
                   (before == ' ' || before == '\t' || before == '\r' || before == '\n' || before == '=')) {
            quote = *p;
        } else if (*p == '>') {
            return p + 1;
        }
    }
    return end;
}

// The element whose text is no text of the notes ("style", "script", "title") that the tag at p opens,
// or empty.
std::string_view rawTextElement(const char* p, const char* tagEnd) {
    const char* name = p + 1;
    const char* nameEnd = name;
    while (nameEnd < tagEnd && ((*nameEnd >= 'a' && *nameEnd <= 'z') || (*nameEnd >= 'A' && *nameEnd <= 'Z')))
        ++nameEnd;
    for (std::string_view element : {"style", "script", "title"})
        if (size_t(nameEnd - name) == element.size() && qstrnicmp(name, element.data(), element.size()) == 0)
            return element;
    return {};
}

// Where "</element" begins after p, in any case, or `end`.
const char* closingTag(const char* p, const char* end, std::string_view element) {
    for (; (p = findInHTML(p, end, "</")) < end; p += 2)
        if (size_t(end - p) >= element.size() + 2 && qstrnicmp(p + 2, element.data(), element.size()) == 0)
            return p;
    return end;
}

// The tag without what does not count for its links, files and characters: its attributes, but for
// links, images and tables, and for styles that keep white space or mark an empty paragraph.
void appendTagForSkeleton(QByteArray& skeleton, const char* p, const char* tagEnd) {
    const char* name = p + 1;
    const bool closing = name < tagEnd && *name == '/';
    if (closing) ++name;
    const char* nameEnd = name;
    while (nameEnd < tagEnd && std::isalnum(uchar(*nameEnd))) ++nameEnd;
    const std::string_view tag(p, size_t(tagEnd - p));
    const auto isNamed = [&](std::string_view element) {
        return size_t(nameEnd - name) == element.size() &&
               qstrnicmp(name, element.data(), element.size()) == 0;
    };
    const bool whole = name == nameEnd || tagEnd[-1] != '>' ||
                       tag.find("white-space") != std::string_view::npos ||
                       tag.find("-qt-paragraph-type") != std::string_view::npos;
    if (whole || std::any_of(std::begin(kTagsKeptWhole), std::end(kTagsKeptWhole), isNamed)) {
        skeleton.append(p, tagEnd - p);
        return;
    }
    skeleton.append(closing ? "</" : "<");
    skeleton.append(name, nameEnd - name);
    skeleton.append('>');
}

// Just after the paragraph that begins at `at` when the skeleton holds nothing but text in it (its
// letters and white space, looks of text without attributes), else -1.
qsizetype endOfTextParagraph(const QByteArray& skeleton, qsizetype at) {
    static constexpr std::string_view kNotText[] = {"a",  "img", "table", "tr",  "td",  "th", "p",
                                                    "li", "ul",  "ol",    "div", "pre", "hr", "br"};
    if (!QByteArrayView(skeleton).sliced(at).startsWith("<p>")) return -1;
    bool text = false;
    for (qsizetype i = at + 3; i < skeleton.size();) {
        const char c = skeleton.at(i);
        if (c != '<') {
            text = text || c == 'x';
            ++i;
            continue;
        }
        const qsizetype close = skeleton.indexOf('>', i);
        if (close < 0) return -1;
        std::string_view tag(skeleton.constData() + i + 1, size_t(close - i - 1));
        if (tag == "/p") return text ? close + 1 : -1;
        if (tag.starts_with('/')) tag.remove_prefix(1);
        if (tag.empty() ||
            !std::all_of(tag.begin(), tag.end(), [](char t) { return std::isalnum(uchar(t)); }) ||
            std::find(std::begin(kNotText), std::end(kNotText), tag) != std::end(kNotText))
            return -1;
        i = close + 1;
    }
    return -1;
}

// Paragraphs of nothing but text, one after another, read as one: how many there are counts for nothing
// that the summary shows, and reading each costs most of the work.
QByteArray withTextParagraphsJoined(const QByteArray& skeleton) {
    QByteArray joined;
    for (qsizetype i = 0; i < skeleton.size();) {
        qsizetype end = endOfTextParagraph(skeleton, i);
        if (end < 0) {
            joined.append(skeleton.at(i++));
            continue;
        }
        for (qsizetype next = end; next >= 0;) {
            end = next;
            while (next < skeleton.size() && skeleton.at(next) == '\n') ++next;
            next = next < skeleton.size() ? endOfTextParagraph(skeleton, next) : -1;
        }
        joined.append("<p>x</p>");
        i = end;
    }
    return joined;
}

bool isBlankText(const char* from, const char* to) {
    return std::all_of(from, to,
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; });
}

}  // namespace

// Stored forms

void TDTaskNotes::setString(const QString& newString) {
    // Nothing and the empty text are the same notes.
    if (string() == newString) return;
    m_plainTextAsSet = QString();
    m_storedOfPlainTextAsSet = QString();
    TDLibraryObject::setValue(kStringKey, newString.isNull() ? QVariant() : QVariant(newString));
    (void)p_numberOfLinksInLongPlainNotes();
    p_storedFormChanged(kStringKey);
}

void TDTaskNotes::setWebArchiveData(const QByteArray& data) {
    if (data == webArchiveData()) return;
    TDLibraryObject::setValue(kWebArchiveDataKey, data.isEmpty() ? QVariant() : QVariant(data));
    p_storedFormChanged(kWebArchiveDataKey);
}

void TDTaskNotes::p_storedFormChanged(const QString& key) {
    // Notes that come from elsewhere keep their task's time as it came.
    if (isDeleted() || p_isTakingChangesFromElsewhere()) return;
    // The task goes up with its new time, so that every side holds the task as stamped here.
    if (TDLibraryObject* owner = task()) {
        owner->setValue(QStringLiteral("modifiedDate"), TDClock::currentDateTime());
        owner->addToSyncQueueAfterChangingKeyIfNecessary(QStringLiteral("notes"));
    }
    addToSyncQueueAfterChangingKeyIfNecessary(key);
}

void TDTaskNotes::setValue(const QString& key, const QVariant& value) {
    if (key == kStringKey)
        setString(value.toString());
    else if (key == kWebArchiveDataKey)
        setWebArchiveData(value.toByteArray());
    else
        TDLibraryObject::setValue(key, value);
}

// Rich text

std::shared_ptr<const QTextDocument> TDTaskNotes::attributedString() const {
    p_ensureAttributedString();
    return m_attributedString;
}

std::shared_ptr<const QTextDocument> TDTaskNotes::summaryAttributedString() const {
    p_ensureSummary();
    return m_summary;
}

bool TDTaskNotes::isAttributedStringBuilt() const {
    return m_cacheBuilt && isSame(m_cachedString, string()) && isSame(m_cachedData, webArchiveData());
}

void TDTaskNotes::p_ensureAttributedString() const {
    // Undo, merges and rollbacks change the stored forms without the setters; the cache notices.
    if (isAttributedStringBuilt()) return;
    std::unique_ptr<QTextDocument> text;
    if (!webArchiveData().isEmpty()) {
        if (std::unique_ptr<QTextDocument> html = documentWithHTML(webArchiveData()))
            text = convertFileURLsToAttachmentsInAttributedString(*html);
    } else if (!primitiveValue(kStringKey).isNull()) {
        QTextDocument plain;
        plain.setPlainText(p_plainTextAsSet());
        text = linkifiedString(plain);
    }
    p_setCache(std::move(text));
}

void TDTaskNotes::p_ensureSummary() const {
    if (m_summaryBuilt && isSame(m_summaryString, string()) && isSame(m_summaryData, webArchiveData()))
        return;
    if (isAttributedStringBuilt())
        p_setSummary(m_attributedString ? summaryOf(partsOfWholeText(*m_attributedString)) : nullptr);
    else if (string().size() <= kSummarisedPlainLength && webArchiveData().size() <= kSummarisedHTMLLength)
        p_ensureAttributedString();
    else
        p_setSummary(p_makeSummaryOfLongNotes());
}

void TDTaskNotes::p_setSummary(std::unique_ptr<QTextDocument> summary) const {
    m_summary = std::move(summary);
    m_summaryString = string();
    m_summaryData = webArchiveData();
    m_summaryBuilt = true;
}

void TDTaskNotes::p_setCache(std::unique_ptr<QTextDocument> text) const {
    m_attributedString = std::move(text);
    m_cachedString = string();
    m_cachedData = webArchiveData();
    m_cacheBuilt = true;
    p_setSummary(m_attributedString ? summaryOf(partsOfWholeText(*m_attributedString)) : nullptr);
}

void TDTaskNotes::reloadAttributedString() {
    m_cacheBuilt = false;
    p_ensureAttributedString();
}

void TDTaskNotes::setAttributedString(const QTextDocument* text) {
    if (!text) {
        setString(QString());
        setWebArchiveData({});
        p_setCache(nullptr);
        return;
    }
    if (!isRichText(*text)) {
        setPlainText(text->toPlainText());
        return;
    }
    // Stored with the links the notes show, so that reading the HTML back gives the same text. HTML
    // export cannot fail, so the stored HTML always follows the text.
    const std::unique_ptr<QTextDocument> stored =
        linkifiedString(*convertAttachmentsToFileURLsInAttributedString(*text));
    setString(stored->toPlainText());
    setWebArchiveData(stored->toHtml().toUtf8());
    p_setCache(linkifiedString(*convertFileURLsToAttachmentsInAttributedString(*text)));
}

void TDTaskNotes::setPlainText(const QString& plain) {
    // Plain text holds no files nor links of its own: the links it shows are found in its text alone,
    // and its rich text, which costs far more than the text, waits until someone looks.
    setString(linkifiedPlainText(plain));
    setWebArchiveData({});
    m_plainTextAsSet = plain;
    m_storedOfPlainTextAsSet = string();
    m_cacheBuilt = false;
    m_summaryBuilt = false;
    // Empty text stores nothing, yet reads as empty rich text rather than none.
    if (plain.isEmpty()) p_setCache(std::make_unique<QTextDocument>());
}

QString TDTaskNotes::p_plainTextAsSet() const {
    const QString stored = string();
    return !m_storedOfPlainTextAsSet.isNull() && isSame(m_storedOfPlainTextAsSet, stored) ? m_plainTextAsSet
                                                                                          : stored;
}

qsizetype TDTaskNotes::numberOfFilesInNotes() const {
    const std::shared_ptr<const QTextDocument> text = attributedString();
    return text ? objectCharacters(*text).size() : 0;
}

qsizetype TDTaskNotes::numberOfLinksInNotes() const {
    const std::shared_ptr<const QTextDocument> text = attributedString();
    return text ? numberOfLinks(*text) : 0;
}

std::unique_ptr<QTextDocument> TDTaskNotes::p_makeSummaryOfLongNotes() const {
    const QByteArray data = webArchiveData();
    if (data.isEmpty()) {
        const QString whole = p_plainTextAsSet();
        const QString start = startOfPlainNotes(whole, kSummarisedPlainLength);
        QTextDocument plain;
        plain.setPlainText(start);
        // Plain text holds no files, and every link is longer than a character: text always follows.
        SummaryParts parts{linkifiedString(plain)->toPlainText(), start.size() < whole.size(), 0,
                           p_numberOfLinksInLongPlainNotes(), false};
        return summaryOf(parts);
    }
    // Read as the whole would be, refused as the whole would be.
    if (!isReadableHTML(data)) return nullptr;
    const QByteArray start = startOfHTMLNotes(data, kSummarisedHTMLLength);
    const std::unique_ptr<QTextDocument> startText = documentWithHTML(start);
    const std::unique_ptr<QTextDocument> skeleton = documentWithHTML(skeletonOfHTML(data));
    if (!startText || !skeleton) return nullptr;
    SummaryParts parts = partsOfWholeText(*convertFileURLsToAttachmentsInAttributedString(*skeleton));
    parts.text = convertFileURLsToAttachmentsInAttributedString(*startText)->toPlainText();
    parts.cut = start.size() < data.size();
    return summaryOf(parts);
}

// Long notes read in part

qsizetype TDTaskNotes::p_numberOfLinksInLongPlainNotes() const {
    const QString text = p_plainTextAsSet();
    // Short notes are read whole when they are shown.
    if (text.size() <= kSummarisedPlainLength) return 0;
    if (!isSame(m_countedString, text)) {
        m_countedLinks = numberOfLinksInPlainNotes(text);
        m_countedString = text;
    }
    return m_countedLinks;
}

QString TDTaskNotes::startOfPlainNotes(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    qsizetype cut = length;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

QByteArray TDTaskNotes::startOfHTMLNotes(const QByteArray& html, qsizetype length) {
    if (html.size() <= length) return html;
    if (const qsizetype tag = html.lastIndexOf('<', length); tag >= 0) return html.left(tag);
    // No tag at all: the cut falls between two characters of UTF-8.
    qsizetype cut = length;
    while (cut > 0 && (uchar(html.at(cut)) & 0xc0) == 0x80) --cut;
    return html.left(cut);
}

qsizetype TDTaskNotes::numberOfLinksInPlainNotes(const QString& text) {
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    // The words that may be links, one to a line: apart, each reads as it does among the others.
    QString words;
    qsizetype read = 0;
    for (qsizetype mark = nextMark(chars, 0, n); mark < n; mark = nextMark(chars, read, n)) {
        qsizetype start = mark;
        while (start > read && !endsWord(chars[start - 1])) --start;
        qsizetype end = mark + 1;
        while (end < n && !endsWord(chars[end])) ++end;
        if (mayMakeLinks(QStringView(chars + start, end - start))) {
            words.append(QStringView(chars + start, end - start));
            words.append(u'\n');
        }
        read = end;
    }
    if (words.isEmpty()) return 0;
    QTextDocument document;
    document.setPlainText(words);
    return linkRanges(*linkifiedString(document)).size();
}

QByteArray TDTaskNotes::skeletonOfHTML(const QByteArray& html) {
    QByteArray skeleton;
    const char* p = html.constData();
    const char* const end = p + html.size();
    while (p < end) {
        // Rich text reads every "<" as the start of a tag.
        if (*p == '<') {
            const char* tagEnd = endOfTag(p, end);
            const std::string_view element = rawTextElement(p, tagEnd);
            if (!element.empty() || std::string_view(p, size_t(tagEnd - p)).starts_with("<!--")) {
                if (!element.empty()) tagEnd = closingTag(tagEnd, end, element);
                skeleton.append(p, tagEnd - p);
            } else {
                appendTagForSkeleton(skeleton, p, tagEnd);
            }
            p = tagEnd;
            continue;
        }
        const auto* tag = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        const char* textEnd = tag ? tag : end;
        // Line breaks stay: text kept as it is written may break paragraphs at them.
        for (const char* line = p; line < textEnd;) {
            const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(textEnd - line)));
            if (!lineEnd) lineEnd = textEnd;
            if (isBlankText(line, lineEnd))
                skeleton.append(line, lineEnd - line);
            else
                skeleton.append('x');
            if (lineEnd < textEnd) skeleton.append('\n');
            line = lineEnd + 1;
        }
        p = textEnd;
    }
    return withTextParagraphsJoined(skeleton);
}

// Attachments and their links

std::unique_ptr<QTextDocument> TDTaskNotes::convertFileURLsToAttachmentsInAttributedString(
    const QTextDocument& text) {
    std::unique_ptr<QTextDocument> result = copyOfText(text);
    const QList<TDLinkRange> links = linkRanges(*result);
    QTextCursor cursor(result.get());
    cursor.beginEditBlock();
    // From the last link, so that replacing one leaves the places of those before it.
    for (auto it = links.crbegin(); it != links.crend(); ++it) {
        const std::optional<BDAlias> alias = aliasOfLink(it->url);
        if (!alias) continue;
        cursor.setPosition(int(it->range.location));
        cursor.setPosition(int(it->range.end()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        insertFileAttachment(cursor, *alias);
    }
    cursor.endEditBlock();
    return result;
}

std::unique_ptr<QTextDocument> TDTaskNotes::convertAttachmentsToFileURLsInAttributedString(
    const QTextDocument& text) {
    std::unique_ptr<QTextDocument> result = copyOfText(text);
    const auto objects = objectCharacters(*result);
    QTextCursor cursor(result.get());
    cursor.beginEditBlock();
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        if (!isFileAttachment(it->second)) continue;
        cursor.setPosition(int(it->first));
        cursor.setPosition(int(it->first + 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const std::optional<BDAlias> alias = fileAttachmentAlias(it->second);
        if (!alias) continue;
        QString path = alias->fullPath();
        if (path.isEmpty()) path = alias->path();
        QTextCharFormat format;
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(12);
        format.setFont(font);
        format.setAnchor(true);
        format.setAnchorHref(attachmentLink(path, *alias));
        cursor.insertText(QFileInfo(path).fileName(), format);
    }
    cursor.endEditBlock();
    return result;
}

// Sync record

QVariantMap TDTaskNotes::syncDictionaryRepresentation() const {
    QVariantMap record = TDLibraryObject::syncDictionaryRepresentation();
    const auto* owner = dynamic_cast<const TDTask*>(task());
    if (owner && !owner->isIncomplete() && owner->completedDate().isValid())
        record.insert(kCompletedTime, TDTimeIntervalSinceReferenceDate(owner->completedDate()));
    return record;
}

Status TDTaskNotes::updateFromSyncDictionaryRepresentation(QVariantMap record) {
    record.remove(kCompletedTime);
    // Written by earlier versions and still held by servers: nothing reads it.
    record.remove(kModifiedTimeKey);
    if (record.value(kContents).metaType().id() == QMetaType::QVariantMap) {
        QVariantMap contents = takeRecordContents(record);
        contents.remove(kCompletedTime);
        record.insert(kContents, std::move(contents));
    }
    return TDLibraryObject::updateFromSyncDictionaryRepresentation(std::move(record));
}

// Saving and deleting

void TDTaskNotes::willSave() {
    TDLibraryObject::willSave();
    if (isDeleted() || !string().isEmpty() || webArchiveData().isEmpty()) return;
    if (const std::shared_ptr<const QTextDocument> text = attributedString()) setString(text->toPlainText());
}

void TDTaskNotes::willDelete() {
    TDLibraryObject::willDelete();
    if (TDLibraryObject* owner = task(); owner && !owner->isDeleted())
        owner->setValue(QStringLiteral("notesUID"), QVariant());
}
