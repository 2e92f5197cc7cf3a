// Long notes read in part: the links found word by word are those of the whole text, the skeleton of
// HTML reads as rich text with the links and files of the whole, and a start is never cut
// inside a character or a tag.
#include "foundation/attributed_string_additions.h"
#include "model/task_notes.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The reference count: the links the whole-text linkifier finds in the text loaded as plain text.
// The part-wise counter must match it exactly.
qsizetype linksOfWholeText(const QString& text) {
    QTextDocument document;
    document.setPlainText(text);
    return linkRanges(*linkifiedString(document)).size();
}

TEST(TaskNotesInPart, LinksFoundWordByWordAreThoseOfTheWholeText) {
    // Each text probes a boundary of link finding. They cover letter case, letters glued in front
    // of www, punctuation around links, mail and message forms, unusual spacing and separators, an
    // emoji directly before a link, text without links, and the null string.
    const QString texts[] = {
        QStringLiteral("https://first.example"),
        QStringLiteral("x https://a.example, and www.b.example."),
        QStringLiteral("WwW.upper.example and xwww.not.example and ww.short.example"),
        QStringLiteral("(www.paren.example) [mailto:bob@example.com]"),
        QStringLiteral("mail bob@example.com or bob@@example.com or a@b"),
        QStringLiteral("message:%3cid@host%3e and message://x and xmessage:y"),
        // Word breaks for the finder that the message pattern reads through.
        QStringLiteral("tab\thttps://t.example\vmessage:a\u0085b next https://n.example"),
        QStringLiteral("nbsp\u00a0https://nb.example\u2028line https://l.example\u2029para"),
        QStringLiteral("<https://angle.example> \"https://quote.example\""),
        QStringLiteral("emoji \U0001F600https://e.example \U0001F600"),
        QStringLiteral("no links here at all. Just words: none"),
        QStringLiteral("www. www.x end:"),
        QString(),
    };
    QString spread;
    // 200 copies of a 22-character sentence without links, 4,400 characters in all. Appended after
    // each text, they make the spread long and keep its links far apart.
    const QString filler = QStringLiteral("words and more words. ").repeated(200);
    for (const QString& text : texts) {
        EXPECT_EQ(TDTaskNotes::numberOfLinksInPlainNotes(text), linksOfWholeText(text)) << text.toStdString();
        spread += text + filler;
    }
    // Guards the last check: with 15 links or fewer found in the whole, an equal count could prove
    // little.
    ASSERT_GT(linksOfWholeText(spread), 15);
    EXPECT_EQ(TDTaskNotes::numberOfLinksInPlainNotes(spread), linksOfWholeText(spread));
}

// What must survive skeletonising: the number of link ranges, the number of object characters, and
// whether the document holds nothing but those.
struct RichCounts {
    qsizetype links = 0;
    qsizetype objects = 0;
    bool onlyObjectsAndLinks = false;

    bool operator==(const RichCounts&) const = default;
};

RichCounts countsOf(const QByteArray& html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    RichCounts counts;
    counts.links = linkRanges(document).size();
    counts.objects = document.toPlainText().count(QChar::ObjectReplacementCharacter);
    // characterCount() includes the final paragraph separator, hence the minus one. For "<p><a
    // href=\"u\">x</a></p>": 2 - 1 = 1 equals 0 objects + 1 link, so the flag is true.
    counts.onlyObjectsAndLinks = document.characterCount() - 1 == counts.objects + counts.links;
    return counts;
}

// gtest uses PrintTo to show RichCounts readably in failure messages.
void PrintTo(const RichCounts& c, std::ostream* out) {
    *out << c.links << " links, " << c.objects << " objects"
         << (c.onlyObjectsAndLinks ? ", nothing else" : "");
}

