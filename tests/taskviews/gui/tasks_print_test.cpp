// Printing a task list to PDF: the pages, their text in order, and a picture of the first page.
#include "taskviews/gui/tasks_print.h"
#include "language/natural_language_value_transformers.h"
#include "model/folder.h"
#include "taskviews/gui/tasks_print_dialog.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/print_options.h"
#include "taskviews/task_list_model.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using taskviewstest::TasksControllerTest;

// Errand texts are cycled by task number modulo 8, so tasks 5, 13, 21 and so on get the long one.
// Titles of mixed length come out of this.
const char* const kErrands[] = {
    "buy stamps",
    "call the plumber about the boiler",
    "water the plants",
    "return the library books",
    "book the car in for its service",
    "sort out the photos from the summer holiday and send the best ones to Grandma",
    "pay the electricity bill",
    "order the birthday cake"};

// The text of a PDF, or of one of its pages.
QString pdfText(const QString& pdf, int page = 0) {
    QProcess process;
    // With -layout, pdftotext keeps the page's columns. Passing the same page to -f and -l limits
    // the output to that page, and "-" sends the text to standard output.
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    process.start(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
    // An empty string stands for failure: a run longer than 60 seconds or a non-zero exit.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page as a picture in the screenshots folder, for a person to look at.
bool savePagePicture(const QString& pdf, const QString& name) {
    // The screenshots folder comes from a compile-time macro and is created if it is missing.
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(name);
    QProcess process;
    // -singlefile writes base.png with no page-number suffix, which is the file checked below.
    // Only page 1 is rendered, at 110 dots per inch.
    process.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, base});
    return process.waitForFinished(60000) && process.exitCode() == 0 &&
           QFileInfo(base + QStringLiteral(".png")).size() > 0;
}

// How many pixel rows of the first page, rasterised in grey at 72 dots per inch, are mostly black.
int mostlyBlackRows(const QString& pdf) {
    QProcess process;
    // With no output root given, pdftoppm writes a binary greyscale PGM of page 1 to standard
    // output.
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
    const QByteArray image = process.readAllStandardOutput();
    // "P5\n<width> <height>\n255\n", then a byte a pixel.
    const QList<QByteArray> header = image.left(64).split('\n');
    if (header.size() < 4) return -1;
    const QList<QByteArray> size = header.at(1).split(' ');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    const qsizetype start = header.at(0).size() + header.at(1).size() + header.at(2).size() + 3;
    // Rejects a size that did not parse, or pixel data shorter than width times height bytes.
    if (width <= 0 || image.size() < start + qsizetype(width) * height) return -1;
    int rows = 0;
    for (int y = 0; y < height; ++y) {
        int black = 0;
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(image.at(start + qsizetype(y) * width + x)) < 0x40) ++black;
        if (black > width / 2) ++rows;
    }
    return rows;
}

