#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// Closes the menus and other pop-ups open over the program's windows, the last opened first. A window
// the program brings up on its own while one is open calls it before it takes the keyboard: Qt gives
// every key to the open pop-up, whichever window has the keyboard, so the new window would hear none.
inline void TDClosePopUps() {
    while (QWidget* popUp = QApplication::activePopupWidget()) {
        const QPointer<QWidget> closing = popUp;
        popUp->close();
        // One that refuses to close is hidden; one that stays all the same ends the loop.
        if (closing && QApplication::activePopupWidget() == closing) closing->hide();
        if (closing && QApplication::activePopupWidget() == closing) return;
    }
}
