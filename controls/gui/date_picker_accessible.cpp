/*
 * Presents the date picker to accessibility clients as its own widget children, such as the header
 * buttons, followed by one extra child: a table of kCellsPerPage day cells registered with
 * QAccessible. Each cell stores only its index and a guarded pointer to the picker, and works out
 * its date on every query from the picker's top row and first weekday, so paging never rebuilds
 * the interfaces. The picker's interface registers the grid and deletes it in its destructor. The
 * grid does the same for its cells. The factory builds an interface only for an ODLDatePicker
 * asked for under that class name.
 */
#include "controls/gui/date_picker_accessible.h"

#include "controls/gui/childless_button_accessible.h"
#include "controls/gui/date_picker.h"

#include <QAccessibleWidget>
#include <QLocale>
#include <QPointer>

using namespace ODLDatePickerGeometry;

namespace {

// The grid's rows are whole weeks: kWeekRows is the integer quotient of kCellsPerPage by 7.
constexpr int kDayColumns = 7;
constexpr int kWeekRows = kCellsPerPage / kDayColumns;

// The date of a cell of the page the picker shows, the grey days of the neighbouring months included.
QDate dateOfCell(const ODLDatePicker& picker, int cell) {
    // The cell's date counts from the first day of the shown month, minus the grey leading days.
    // With 3 leading days, cell 0 is 3 days before the first and cell 3 is the first. An invalid
    // start date gives an invalid date for every cell.
    const int row = picker.topRow();
    const QDate first = dateAtBeginningOfRow(row);
    if (!first.isValid()) return {};
    return first.addDays(cell - rangeOfDaysInRow(row, picker.firstWeekday()).leading);
}

// One day cell: a childless button that also answers as a table cell. Its date follows the
// picker's page rather than being stored.
class DayAccessible final : public TDChildlessButtonAccessible, public QAccessibleTableCellInterface {
public:
    DayAccessible(ODLDatePicker* picker, QAccessibleInterface* grid, int cell)
        : TDChildlessButtonAccessible(grid), m_picker(picker), m_cell(cell) {}

    // Recomputed on each call, so a cell shows the right date after any scroll. A destroyed picker
    // gives an invalid date.
    QDate date() const { return m_picker ? dateOfCell(*m_picker, m_cell) : QDate(); }

