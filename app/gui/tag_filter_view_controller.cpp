/*
 * Builds and runs the tag filter bar: a plain widget holding the TDTagFilterView, an overflow
 * button, a no-tags label and a title search field, placed by hand on every resize of the bar.
 * Setting a tasks controller hands it to the view and reloads the view whenever the controller's
 * filter tag info changes. Tag clicks, from buttons or from overflow menu items, become a new
 * filter set through TDTagFilterAfterToggling, with Ctrl or Shift making the toggle additive. The
 * search field writes the controller's title filter.
 */
#include "app/gui/tag_filter_view_controller.h"

#include "app/gui/tag_button.h"
#include "app/gui/tag_filter_view.h"
#include "app/tag_filter_toggle.h"
#include "controls/gui/dark_search_field.h"
#include "model/tag.h"
#include "taskviews/tasks_controller.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

constexpr int kBarHeight = 38;
constexpr int kMargin = 8;
constexpr int kSearchFieldWidth = 180;
constexpr int kOverflowButtonWidth = 26;

// A bar that calls frameDidChange after each resize so the controller can place its children
// again.
class TagFilterBar final : public QWidget {
public:
    std::function<void()> frameDidChange;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (frameDidChange) frameDidChange();
    }
};

}  // namespace

TDTagFilterViewController::TDTagFilterViewController(QObject* parent) : TDCommandViewController(parent) {
}

TDTagFilterViewController::~TDTagFilterViewController() {
    // The connection's lambda uses this, so it is cut before the controller goes away.
    disconnect(m_tagInfoConnection);
}

void TDTagFilterViewController::setTasksController(TDTasksController* controller) {
    if (controller == tasksController()) return;
    // Drops the old controller's connection first so its signals no longer reload the view.
    disconnect(m_tagInfoConnection);
    TDCommandViewController::setTasksController(controller);
    if (controller)
        m_tagInfoConnection = connect(controller, &TDTasksController::filterTagInfoChanged, this, [this] {
            if (m_filterView) m_filterView->reloadData();
        });
    if (m_filterView) {
        m_filterView->setTasksController(controller);
        m_filterView->reloadData();
    }
}

QWidget* TDTagFilterViewController::makeView() {
    auto* bar = new TagFilterBar;
    // A starting size for the first layout, before the bar is placed in a window.
    bar->resize(600, kBarHeight);
    m_filterView = new TDTagFilterView(bar);
    m_filterView->setTasksController(tasksController());
    m_filterView->setTagButtonsEnabled(m_enabled);
    connect(m_filterView, &TDTagFilterView::tagClicked, this, &TDTagFilterViewController::toggleTagFilter);

    m_overflowButton = new TDTagButton(bar);
    m_overflowButton->setCheckable(false);
    // A right-pointing double angle quotation mark as the button's label.
    m_overflowButton->setText(QString(QChar(0x00BB)));
    m_overflowButton->setToolTip(tr("More tags"));
    m_overflowButton->setAccessibleName(tr("More tags"));
    m_overflowButton->hide();
    connect(m_overflowButton, &QAbstractButton::clicked, this,
            &TDTagFilterViewController::p_showOverflowMenu);
    // The view shows or hides this button from its own flow.
    m_filterView->setOverflowButton(m_overflowButton);

    m_noTagsExplanationField =
        new QLabel(tr("The shown tasks have no tags. Type / and a word in a task's title to tag it."), bar);
    QFont font = m_noTagsExplanationField->font();
    font.setPixelSize(11);
    m_noTagsExplanationField->setFont(font);
    QPalette colors = m_noTagsExplanationField->palette();
    colors.setColor(QPalette::WindowText, QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    m_noTagsExplanationField->setPalette(colors);
    m_noTagsExplanationField->hide();
    m_filterView->setNoTagsExplanationField(m_noTagsExplanationField);

    m_searchField = new TDDarkSearchField(bar);
    m_searchField->setPlaceholderText(tr("Filter by Title"));
    m_searchField->setAccessibleName(tr("Filter by Title"));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only a string that differs from the controller's is written, so the same text does not
        // set the filter again.
        if (tasksController() && tasksController()->titleFilterString() != text)
            tasksController()->setTitleFilterString(text);
    });
    // The bar keeps this callback, which uses both the controller and the bar.
    bar->frameDidChange = [this, bar] { p_layoutBar(bar); };
    p_layoutBar(bar);
    return bar;
}

