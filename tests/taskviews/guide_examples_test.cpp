// The guides (the starter "Learn Ordello" list, the help page, the README) teach by example; every
// example they mark is read here by the parsers a person's typing goes through, so no guide promises
// a reading the program does not do.

#include "model/group.h"
#include "model/starter_content.h"
#include "taskviews/task_cell_values.h"
#include "tests/taskviews/task_library_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace {

using treemodeltest::TaskLibraryTest;

// kind decides which check misreading() applies; tags and priority are compared only for titles,
// and a missing priority is expected to read as 0.
struct GuideExample {
    QString source;
    QString kind;  // "title", "date" or "estimate"
    QString text;
    QStringList tags;             // a title's tags, sorted
    std::optional<int> priority;  // a title's priority
};

QString sourceFile(const QString& relativePath) {
    // The path is built from two levels above the test data directory, and cleanPath folds the
    // ".." parts away.
    return QDir::cleanPath(QStringLiteral(ORDELLO_TEST_DATA_DIR "/../../") + relativePath);
}

QString readText(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty string, which the test turns into a failure through its
    // ASSERT_FALSE checks.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// `<kbd class="example" data-kind="title" data-tags="phone,@office" data-priority="2">…</kbd>`.
QList<GuideExample> markedExamples(const QString& source, const QString& text) {
    // Non-greedy, with dots matching newlines, so an example may span lines and each kbd ends at
    // its own first closing tag. Group 1 holds the attributes and group 2 the text. The pattern is
    // static, so it is compiled once.
    static const QRegularExpression example(QStringLiteral(R"(<kbd class="example"([^>]*)>(.*?)</kbd>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression attribute(QStringLiteral(R"(data-(\w+)="([^"]*)\")"));
    QList<GuideExample> examples;
    for (const QRegularExpressionMatch& match : example.globalMatch(text)) {
        // simplified() turns line breaks and runs of spaces inside the markup into single spaces,
        // so the text typed matches what the guide shows.
        GuideExample found{source, {}, match.captured(2).simplified(), {}, {}};
        for (const QRegularExpressionMatch& data : attribute.globalMatch(match.captured(1))) {
            const QString value = data.captured(2).simplified();
            if (data.captured(1) == QLatin1String("kind")) found.kind = value;
            // Tags are split on commas without trimming each piece. Attributes other than kind,
            // tags and priority are ignored.
            if (data.captured(1) == QLatin1String("tags")) found.tags = value.split(QLatin1Char(','));
            // toInt gives 0 for text that is not a number, which misreading treats the same as no
            // priority.
            if (data.captured(1) == QLatin1String("priority")) found.priority = value.toInt();
        }
        examples << found;
    }
    return examples;
}

QList<GuideExample> starterExamples() {
    QList<GuideExample> examples;
    // Examples come from each card in the resource's "tasks" list, under that card's "examples"
    // key; the source names the card by its title for failure messages.
    const QVariantMap guide = TDStarterResource(QStringLiteral("quickguide"));
    for (const QVariant& card : guide.value(QStringLiteral("tasks")).toList()) {
        const QVariantMap task = card.toMap();
        const QString source =
            QStringLiteral("the card \"%1\"").arg(task.value(QStringLiteral("title")).toString());
        for (const QVariant& value : task.value(QStringLiteral("examples")).toList()) {
            const QVariantMap example = value.toMap();
            GuideExample found{source,
                               example.value(QStringLiteral("kind")).toString(),
                               example.value(QStringLiteral("text")).toString(),
                               example.value(QStringLiteral("tags")).toStringList(),
                               {}};
            // Priority is set only when the key is present; otherwise it stays empty and is
            // expected to read as 0.
            if (example.contains(QStringLiteral("priority")))
                found.priority = example.value(QStringLiteral("priority")).toInt();
            examples << found;
        }
    }
    return examples;
}

