/*
 * Exercises the rich-text helpers on QTextDocument: finding the link and its run at a character
 * index, listing link ranges, turning message: and web addresses into links in a copy, building
 * plain text without a document, telling formatted text from plain notes against a notes font and
 * colour, and reading HTML back without the base font it was written in. Documents are built with
 * QTextCursor inserts, so every expected index is counted from those inserts, with one position
 * for each paragraph break.
 */
#include "foundation/attributed_string_additions.h"
#include "tests/support/test_environment.h"

#include <QTextCursor>
#include <QTextList>

#include <functional>

namespace {

// Builds an anchor whose href is any QVariant, so tests can give a string, a QUrl or a non-URL
// value such as an int and see which of them count as links.
QTextCharFormat linkFormat(const QVariant& href) {
    QTextCharFormat format;
    format.setAnchor(true);
    format.setProperty(QTextFormat::AnchorHref, href);
    return format;
}

// Only the weight is set, so the format differs from a default one in that single property.
QTextCharFormat boldFormat() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// Indices: "go " is 0–2, the link is 3–9 split over two runs that differ in italics, " now" is
// 10–13, the paragraph break is 14 and "tail" is 15–18. Both 4 and 9 give {3, 7}, so the range
// spans every adjacent run with the same href rather than one format run, and at 1 the non-link
// run {0, 3} is still reported.
TEST(URLOfLinkAtIndex, GivesTheLinkAndTheWholeRunThatCarriesIt) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("go "));
    QTextCharFormat link = linkFormat(QStringLiteral("https://example.com"));
    cursor.insertText(QStringLiteral("exa"), link);
    link.setFontItalic(true);  // a second run of formats inside the same link
    cursor.insertText(QStringLiteral("mple"), link);
    // An empty format ends the link; inserting without one would take the current link format and
    // lengthen the link.
    cursor.insertText(QStringLiteral(" now"), QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("tail"));

    TDRange range;
    EXPECT_EQ(URLOfLinkAtIndex(text, 4, &range), QUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(range, (TDRange{3, 7}));
    EXPECT_EQ(URLOfLinkAtIndex(text, 9, &range), QUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(range, (TDRange{3, 7}));
    EXPECT_TRUE(URLOfLinkAtIndex(text, 1, &range).isEmpty());
    EXPECT_EQ(range, (TDRange{0, 3}));
    EXPECT_TRUE(URLOfLinkAtIndex(text, 14, &range).isEmpty());  // the paragraph end
    EXPECT_TRUE(URLOfLinkAtIndex(text, 16).isEmpty());
    // Past the end the range is left unfound, while for the non-link index 1 it was filled.
    EXPECT_TRUE(URLOfLinkAtIndex(text, 500, &range).isEmpty());
    EXPECT_FALSE(range.isFound());
    EXPECT_TRUE(URLOfLinkAtIndex(text, -1).isEmpty());

    // The plain and italic runs of the one link come back as a single entry.
    const QList<TDLinkRange> links = linkRanges(text);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().range, (TDRange{3, 7}));
    EXPECT_EQ(links.first().url, QUrl(QStringLiteral("https://example.com")));
}

// A QUrl href is returned as given; the int href at index 1 yields no URL but still reports its
// one-character run {1, 1}, and only the mailto run is listed as a link.
TEST(URLOfLinkAtIndex, TakesURLsAsTheyAreAndRefusesOtherValues) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("a"), linkFormat(QUrl(QStringLiteral("mailto:ann@example.com"))));
    cursor.insertText(QStringLiteral("b"), linkFormat(42));
    EXPECT_EQ(URLOfLinkAtIndex(text, 0), QUrl(QStringLiteral("mailto:ann@example.com")));
    TDRange range;
    EXPECT_TRUE(URLOfLinkAtIndex(text, 1, &range).isEmpty());
    EXPECT_EQ(range, (TDRange{1, 1}));
    EXPECT_EQ(linkRanges(text).size(), 1);
}

