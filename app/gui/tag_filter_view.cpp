/*
 * Fills the tag row from the tasks controller's filter tag info. Each reload deletes the old
 * buttons, makes one button per tag that is not deleted and has a title, sorted by title ignoring
 * case, checks those in the controller's filter tags, and lays them out with tag_filter_layout.
 * Buttons that do not fit are hidden and the overflow button shows when the flow says so. Button
 * clicks are re-emitted as tagClicked with the click's modifiers. Reloads run on show and when the
 * view first gets a non-empty size.
 */
#include "app/gui/tag_filter_view.h"

#include "app/gui/tag_button.h"
#include "app/tag_filter_layout.h"
#include "model/tag.h"
#include "platform/kvc/key_value_coding.h"
#include "taskviews/tasks_controller.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

// A tag and its task count, as read from one value of the filter tag info.
struct TagEntry {
    TDTag* tag;
    qint64 count;
};

}  // namespace

TDTagFilterView::TDTagFilterView(QWidget* parent) : QWidget(parent) {
}

void TDTagFilterView::reloadData() {
    // A click on a button can rebuild the bar: the old buttons go once their signals are done.
    for (TDTagButton* button : std::as_const(m_buttons)) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    // A view with no size builds no buttons; resizeEvent reloads once it gets some.
    const bool hasRoom = width() > 0 && height() > 0;
    if (hasRoom && m_tasksController) {
        QList<TagEntry> entries;
        const QVariantMap info = m_tasksController->filterTagInfo();
        // Only the map's values are used; each must hold a "tag" object and a "count".
        for (const QVariant& value : info) {
            const QVariantMap entry = value.toMap();
            auto* tag = dynamic_cast<TDTag*>(platform::objectFromVariant(entry.value(QStringLiteral("tag"))));
            // A tag gone from the library, or one without a title, has no pill to show.
            if (tag && !tag->isDeleted() && !tag->title().trimmed().isEmpty())
                entries.append({tag, entry.value(QStringLiteral("count")).toLongLong()});
        }
        // Ignoring case puts "apple" before "Banana".
        std::sort(entries.begin(), entries.end(), [](const TagEntry& a, const TagEntry& b) {
            return a.tag->title().compare(b.tag->title(), Qt::CaseInsensitive) < 0;
        });
        for (const TagEntry& entry : std::as_const(entries)) {
            auto* button = new TDTagButton(this);
            button->setText(entry.tag->title());
            button->setTagObject(entry.tag);
            button->setTaskCount(entry.count);
            button->setEnabled(m_tagButtonsEnabled);
            TDTag* tag = entry.tag;
            connect(button, &QAbstractButton::clicked, this,
                    [this, button, tag] { Q_EMIT tagClicked(tag, button->clickModifiers()); });
            button->show();
            m_buttons.append(button);
        }
        updateButtonStates();
    }
    layoutButtons();
    if (m_noTagsExplanationField) {
        const bool libraryOpen = m_tasksController && m_tasksController->library();
        // The explanation shows only when there is room, no tag has a button and a library is
        // open.
        m_noTagsExplanationField->setVisible(hasRoom && m_buttons.isEmpty() && libraryOpen);
    }
}

void TDTagFilterView::layoutButtons() {
    QList<int> widths;
    widths.reserve(m_buttons.size());
    for (TDTagButton* button : std::as_const(m_buttons)) widths.append(button->sizeHint().width());
    // The flow gives a frame and a hidden flag per width, in button order.
    const tag_filter_layout::Flow flow = tag_filter_layout::flowButtons(widths, width());
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        m_buttons.at(i)->setGeometry(flow.frames.at(i));
        m_buttons.at(i)->setHidden(flow.hidden.at(i));
    }
    if (m_overflowButton) m_overflowButton->setVisible(flow.overflowShown);
}

void TDTagFilterView::updateButtonStates() {
    if (!m_tasksController) return;
    const QSet<TDTag*>& filter = m_tasksController->filterTags();
    for (TDTagButton* button : std::as_const(m_buttons))
        button->setChecked(filter.contains(button->tagObject()));
}

void TDTagFilterView::setTagButtonsEnabled(bool enabled) {
    // Repeated calls with the same value touch no buttons.
    if (enabled == m_tagButtonsEnabled) return;
    m_tagButtonsEnabled = enabled;
    for (TDTagButton* button : std::as_const(m_buttons)) button->setEnabled(enabled);
}

void TDTagFilterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A bar that had no room built no buttons: it builds them once it gets some.
    if (event->oldSize().isEmpty() && !size().isEmpty())
        reloadData();
    else
        layoutButtons();
}

void TDTagFilterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reloadData();
}
