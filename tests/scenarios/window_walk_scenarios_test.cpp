// A seeded walk through the real window: a few hundred of a person's steps, each chosen by a seeded
// generator from what the window shows at that moment, with what must always hold checked after each.
// Faults that live in the order of steps (a list left in cards, a collapsed parent, an undo after a
// switch) are found here without anyone writing that order down.
//
// Before each step the seed, the step's number and the step go to standard error, flushed, so a crash
// or a sanitizer's report still leaves the order to replay:
//   ORDELLO_WALK_SEED=7 ORDELLO_WALK_STEPS=2000 test_scenarios --gtest_filter='WindowWalk.Chosen'
#include "tests/scenarios/scenario_test.h"

#include "app/desktop_requests.h"
#include "app/groups_controller.h"
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "app/gui/source_list_pane.h"
#include "app/source_list_model.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_row_item.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <random>

namespace scenario {
namespace {

constexpr int kWalkStepsInCI = 300;
// A save is asked for and the store compared every so many steps.
constexpr int kWalkStepsBetweenSaves = 25;
// Ordello quits and starts afresh every so many steps, every task kept as it was.
constexpr int kWalkStepsBetweenRestarts = 100;

struct WalkStep {
    const char* name;
    std::function<void()> take;
};

class WindowWalk : public ScenarioTest {
protected:
    void walk(unsigned seed, int steps) {
        if (qEnvironmentVariableIsSet("ORDELLO_WHOLE_RUN")) GTEST_SKIP() << "walks run once, under ctest";
        m_random.seed(seed);
        seedWalkLibrary();
        launch();
        // A menu that runs its own event loop (a pop-up button's, a context menu) or a modal dialog would
        // hold the walk: it is closed as a person would close it, and the walk goes on.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closer, [this] { closeWhatWaits(); });
        closer.start(100);
        // The clipboard belongs to the process: the next test starts without the walk's.
        const auto clearClipboard = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
        const QList<WalkStep> table = steps_();
        for (int number = 1; number <= steps && !HasFatalFailure(); ++number) {
            const WalkStep& step = table.at(pick(table.size()));
            std::fprintf(stderr, "walk seed %u step %d: %s\n", seed, number, step.name);
            std::fflush(stderr);
            ensureFocus();
            step.take();
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " after step " << number << ": " << step.name);
            checkShownMessageAnswersEscape();
            checkInvariants();
            if (number % kWalkStepsBetweenSaves == 0) checkSaved();
            if (number % kWalkStepsBetweenRestarts == 0 && number < steps) restart();
        }
        checkSaved();
        screenshot(QStringLiteral("window_walk_%1").arg(seed));
    }

private:
    void closeWhatWaits() {
        if (m_choosingFromMenuBar) return;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            std::fprintf(stderr, "walk: closed the menu \"%s\"\n", qPrintable(menu->title()));
            menu->close();
        }
        // A message is left to the check after the step, which answers it with Escape.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialog && !qobject_cast<QMessageBox*>(dialog)) {
            std::fprintf(stderr, "walk: closed the dialog \"%s\"\n", qPrintable(dialog->windowTitle()));
            dialog->reject();
        }
    }

    // A message or question the step left open closes at one Escape typed through the window system, as
    // a person's key comes: whatever Qt still counts as a pop-up would take it first.
    void checkShownMessageAnswersEscape() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const QString text = box->text();
        std::fprintf(stderr, "walk: answered \"%s\" with Escape\n", qPrintable(text));
        QPointer<QMessageBox> shown = box;
        QWindow* keys = QGuiApplication::focusWindow();
        EXPECT_EQ(keys, box->windowHandle())
            << "the message \"" << text.toStdString() << "\" has no keyboard";
        QTest::keyClick(keys ? keys : box->windowHandle(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(!shown || !shown->isVisible())
            << "Escape left the message \"" << text.toStdString() << "\" open; a pop-up Qt still counts: "
            << (QApplication::activePopupWidget()
                    ? QApplication::activePopupWidget()->metaObject()->className()
                    : "none");
        if (shown && shown->isVisible()) shown->reject();
        settle();
    }

    // A few lists and folders, tasks with sub-tasks, notes with links, dates, tags, a smart folder,
    // and one list already in cards.
    void seedWalkLibrary() {
        seedLibrary([](LibrarySeed& seed) {
            TDLibrary& library = seed.library();
            seed.task(library.inboxGroup(), QStringLiteral("Call Ann about the trip"));
            TDGroup* home = seed.folder(QStringLiteral("Home"));
            TDGroup* errands = seed.list(QStringLiteral("Errands"), home);
            TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the parcel"), stamps);
            seed.task(errands, QStringLiteral("Weigh the parcel"), stamps);
            TDTask* shirts = seed.task(errands, QStringLiteral("Pick up the shirts"));
            shirts->setDueDate(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
            TDGroup* garden = seed.list(QStringLiteral("Garden"), home);
            TDTask* hedge = seed.task(garden, QStringLiteral("Trim the hedge"));
            hedge->setNotesString(
                QStringLiteral("Shears at https://example.org/shears\nAsk www.example.net"));
            seed.task(garden, QStringLiteral("Rake leaves"), hedge);
            TDGroup* work = seed.folder(QStringLiteral("Work"));
            TDGroup* reports = seed.list(QStringLiteral("Reports"), work);
            TDTask* summary = seed.task(reports, QStringLiteral("Write the summary"));
            summary->setStartDate(QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
            summary->setDueDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
            summary->setEstimatedTime(2 * 3600);
            TDTask* figures = seed.task(reports, QStringLiteral("Check the figures"), summary);
            seed.task(reports, QStringLiteral("Ask for the data"), figures);
            seed.task(reports, QStringLiteral("Book the room"));
            TDTag* phone = seed.tag(QStringLiteral("phone"));
            library.inboxGroup()->orderedTasks()->objectsAs<TDTask>().first()->addTags({phone});
            seed.smartFolder(QStringLiteral("With parcel"), QStringLiteral("parcel"));
            // Reports shows as cards from the start.
            seed.manager().setOption(
                QVariantMap{{reports->uid(), QVariantMap{{QStringLiteral("displayMode"), 1}}}},
                QStringLiteral("groupViewOptions"));
        });
    }

    qsizetype pick(qsizetype count) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, count - 1)(m_random));
    }
    template <typename T>
    const T& pickFrom(const QList<T>& items) {
        return items.at(pick(items.size()));
    }
    bool chance(int percent) { return pick(100) < percent; }

    TDTasksController& tasks() const { return window().tasksViewController().tasksController(); }
    TDCardsView* shownCards() const {
        TDCardsView* cards = window().tasksViewController().cardsView();
        return cards && cards->isVisible() ? cards : nullptr;
    }
    const TDTaskInfoView* shownInspector() const {
        const auto* inspector = window().findChild<TDTaskInfoView*>();
        return inspector && inspector->isVisible() ? inspector : nullptr;
    }

    // A person clicks the window when nothing has the keyboard: on the group shown.
    // A dialog still up is closed first: left to the timer, it could close between this check and the
    // step's first key, taking the keyboard with it.
    void ensureFocus() {
        closeWhatWaits();
        if (QApplication::focusWidget()) return;
        if (QWindow* handle = window().windowHandle()) handle->requestActivate();
        settle();
        if (QApplication::focusWidget()) return;
        // The offscreen platform can leave the window its focus window after a menu while the
        // application has no active window: a person's click would make it the active one.
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(&window());
        settle();
        if (QApplication::focusWidget()) return;
        clickSourceRow(currentSourceRow());
        if (QApplication::focusWidget()) return;
        const QWidget* active = QApplication::activeWindow();
        std::fprintf(
            stderr, "walk: nothing has the keyboard; active window %s \"%s\", focus window %s\n",
            active ? active->metaObject()->className() : "none",
            active ? qPrintable(active->windowTitle()) : "",
            QGuiApplication::focusWindow() ? qPrintable(QGuiApplication::focusWindow()->title()) : "none");
        std::fflush(stderr);
    }

    // --- The source list

    QList<QModelIndex> visibleSourceRows() const {
        TDGroupsView* view = window().sourceListPane().groupsView();
        QList<QModelIndex> rows;
        for (QModelIndex index = view->indexAt(QPoint(4, 4)); index.isValid();
             index = view->indexBelow(index))
            if (view->viewport()->rect().contains(view->visualRect(index).center())) rows.append(index);
        return rows;
    }
    QModelIndex currentSourceRow() const {
        TDGroupsView* view = window().sourceListPane().groupsView();
        return view->currentIndex().isValid() ? view->currentIndex() : view->indexAt(QPoint(4, 4));
    }
    void clickSourceRow(const QModelIndex& row) {
        TDGroupsView* view = window().sourceListPane().groupsView();
        if (!row.isValid()) return;
        view->scrollTo(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
        settle();
    }

    // --- The outline

    QList<QModelIndex> visibleTaskRows() const {
        const TDTasksView& view = outline();
        QList<QModelIndex> rows;
        if (!view.isVisible()) return rows;
        const QAbstractItemModel& model = view.treeModel();
        std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                if (index.data(TDTaskTreeModel::TaskRole).value<TDTask*>()) rows.append(index);
                if (!parent.isValid() || view.isExpanded(index)) collect(index);
            }
        };
        collect({});
        return rows;
    }
    void clickTaskRow(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false) {
        const QList<QModelIndex> rows = visibleTaskRows();
        if (rows.isEmpty()) return;
        const QModelIndex cell = pickFrom(rows).siblingAtColumn(column);
        outline().scrollTo(cell);
        const QPoint at = outline().visualRect(cell).center();
        if (!outline().viewport()->rect().contains(at)) return;
        if (twice)
            QTest::mouseDClick(outline().viewport(), Qt::LeftButton, modifiers, at);
        else
            QTest::mouseClick(outline().viewport(), Qt::LeftButton, modifiers, at);
        settle();
    }

    // A click that the window system brings to the window, as a person's does: a pop-up open (a balloon
    // that types) takes it, closes and hands it on to the row.
    void clickTaskRowThroughTheWindow() {
        const QList<QModelIndex> rows = visibleTaskRows();
        QWindow* handle = window().windowHandle();
        if (rows.isEmpty() || !handle) return;
        const QModelIndex cell = pickFrom(rows).siblingAtColumn(TDTaskTreeModel::TaskColumn);
        outline().scrollTo(cell);
        const QPoint at = outline().visualRect(cell).center();
        if (!outline().viewport()->rect().contains(at)) return;
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, outline().viewport()->mapTo(&window(), at));
        settle();
    }

    // A menu of the menu bar, opened by a click, and its item clicked when it is enabled; closed
    // otherwise, as a person closes a menu whose item is grey.
    void chooseIfEnabled(const QString& menuTitle, const QString& itemTitle) {
        QMenuBar* bar = window().menuBar();
        QAction* title = nullptr;
        for (QAction* action : bar->actions())
            if (action->text().remove(QLatin1Char('&')) == menuTitle) title = action;
        if (!title || !title->menu()) return;
        m_choosingFromMenuBar = true;
        const auto done = qScopeGuard([this] { m_choosingFromMenuBar = false; });
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        settle();
        QMenu* popup = title->menu();
        QAction* item = nullptr;
        for (QAction* action : popup->actions())
            if (action->text().remove(QLatin1Char('&')) == itemTitle) item = action;
        if (!popup->isVisible() || !item || !item->isEnabled()) {
            popup->close();
            settle();
            return;
        }
        if (QWindow* handle = window().windowHandle()) handle->requestActivate();
        QCoreApplication::processEvents();
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(item).center());
        settle();
    }

    // --- Empty space, fields and the clipboard

    // A double click where no row or card is: below the outline's rows, below the source list's, or
    // beside the cards.
    void doubleClickEmptySpace() {
        QWidget* target = nullptr;
        QPoint at;
        if (TDCardsView* cards = shownCards(); cards && chance(50)) {
            target = cards;
            at = QPoint(6, cards->height() - 6);
            if (cards->childAt(at)) return;
        } else if (chance(60) && outline().isVisible()) {
            target = outline().viewport();
            at = QPoint(target->width() / 2, target->height() - 10);
            if (outline().indexAt(at).isValid()) return;
        } else {
            TDGroupsView* groups = window().sourceListPane().groupsView();
            target = groups->viewport();
            at = QPoint(target->width() / 2, target->height() - 10);
            if (groups->indexAt(at).isValid()) return;
        }
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    static bool isTextField(const QWidget* widget) {
        return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QLineEdit*>(widget);
    }

    // Opens one of the fields a person types into, as a person opens it: a title, a date or estimate
    // cell, the note in the outline or on the card, Go To's field, the filter's. True when a field
    // took the keyboard.
    bool openSomeField() {
        const auto ctrl = Qt::ControlModifier;
        switch (pick(6)) {
            case 0:
                clickTaskRow(TDTaskTreeModel::TaskColumn, Qt::NoModifier, true);
                break;
            case 1:
                clickTaskRow(int(pickFrom(QList<int>{TDTaskTreeModel::DueColumn, TDTaskTreeModel::StartColumn,
                                                     TDTaskTreeModel::EstimateColumn})),
                             Qt::NoModifier, true);
                break;
            case 2:
                press(Qt::Key_Apostrophe, ctrl);
                break;
            case 3:
                if (TDCardsView* cards = shownCards();
                    cards && cards->frontCardView() && cards->frontCardView()->task()) {
                    QTest::mouseClick(cards->frontCardView()->notesTextView()->viewport(), Qt::LeftButton);
                    settle();
                }
                break;
            case 4:
                press(Qt::Key_G, ctrl);
                break;
            default:
                press(Qt::Key_F, ctrl | Qt::AltModifier);
                break;
        }
        return isTextField(QApplication::focusWidget());
    }

    // Cut, copy and paste in the field: all of it or the last letters chosen first, sometimes.
    void useClipboardInField() {
        const auto ctrl = Qt::ControlModifier;
        if (chance(30)) type(pickFrom(QStringList{QStringLiteral("tomorrow"), QStringLiteral(" more")}));
        if (chance(40))
            press(Qt::Key_A, ctrl);
        else if (chance(50))
            for (int i = 0, n = 1 + int(pick(4)); i < n; ++i) press(Qt::Key_Left, Qt::ShiftModifier);
        for (int i = 0, n = 1 + int(pick(3)); i < n && isTextField(QApplication::focusWidget()); ++i)
            press(pickFrom(QList<int>{Qt::Key_X, Qt::Key_C, Qt::Key_V}), ctrl);
        if (!isTextField(QApplication::focusWidget())) return;
        const qsizetype end = pick(3);
        if (end < 2) press(end == 0 ? Qt::Key_Return : Qt::Key_Escape);
    }

    // What another program leaves on the clipboard: nothing at all once its owner has quit, lines of
    // text, an address.
    void anotherProgramsClipboard() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        switch (pick(3)) {
            case 0:
                std::fprintf(stderr, "walk: the clipboard offers nothing\n");
                clipboard->setMimeData(new QMimeData);
                break;
            case 1:
                clipboard->setText(QStringLiteral("Ring the bank\nabout the card"));
                break;
            default:
                clipboard->setText(QStringLiteral("https://example.org/list"));
                break;
        }
    }

    // A second start of the program asks the running one for quick entry, with the context of the
    // window in front or without; the panel that opens takes a title, then files it, adds a row,
    // throws it away or stays as it is.
    void quickEntryFromSecondStart() {
        ordello().requests().toggleQuickEntry(chance(50), QString());
        settle();
        QPointer<QWidget> panel;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("QuickEntryWindow") && top->isVisible()) panel = top;
        if (!panel) return;
        // Typing is held while the panel fades in.
        testsupport::spinUntil(
            [panel] { return !panel || !panel->isVisible() || panel->windowOpacity() >= 1; }, 2000);
        settle();
        if (!QApplication::focusWidget()) return;
        type(QStringLiteral("Quick %1").arg(++m_made));
        if (chance(40)) type(QStringLiteral(" /phone"));
        if (chance(30) && isTextField(QApplication::focusWidget())) return useClipboardInField();
        switch (pick(4)) {
            case 0:
                press(Qt::Key_Return);
                break;
            case 1:
                press(Qt::Key_Return, Qt::ControlModifier);
                break;
            case 2:
                press(Qt::Key_Escape);
                break;
            default:
                break;
        }
    }

    // A message over the window (a move or a new task that cannot be done), then one of the menu
    // shortcuts that open a balloon or a panel, typed through the window system before the message is
    // answered: the check after the step answers it with Escape.
    void shortcutUnderMessage() {
        const auto ctrl = Qt::ControlModifier;
        if (chance(50)) {
            press(Qt::Key_3, ctrl | Qt::AltModifier);
            press(Qt::Key_Down);
            press(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
        } else {
            press(Qt::Key_G, ctrl);
            type(QStringLiteral("With parcel"));
            press(Qt::Key_Return);
            press(Qt::Key_Down);
            press(Qt::Key_Return);
        }
        const QList<QKeyCombination> shortcuts{
            ctrl | Qt::ShiftModifier | Qt::Key_E,  // Edit Recurrence…
            ctrl | Qt::Key_G,                      // Go To
            ctrl | Qt::ShiftModifier | Qt::Key_M,  // File Task
            ctrl | Qt::AltModifier | Qt::Key_F,    // Filter by Title
            ctrl | Qt::ShiftModifier | Qt::Key_T,  // the tag filter
            ctrl | Qt::AltModifier | Qt::Key_B,    // the Actions bar
            ctrl | Qt::Key_Slash,                  // Tag
            ctrl | Qt::Key_E,                      // Edit Task
            ctrl | Qt::AltModifier | Qt::Key_I,    // the inspector
        };
        const QKeyCombination shortcut = pickFrom(shortcuts);
        std::fprintf(stderr, "walk: %s with %s\n", qPrintable(QKeySequence(shortcut).toString()),
                     QApplication::activeModalWidget() ? "a message up" : "no message");
        if (QWindow* keys = QGuiApplication::focusWindow())
            QTest::keyClick(keys, shortcut.key(), shortcut.keyboardModifiers());
        settle();
    }

    QString someListTitle() {
        return pickFrom(QStringList{QStringLiteral("Errands"), QStringLiteral("Garden"),
                                    QStringLiteral("Reports"), QStringLiteral("Inbox"),
                                    QStringLiteral("phone"), QStringLiteral("With parcel")});
    }

    QList<WalkStep> steps_() {
        const auto ctrl = Qt::ControlModifier;
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        const auto altShift = Qt::AltModifier | Qt::ShiftModifier;
        return {
            {"click a group", [this] { clickSourceRow(pickFrom(visibleSourceRows())); }},
            {"Inbox, Today or Upcoming by key",
             [=, this] {
                 press(pickFrom(QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_3}), ctrlAlt);
             }},
            {"Go To a group by typing",
             [=, this] {
                 press(Qt::Key_G, ctrl);
                 type(someListTitle().left(3 + int(pick(3))));
                 press(chance(80) ? Qt::Key_Return : Qt::Key_Escape);
             }},
            {"switch outline and cards", [=, this] { press(Qt::Key_C, ctrlAlt); }},
            {"click a task", [this] { clickTaskRow(TDTaskTreeModel::TaskColumn); }},
            {"shift-click a task", [this] { clickTaskRow(TDTaskTreeModel::TaskColumn, Qt::ShiftModifier); }},
            {"up or down", [this] { press(chance(50) ? Qt::Key_Up : Qt::Key_Down); }},
            {"new task with a title",
             [=, this] {
                 press(Qt::Key_N, ctrl);
                 type(QStringLiteral("Walk %1").arg(++m_made));
                 if (chance(30)) type(QStringLiteral(" /phone"));
                 press(Qt::Key_Return);
             }},
            {"Return on a row", [this] { press(Qt::Key_Return); }},
            {"Shift-Return on a row", [this] { press(Qt::Key_Return, Qt::ShiftModifier); }},
            // Typed where no field is, a title is a run of the outline's keys: Space completes, w and s
            // move, h, j, k and l go about.
            {"type a title wherever the keyboard is",
             [this] {
                 type(pickFrom(QStringList{QStringLiteral("Read: Weekly notes"), QStringLiteral("jk ls"),
                                           QStringLiteral("Wash hall")}));
             }},
            {"edit a date or estimate cell",
             [this] {
                 const int column =
                     int(pickFrom(QList<int>{TDTaskTreeModel::DueColumn, TDTaskTreeModel::StartColumn,
                                             TDTaskTreeModel::EstimateColumn}));
                 clickTaskRow(column, Qt::NoModifier, true);
                 type(pickFrom(QStringList{QStringLiteral("tomorrow"), QStringLiteral("next fri"),
                                           QStringLiteral("31 feb"), QStringLiteral("2h"), QString()}));
                 press(chance(70) ? Qt::Key_Return : (chance(50) ? Qt::Key_Tab : Qt::Key_Escape));
             }},
            {"complete or uncomplete", [=, this] { press(Qt::Key_K, ctrl); }},
            {"indent", [this] { press(Qt::Key_Tab); }},
            {"outdent", [this] { press(Qt::Key_Backtab, Qt::ShiftModifier); }},
            {"collapse", [this] { press(Qt::Key_Left); }},
            {"expand", [this] { press(Qt::Key_Right); }},
            // Right expands a row, then goes into it: two levels open, the keyboard on the second.
            {"expand two levels down",
             [this] {
                 for (int i = 0; i < 4; ++i) press(Qt::Key_Right);
             }},
            {"delete", [=, this] { press(Qt::Key_Backspace, ctrl); }},
            {"delete with BackSpace", [this] { press(Qt::Key_Backspace); }},
            // The current row ends on the last one taken, maybe a subtask of a row deleted with it.
            {"take the rows below and delete them with BackSpace",
             [this] {
                 for (int i = 0, n = 1 + int(pick(3)); i < n; ++i) press(Qt::Key_Down, Qt::ShiftModifier);
                 press(Qt::Key_Backspace);
             }},
            {"undo", [=, this] { press(Qt::Key_Z, ctrl); }},
            {"redo", [=, this] { press(Qt::Key_Z, ctrl | Qt::ShiftModifier); }},
            {"cut", [=, this] { press(Qt::Key_X, ctrl); }},
            {"copy", [=, this] { press(Qt::Key_C, ctrl); }},
            {"paste", [=, this] { press(Qt::Key_V, ctrl); }},
            {"cut, copy or paste in a field",
             [this] {
                 if (openSomeField()) useClipboardInField();
             }},
            {"another program's clipboard", [this] { anotherProgramsClipboard(); }},
            {"double-click empty space", [this] { doubleClickEmptySpace(); }},
            {"quick entry from a second start", [this] { quickEntryFromSecondStart(); }},
            {"move up or down", [=, this] { press(chance(50) ? Qt::Key_Up : Qt::Key_Down, altShift); }},
            // Upcoming keeps its tasks in date order: moving one is refused with a message.
            {"a move that cannot be done",
             [=, this] {
                 press(Qt::Key_3, ctrlAlt);
                 press(Qt::Key_Down);
                 press(Qt::Key_Up, altShift);
             }},
            {"Edit Recurrence…", [=, this] { press(Qt::Key_E, ctrl | Qt::ShiftModifier); }},
            {"a shortcut of a balloon or panel while a message is up", [this] { shortcutUnderMessage(); }},
            {"click a task through the window system", [this] { clickTaskRowThroughTheWindow(); }},
            {"filter by title and clear",
             [=, this] {
                 press(Qt::Key_F, ctrlAlt);
                 type(
                     pickFrom(QStringList{QStringLiteral("the"), QStringLiteral("p"), QStringLiteral("zz")}));
                 if (chance(70)) press(Qt::Key_Escape);
             }},
            {"File Task",
             [=, this] {
                 press(Qt::Key_M, ctrl | Qt::ShiftModifier);
                 type(pickFrom(
                     QStringList{QStringLiteral("Err"), QStringLiteral("Gar"), QStringLiteral("Re")}));
                 press(chance(70) ? Qt::Key_Return : Qt::Key_Escape);
             }},
            {"edit the note in the outline",
             [=, this] {
                 press(Qt::Key_Apostrophe, ctrl);
                 press(Qt::Key_End, ctrl);
                 type(pickFrom(QStringList{QStringLiteral(" more"), QStringLiteral(" see www.example.com")}));
                 press(Qt::Key_Escape);
             }},
            {"edit the note on the card",
             [this] {
                 TDCardsView* cards = shownCards();
                 if (!cards || !cards->frontCardView() || !cards->frontCardView()->task()) return;
                 TDNotesTextView* notes = cards->frontCardView()->notesTextView();
                 QTest::mouseClick(notes->viewport(), Qt::LeftButton);
                 settle();
                 if (QApplication::focusWidget() != notes) return;
                 type(QStringLiteral(" card note"));
                 if (chance(50)) press(Qt::Key_Escape);
             }},
            {"next or previous card", [this] { press(chance(50) ? Qt::Key_Left : Qt::Key_Right); }},
            {"show or hide the inspector", [=, this] { press(Qt::Key_I, ctrlAlt); }},
            {"new tab", [=, this] { press(Qt::Key_T, ctrl); }},
            {"next tab", [=, this] { press(Qt::Key_PageDown, ctrl); }},
            {"previous tab", [=, this] { press(Qt::Key_PageUp, ctrl); }},
            {"begin or stop timing",
             [this] {
                 chooseIfEnabled(QStringLiteral("Task"),
                                 chance(50) ? QStringLiteral("Begin Timing") : QStringLiteral("Stop Timing"));
             }},
            {"close the tab",
             [this] { chooseIfEnabled(QStringLiteral("File"), QStringLiteral("Close Tab")); }},
            {"Escape", [this] { press(Qt::Key_Escape); }},
        };
    }

    // --- What must always hold

    void checkInvariants() {
        EXPECT_EQ(outline().treeModel().readsDuringReset(), 0) << "rows were read while they reset";
        // A pop-up that Qt still counts once it is gone would take every key typed after it.
        if (const QWidget* popup = QApplication::activePopupWidget())
            EXPECT_TRUE(popup->isVisible())
                << "Qt holds the hidden pop-up " << popup->metaObject()->className();
        // The model tester watches the outline's and the source list's models throughout.
        const QStringList reports = takeModelReports();
        EXPECT_TRUE(reports.isEmpty()) << "an item model broke its contract:\n"
                                       << reports.join(QLatin1Char('\n')).toStdString();
        const QList<TDTask*> selected = tasks().selection();
        if (outline().isVisible()) {
            for (const TDTaskRowItem& item : outline().selectedItems())
                EXPECT_TRUE(outline().treeModel().indexForItem(item).isValid())
                    << "a selected task is not among the rows";
            // A task may show in two places (a dated subtask of a dated task in Upcoming, at the top of
            // its section and under its parent): the rows selected are the ones judged.
            for (const QModelIndex& index : outline().selectionModel()->selectedRows()) {
                const TDTask* task = outline().treeModel().itemForIndex(index).task();
                for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
                    EXPECT_TRUE(outline().isExpanded(above))
                        << "the selected \"" << (task ? task->title().toStdString() : std::string("row"))
                        << "\" is hidden under \""
                        << above.siblingAtColumn(TDTaskTreeModel::TaskColumn).data().toString().toStdString()
                        << "\"";
            }
        }
        if (TDCardsView* cards = shownCards()) {
            TDTask* front = cards->frontCardView() ? cards->frontCardView()->task() : nullptr;
            if (front) {
                EXPECT_TRUE(outline().treeModel().indexForItem(TDTaskRowItem::task(front)).isValid())
                    << "the card of \"" << front->title().toStdString() << "\" (in "
                    << (front->parentList() ? front->parentList()->title().toStdString()
                                            : std::string("no list"))
                    << ", under "
                    << (front->parentTask() ? front->parentTask()->title().toStdString() : "none")
                    << ") is not of the group shown, \"" << shownGroup().toStdString() << "\" filtered by \""
                    << tasks().titleFilterString().toStdString() << "\"";
                EXPECT_EQ(titles(selected), QStringList{front->title()})
                    << "the selection is not the card shown";
            }
        }
        if (const TDTaskInfoView* inspector = shownInspector())
            EXPECT_EQ(titles(inspector->controller().selection()), titles(selected))
                << "the inspector shows another task than the one selected in \""
                << shownGroup().toStdString() << "\", " << (shownCards() ? "in cards" : "in outline");
    }

    static QStringList titles(const QList<TDTask*>& tasks) {
        QStringList titles;
        for (const TDTask* task : tasks) titles << task->title();
        return titles;
    }

    // The tasks that stand in a list, at its top or below another task, as the store is read; a new task
    // is saved only once it has a title, so one still untitled is not counted.
    int countPlacedTasks() const {
        int count = 0;
        for (TDTask* task : runningLibrary().allTasks()) {
            TDTask* top = task;
            while (top->parentTask()) top = top->parentTask();
            if (!task->isDeleted() && top->parentList() && !(task->isInserted() && task->title().isEmpty()))
                ++count;
        }
        return count;
    }

    void checkSaved() {
        // The edit in progress ends first, as a person leaving the keyboard would end it.
        if (QApplication::focusWidget()) press(Qt::Key_Escape);
        TDLibraryManager& manager = ordello().manager();
        manager.managedObjectContext()->processPendingChanges();
        settle();
        // Whatever was scheduled has been saved.
        EXPECT_TRUE(testsupport::spinUntil([&] { return !manager.isSaveScheduled(); }, 60000));
        settle();
        EXPECT_EQ(storedLibrary().tasks.size(), countPlacedTasks())
            << "the store does not hold the library's tasks";
    }

    // Every task of the library by its UID, with its title.
    QMap<QString, QString> taskTitlesByUID() const {
        QMap<QString, QString> titles;
        for (TDTask* task : runningLibrary().allTasks())
            if (!task->isDeleted()) titles.insert(task->uid(), task->title());
        return titles;
    }

    // The quit a person gives, after leaving the keyboard, and the next start: the library comes back
    // with every task as the quit left it, and nothing more.
    void restart() {
        std::fprintf(stderr, "walk: quit and start again\n");
        std::fflush(stderr);
        checkSaved();
        const QMap<QString, QString> before = taskTitlesByUID();
        ASSERT_EQ(quit(), 0) << "the quit did not end the program";
        launch();
        const QMap<QString, QString> after = taskTitlesByUID();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key(), QStringLiteral("(gone)")), it.value())
                << "the task " << it.key().toStdString() << " did not come back as it was";
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            EXPECT_TRUE(before.contains(it.key()))
                << "the start brought a task the quit did not leave: " << it.key().toStdString() << " \""
                << it.value().toStdString() << "\"";
    }

    std::mt19937 m_random;
    int m_made = 0;
    bool m_choosingFromMenuBar = false;
};

unsigned walkSeedFromEnvironment() {
    return unsigned(qEnvironmentVariableIntValue("ORDELLO_WALK_SEED"));
}

int walkStepsFromEnvironment() {
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("ORDELLO_WALK_STEPS", &ok);
    return ok && steps > 0 ? steps : kWalkStepsInCI;
}

TEST_F(WindowWalk, Seed1) {
    walk(1, walkStepsFromEnvironment());
}

TEST_F(WindowWalk, Seed2) {
    walk(2, walkStepsFromEnvironment());
}

TEST_F(WindowWalk, Seed3) {
    walk(3, walkStepsFromEnvironment());
}

// This order once left the inspector empty beside a card that an undo had moved.
TEST_F(WindowWalk, Seed8) {
    walk(8, walkStepsFromEnvironment());
}

// Any seed, any length, on demand.
TEST_F(WindowWalk, Chosen) {
    if (!qEnvironmentVariableIsSet("ORDELLO_WALK_SEED")) GTEST_SKIP() << "set ORDELLO_WALK_SEED to walk";
    walk(walkSeedFromEnvironment(), walkStepsFromEnvironment());
}

}  // namespace
}  // namespace scenario
