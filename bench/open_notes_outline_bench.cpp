// A list shown with every task's notes open, one task's notes 5 MB of plain text in lines of a hundred
// characters (range 0: 1) or none (0), all else alike. First the layout and paint of a new outline over
// the list as stored. Then, as a person gets there, the outline shown, the notes pasted into the row's
// notes editor and the editor left with Escape: a second of idling, counted in item layouts, geometry
// updates and paints; a page of scrolling; the way back to the list from another; a bus call answered
// meanwhile. But for the first layout, which sets the notes once for each width the task column takes
// (the scroll bar coming narrows it), the large note should cost only what it shows.
#include "auxiliary/gui/scripting_bus.h"
#include "bench/bench_script_bus.h"
#include "bench/bench_shown_list.h"
#include "bench/main_thread_slices.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/desktop/bus/instance_service.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

const QSize kOpenNotesWindow(900, 700);
constexpr int kOpenNotesTasks = 40;
constexpr int kLargeNoteRow = 2;
constexpr qsizetype kLargeNoteLength = 5 * 1000 * 1000;

qint64 mainThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// `length` characters of plain text, lines of a hundred characters (the line feed included).
QString pastedPlainText(qsizetype length) {
    const QString line = QStringLiteral(
                             "Posts, wire mesh, gate hinges, staples and a post driver from the farm "
                             "shop on the way home; twelve of each.")
                             .left(99) +
                         QLatin1Char('\n');
    return line.repeated(length / line.size() + 1).left(length);
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The outline as it works, counting what it does: its item layouts, geometry updates and paints.
class CountingOutline final : public TDTasksView {
public:
    using TDTasksView::TDTasksView;

    void doItemsLayout() override {
        ++itemLayouts;
        TDTasksView::doItemsLayout();
    }
    void resetCounts() { itemLayouts = geometryUpdates = paints = 0; }
    // The height the tree gives the row.
    int shownRowHeight(const QModelIndex& index) const { return rowHeight(index); }
    // Open notes set as documents and laid out, once for each width they met.
    qint64 noteLayouts() const {
        return static_cast<const TDTaskCell*>(itemDelegateForColumn(TDTaskTreeModel::TaskColumn))
            ->noteLayoutCount();
    }

    qint64 itemLayouts = 0;
    qint64 geometryUpdates = 0;
    qint64 paints = 0;

protected:
    void updateGeometries() override {
        ++geometryUpdates;
        TDTasksView::updateGeometries();
    }
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TDTasksView::paintEvent(event);
    }
};

// The list with every note open; its task at kLargeNoteRow has the large notes, stored or pasted, or
// none; the others a line each.
struct OpenNotesList {
    TDTask* noted = nullptr;
    BenchShownList shown;

    OpenNotesList(bool largeNote, bool stored)
        : shown(QStringLiteral("Fencing"), kOpenNotesTasks,
                [this, largeNote, stored](TDTask& task, int index) {
                    task.setTitle(QStringLiteral("Mend the fence, part %1").arg(index + 1));
                    if (index != kLargeNoteRow)
                        task.setNotesString(QStringLiteral("Ask Sam for the post driver first."));
                    else if (largeNote && stored)
                        task.setNotesString(pastedPlainText(kLargeNoteLength));
                    if (index == kLargeNoteRow) noted = &task;
                }) {
        // As once the notes were stored from the editor: their rich text is built.
        if (noted) (void)noted->attributedNotes();
    }
    bool ready() const { return shown.ready && noted; }
    QModelIndex notedRow() const { return shown.model->indexForItem(TDTaskRowItem::task(noted)); }

    // A new outline of the list with every note open; shown on the (offscreen) screen, it gets its
    // paints from the window system as a shown window does.
    std::unique_ptr<CountingOutline> newOutline(bool onScreen) const {
        auto view = std::make_unique<CountingOutline>(*shown.controller, *shown.model);
        view->resize(kOpenNotesWindow);
        view->setExpandAllNotes(true);
        if (!onScreen) view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        if (onScreen) {
            QElapsedTimer waited;
            waited.start();
            while (!(view->windowHandle() && view->windowHandle()->isExposed()) && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            view->activateWindow();
            view->setFocus();
            runEventLoopFor(200);
        }
        return view;
    }

    // The noted row's notes edited in place: `text` pasted at their end, then Escape; what follows is
    // let run for a moment. False when the editor did not open.
    bool pasteIntoNotes(CountingOutline& view, const QString& text) const {
        view.notes().editNoteInRow(notedRow());
        TDNotesTextView* editor = view.notes().editor();
        if (!editor || !editor->hasFocus()) return false;
        runEventLoopFor(100);
        editor->insertPlainText(text);
        runEventLoopFor(300);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &escape);
        runEventLoopFor(1000);
        return noted->notesString().size() >= text.size() - 1;
    }
};

