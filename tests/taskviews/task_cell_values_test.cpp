/*
 * Tests the functions behind a task table's cells: the value each column shows for a task or a
 * section, the text written back into a task with its undo action, which cells can be edited,
 * which text a cell reads, and the dressings that mark a cell's state. Tasks are built through the
 * TaskLibraryTest fixture and dates come from day(), so expectations such as Tomorrow for day(1)
 * rest on the fixture's today being day(0). Two parameterised suites run one edit case or one
 * dressing case per generated test, each named after its case.
 */
#include "taskviews/task_cell_values.h"

#include "model/folder.h"
#include "model/ordered_collection.h"
#include "model/task_classifier.h"
#include "tests/support/marking_translator.h"
#include "tests/taskviews/task_library_fixture.h"

namespace {

using treemodeltest::TaskLibraryTest;

// Midnight of a fixed day moved by offset days, so day(-1) and day(1) are the days on either side
// of day(0).
QDateTime day(int offset) {
    return QDateTime(QDate(2026, 12, 9).addDays(offset), QTime(0, 0));
}

// Records every task handed to learnFromTask, so a test can see which edits reached the classifier
// and in what order.
class CountingClassifier : public TDTaskClassifier {
public:
    using TDTaskClassifier::TDTaskClassifier;
    void learnFromTask(TDTask* task) override { learned.append(task); }
    QList<TDTask*> learned;
};

using TaskCellValuesTest = TaskLibraryTest;

TEST_F(TaskCellValuesTest, TaskColumnsShowTheListOnceThenPriorityTitleDatesAndEstimate) {
    TDList* errands = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    TDTask* first = task(QStringLiteral("Buy milk"), inbox());
    TDTask* second = task(QStringLiteral("Call Ann"), inbox());
    TDTask* other = task(QStringLiteral("Post office"), errands);
    second->setPriority(3);
    second->setStartDate(day(1));
    second->setDueDate(day(-1));
    second->setEstimatedTime(5400);

    // The third argument is the row above, and the list name shows only where the list differs
    // from it: second shares first's inbox, while other, in Errands, follows second and shows its
    // list.
    EXPECT_EQ(TDTaskCellValue(first, TDTaskColumn::List), QVariant(QStringLiteral("Inbox")));
    EXPECT_FALSE(TDTaskCellValue(second, TDTaskColumn::List, first).isValid())
        << "same list as the row above";
    EXPECT_EQ(TDTaskCellValue(other, TDTaskColumn::List, second), QVariant(QStringLiteral("Errands")));
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Priority).toLongLong(), 3);
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Task), QVariant(QStringLiteral("Call Ann")));
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Start).toString(), QStringLiteral("Tomorrow"));
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Due).toString(), QStringLiteral("Yesterday"));
    // 5400 seconds are 1.5 hours, written 1.5h.
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Estimate).toString(), QStringLiteral("1.5h"));
    EXPECT_FALSE(TDTaskCellValue(first, TDTaskColumn::Start).isValid());

    // Dates shown as distances from today.
    second->setStartDate(day(10));
    // With the fourth argument true, a date reads as a distance from today: ten days are one week
    // and three days, 1w 3d.
    EXPECT_EQ(TDTaskCellValue(second, TDTaskColumn::Start, nullptr, true).toString(),
              QStringLiteral("1w 3d"));
}

