#pragma once

class QPainterPath;
class QWidget;

// A rounded window (a balloon, a panel) draws its corners transparent. A desktop that does not composite
// shows those pixels black, so there the window takes its shape from a mask instead; elsewhere any mask
// is cleared, and the soft edges stay.
void TDShapeWindow(QWidget& window, const QPainterPath& shape);