// A new outline laid out and painted whole: the row heights the scroll bar needs, the notes set at
// the task column's width, the rows in sight drawn.
void BM_OpenNotesFirstLayout(benchmark::State& state) {
    OpenNotesList list(state.range(0) != 0, true);
    if (!list.ready()) return state.SkipWithError("could not show the list");
    QImage image(kOpenNotesWindow, QImage::Format_ARGB32_Premultiplied);
    int rowHeight = 0;
    qint64 noteLayouts = 0;
    for (auto _ : state) {
        auto view = list.newOutline(false);
        view->render(&image);
        benchmark::DoNotOptimize(image.bits());

        state.PauseTiming();
        rowHeight = view->shownRowHeight(list.notedRow());
        noteLayouts = view->noteLayouts();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["row_height"] = rowHeight;
    state.counters["note_layouts"] = double(noteLayouts);
}
BENCHMARK(BM_OpenNotesFirstLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The outline shown, the large notes pasted in its row (or none), Escape pressed.
struct PastedNotes {
    OpenNotesList list;
    std::unique_ptr<CountingOutline> view;
    bool ready = false;

    explicit PastedNotes(bool largeNote) : list(largeNote, false) {
        if (!list.ready()) return;
        view = list.newOutline(true);
        ready = list.pasteIntoNotes(*view, largeNote ? pastedPlainText(kLargeNoteLength) : QString());
        view->resetCounts();
    }
};

// A second without input: nothing is to be laid out or painted again.
void BM_OpenNotesIdleSecond(benchmark::State& state) {
    PastedNotes pasted(state.range(0) != 0);
    if (!pasted.ready) return state.SkipWithError("could not paste the notes");
    CountingOutline& view = *pasted.view;
    double cpuMs = 0, longestMs = 0;
    for (auto _ : state) {
        view.resetCounts();
        const qint64 cpuStart = mainThreadCpuNs();
        BenchMainThreadSlices slices;
        runEventLoopFor(1000);
        cpuMs = double(mainThreadCpuNs() - cpuStart) / 1e6;
        longestMs = slices.longestLessCpuWaitMilliseconds();
    }
    state.counters["item_layouts"] = double(view.itemLayouts);
    state.counters["geometry_updates"] = double(view.geometryUpdates);
    state.counters["paints"] = double(view.paints);
    state.counters["cpu_ms"] = cpuMs;
    state.counters["longest_block_ms"] = longestMs;
}
BENCHMARK(BM_OpenNotesIdleSecond)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the noted row's top, one page down and the outline painted there; back after the last page.
void BM_OpenNotesScrollPage(benchmark::State& state) {
    PastedNotes pasted(state.range(0) != 0);
    if (!pasted.ready) return state.SkipWithError("could not paste the notes");
    CountingOutline& view = *pasted.view;
    QScrollBar* bar = view.verticalScrollBar();
    view.scrollTo(pasted.list.notedRow().siblingAtColumn(TDTaskTreeModel::TaskColumn),
                  QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int start = bar->value();
    view.resetCounts();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(start);
        else
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["paints"] = benchmark::Counter(double(view.paints), benchmark::Counter::kAvgIterations);
    state.counters["item_layouts"] =
        benchmark::Counter(double(view.itemLayouts), benchmark::Counter::kAvgIterations);
    state.counters["note_layouts"] = double(view.noteLayouts());
}
BENCHMARK(BM_OpenNotesScrollPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Back to the list from the Inbox: its rows keep their measured heights and the notes their layout.
void BM_OpenNotesSwitchBack(benchmark::State& state) {
    PastedNotes pasted(state.range(0) != 0);
    if (!pasted.ready) return state.SkipWithError("could not paste the notes");
    CountingOutline& view = *pasted.view;
    TDTasksController& controller = *pasted.list.shown.controller;
    TDGroup* list = controller.group();
    TDGroup* inbox = controller.library()->inboxGroup();
    const qint64 noteLayouts = view.noteLayouts();
    for (auto _ : state) {
        state.PauseTiming();
        controller.setGroup(inbox);
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        state.ResumeTiming();
        controller.setGroup(list);
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
    state.counters["new_note_layouts"] = double(view.noteLayouts() - noteLayouts);
}
BENCHMARK(BM_OpenNotesSwitchBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A script reads the titles of the list's tasks over the bus while the outline is shown.
void BM_OpenNotesBusCall(benchmark::State& state) {
    BenchScriptBus bus;
    PastedNotes pasted(state.range(0) != 0);
    if (!pasted.ready || bus.address().isEmpty())
        return state.SkipWithError("could not paste the notes or start a bus");
    TDTasksController& controller = *pasted.list.shown.controller;
    BenchReadingHost host(controller.library());
    platform::InstanceService service(bus.ordelloConnection());
    if (service.claim({}) != platform::InstanceService::Claim::Owned)
        return state.SkipWithError("the bus name is taken");
    TDScriptingBus scripting(host, service);
    QDBusConnection script = bus.scriptConnection();
    for (auto _ : state)
        if (benchCallTaskProperties(script, controller.group()->uid(), {QStringLiteral("Title")}).type() !=
            QDBusMessage::ReplyMessage)
            return state.SkipWithError("the call failed");
}
BENCHMARK(BM_OpenNotesBusCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