TEST(TaskNotesInPart, TheSkeletonOfHTMLHasTheLinksAndFilesOfTheWhole) {
    QTextDocument rich;
    rich.setHtml(
        QStringLiteral("<p><b>Plan</b> the <a href=\"https://shop.example\">sh<b>op</b></a> trip</p>"
                       "<ul><li>one <img src=\"a.png\"></li><li>two</li></ul><p></p><p>  spaced  out  </p>"));
    QTextDocument onlyImages;
    onlyImages.setHtml(QStringLiteral("<p><img src=\"a.png\"></p><p></p><p><img src=\"b.png\"> </p>"));
    // Edge inputs for the skeletoniser: tags inside comments, style and title content, '>' inside
    // a quoted attribute, a stray apostrophe, '<' in text, a truncated tag, tables, pre-formatted
    // whitespace, and text with no tags.
    const QByteArray cases[] = {
        rich.toHtml().toUtf8(),
        onlyImages.toHtml().toUtf8(),
        "<p>See <a href=\"u\">a b</a><a href=\"u\">c</a> and <img src=\"x.png\"> </p><p> </p>",
        "<!-- <a href=\"hidden\">no</a> --><p>after <a href='v'>it</a></p>",
        "<style>a > b { color: red }</style><title>T <a></title><p>x</p>",
        "<p title=\"a > b\">quoted <a href=\"w\">w</a></p>",
        "<p it's>word <a href=\"u\">x</a> and 'quoted' text</p>",
        "<pre>line one\nhttps://x\n  </pre><p>a < b and <a href=\"u\">c</a></p>",
        "<p><img src=\"a\"><img src=\"b\"></p>",
        "<p><img src=\"a\"> <a href=\"u\"> </a></p>",
        "<ul><ul><li",
        "<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td><a href=\"u\">c</a></td></tr></table>",
        "<p><span style=\"white-space:pre\">  </span><img src=\"a\"></p><p "
        "style=\"-qt-paragraph-type:empty\"><br /></p>",
        "plain words, no tags at all\nsecond line",
    };
    for (const QByteArray& html : cases) {
        const QByteArray skeleton = TDTaskNotes::skeletonOfHTML(html);
        EXPECT_EQ(countsOf(skeleton), countsOf(html)) << html.toStdString() << "\n" << skeleton.toStdString();
    }
    // Text and the looks of text are what shrink.
    const QByteArray words = "<p style=\"margin-top:0px;\">" +
                             QByteArray("many words in a row ").repeated(500) +
                             "<span style=\" font-weight:700;\">bold</span></p>";
    // 500 runs of words plus a bold span shrink to one paragraph of a single character: text
    // length and styling are dropped.
    EXPECT_EQ(TDTaskNotes::skeletonOfHTML(words), QByteArray("<p>x</p>"));
    // A link between long runs keeps its own paragraph and href; its text, like the runs around
    // it, becomes one character.
    EXPECT_EQ(TDTaskNotes::skeletonOfHTML(words.repeated(100) + "<p><a href=\"u\">link</a></p>" + words),
              QByteArray("<p>x</p><p><a href=\"u\">x</a></p><p>x</p>"));
}

TEST(TaskNotesInPart, TheStartOfNotesIsNeverCutInsideACharacterOrATag) {
    EXPECT_EQ(TDTaskNotes::startOfPlainNotes(QStringLiteral("short"), 10), QStringLiteral("short"));
    // A limit of 3 would split the emoji's surrogate pair, so the result backs off to "ab"; at 4
    // the whole pair fits.
    EXPECT_EQ(TDTaskNotes::startOfPlainNotes(QStringLiteral("ab\U0001F600cd"), 3), QStringLiteral("ab"));
    EXPECT_EQ(TDTaskNotes::startOfPlainNotes(QStringLiteral("ab\U0001F600cd"), 4),
              QStringLiteral("ab\U0001F600"));

    EXPECT_EQ(TDTaskNotes::startOfHTMLNotes("<p>short</p>", 100), QByteArray("<p>short</p>"));
    // Fourteen bytes end one character into the second paragraph ("<p>t"). The result stops at the
    // end of "<p>one</p>" instead.
    EXPECT_EQ(TDTaskNotes::startOfHTMLNotes("<p>one</p><p>two</p>", 14), QByteArray("<p>one</p>"));
    // Without tags, between the bytes of two characters.
    EXPECT_EQ(TDTaskNotes::startOfHTMLNotes("\xc3\xa9\xc3\xa9\xc3\xa9", 3), QByteArray("\xc3\xa9"));
}

}  // namespace