int pdfPageCount(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    // Only the printed Pages line is read; a timeout or a missing line gives -1.
    if (!process.waitForFinished(60000)) return -1;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(process.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

class TasksPrintTest : public TasksControllerTest {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        registerNaturalLanguageValueTransformers();
        list = newList(QStringLiteral("Errands"));
        // Builds 300 tasks with three-digit numbers; for example, i = 7 gives "Errand 007: order
        // the birthday cake". Every 7th task gets a due date i % 20 days after a fixed day, every
        // 5th a priority of i % 4, and every 11th a note, so task 35 gets both a due date and a
        // priority.
        for (int i = 1; i <= 300; ++i) {
            TDTask* task = addTask(list, QStringLiteral("Errand %1: %2")
                                             .arg(i, 3, 10, QLatin1Char('0'))
                                             .arg(QString::fromLatin1(kErrands[i % std::size(kErrands)])));
            if (i % 7 == 0) task->setDueDate(QDateTime(QDate(2026, 12, 9).addDays(i % 20), QTime(0, 0)));
            if (i % 5 == 0) task->setPriority(i % 4);
            if (i % 11 == 0) task->setNotesString(QStringLiteral("Ask at the counter first"));
        }
        processChanges();
        // The printed view is a separate TDTasksViewController over its own list model, sized 760
        // by 560 and showing the Errands list.
        shownModel = std::make_unique<TDTaskListModel>(*manager);
        shown = std::make_unique<TDTasksViewController>(shownModel->tasks(), shownModel->treeModel());
        shown->resize(760, 560);
        shown->tasksController().setGroup(list);
        processChanges();
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        shown.reset();
        shownModel.reset();
        TasksControllerTest::TearDown();
    }

    QString printToPdf(TDTasksPrintJob& job, const QString& name, int* pages) {
        const QString path = QDir(tempPath()).filePath(name);
        // Prints to an A4 PDF at high resolution in the temp folder. job.print's return value, the
        // page count, goes to *pages.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(path);
        *pages = job.print(printer);
        return path;
    }

    TDList* list = nullptr;
    std::unique_ptr<TDTaskListModel> shownModel;
    std::unique_ptr<TDTasksViewController> shown;
};

TEST_F(TasksPrintTest, ALongListPrintsOnPagesBrokenBetweenRowsWithTheTitlesInOrder) {
    TDTasksPrintJob job(*shown, defaults());
    EXPECT_EQ(job.jobTitle(), QStringLiteral("Errands"));
    int pages = 0;
    const QString pdf = printToPdf(job, QStringLiteral("errands.pdf"), &pages);
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);

    // The pages are those of the printed rows' heights on an A4 page within its margins.
    QPrinter a4(QPrinter::HighResolution);
    a4.setPageSize(QPageSize(QPageSize::A4));
    job.preparePrinter(a4);
    const QRect paper = a4.pageLayout().paintRectPixels(a4.resolution());
    const QList<TDPrintPage> expected = job.layOut(
        qRound(paper.width() - TDTasksPrintJob::kWidthInset * a4.resolution() / 72.0), paper.height());
    ASSERT_GT(expected.size(), 3);
    // The job's count, the layout's count and pdfinfo's count must all agree.
    EXPECT_EQ(pages, expected.size());
    EXPECT_EQ(pdfPageCount(pdf), expected.size());

    const QString text = pdfText(pdf);
    qsizetype last = -1;
    for (int i = 1; i <= 300; ++i) {
        const QString title = QStringLiteral("Errand %1:").arg(i, 3, 10, QLatin1Char('0'));
        const qsizetype at = text.indexOf(title);
        // Each title must appear after the previous one in the whole text; a missing title gives
        // -1 and fails here too.
        ASSERT_GT(at, last) << title.toStdString() << " missing or out of order";
        last = at;
    }
    // Every page carries the column titles in its top margin.
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(pdfText(pdf, page).contains(QStringLiteral("Due"))) << "page " << page;
}

TEST_F(TasksPrintTest, AFilteredListPrintsOnlyTheShownTasksAndTheOptionsStayAsTheyWere) {
    // The filter "Errand 01" matches the ten tasks 010 to 019, which fit on one page.
    shown->tasksController().setTitleFilterString(QStringLiteral("Errand 01"));
    processChanges();
    TDTasksPrintJob job(*shown, defaults());
    const QVariantMap options = shown->tasksController().viewOptionsForGroup(list);
    // Sorts only the job's copy by Due; the group's stored view options are compared afterwards to
    // show they did not change.
    job.copy().tasksController().sortBy(QStringLiteral("Due"), true);
    int pages = 0;
    const QString text = pdfText(printToPdf(job, QStringLiteral("filtered.pdf"), &pages));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Errand \\d{3}:"))), 10) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Errand 019:")));
    // The copy's changes never reach the group's stored options.
    EXPECT_EQ(shown->tasksController().viewOptionsForGroup(list), options);
}

