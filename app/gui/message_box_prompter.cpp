#include "app/gui/message_box_prompter.h"

#include "controls/gui/floating_panel.h"
#include "foundation/localized_string.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int TDMessageBoxPrompter::runModal(const TDAlert& alert) {
    // The question goes on the window the person works in (the preferences, say), which then has the
    // keyboard back once it is answered.
    QWidget* active = QApplication::activeWindow();
    QMessageBox box(active ? active : m_parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    // Escape answers Cancel, however destructive the default button is; without a Cancel it closes a
    // box of one button and is ignored by others, as a question must be answered.
    const QString cancel = TDLocalizedString("Cancel");
    for (const QString& title : alert.buttons)
        buttons << box.addButton(title, title == cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (const qsizetype index = alert.buttons.indexOf(cancel); index >= 0)
        box.setEscapeButton(buttons.at(index));
    if (TDAnyFloatingPanelShown()) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}
