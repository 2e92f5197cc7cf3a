#pragma once

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QPalette;
class QRectF;
class QWidget;

// Space, Return or Enter without modifiers: the keys that press a button or a segment that has the
// keyboard.
bool TDPressesFocusedControl(const QKeyEvent& event);
// Left (-1) or Right (+1) without modifiers, which step between the segments of one control; 0 for
// any other key.
int TDSegmentStep(const QKeyEvent& event);
// Return or Enter on a button that has the keyboard clicks it (the button takes Space itself); true when
// the key was one of them.
bool TDClickOnReturn(QAbstractButton& button, QKeyEvent& event);
// The ring a control that has the keyboard draws inside its box, in the palette's highlight colour.
void TDDrawFocusRing(QPainter& painter, const QRectF& box, const QPalette& palette, double radius = 3);

// Moves the keyboard to the next (or previous) control that Tab reaches in the window, in reading order:
// top to bottom, then left to right, controls whose tops lie a few pixels apart standing on one line. A
// control laid over another (a bar over the top of a list) reads before it, and the one under it reads
// from below it. From the last control it goes round to the first; a focused widget that Tab does not
// reach counts from where it reads. False when the window has no focus or fewer than two controls.
bool TDFocusNextKeyView(QWidget& window, bool next);
