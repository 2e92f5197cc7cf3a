#pragma once

#include <QPointer>

class QWidget;
struct TDAlert;

// The view of the alert's accessory view controller: the controller itself when it is a widget, else
// the widget under its "view" property; nullptr when the alert has none.
QWidget* TDAccessoryViewOf(const TDAlert& alert);

// Shows a widget that belongs elsewhere inside a dialog for as long as it lives, then hides it and
// gives it back to the parent it had, so that the dialog's end never deletes what it does not own.
class TDBorrowedWidget {
public:
    TDBorrowedWidget() = default;
    ~TDBorrowedWidget() { giveBack(); }
    TDBorrowedWidget(const TDBorrowedWidget&) = delete;
    TDBorrowedWidget& operator=(const TDBorrowedWidget&) = delete;

    QWidget* widget() const { return m_widget; }
    // Gives back the widget borrowed before, then borrows this one (nullptr borrows nothing).
    void borrow(QWidget* widget, QWidget* host);
    void giveBack();

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_owner;
    bool m_hadOwner = false;
};
