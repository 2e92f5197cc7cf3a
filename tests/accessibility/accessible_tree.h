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

// What labels the element, as a screen reader finds it (the labelled-by relation): the names of its
// labels, joined. On Linux a combo box's name is its current text, so only its label says what it chooses.
QString labelOf(QAccessibleInterface* element);

// The role, name and label of an element, as a screen reader speaks it: ComboBox "Title" labelled
// "Field of rule 2".
QString spokenAs(QAccessibleInterface* element);

// The role and name of an element, the label it is labelled by, and the names of the elements above it,
// as a person would hear the way to it: "dialog Preferences > ComboBox "Lists" labelled "Sync with:"".
QString describe(QAccessibleInterface* element);

// Every element of the window's tree that a person can reach (it takes the focus, offers an action, or
// plays a control's role), leaving out what is hidden.
QList<QAccessibleInterface*> reachableElements(QWidget* window);

// The reachable elements of the window whose names a screen reader cannot speak, described.
QStringList unnamedElements(QWidget* window);

// The reachable elements of the window whose only name is their value (a combo box's current text, not a
// name given to it) and that no label labels, described: a screen reader says what is chosen but not
// what it chooses.
QStringList elementsNamedByTheirValue(QWidget* window);

// The controls of the window that take the keyboard and share their name with another of them, unless
// the two have labels and the labels differ, each group described: a screen reader speaks the same words
// for both, and the person cannot tell which is which. A widget that hands its focus to another is read
// as well: it is still an element of the tree.
QStringList sameNamedControls(QWidget* window);

// The element below `container` that has the keyboard focus (an item view's current cell), as a screen
// reader asks for it when it arrives; null when none has.
QAccessibleInterface* focusedElement(QAccessibleInterface* container);

}  // namespace a11ytest