// Places the widgets from right to left: for a 600 by 38 bar the search field starts at x 412 and
// 180 wide, the overflow button at x 378, 10 down, and the tag view from x 2, 7 down, 372 wide and
// 24 high.
void TDTagFilterViewController::p_layoutBar(QWidget* bar) {
    const QRect bounds = bar->rect();
    const int fieldHeight = m_searchField->sizeHint().height();
    m_searchField->setGeometry(bounds.width() - kMargin - kSearchFieldWidth,
                               (bounds.height() - fieldHeight) / 2, kSearchFieldWidth, fieldHeight);
    const int rowHeight = 24;
    const int rowY = (bounds.height() - rowHeight) / 2;
    const int overflowX = m_searchField->x() - kMargin - kOverflowButtonWidth;
    m_overflowButton->setGeometry(overflowX, rowY + 3, kOverflowButtonWidth, 18);
    // The max keeps the tag view's width from going negative on a bar too narrow for the field and
    // button.
    m_filterView->setGeometry(2, rowY, std::max(0, overflowX - 4 - 2), rowHeight);
    m_noTagsExplanationField->adjustSize();
    // The label is sized to its text, vertically centred, and starts 12 pixels in.
    m_noTagsExplanationField->move(kMargin + 4, (bounds.height() - m_noTagsExplanationField->height()) / 2);
}

void TDTagFilterViewController::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (m_filterView) m_filterView->setTagButtonsEnabled(enabled);
}

QLineEdit* TDTagFilterViewController::searchField() {
    // view() is called first and its result dropped; the member is returned as makeView set it.
    view();
    return m_searchField;
}

TDTagFilterView* TDTagFilterViewController::filterView() {
    view();
    return m_filterView;
}

TDTagButton* TDTagFilterViewController::overflowButton() {
    view();
    return m_overflowButton;
}

QLabel* TDTagFilterViewController::noTagsExplanationField() {
    view();
    return m_noTagsExplanationField;
}

void TDTagFilterViewController::toggleTagFilter(TDTag* tag, Qt::KeyboardModifiers modifiers) {
    TDTasksController* controller = tasksController();
    if (!controller || !tag) return;
    // Without Ctrl or Shift the toggle is not additive.
    const bool additive = modifiers.testAnyFlags(Qt::ControlModifier | Qt::ShiftModifier);
    controller->setFilterTags(TDTagFilterAfterToggling(controller->filterTags(), tag, additive));
    // The buttons are checked again at once from the new filter set.
    if (m_filterView) m_filterView->updateButtonStates();
}

void TDTagFilterViewController::populateOverflowMenu(QMenu& menu) {
    menu.clear();
    TDTasksController* controller = tasksController();
    if (!controller || !m_filterView) return;
    for (TDTagButton* button : m_filterView->tagButtons()) {
        // Only buttons the flow hid become menu items; visible ones are already in the row.
        if (!button->isHidden()) continue;
        TDTag* tag = button->tagObject();
        QAction* item = menu.addAction(tag->title());
        item->setCheckable(true);
        item->setChecked(controller->filterTags().contains(tag));
        connect(item, &QAction::triggered, this,
                [this, tag] { toggleTagFilter(tag, QGuiApplication::keyboardModifiers()); });
    }
}

void TDTagFilterViewController::p_showOverflowMenu() {
    QMenu menu;
    populateOverflowMenu(menu);
    // The menu opens at the overflow button's bottom-left corner and exec blocks until it closes.
    menu.exec(m_overflowButton->mapToGlobal(QPoint(0, m_overflowButton->height())));
}