// On paper a folder's rows come under its title, and each list's section stands 40 points high.
TEST_F(TasksPrintTest, AFolderPrintsUnderItsTitleWithTallListSections) {
    TDFolder* home = library()->createFolder(QStringLiteral("Home"), library()->foldersGroup());
    for (const QString& title : {QStringLiteral("Garden"), QStringLiteral("Kitchen")}) {
        TDList* list = newList(title, home);
        addTask(list, title + QStringLiteral(" chore one"));
        addTask(list, title + QStringLiteral(" chore two"));
    }
    processChanges();
    shown->tasksController().setGroup(home);
    processChanges();
    ASSERT_FALSE(shown->tasksController().hasDummyHeader());

    TDTasksPrintJob job(*shown, defaults());
    // layOut fills the copy's view, whose rows are then checked: the folder header, then one
    // 40-point section per list.
    job.layOut(700, 2000);
    const TDTasksView& view = job.copy().tasksView();
    const QAbstractItemModel& rows = *view.model();
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.index(0, TDTaskTreeModel::TaskColumn).data().toString(), QStringLiteral("Home"));
    const int header = view.visualRect(rows.index(0, TDTaskTreeModel::TaskColumn)).height();
    EXPECT_GT(header, 40);
    for (int row : {1, 2})
        EXPECT_EQ(view.visualRect(rows.index(row, TDTaskTreeModel::TaskColumn)).height(), 40) << row;
    // The shown list keeps its own rows.
    EXPECT_FALSE(shown->tasksController().hasDummyHeader());

    int pages = 0;
    const QString pdf = printToPdf(job, QStringLiteral("home.pdf"), &pages);
    const QString text = pdfText(pdf);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(savePagePicture(pdf, QStringLiteral("tasks_print_folder")));
    // The sections' soft shading never turns into black bars on paper.
    EXPECT_EQ(mostlyBlackRows(pdf), 0);
    const QRegularExpression order(
        QStringLiteral("Home[\\s\\S]*Garden[\\s\\S]*Garden chore two[\\s\\S]*Kitchen"));
    EXPECT_TRUE(order.match(text).hasMatch()) << text.toStdString();
}

// The print dialog's tab stores each choice and applies it to the list being printed.
TEST_F(TasksPrintTest, TheAccessoryTabStoresAndAppliesTheChoices) {
    TDTasksPrintJob job(*shown, defaults());
    // The tab works on the job's options, and its defaults have Expand All Tasks and Lines
    // checked.
    TDPrintingAccessoryView tab(job.options());
    EXPECT_TRUE(tab.expandAllTasksBox().isChecked());
    EXPECT_TRUE(tab.linesBox().isChecked());
    // Each click is written to the defaults at once and applied to the copy's view. A second tab
    // built from the same options reads the choices back.
    tab.expandAllNotesBox().click();
    tab.linesBox().click();
    EXPECT_TRUE(job.copy().tasksView().notes().expandAll());
    EXPECT_TRUE(defaults().boolean(TDPrintOptions::ExpandAllNotesKey));
    EXPECT_FALSE(defaults().boolean(TDPrintOptions::PrintLinesKey));
    TDPrintingAccessoryView next(job.options());
    EXPECT_TRUE(next.expandAllNotesBox().isChecked());
    EXPECT_FALSE(next.linesBox().isChecked());
}

// A picture of the first printed page, for a person to look at.
TEST_F(TasksPrintTest, FirstPagePicture) {
    // The header and footer option is set before the job is made, because the job reads it from
    // the defaults.
    defaults().setValue(TDPrintOptions::PrintHeaderAndFooterKey, true);
    TDTasksPrintJob job(*shown, defaults());
    int pages = 0;
    const QString pdf = printToPdf(job, QStringLiteral("picture.pdf"), &pages);
    ASSERT_GT(pages, 0);
    EXPECT_TRUE(savePagePicture(pdf, QStringLiteral("tasks_print_first_page")));
}

}  // namespace