TEST_F(TaskCellValuesTest, SectionsSumTheirTasksOrShowTheirListsAggregates) {
    TDFolder* folder = library->createFolder(QStringLiteral("Work"), library->foldersGroup());
    TDList* list = library->createList(QStringLiteral("Plans"), folder);
    TDTask* estimated = task(QStringLiteral("Draft"), list);
    estimated->setEstimatedTime(3600);
    estimated->setStartDate(day(3));
    TDTask* unestimated = task(QStringLiteral("Review"), list);
    unestimated->setDueDate(day(2));
    task(QStringLiteral("Send"), list)->setDueDate(day(5));
    settle();
    // A section built straight on the list's tasks collection stands in for a section under each
    // context below; until setTitle, its title reads as the list's name.
    TDOrderedCollection section(list, QStringLiteral("tasks"));

    // A section of a smart folder or tag: its tasks' sums, "+" when some task has no estimate.
    TDSectionCellContext tagContext{library->todayGroup(), false, false};
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Task, tagContext).toString(),
              QStringLiteral("Plans"));
    // Draft gives 3600 seconds, 1h, and Review and Send have no estimate, which adds the +.
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Estimate, tagContext).toString(),
              QStringLiteral("1h+"));
    EXPECT_FALSE(TDSectionCellValue(&section, TDTaskColumn::Due, tagContext).isValid()) << "none in Today";
    section.setTitle(QStringLiteral("High"));
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Task, tagContext).toString(),
              QStringLiteral("High"));

    // A folder's list sections show the list's earliest dates.
    TDSectionCellContext folderContext{folder, false, false};
    // In a folder, the list's earliest start is Draft's day(3), the only start, and its earliest
    // due is day(2), which beats Send's day(5).
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Start, folderContext).toString(),
              TDDateCellText(day(3), false).toString());
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Due, folderContext).toString(),
              TDDateCellText(day(2), false).toString());

    // Inside a list: the list's summary, nothing for sorting sections; dates the earliest of the tasks.
    TDSectionCellContext listContext{list, false, true};
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Estimate, listContext).toString(),
              list->totalEstimatedTimeSummary());
    EXPECT_EQ(TDSectionCellValue(&section, TDTaskColumn::Due, listContext).toString(),
              TDDateCellText(day(2), false).toString());
    // A sorting section, with the second flag true, shows no estimate and no start, and the
    // Priority cell of a section stays empty even inside the list.
    TDSectionCellContext sortingContext{list, true, false};
    EXPECT_FALSE(TDSectionCellValue(&section, TDTaskColumn::Estimate, sortingContext).isValid());
    EXPECT_FALSE(TDSectionCellValue(&section, TDTaskColumn::Start, sortingContext).isValid());
    EXPECT_FALSE(TDSectionCellValue(&section, TDTaskColumn::Priority, listContext).isValid());
}

// One edit of one cell and what it leaves behind.
struct EditCase {
    // Also names the generated test.
    const char* name;
    TDTaskColumn column;
    QVariant before;  // the column's value before the edit (seconds, date or title)
    // What the person typed, or for StartChosenDate a date picked outright.
    QVariant typed;
    QVariant after;        // invalid: cleared
    const char* undoName;  // null: nothing changed, no undo action
};

// The value an edit is judged by: dates that are not set read as an invalid QVariant, so they
// equal an after of QVariant(). Priority has no case and reads as invalid too.
QVariant columnValue(TDTask* task, TDTaskColumn column) {
    switch (column) {
        case TDTaskColumn::Task:
            return task->title();
        case TDTaskColumn::Start:
            return task->startDate().isValid() ? QVariant(task->startDate()) : QVariant();
        case TDTaskColumn::Due:
            return task->dueDate().isValid() ? QVariant(task->dueDate()) : QVariant();
        case TDTaskColumn::Estimate:
            return task->estimatedTime();
        default:
            return {};
    }
}

class TaskCellEditTest : public TaskLibraryTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TaskCellEditTest, WritesTheValueWithItsUndoNameOrChangesNothing) {
    const EditCase& c = GetParam();
    // Registration is off while the task takes its before value, then on again with the stack
    // emptied, so canUndo and the action name speak only of TDSetTaskCellValue.
    undoManager->disableUndoRegistration();
    TDTask* edited = task(QStringLiteral("Title"), inbox());
    switch (c.column) {
        case TDTaskColumn::Task:
            edited->setTitle(c.before.toString());
            break;
        case TDTaskColumn::Start:
            edited->setStartDate(c.before.toDateTime());
            break;
        case TDTaskColumn::Due:
            edited->setDueDate(c.before.toDateTime());
            break;
        // Estimate lands here, and so does Priority, whose before is 0.0.
        default:
            edited->setEstimatedTime(c.before.toDouble());
    }
    settle();
    undoManager->enableUndoRegistration();
    undoManager->removeAllActions();

