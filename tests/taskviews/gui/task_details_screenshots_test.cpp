// Pictures of the notes editor in a row, the inspector and the recurrence editor, for a person to look at.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_completion_view_controller.h"
#include "controls/gui/wrapping_text_field.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/file_attachment.h"
#include "language/natural_language_value_transformers.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/recurrence_edit_view.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/recurrence_edit_controller.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"
#include "tests/taskviews/recurrence_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The inspector in a window of its own, active, so that its fields open their balloons.
struct ActiveInspector {
    // The members are built in the order they are declared, so the controller exists before the
    // view takes it, and the view is destroyed first. The window sits at 40,40, so balloons
    // opening above or left of it still fall on screen.
    explicit ActiveInspector(TDTasksController& controller) : inspector(controller), view(inspector) {
        view.resize(260, 230);
        view.move(40, 40);
        view.show();
        QApplication::setActiveWindow(&view);
    }

    TDTaskInfoViewController inspector;
    TDTaskInfoView view;
};

class NotesInspectorRecurrenceScreenshotsTest
    : public taskviewstest::OutlineTest<taskviewstest::RecurrenceTest> {
protected:
    // The natural-language transformers are registered before any task is made. The boiler task
    // gets a context tag, start and due dates, an estimate of 2700 seconds and an actual time of
    // 1800. A third task repeats every 3 days. Everything settles before the outline opens at 640
    // by 320.
    void SetUp() override {
        OutlineTest::SetUp();
        registerNaturalLanguageValueTransformers();
        list = newList(QStringLiteral("Home"));
        boiler = addTask(list, QStringLiteral("Call the plumber about the boiler @phone"));
        boiler->setContextTag(tag(QStringLiteral("@phone")));
        boiler->setStartDate(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
        boiler->setDueDate(QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
        boiler->setEstimatedTime(45 * 60);
        boiler->setActualTime(30 * 60);
        addTask(list, QStringLiteral("Buy stamps"));
        giveRule(addTask(list, QStringLiteral("Water the plants")), QStringLiteral("every 3 days"));
        settle();
        openOutline();
        controller->setGroup(list);
        view->resize(640, 320);
        view->show();
        settleOutline();
    }

    // Pending events run first, so layout and repaints are applied before rendering. The image is
    // filled white because a new QImage holds undefined pixels. The folder comes from
    // ORDELLO_SCREENSHOT_DIR and is created if it is missing. A name such as "inspector_one_task"
    // becomes inspector_one_task.png, and a failed write is recorded as a test failure.
    static void save(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        widget.render(&picture);
        const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // The window with the balloons open over it, as a person sees them.
    static void saveWithBalloons(QWidget& window, const QString& name) {
        // The area starts as the window in global coordinates and is widened by each visible
        // balloon's geometry, which the code treats as being in those same coordinates. It then
        // gets 8 points of margin on each side. A 260 by 230 window with no balloons gives a 276
        // by 246 picture, with the window drawn at 8,8.
        QCoreApplication::processEvents();
        QList<QWidget*> balloons;
        QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
        for (TDBalloonPanel* balloon : window.findChildren<TDBalloonPanel*>())
            if (balloon->isVisible()) {
                balloons << balloon;
                area |= balloon->geometry();
            }
        area.adjust(-8, -8, 8, 8);
        QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(236, 236, 236));
        QPainter painter(&picture);
        window.render(&painter, window.mapToGlobal(QPoint(0, 0)) - area.topLeft());
        // Balloons are drawn after the window, so they lie over it. Only their children are
        // painted, without the window background, so the grey fill shows around the shape of each
        // balloon.
        for (QWidget* balloon : std::as_const(balloons))
            balloon->render(&painter, balloon->pos() - area.topLeft(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // Writes a file holding only a PDF header as the attachment. ASSERT in a void helper only
    // returns from the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE. The text goes
    // through linkifiedString before it becomes the notes, and is then settled so the outline sees
    // it.
    void giveNotesWithAnAttachmentAndALink() {
        const QString quote = QDir(tempPath()).filePath(QStringLiteral("Boiler quote.pdf"));
        QFile file(quote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        QTextDocument notes;
        QTextCursor cursor(&notes);
        cursor.insertText(QStringLiteral("The quote they sent: "));
        insertFileAttachment(cursor, *BDAlias::fromPath(quote));
        cursor.insertText(QStringLiteral("\nBook at https://example.com/plumbers before Friday."));
        boiler->setAttributedNotes(linkifiedString(notes).get());
        settle();
    }

    TDList* list = nullptr;
    TDTask* boiler = nullptr;
};

TEST_F(NotesInspectorRecurrenceScreenshotsTest, NoteWithAnAttachmentAndALink) {
    ASSERT_NO_FATAL_FAILURE(giveNotesWithAnAttachmentAndALink());
    view->notes().editNoteInRow(model->indexForItem(TDTaskRowItem::task(boiler)));
    ASSERT_TRUE(view->notes().editor() && view->notes().editor()->isVisible());
    save(*view, QStringLiteral("notes_editor_attachment_and_link"));
}

TEST_F(NotesInspectorRecurrenceScreenshotsTest, InspectorWithOneTask) {
    // This inspector's window is never made active, so its fields open no balloons. Only the
    // window itself is saved.
    TDTaskInfoViewController inspector(*controller);
    TDTaskInfoView infoView(inspector);
    infoView.resize(260, 230);
    infoView.show();
    select({boiler});
    EXPECT_FALSE(infoView.field(TDTaskInfoViewController::Field::DueDate)->text().isEmpty());
    infoView.setFocus();
    save(infoView, QStringLiteral("inspector_one_task"));
}

TEST_F(NotesInspectorRecurrenceScreenshotsTest, NoteWithAnAttachmentAndALinkNotEdited) {
    ASSERT_NO_FATAL_FAILURE(giveNotesWithAnAttachmentAndALink());
    // setExpanded shows the notes in the row without opening the editor, which the following check
    // confirms.
    view->notes().setExpanded(boiler);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->notes().editor() && view->notes().editor()->isVisible());
    save(*view, QStringLiteral("note_row_attachment_and_link"));
}

TEST_F(NotesInspectorRecurrenceScreenshotsTest, InspectorWithOneTaskAndTheEstimateSlider) {
    ActiveInspector inspector(*controller);
    TDTaskInfoView& infoView = inspector.view;
    select({boiler});
    TDInspectorTextField* estimate = infoView.field(TDTaskInfoViewController::Field::Estimate);
    estimate->setFocus();
    // selectAll makes "2h" replace the estimate rather than add to it. firePopUpTimer opens the
    // slider panel without waiting for the timer.
    estimate->selectAll();
    QTest::keyClicks(estimate, QStringLiteral("2h"));
    estimate->firePopUpTimer();
    ASSERT_TRUE(estimate->estimatePanel() && estimate->estimatePanel()->isVisible());
    saveWithBalloons(infoView, QStringLiteral("inspector_estimate_slider"));
}

TEST_F(NotesInspectorRecurrenceScreenshotsTest, RecurrenceBalloonFromTheDateBalloon) {
    ActiveInspector inspector(*controller);
    TDTaskInfoView& infoView = inspector.view;
    select({boiler});
    TDInspectorTextField* start = infoView.field(TDTaskInfoViewController::Field::StartDate);
    start->setFocus();
    start->firePopUpTimer();
    ASSERT_TRUE(start->datePanel());
    saveWithBalloons(infoView, QStringLiteral("inspector_date_balloon"));
    auto* calendar = qobject_cast<TDDateCompletionViewController*>(start->datePanel()->viewController());
    ASSERT_TRUE(calendar);
    // The toggle swaps the date panel's content for a recurrence editor in the same panel, so the
    // second picture shows the same balloon holding the editor.
    QTest::mouseClick(calendar->recurrenceToggleButton(), Qt::LeftButton);
    auto* editor = qobject_cast<TDRecurrenceEditView*>(start->datePanel()->viewController());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor->ruleField(), QStringLiteral("every 2 weeks on monday"));
    editor->controller().setHasDueDate(true);
    saveWithBalloons(infoView, QStringLiteral("recurrence_balloon_from_date_balloon"));
}

TEST_F(NotesInspectorRecurrenceScreenshotsTest, RecurrenceEditorOpen) {
    select({boiler});
    controller->editRecurrence();
    TDRecurrenceEditView* editor = view->recurrenceEditView();
    ASSERT_TRUE(editor && editor->isVisible());
    // setText does not emit textEdited, so the signal is sent by hand for the options to follow
    // the rule. The end and due-date settings then go straight to the controller.
    editor->ruleField()->setText(QStringLiteral("every 2 weeks on monday"));
    Q_EMIT editor->ruleField()->textEdited(editor->ruleField()->text());
    editor->controller().setEndMode(TDRecurrenceEditViewController::EndAfterOccurrences);
    editor->controller().setOccurrenceCount(6);
    editor->controller().setHasDueDate(true);
    saveWithBalloons(*view, QStringLiteral("recurrence_editor_open"));

    // A long rule wraps in its field, which grows with the balloon around it.
    editor->ruleField()->setText(
        QStringLiteral("every 2 weeks on monday, tuesday, wednesday, thursday, friday and saturday"));
    Q_EMIT editor->ruleField()->textEdited(editor->ruleField()->text());
    auto* balloon = qobject_cast<TDBalloonPanel*>(editor->parentWidget());
    ASSERT_TRUE(balloon);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloon->isResizing(); }));
    saveWithBalloons(*view, QStringLiteral("recurrence_editor_long_rule"));
}

}  // namespace
