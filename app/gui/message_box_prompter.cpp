#include "app/gui/message_box_prompter.h"

#include "controls/gui/alert_accessory.h"
#include "controls/gui/floating_panel.h"
#include "controls/gui/typing_guard.h"
#include "foundation/localized_string.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Puts the accessory view between the texts and the buttons, across the box's width.
void showAccessory(QMessageBox& box, QWidget* view, TDBorrowedWidget& accessory) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const int at = grid && buttons ? grid->indexOf(buttons) : -1;
    if (!view || at < 0) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(buttons);
    accessory.borrow(view, &box);
    grid->addWidget(view, row, column, 1, columns);
    grid->addWidget(buttons, row + 1, column, rows, columns);
}

}  // namespace

int TDMessageBoxPrompter::runModal(const TDAlert& alert) {
    // Modal, it would block the text field a person types in: it waits for a pause in the typing.
    if (alert.raisedOnItsOwn) TDWaitForAPauseInTyping(nullptr);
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
    TDBorrowedWidget accessory;
    showAccessory(box, TDAccessoryViewOf(alert), accessory);
    if (TDAnyFloatingPanelShown()) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Held from keys only while a text field has the keyboard: a failure met at launch, with nobody
    // typing, is answered like any question.
    const QWidget* focused = QApplication::focusWidget();
    if (alert.raisedOnItsOwn && focused && focused->testAttribute(Qt::WA_InputMethodEnabled))
        TDMarkRaisedOnItsOwn(box);
    if (alert.closer)
        QObject::connect(alert.closer, &TDAlertCloser::closeRequested, &box, [&box] { box.done(-1); });
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}