    // The undo names read as the person's language has them.
    const testsupport::MarkingTranslator translator(
        {QStringLiteral("Edit Task"), QStringLiteral("Change Estimated Time"),
         QStringLiteral("Change Start Date"), QStringLiteral("Change Due Date")});
    // The translator marks the four undo names and the expected name is marked the same way, so a
    // match shows the name passed through translation.
    const bool changed = TDSetTaskCellValue(edited, c.column, c.typed);

    // The returned flag and the undo stack agree: a change leaves an undo action, no change leaves
    // none.
    EXPECT_EQ(changed, c.undoName != nullptr);
    EXPECT_EQ(columnValue(edited, c.column), c.after);
    EXPECT_EQ(undoManager->canUndo(), c.undoName != nullptr);
    if (c.undoName) {
        EXPECT_EQ(undoManager->undoActionName(),
                  testsupport::MarkingTranslator::marked(QString::fromLatin1(c.undoName)));
    }
}

// A title set to an empty string, and the text typed to clear a date.
const QString kEmpty;
// Worked cases: EstimateRead turns 1800 seconds into 3600 from 1h. EstimateEmptyClears reads a
// blank as 0. DueSameDay types tomorrow over day(1) and so changes nothing. Zero-width spaces are
// dropped, so Ne, a space, w and a space read New. Priority is never written.
INSTANTIATE_TEST_SUITE_P(
    Columns, TaskCellEditTest,
    ::testing::Values(
        EditCase{"TitleChanges", TDTaskColumn::Task, QStringLiteral("Old"), QStringLiteral("New"),
                 QStringLiteral("New"), "Edit Task"},
        EditCase{"TitleUnchanged", TDTaskColumn::Task, QStringLiteral("Same"), QStringLiteral("Same"),
                 QStringLiteral("Same"), nullptr},
        EditCase{"TitleEmptyToNothing", TDTaskColumn::Task, kEmpty, QVariant(), kEmpty, nullptr},
        EditCase{"TitleLosesZeroWidthSpaces", TDTaskColumn::Task, QStringLiteral("Old"),
                 QString(QStringLiteral("Ne") + QChar(0x200B) + QStringLiteral("w") + QChar(0x200B)),
                 QStringLiteral("New"), "Edit Task"},
        EditCase{"TitleOnlyZeroWidthSpacesIsUnchangedEmpty", TDTaskColumn::Task, kEmpty,
                 QString(QChar(0x200B)), kEmpty, nullptr},
        EditCase{"EstimateRead", TDTaskColumn::Estimate, 1800.0, QStringLiteral("1h"), 3600.0,
                 "Change Estimated Time"},
        EditCase{"EstimateSame", TDTaskColumn::Estimate, 3600.0, QStringLiteral("1h"), 3600.0, nullptr},
        EditCase{"EstimateUnreadableKeepsOld", TDTaskColumn::Estimate, 1800.0, QStringLiteral("soonish"),
                 1800.0, nullptr},
        EditCase{"EstimateEmptyClears", TDTaskColumn::Estimate, 1800.0, QStringLiteral(" "), 0.0,
                 "Change Estimated Time"},
        EditCase{"StartRead", TDTaskColumn::Start, QVariant(), QStringLiteral("tomorrow"), day(1),
                 "Change Start Date"},
        EditCase{"StartUnreadableKeepsOld", TDTaskColumn::Start, day(2), QStringLiteral("whenever"), day(2),
                 nullptr},
        EditCase{"StartEmptyClears", TDTaskColumn::Start, day(2), kEmpty, QVariant(), "Change Start Date"},
        EditCase{"StartEmptyOnNothing", TDTaskColumn::Start, QVariant(), kEmpty, QVariant(), nullptr},
        EditCase{"StartChosenDate", TDTaskColumn::Start, day(2), day(4), day(4), "Change Start Date"},
        EditCase{"DueRead", TDTaskColumn::Due, day(5), QStringLiteral("tomorrow"), day(1), "Change Due Date"},
        EditCase{"DueSameDay", TDTaskColumn::Due, day(1), QStringLiteral("tomorrow"), day(1), nullptr},
        EditCase{"DueUnreadableKeepsOld", TDTaskColumn::Due, day(2), QStringLiteral("someday maybe"), day(2),
                 nullptr},
        EditCase{"DueEmptyClears", TDTaskColumn::Due, day(2), kEmpty, QVariant(), "Change Due Date"},
        EditCase{"PriorityIsNotWritten", TDTaskColumn::Priority, 0.0, 5, QVariant(), nullptr}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(TaskCellValuesTest, ATitleEditTeachesTheClassifierAndCalculatedEstimatesStayTheirSubtasks) {
    CountingClassifier classifier(library);
    library->setTaskClassifier(&classifier);
    TDTask* parent = task(QStringLiteral("Trip"), inbox());
    TDTask* child = task(QStringLiteral("Tickets"), parent);
    // Child's 600 seconds make parent's estimate calculated, so parent's own cell refuses an edit
    // and its stored estimate stays 0.
    child->setEstimatedTime(600);
    settle();
    undoManager->removeAllActions();

    EXPECT_FALSE(TDIsTaskCellEditable(parent, TDTaskColumn::Estimate));
    EXPECT_TRUE(TDIsTaskCellEditable(child, TDTaskColumn::Estimate));
    EXPECT_FALSE(TDSetTaskCellValue(parent, TDTaskColumn::Estimate, QStringLiteral("3h")));
    EXPECT_EQ(parent->estimatedTime(), 0);
    EXPECT_FALSE(undoManager->canUndo());
    for (TDTaskColumn column : {TDTaskColumn::List, TDTaskColumn::Priority})
        EXPECT_FALSE(TDIsTaskCellEditable(child, column));
    for (TDTaskColumn column : {TDTaskColumn::Task, TDTaskColumn::Start, TDTaskColumn::Due})
        EXPECT_TRUE(TDIsTaskCellEditable(parent, column));

    EXPECT_TRUE(TDSetTaskCellValue(child, TDTaskColumn::Task, QStringLiteral("Train tickets")));
    EXPECT_FALSE(TDSetTaskCellValue(child, TDTaskColumn::Task, QStringLiteral("Train tickets")));
    EXPECT_EQ(classifier.learned, QList<TDTask*>{child}) << "only the edit that changed the title teaches";
    // The classifier is destroyed when the test body ends, so the library is left without a
    // pointer to it.
    library->setTaskClassifier(nullptr);
}

// The dressing of each column of one task.
struct DressingCase {
    const char* name;
    int startOffset;  // days from today; 0: no date
    int dueOffset;
    bool completed;
    // Gives the task one subtask, which dresses its estimate as calculated.
    bool withSubtask;
    // Expected dressings of the task, start, due and estimate columns, in that order.
    TDCellDressings task, start, due, estimate;
};

class TaskCellDressingTest : public TaskLibraryTest, public ::testing::WithParamInterface<DressingCase> {};

TEST_P(TaskCellDressingTest, DressesEachColumnWithTheTasksState) {
    const DressingCase& c = GetParam();
    TDTask* dressed = task(QStringLiteral("Dressed"), inbox());
    if (c.startOffset) dressed->setStartDate(day(c.startOffset));
    if (c.dueOffset) dressed->setDueDate(day(c.dueOffset));
    if (c.withSubtask) task(QStringLiteral("Sub"), dressed);
    // Completion comes after the dates and the subtask are set, so the case sees a finished task
    // that keeps its dates.
    if (c.completed) dressed->setCompleted(true);
    settle();

    EXPECT_EQ(TDTaskCellDressing(dressed, TDTaskColumn::Task), c.task);
    EXPECT_EQ(TDTaskCellDressing(dressed, TDTaskColumn::Start), c.start);
    EXPECT_EQ(TDTaskCellDressing(dressed, TDTaskColumn::Due), c.due);
    EXPECT_EQ(TDTaskCellDressing(dressed, TDTaskColumn::Estimate), c.estimate);
    // Priority takes no dressing in any case.
    EXPECT_EQ(TDTaskCellDressing(dressed, TDTaskColumn::Priority), TDCellDressings());
}

using D = TDCellDressing;
const TDCellDressings kNone;
// Read from the cases: an absent date is Calculated, and a due date two days off is DueSoon while
// one thirty days off is not. When both dates are past, the task column shows PastDue over
// PastStart. A completed task is Done in every dressed column, whatever its dates.
INSTANTIATE_TEST_SUITE_P(
    States, TaskCellDressingTest,
    ::testing::Values(
        DressingCase{"NoDates", 0, 0, false, false, kNone, D::Calculated, D::Calculated, kNone},
        DressingCase{"PastDue", 0, -2, false, false, D::PastDue, D::Calculated, D::PastDue, kNone},
        DressingCase{"DueSoon", 0, 2, false, false, D::DueSoon, D::Calculated, D::DueSoon, kNone},
        DressingCase{"DueLaterIsNotSoon", 0, 30, false, false, kNone, D::Calculated, kNone, kNone},
        DressingCase{"PastStart", -1, 0, false, false, D::PastStart, D::PastStart, D::Calculated, kNone},
        DressingCase{"PastStartAndDue", -3, -2, false, false, D::PastDue, D::PastStart, D::PastDue, kNone},
        DressingCase{"WithSubtasks", 0, 0, false, true, kNone, D::Calculated, D::Calculated, D::Calculated},
        DressingCase{"CompletedIsOnlyDone", -3, -2, true, false, D::Done, D::Done, D::Done, D::Done}),
    [](const ::testing::TestParamInfo<DressingCase>& info) { return std::string(info.param.name); });

TEST(SectionCellDressingTest, SectionTitlesAndTheirCalculatedColumns) {
    // The third flag marks a list's header: its task cell adds ListHeader to SectionTitle, and its
    // List cell gets no dressing.
    const TDSectionCellContext header{nullptr, false, true};
    const TDSectionCellContext grouping{nullptr, false, false};
    EXPECT_EQ(TDSectionCellDressing(TDTaskColumn::Task, header), D::SectionTitle | D::ListHeader);
    EXPECT_EQ(TDSectionCellDressing(TDTaskColumn::Task, grouping), TDCellDressings(D::SectionTitle));
    // In a grouping section, the start, due and estimate cells are each dressed Calculated.
    for (TDTaskColumn column : {TDTaskColumn::Start, TDTaskColumn::Due, TDTaskColumn::Estimate})
        EXPECT_EQ(TDSectionCellDressing(column, grouping), TDCellDressings(D::Calculated));
    EXPECT_EQ(TDSectionCellDressing(TDTaskColumn::List, header), kNone);
}

// What a cell reads decides whether its editor takes the words or refuses them.
TEST_F(TaskCellValuesTest, CellsReadTheirOwnWordsAndNoOthers) {
    struct Case {
        TDTaskColumn column;
        const char* text;
        bool read;
    };
    // 31 feb, blursday, 13/45/2026 and a repeat are not read as dates, while a blank is read,
    // since it clears a date. The task column reads any words, 31 feb too.
    const Case cases[] = {{TDTaskColumn::Due, "next fri", true},
                          {TDTaskColumn::Due, "  ", true},
                          {TDTaskColumn::Start, "in 2 weeks", true},
                          {TDTaskColumn::Due, "31 feb", false},
                          {TDTaskColumn::Due, "next blursday", false},
                          {TDTaskColumn::Due, "13/45/2026", false},
                          {TDTaskColumn::Start, "every month on the 1st", false},
                          {TDTaskColumn::Estimate, "2h", true},
                          {TDTaskColumn::Estimate, "a while", false},
                          {TDTaskColumn::Task, "31 feb", true}};
    TDTask* typed = task(QStringLiteral("Buy stamps"), inbox());
    typed->setDueDate(day(3));
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TDTaskCellReadsText(c.column, text), c.read) << c.text;
        // Words that are not read change nothing.
        if (!c.read) EXPECT_FALSE(TDSetTaskCellValue(typed, c.column, text)) << c.text;
    }
    // None of the refused words moved the due date set above.
    EXPECT_EQ(typed->dueDate(), day(3));
}

}  // namespace