class GuideExamplesTest : public TaskLibraryTest {
protected:
    // What is wrong with the example as the program reads it; empty when the program does what it says.
    QString misreading(const GuideExample& example) {
        // Each example goes into a fresh untitled inbox task, so any tags or priority come only
        // from the example's text.
        TDTask* typed = task(QString(), inbox());
        if (example.kind == QLatin1String("title")) {
            // The title goes in through the Task cell as typing would, and settle lets the change
            // land before the tags are read.
            TDSetTaskCellValue(typed, TDTaskColumn::Task, example.text);
            settle();
            QStringList tags;
            for (const TDGroup* tag : typed->tags()) tags << tag->title();
            // Both lists are sorted, so the order in which a guide lists the tags does not matter.
            std::sort(tags.begin(), tags.end());
            QStringList expected = example.tags;
            std::sort(expected.begin(), expected.end());
            if (tags != expected) return QStringLiteral("tags %1").arg(tags.join(QLatin1Char(',')));
            if (typed->priority() != example.priority.value_or(0))
                return QStringLiteral("priority %1").arg(typed->priority());
            return {};
        }
        const bool date = example.kind == QLatin1String("date");
        if (!date && example.kind != QLatin1String("estimate")) return QStringLiteral("no kind of example");
        const TDTaskColumn column = date ? TDTaskColumn::Due : TDTaskColumn::Estimate;
        // The cell must accept the text and the set must succeed; the || stops before setting when
        // the cell does not read the text. Kinds other than the three report "no kind of example".
        if (!TDTaskCellReadsText(column, example.text) || !TDSetTaskCellValue(typed, column, example.text))
            return QStringLiteral("not read by its cell");
        // Being read is not enough: a date must leave a valid due date, and an estimate a time
        // above zero.
        if (date ? !typed->dueDate().isValid() : typed->estimatedTime() <= 0)
            return QStringLiteral("no value");
        return {};
    }

    void expectEachReadAsItSays(const QList<GuideExample>& examples) {
        for (const GuideExample& example : examples) {
            const QString wrong = misreading(example);
            // EXPECT rather than ASSERT, so every misread example in a guide is reported with its
            // source, kind, text and reason.
            EXPECT_TRUE(wrong.isEmpty())
                << example.source.toStdString() << ": " << example.kind.toStdString() << " \""
                << example.text.toStdString() << "\": " << wrong.toStdString();
        }
    }
};

TEST_F(GuideExamplesTest, EachGuideHoldsExamplesThatTheProgramReadsAsTheySay) {
    const QString help = readText(sourceFile(QStringLiteral("resources/help/index.html")));
    const QString readme = readText(sourceFile(QStringLiteral("README.md")));
    ASSERT_FALSE(help.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    const QList<QPair<QString, QList<GuideExample>>> guides{
        {QStringLiteral("the starter list"), starterExamples()},
        {QStringLiteral("the help page"), markedExamples(QStringLiteral("the help page"), help)},
        {QStringLiteral("the README"), markedExamples(QStringLiteral("the README"), readme)}};
    for (const auto& [guide, examples] : guides) {
        SCOPED_TRACE(guide.toStdString());
        // Each guide must hold at least one example of each of the three kinds, so a guide that
        // lost its markup does not pass by having nothing to check.
        for (const char* kind : {"title", "date", "estimate"})
            EXPECT_TRUE(std::any_of(examples.cbegin(), examples.cend(),
                                    [&](const GuideExample& e) { return e.kind == QLatin1String(kind); }))
                << "no " << kind << " example";
        expectEachReadAsItSays(examples);
    }

    // The help page as a plain renderer draws it, to look at.
    QTextDocument page;
    page.setHtml(help);
    page.setTextWidth(760);
    QImage image(QSize(800, int(page.size().height()) + 40), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(20, 20);
    page.drawContents(&painter);
    painter.end();
    QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(ORDELLO_SCREENSHOT_DIR "/help_page.png")));
}

// The check itself: examples the program does not read as they say are caught.
TEST_F(GuideExamplesTest, ExamplesThatPromiseTooMuchAreCaught) {
    // Each example here claims something the program is expected not to do, so misreading() must
    // report every one. All five kbd elements sit on one line of markup, so the count of 5 also
    // shows that the non-greedy pattern splits them apart.
    const QString page = QStringLiteral(
        R"(<kbd class="example" data-kind="date">whenever it suits</kbd>)"
        R"(<kbd class="example" data-kind="estimate">a while</kbd>)"
        R"(<kbd class="example" data-kind="title" data-tags="phone">Call #phone</kbd>)"
        R"(<kbd class="example" data-kind="title" data-tags="shop,errands">Buy milk /shop</kbd>)"
        R"(<kbd class="example" data-kind="title" data-priority="1">Pay rent /p2</kbd>)");
    const QList<GuideExample> examples = markedExamples(QStringLiteral("a page"), page);
    ASSERT_EQ(examples.size(), 5);
    for (const GuideExample& example : examples)
        EXPECT_FALSE(misreading(example).isEmpty()) << example.text.toStdString();
}

}  // namespace
