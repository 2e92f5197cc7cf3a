// The date balloon as a screen reader reads it: the month's days as a grid of buttons, a week to a row
// as drawn, each named by its date, the chosen one selected, pressed as a click picks it.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_picker.h"
#include "model/group.h"
#include "model/task.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QLocale>

namespace a11ytest {
namespace {

class DateBalloonSpeechTest : public scenario::ScenarioTest {
protected:
    static QAccessibleInterface* gridOf(ODLDatePicker* picker) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(picker);
        for (int index = 0; element && index < element->childCount(); ++index)
            if (element->child(index)->role() == QAccessible::Table) return element->child(index);
        return nullptr;
    }
    static QString spoken(const QDate& date) { return QLocale().toString(date, QLocale::LongFormat); }
};

TEST_F(DateBalloonSpeechTest, TheDaysAreAGridOfButtonsNamedByTheirDatesWithTheChosenOneSelected) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"))
            ->setDueDate(QDateTime(QDate(2026, 12, 24), QTime(12, 0)));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Edit Due Date"));
    ODLDatePicker* picker = nullptr;
    testsupport::spinUntil(
        [&picker] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<TDBalloonPanel*>(window) && window->isVisible())
                    picker = window->findChild<ODLDatePicker*>();
            return picker != nullptr && picker->isVisible();
        },
        5000);
    ASSERT_TRUE(picker) << "no date balloon";

    QAccessibleInterface* grid = gridOf(picker);
    ASSERT_TRUE(grid && grid->tableInterface());
    QAccessibleTableInterface* table = grid->tableInterface();
    EXPECT_EQ(table->columnCount(), 7);
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(grid->text(QAccessible::Name),
              QLocale().toString(QDate(2026, 12, 1), QStringLiteral("MMMM yyyy")));

    const QList<QAccessibleInterface*> selected = table->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    QAccessibleInterface* chosen = selected.first();
    EXPECT_EQ(chosen->text(QAccessible::Name), spoken(QDate(2026, 12, 24)));
    EXPECT_EQ(chosen->role(), QAccessible::Button);
    EXPECT_TRUE(chosen->state().selected);
    EXPECT_EQ(chosen->parent(), grid);
    EXPECT_EQ(chosen->childCount(), 0);
    ASSERT_TRUE(chosen->actionInterface());
    EXPECT_EQ(chosen->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});

    // The cells stand as drawn: the next day to the right (or first on the next row), a week below.
    QAccessibleTableCellInterface* cell = chosen->tableCellInterface();
    ASSERT_TRUE(cell);
    const int row = cell->rowIndex();
    const int column = cell->columnIndex();
    QAccessibleInterface* nextDay = column < 6 ? table->cellAt(row, column + 1) : table->cellAt(row + 1, 0);
    EXPECT_EQ(nextDay->text(QAccessible::Name), spoken(QDate(2026, 12, 25)));
    EXPECT_EQ(table->cellAt(row + 1, column)->text(QAccessible::Name), spoken(QDate(2026, 12, 31)));

    // Every day and header button has a name a screen reader can say.
    const QStringList unnamed = unnamedElements(picker->window());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    press(Qt::Key_Escape);
}

}  // namespace
}  // namespace a11ytest