// The source mixes a lower-case escaped message: address, an escaped one with "//", an upper-case
// one, an existing link whose text differs from its href, and a bold www address ending in a full
// stop.
TEST(LinkifiedString, LinksMessagesAndAddressesAndKeepsExistingLinks) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("Mail MESSAGE:%3cid-1@host%3e and message://%3cx%3e message:%3Cx%3E, "));
    cursor.insertText(QStringLiteral("https://kept.example"),
                      linkFormat(QStringLiteral("https://other.example")));
    cursor.insertText(QStringLiteral(" see www.example.org."), boldFormat());

    const std::unique_ptr<QTextDocument> linked = linkifiedString(text);
    const QString plain = linked->toPlainText();
    // In the shown text the lower-case %3c and %3e of the first address turn into angle brackets,
    // while the other two message addresses stay as typed.
    EXPECT_EQ(plain.toStdString(),
              "Mail MESSAGE:<id-1@host> and message://%3cx%3e message:%3Cx%3E, "
              "https://kept.example see www.example.org.");
    // The link keeps the escaped form with a lower-case scheme although the shown text now reads
    // "MESSAGE:<id-1@host>"; that address starts at 5, so index 6 lies inside it.
    EXPECT_EQ(URLOfLinkAtIndex(*linked, 6), QUrl(QStringLiteral("message:%3cid-1@host%3e")));
    TDRange range;
    URLOfLinkAtIndex(*linked, 6, &range);
    // The range covers the 19 shown characters, not the 23 of the escaped source.
    EXPECT_EQ(plain.mid(range.location, range.length).toStdString(), "MESSAGE:<id-1@host>");
    // A URL cannot hold an escaped host: that stays text.
    EXPECT_TRUE(URLOfLinkAtIndex(*linked, plain.indexOf(QStringLiteral("message://"))).isEmpty());
    // Upper-case escapes are left as they are.
    EXPECT_EQ(URLOfLinkAtIndex(*linked, plain.indexOf(QStringLiteral("message:%"))),
              QUrl(QStringLiteral("message:%3Cx%3E,")));
    // A run that is already a link keeps its own href, not the address its text spells.
    EXPECT_EQ(URLOfLinkAtIndex(*linked, plain.indexOf(QStringLiteral("kept"))),
              QUrl(QStringLiteral("https://other.example")));
    const qsizetype www = plain.indexOf(QStringLiteral("www"));
    EXPECT_EQ(URLOfLinkAtIndex(*linked, www, &range), QUrl(QStringLiteral("http://www.example.org")));
    EXPECT_EQ(range, (TDRange{www, 15}));
    // The link keeps the text's own formats.
    QTextCursor at(linked.get());
    // Position www + 1 reads the format of the first 'w', which must still be bold inside the new
    // link.
    at.setPosition(int(www + 1));
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    // The original is untouched.
    EXPECT_TRUE(URLOfLinkAtIndex(text, 6).isEmpty());
}

// Plain notes are stored off their text alone, without a document: the text must be the one a
// document holding it gives, and so must its links' shown text.
const QString kPlainTexts[] = {
    QString(),
    QStringLiteral("one line"),
    QStringLiteral("two\nlines\n"),
    QStringLiteral("windows\r\nline ends\r\n\r\n"),
    QStringLiteral("old\rends\r\r\n\n\r"),
    QStringLiteral("no\u00a0break\u00a0"),
    QStringLiteral("line\u2028separator, paragraph\u2029separator"),
    QStringLiteral("frame\ufdd0marks\ufdd1"),
    QStringLiteral("tab\tvertical\vfeed\fnext\u0085object\ufffc"),
    QStringLiteral("nul") + QChar(0) + QStringLiteral("inside"),
    QStringLiteral("lone ") + QChar(0xd800) + QStringLiteral(" surrogates ") + QChar(0xdc00) +
        QStringLiteral(", a pair ") + QChar(0xd83d) + QChar(0xde00),
    QStringLiteral("Mail MESSAGE:%3cid-1@host%3e and message://%3cx%3e message:%3Cx%3E, www.example.org"),
    QStringLiteral(
        "message:%3ca%3e first\r\nthen message:%3c%3cb%3e%3e and xmessage:%3cc%3e\u00a0message:%3cd%3e"),
    QStringLiteral("Order at https://fence.example\r\n").repeated(300) +
        QStringLiteral("\u2029 bob@example.com"),
};

