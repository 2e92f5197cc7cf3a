/*
 * Shows the panel controller's current alert and rebuilds it on each alertChanged: the texts, then
 * an accessory, then a fresh set of buttons. An alert's own accessory view wins over the widget
 * given to setAccessoryWidget. m_shownAccessory records which widget sits in the holder, so a swap
 * removes the old one first. Each button carries its tag as a property and reports presses to the
 * controller by that tag.
 */
#include "sync/gui/sync_alert_view.h"

#include "sync/sync_alert_panel_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TDSyncAlertView::TDSyncAlertView(TDSyncAlertPanelController& controller, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_message(new QLabel(this)),
      m_informative(new QLabel(this)),
      m_accessoryHolder(new QVBoxLayout),
      m_buttons(new QHBoxLayout) {
    auto* icon = new QLabel(this);
    // The warning icon takes the style's message-box icon size, so it matches the standard alert
    // icon.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    for (QLabel* label : {m_message, m_informative}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A minimum width together with word wrap keeps long texts from squeezing the labels into
        // a narrow, tall column.
        label->setMinimumWidth(320);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(m_message);
    texts->addWidget(m_informative);
    texts->addLayout(m_accessoryHolder);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(m_buttons);
    connect(&m_controller, &TDSyncAlertPanelController::alertChanged, this, &TDSyncAlertView::p_reload);
    p_reload();
}

void TDSyncAlertView::setAccessoryWidget(QWidget* accessory) {
    m_accessory = accessory;
    p_showAccessory();
}

void TDSyncAlertView::p_showAccessory() {
    QWidget* accessory = TDAccessoryViewOf(m_controller.alert());
    if (!accessory) accessory = m_accessory;
    // If the same widget is already shown, nothing changes, so a reload with the same accessory
    // neither removes nor re-adds it.
    if (accessory == m_shownAccessory.widget()) return;
    if (QWidget* shown = m_shownAccessory.widget()) m_accessoryHolder->removeWidget(shown);
    // Records the accessory now shown, or none when it is nullptr, so the next change knows what
    // to remove.
    m_shownAccessory.borrow(accessory, this);
    if (accessory) m_accessoryHolder->addWidget(accessory);
}

QWidget* TDSyncAlertView::buttonWithTag(int tag) const {
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->property("tag").toInt() == tag && m_buttons->indexOf(button) >= 0) return button;
    return nullptr;
}

void TDSyncAlertView::p_reload() {
    m_message->setText(m_controller.alert().messageText);
    m_informative->setText(m_controller.alert().informativeText);
    m_informative->setVisible(!m_controller.alert().informativeText.isEmpty());
    p_showAccessory();
    // Old buttons go through deleteLater, which keeps a button alive when this reload runs while
    // one of its own signals is being handled.
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    m_buttons->addStretch(1);
    // The first button, the default, stands rightmost; the others to its left in order.
    const QStringList titles = m_controller.alert().buttons;
    // Buttons are added from last to first after the stretch. With titles A, B, C, the tags
    // kFirstButtonTag+2, +1, +0 are laid out left to right as C, B, A, so A, the default, stands
    // rightmost.
    for (qsizetype index = titles.size() - 1; index >= 0; --index) {
        auto* button = new QPushButton(titles[index], this);
        const int tag = TDSyncAlertPanelController::kFirstButtonTag + static_cast<int>(index);
        button->setProperty("tag", tag);
        button->setAutoDefault(index == 0);
        button->setDefault(index == 0);
        connect(button, &QPushButton::clicked, this, [this, tag] { m_controller.buttonPressed(tag); });
        m_buttons->addWidget(button);
    }
}
