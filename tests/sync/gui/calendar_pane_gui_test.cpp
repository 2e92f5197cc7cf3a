#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "sync/gui/calendar_sync_preference_pane.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace synctest {
namespace {

class CalendarPaneWidgetTest : public CalendarSyncTest {
protected:
    void SetUp() override {
        CalendarSyncTest::SetUp();
        ASSERT_TRUE(store->createCalendar(QStringLiteral("Errands")).ok());
        TDFolder* waiting = library->createFolder(QStringLiteral("Waiting"), library->foldersGroup());
        library->createList(QStringLiteral("Callbacks"), waiting);
        library->createList(QStringLiteral("Work"), library->foldersGroup());
        pane = std::make_unique<TDCalendarSyncPane>(*manager, syncManager.get(), sheets);
        pane->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->view()));
    }
    void TearDown() override {
        pane.reset();
        syncManager->waitUntilIdle();
        CalendarSyncTest::TearDown();
    }

    testsupport::ScriptedAlertPrompter sheets;
    std::unique_ptr<TDCalendarSyncPane> pane;
};

TEST_F(CalendarPaneWidgetTest, TheCalendarsAndTheGroupsOfTheSelectedCalendarShowTheirCheckBoxes) {
    QListWidget* calendars = pane->calendarList();
    ASSERT_EQ(calendars->count(), 2);
    const int choresRow = calendars->item(0)->text() == QStringLiteral("Chores") ? 0 : 1;
    EXPECT_EQ(calendars->item(choresRow)->checkState(), Qt::Checked);
    EXPECT_FALSE(calendars->item(1 - choresRow)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(pane->groupTree()->isEnabled());

    calendars->setCurrentRow(choresRow);
    testsupport::drainEvents();
    EXPECT_TRUE(pane->groupTree()->isEnabled());
    const QList<QTreeWidgetItem*> homes =
        pane->groupTree()->findItems(QStringLiteral("Home"), Qt::MatchRecursive);
    ASSERT_EQ(homes.size(), 1);
    EXPECT_EQ(homes.first()->checkState(0), Qt::Checked);
    // A list after a folder's own lists stays the folder's sibling, and the folder shows its image.
    const QList<QTreeWidgetItem*> waitings =
        pane->groupTree()->findItems(QStringLiteral("Waiting"), Qt::MatchRecursive);
    ASSERT_EQ(waitings.size(), 1);
    EXPECT_FALSE(waitings.first()->icon(0).isNull());
    ASSERT_EQ(waitings.first()->childCount(), 1);
    EXPECT_EQ(waitings.first()->child(0)->text(0), QStringLiteral("Callbacks"));
    const QList<QTreeWidgetItem*> works =
        pane->groupTree()->findItems(QStringLiteral("Work"), Qt::MatchRecursive);
    ASSERT_EQ(works.size(), 1);
    EXPECT_EQ(works.first()->parent(), waitings.first()->parent());
    EXPECT_TRUE(pane->masterSwitch()->isChecked());

    // Both columns' headers and lists start at the same height, though only one header has a pop-up.
    EXPECT_EQ(calendars->geometry().top(), pane->groupTree()->geometry().top());
    QLabel* calendarsHeader = nullptr;
    QLabel* groupsHeader = nullptr;
    for (QLabel* label : pane->view()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Calendars:")) calendarsHeader = label;
        if (label->text() == QStringLiteral("Sync with:")) groupsHeader = label;
    }
    ASSERT_TRUE(calendarsHeader && groupsHeader);
    EXPECT_EQ(calendarsHeader->geometry().center().y(), groupsHeader->geometry().center().y());

    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(
        pane->view()->grab().toImage().save(QDir(folder).filePath(QStringLiteral("calendar_sync_pane.png"))));

    // Ticking a group of the other calendar's list maps it there.
    calendars->setCurrentRow(1 - choresRow);
    testsupport::drainEvents();
    const QList<QTreeWidgetItem*> worksNow =
        pane->groupTree()->findItems(QStringLiteral("Work"), Qt::MatchRecursive);
    ASSERT_EQ(worksNow.size(), 1);
    worksNow.first()->setCheckState(0, Qt::Checked);
    testsupport::drainEvents();
    EXPECT_EQ(pane->calendarList()->item(1 - choresRow)->checkState(), Qt::Checked);
}

// A drag ends in the list model's move of the row (as the list's drop makes it): every move, up or
// down, by one place or several, is stored as the order the list then shows.
TEST_F(CalendarPaneWidgetTest, EveryDraggedCalendarIsStoredInTheOrderTheListShows) {
    for (const char* title : {"Alpha", "Bravo"})
        ASSERT_TRUE(store->createCalendar(QString::fromLatin1(title)).ok());
    pane->controller().loadCalendars();
    testsupport::drainEvents();
    QListWidget* calendars = pane->calendarList();
    const auto shown = [calendars] {
        QStringList titles;
        for (int row = 0; row < calendars->count(); ++row) titles << calendars->item(row)->text();
        return titles;
    };
    const auto stored = [this] {
        QStringList titles;
        for (const QString& uid : manager->optionForKey(QStringLiteral("orderedCalendarUIDs")).toStringList())
            titles << store->calendarWithUid(uid)->title();
        return titles;
    };
    ASSERT_EQ(shown(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                                    QStringLiteral("Chores"), QStringLiteral("Errands")}));

    // The row dragged, and the row it is dropped before (the count of rows: below the last).
    const struct {
        int from;
        int before;
        const char* order;
    } moves[] = {
        {0, 4, "Bravo Chores Errands Alpha"}, {0, 3, "Chores Errands Bravo Alpha"},
        {3, 0, "Alpha Chores Errands Bravo"}, {1, 3, "Alpha Errands Chores Bravo"},
        {2, 1, "Alpha Chores Errands Bravo"}, {0, 2, "Chores Alpha Errands Bravo"},
        {3, 1, "Chores Bravo Alpha Errands"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.from << " before " << move.before);
        ASSERT_TRUE(calendars->model()->moveRow(QModelIndex(), move.from, QModelIndex(), move.before));
        testsupport::drainEvents();
        const QStringList order = QString::fromLatin1(move.order).split(u' ');
        EXPECT_EQ(shown(), order);
        EXPECT_EQ(stored(), order);
    }
}