// Line ends, separators, NUL, lone surrogates and a long repeated text must all come out exactly
// as QTextDocument's own toPlainText gives them.
TEST(PlainTextOfDocumentHolding, IsWhatTheDocumentGives) {
    for (const QString& text : kPlainTexts) {
        SCOPED_TRACE(text.left(80).toStdString());
        const QTextDocument document(text);
        EXPECT_EQ(plainTextOfDocumentHolding(text), document.toPlainText());
    }
}

// Both sides start from the document's already converted plain text, so only the linking itself
// has to agree.
TEST(LinkifiedPlainText, IsThePlainTextOfTheLinkifiedDocument) {
    for (const QString& text : kPlainTexts) {
        SCOPED_TRACE(text.left(80).toStdString());
        const QTextDocument document(text);
        EXPECT_EQ(linkifiedPlainText(document.toPlainText()), linkifiedString(document)->toPlainText());
    }
}

// Characters in just the notes font and colour, empty paragraphs and one paragraph style shared by
// all the text count as plain; any other character format, a link, an image, a list, a table or
// paragraphs aligned differently count as rich.
TEST(IsRichText, TellsFormattedTextFromPlainNotes) {
    const QFont notesFont(QStringLiteral("DejaVu Sans"), 12);
    const QColor notesColor = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f);
    const auto notesFormat = [&] {
        QTextCharFormat format;
        format.setFont(notesFont);
        format.setForeground(notesColor);
        return format;
    };
    const struct {
        const char* what;
        std::function<void(QTextCursor&)> write;
        bool rich;
    } cases[] = {
        {"empty text", [](QTextCursor&) {}, false},
        {"plain text", [](QTextCursor& c) { c.insertText(QStringLiteral("one\ntwo")); }, false},
        {"paragraphs without text",
         [](QTextCursor& c) {
             c.insertBlock();
             c.insertBlock();
         },
         false},
        {"text in the notes font and colour",
         [&](QTextCursor& c) {
             c.insertText(QStringLiteral("one"), notesFormat());
             c.insertBlock();
             c.insertText(QStringLiteral("two"), notesFormat());
         },
         false},
        {"one uniform paragraph style",
         [](QTextCursor& c) {
             // A lone paragraph with a non-default alignment stays plain; only a difference
             // between paragraphs makes text rich.
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             c.setBlockFormat(centred);
             c.insertText(QStringLiteral("centred"));
         },
         false},
        {"a bold word",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("a "));
             c.insertText(QStringLiteral("bold"), boldFormat());
         },
         true},
        {"all of it bold", [](QTextCursor& c) { c.insertText(QStringLiteral("bold"), boldFormat()); }, true},
        {"another font",
         [](QTextCursor& c) {
             QTextCharFormat f;
             f.setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
             c.insertText(QStringLiteral("serif"), f);
         },
         true},
        {"another colour",
         [](QTextCursor& c) {
             QTextCharFormat f;
             f.setForeground(QColor(Qt::red));
             c.insertText(QStringLiteral("red"), f);
         },
         true},
        {"a link",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("x"), linkFormat(QStringLiteral("https://example.com")));
         },
         true},
        {"an underline",
         [](QTextCursor& c) {
             QTextCharFormat f;
             f.setFontUnderline(true);
             c.insertText(QStringLiteral("under"), f);
         },
         true},
        {"an image",
         [](QTextCursor& c) {
             QTextImageFormat image;
             image.setName(QStringLiteral("picture.png"));
             c.insertImage(image);
         },
         true},
        {"a list",
         [](QTextCursor& c) {
             c.insertList(QTextListFormat::ListDisc);
             c.insertText(QStringLiteral("item"));
         },
         true},
        {"paragraphs aligned differently",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("left"));
             QTextBlockFormat right;
             right.setAlignment(Qt::AlignRight);
             c.insertBlock(right);
             c.insertText(QStringLiteral("right"));
         },
         true},
        {"a table", [](QTextCursor& c) { c.insertTable(1, 2); }, true},
    };
    for (const auto& c : cases) {
        QTextDocument text;
        QTextCursor cursor(&text);
        c.write(cursor);
        EXPECT_EQ(isRichText(text, notesFont, notesColor), c.rich) << c.what << c.what;
    }
    // Without a notes font every font is another font.
    QTextDocument text;
    QTextCursor(&text).insertText(QStringLiteral("x"), notesFormat());
    EXPECT_TRUE(isRichText(text, std::nullopt, notesColor));
}

