#pragma once

// Reading a window as assistive technology reads it: through the accessibility interfaces Qt hands to
// the desktop's bus, never through the widgets themselves.

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace a11ytest {

// Whether a screen reader can speak the name: something besides digits, symbols and blanks.
bool isSpeakableName(const QString& name);

// The role and name of an element, and the names of the elements above it, as a person would hear
// the way to it: "dialog Preferences > push button Reset".
QString describe(QAccessibleInterface* element);

// Every element of the window's tree that a person can reach (it takes the focus, offers an action, or
// plays a control's role), leaving out what is hidden.
QList<QAccessibleInterface*> reachableElements(QWidget* window);

// The reachable elements of the window whose names a screen reader cannot speak, described.
QStringList unnamedElements(QWidget* window);

// The controls of the window that take the keyboard and share their name with another of them, each
// group described: a screen reader speaks the same words for both, and the person cannot tell which is which.
QStringList sameNamedControls(QWidget* window);

// The element below `container` that has the keyboard focus (an item view's current cell), as a screen
// reader asks for it when it arrives; null when none has.
QAccessibleInterface* focusedElement(QAccessibleInterface* container);

}  // namespace a11ytest