    // The QPointer clears itself when the picker is destroyed, which makes the cell invalid.
    bool isValid() const override { return m_picker; }
    // Only the name has text, a long locale-formatted date, and only while the date is valid.
    QString text(QAccessible::Text kind) const override {
        const QDate day = date();
        if (kind != QAccessible::Name || !day.isValid()) return {};
        return m_picker->locale().toString(day, QLocale::LongFormat);
    }
    QRect rect() const override {
        const QDate day = date();
        // Grey days of neighbouring months get an empty rectangle, so childAt never hits them. The
        // invalid-date test also returns before m_picker is used when the picker is gone.
        if (!day.isValid() || day.month() != dateAtBeginningOfRow(m_picker->topRow()).month()) return {};
        const QRect area = m_picker->rectOfDay(day);
        // Accessibility rectangles are in screen coordinates, so the picker-local rectangle is
        // moved with mapToGlobal.
        return area.isNull() ? QRect() : QRect(m_picker->mapToGlobal(area.topLeft()), area.size());
    }
    // Every cell is selectable. Visibility follows the picker, and selected means the cell's date
    // equals the picker's date value.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_picker) return state;
        state.invisible = !m_picker->isVisible();
        state.selectable = true;
        state.selected = isSelected();
        return state;
    }
    // This cast is what makes clients see the cell as a table cell. Other types go to the button
    // base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return TDChildlessButtonAccessible::interface_cast(type);
    }

    // The cell's place in the grid.
    bool isSelected() const override {
        // The cells hold consecutive dates, so at most one cell of a page is selected.
        return m_picker && date().isValid() && date() == m_picker->dateValue();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Cells are numbered row-major, a week to a row: cell 9 is in row 1, column 2.
    int columnIndex() const override { return m_cell % kDayColumns; }
    int rowIndex() const override { return m_cell / kDayColumns; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // The grid is both the parent and the table.
    QAccessibleInterface* table() const override { return parent(); }

    // Pressed, a day is picked as a click picks it; a grey day pages to its month as the mouse does.
    void doAction(const QString& name) override {
        const QDate day = date();
        // A destroyed picker gives an invalid date, so the early return also keeps m_picker from
        // being dereferenced below.
        if (name != pressAction() || !day.isValid()) return;
        const QDate shown = dateAtBeginningOfRow(m_picker->topRow());
        // The month distance across years. A day in month 12 of year Y, with month 1 of year Y+1
        // shown, gives -12 + 12 - 1 = -1: one month back.
        const int months = (day.year() - shown.year()) * 12 + day.month() - shown.month();
        // A day of the shown month is reported through the picker's own signal, as a mouse release
        // would be.
        if (months == 0)
            Q_EMIT m_picker->dateSelected(day);
        else
            m_picker->animateScrollToMonthInDistance(months, false);
    }

private:
    QPointer<ODLDatePicker> m_picker;
    int m_cell;
};

// The table of day cells, a week to a row. It has no QObject of its own, and it owns the
// registered cell interfaces through their ids.
class DayGridAccessible final : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit DayGridAccessible(ODLDatePicker* picker) : m_picker(picker) {
        for (int cell = 0; cell < kCellsPerPage; ++cell)
            m_days.append(QAccessible::registerAccessibleInterface(new DayAccessible(picker, this, cell)));
    }
    ~DayGridAccessible() override {
        for (QAccessible::Id id : std::as_const(m_days)) QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return m_picker; }
    // The grid is not a widget, so it has no object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    // The parent is the picker's interface, looked up in Qt's cache of interfaces.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_picker); }
    QAccessibleInterface* child(int index) const override {
        // Out-of-range indexes give null rather than failing.
        return index >= 0 && index < m_days.size() ? QAccessible::accessibleInterface(m_days.at(index))
                                                   : nullptr;
    }
    int childCount() const override { return int(m_days.size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < m_days.size(); ++index)
            if (QAccessible::accessibleInterface(m_days.at(index)) == child) return index;
        return -1;
    }
    // x and y are screen coordinates, compared with each cell's global rectangle. Only days of the
    // shown month have a rectangle, so grey days are never found.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < m_days.size(); ++index)
            if (child(index)->rect().contains(x, y)) return child(index);
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !m_picker) return {};
        // The name is the shown month and year, such as a full month name with a four-digit year.
        const QDate month = dateAtBeginningOfRow(m_picker->topRow());
        return month.isValid() ? m_picker->locale().toString(month, QStringLiteral("MMMM yyyy")) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_picker) return {};
        // The grid covers the picker's whole width below the header.
        const QRect area(0, ODLDatePicker::kHeaderHeight, m_picker->width(),
                         m_picker->height() - ODLDatePicker::kHeaderHeight);
        return {m_picker->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !m_picker || !m_picker->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The grid answers only as a table; every other interface type gives null.
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }

    // Weeks as rows and weekdays as columns, as drawn.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // The same row-major numbering as the cells' rowIndex and columnIndex, so cellAt(1, 2) is cell
    // 9.
    QAccessibleInterface* cellAt(int row, int column) const override {
        return row >= 0 && row < kWeekRows && column >= 0 && column < kDayColumns
                   ? child(row * kDayColumns + column)
                   : nullptr;
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    // Scans every cell of the page, which yields either no cell or the single cell holding the
    // date value.
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> selected;
        for (int index = 0; index < m_days.size(); ++index)
            if (static_cast<DayAccessible*>(child(index))->isSelected()) selected.append(child(index));
        return selected;
    }
    QString columnDescription(int column) const override {
        if (!m_picker) return {};
        // Converts the picker's weekday numbering, where 1 is Sunday, to QLocale's, where 1 is
        // Monday: Sunday 1 becomes 7, Monday 2 becomes 1 and Saturday 7 becomes 6.
        const int weekday = (weekdayOfColumn(column, m_picker->firstWeekday()) + 5) % 7 + 1;  // 1 = Monday
        return m_picker->locale().dayName(weekday, QLocale::LongFormat);
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return kDayColumns; }
    int rowCount() const override { return kWeekRows; }
    // Whole rows and columns are never selected: picking a day happens only through a cell's press
    // action.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QPointer<ODLDatePicker> m_picker;
    QList<QAccessible::Id> m_days;
};

// The picker: its header buttons as Qt reads them, then the grid.
class DatePickerAccessible final : public QAccessibleWidget {
public:
    // The picker reads as a grouping. Its grid is registered once, here, and lives as long as this
    // interface does.
    explicit DatePickerAccessible(ODLDatePicker* picker) : QAccessibleWidget(picker, QAccessible::Grouping) {
        m_grid = QAccessible::registerAccessibleInterface(new DayGridAccessible(picker));
    }
    // Deleting the grid's interface also runs its destructor, which deletes the day cells.
    ~DatePickerAccessible() override { QAccessible::deleteAccessibleInterface(m_grid); }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // A picker without an accessible name is called "Calendar", translated in the picker's
        // context.
        if (kind == QAccessible::Name && text.isEmpty()) text = ODLDatePicker::tr("Calendar");
        return text;
    }
    // The grid is one more child, after all the widget children.
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        // The index just past the widget children is the grid; every other index goes to the
        // widget base.
        return index == widgets ? QAccessible::accessibleInterface(m_grid) : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The inverse of child(): the grid's index is the number of widget children.
        if (child == QAccessible::accessibleInterface(m_grid)) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QAccessible::Id m_grid;
};

}  // namespace

// Qt asks factories for each class name up an object's hierarchy, so the exact name check builds
// the interface once, under the picker's own class.
QAccessibleInterface* TDDatePickerAccessibleFactory(const QString& className, QObject* object) {
    auto* picker = qobject_cast<ODLDatePicker*>(object);
    return picker && className == QLatin1String("ODLDatePicker") ? new DatePickerAccessible(picker) : nullptr;
}