// Qt writes the default font of the text into the HTML's body, and its reader gives that font to
// every character: read back, the characters keep only what they had beyond it, and text from
// elsewhere without such a base keeps all it says.
TEST(TextOfHTML, KeepsWhatTheCharactersHadBeyondTheBaseTheirHTMLWasWrittenIn) {
    // Positions: "plain " 0–5, "bold" 6–9, " big" 10–13 (25 points, red), " link" 14–18, breaks at
    // 19 and 20 around an empty paragraph, "last" 21–24; all written over a Courier 19 default
    // font.
    QTextDocument written;
    written.setDefaultFont(QFont(QStringLiteral("Courier"), 19));
    QTextCursor cursor(&written);
    cursor.insertText(QStringLiteral("plain "));
    cursor.insertText(QStringLiteral("bold"), boldFormat());
    QTextCharFormat bigRed;
    bigRed.setFontPointSize(25);
    bigRed.setForeground(QColor(Qt::red));
    cursor.insertText(QStringLiteral(" big"), bigRed);
    cursor.insertText(QStringLiteral(" link"), linkFormat(QStringLiteral("https://example.com")));
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(QStringLiteral("last"), QTextCharFormat());

    const QFont shownIn(QStringLiteral("Helvetica"), 11);
    // Resolving against Helvetica 11 fills every font property the read format leaves unset, so
    // any Courier 19 kept from the written default would show in the string.
    const auto shown = [&shownIn](const QTextDocument& text, int position) {
        QTextCursor at(const_cast<QTextDocument*>(&text));
        at.setPosition(position);
        return at.charFormat().font().resolve(shownIn).toString();
    };
    QFont bold = shownIn;
    bold.setWeight(QFont::Bold);
    QFont big = shownIn;
    big.setPointSize(25);
    // Read back, no character may keep the Courier 19 default, only the bold, size and colour set
    // beyond it.
    const std::unique_ptr<QTextDocument> read = textOfHTML(written.toHtml());
    ASSERT_EQ(read->toPlainText(), written.toPlainText());
    const struct {
        int position;  // of the character after the one looked at
        QFont font;
    } characters[] = {{1, shownIn}, {7, bold}, {12, big}, {21, shownIn}, {24, shownIn}};
    for (const auto& c : characters) EXPECT_EQ(shown(*read, c.position), c.font.toString()) << c.position;
    QTextCursor at(read.get());
    at.setPosition(12);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(Qt::red));
    // The empty paragraph is as tall as the base where it is shown.
    EXPECT_FALSE(read->findBlockByNumber(1).charFormat().hasProperty(QTextFormat::FontPointSize));

    // HTML with no written base keeps its span's family and size: position 1 reads the 'b' of
    // "big" as Courier 25, and position 5 reads the 'w' of "words" as plain Helvetica 11.
    const std::unique_ptr<QTextDocument> outside = textOfHTML(
        QStringLiteral("<p><span style=\"font-family:'Courier'; font-size:25pt;\">big</span> words</p>"));
    QFont courier = big;
    courier.setFamilies({QStringLiteral("Courier")});
    EXPECT_EQ(shown(*outside, 1), courier.toString());
    EXPECT_EQ(shown(*outside, 5), shownIn.toString());
}

}  // namespace