// A calendar without a list of its own cannot be turned on: its check box shows so, while the row
// stays as readable and selectable as any other.
TEST_F(CalendarPaneWidgetTest, ACalendarThatCannotBeTickedShowsADisabledCheckBox) {
    QListWidget* calendars = pane->calendarList();
    const int choresRow = calendars->item(0)->text() == QStringLiteral("Chores") ? 0 : 1;
    // Both unticked, only Chores tickable.
    pane->controller().toggleCalendarSync(choresRow);
    calendars->clearSelection();
    calendars->setCurrentRow(-1);
    calendars->clearFocus();
    testsupport::drainEvents();
    ASSERT_EQ(calendars->item(choresRow)->checkState(), Qt::Unchecked);
    ASSERT_EQ(calendars->item(1 - choresRow)->checkState(), Qt::Unchecked);
    ASSERT_TRUE(calendars->item(choresRow)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(calendars->item(1 - choresRow)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(calendars->item(1 - choresRow)->flags() & Qt::ItemIsSelectable);

    const QImage image = calendars->viewport()->grab().toImage();
    const auto checkBox = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(calendars);
        option.rect = calendars->visualItemRect(calendars->item(row));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect box =
            calendars->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, calendars);
        return image.copy(
            QRect(box.topLeft() * image.devicePixelRatio(), box.size() * image.devicePixelRatio()));
    };
    EXPECT_NE(checkBox(choresRow), checkBox(1 - choresRow));

    // Drawn as the style draws a disabled one.
    QImage disabled(checkBox(choresRow).size(), QImage::Format_ARGB32_Premultiplied);
    disabled.setDevicePixelRatio(image.devicePixelRatio());
    {
        disabled.fill(calendars->palette().base().color());
        QPainter painter(&disabled);
        QStyleOptionViewItem option;
        option.initFrom(calendars);
        option.rect = QRect(QPoint(0, 0), disabled.deviceIndependentSize().toSize());
        option.state = (option.state & ~QStyle::State_Enabled) | QStyle::State_Off;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter,
                                             calendars);
    }
    EXPECT_EQ(checkBox(1 - choresRow).convertToFormat(QImage::Format_ARGB32_Premultiplied), disabled);

    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(pane->view()->grab().toImage().save(
        QDir(folder).filePath(QStringLiteral("calendar_sync_pane_untickable.png"))));
}

// Switching sync on offers a backup first; its folder dialog opens in the Documents folder when the
// home folder has one, else in the home folder itself.
TEST_F(CalendarPaneWidgetTest, TheBackupFolderDialogOpensInAFolderThatExists) {
    const QByteArray previousHome = qgetenv("HOME");
    const QString home = QDir(tempPath()).filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
    for (const bool hasDocuments : {false, true}) {
        SCOPED_TRACE(hasDocuments ? "with Documents" : "without Documents");
        if (hasDocuments) ASSERT_TRUE(QDir().mkpath(documents));
        pane->controller().setCalendarStoreSyncEnabled(false);
        sheets.answers = {0};
        // The dialog is the real one: read where it opened, then dismiss it.
        QString opened;
        bool canChoose = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->directory().absolutePath();
                // A missing folder would stand in the name field, and Choose would wait for another.
                const auto* buttons = dialog->findChild<QDialogButtonBox*>();
                canChoose = buttons && buttons->button(QDialogButtonBox::Open)->isEnabled();
                dialog->reject();
            }
        });
        poll.start(10);
        pane->controller().toggleCalendarStoreSync();
        poll.stop();
        EXPECT_EQ(opened, hasDocuments ? documents : home);
        EXPECT_TRUE(canChoose);
        EXPECT_TRUE(pane->controller().calendarStoreSyncEnabled());
    }
    qputenv("HOME", previousHome);
}

// The folder button follows the master switch; a folder chosen through it is shown and used.
TEST_F(CalendarPaneWidgetTest, TheCalendarFolderButtonWorksOnlyWhileSyncIsOff) {
    QPushButton* change = pane->changeFolderButton();
    EXPECT_FALSE(change->isEnabled());
    const QString moved = QDir(tempPath()).filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(moved + QStringLiteral("/garden")));
    pane->setCalendarFolderChooser([moved] { return std::optional<QString>(moved); });

    pane->controller().setCalendarStoreSyncEnabled(false);
    testsupport::drainEvents();
    ASSERT_TRUE(change->isEnabled());
    QTest::mouseClick(change, Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_EQ(store->rootPath(), moved);
    ASSERT_EQ(pane->calendarList()->count(), 1);
    EXPECT_EQ(pane->calendarList()->item(0)->text(), QStringLiteral("garden"));

    pane->controller().setCalendarStoreSyncEnabled(true);
    testsupport::drainEvents();
    EXPECT_FALSE(change->isEnabled());
}

}  // namespace
}  // namespace synctest
