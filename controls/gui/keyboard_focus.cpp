#include "controls/gui/keyboard_focus.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

// Tops closer than this stand on one line.
constexpr int kLineTolerance = 6;

bool isPlain(const QKeyEvent& event) {
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool takesTab(const QWidget& widget, const QWidget& window) {
    if (widget.window() != &window || !widget.isVisibleTo(&window) || !widget.isEnabled()) return false;
    if (!(widget.focusPolicy() & Qt::TabFocus) || widget.focusProxy()) return false;
    // Slid out of its bar or squeezed to nothing: not there to be seen.
    const QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return !widget.size().isEmpty() && shown.intersects(window.rect());
}

// The stops, and `extra` among them when given, in reading order.
QList<QWidget*> readingOrder(const QWidget& window, QWidget* extra) {
    struct Stop {
        QWidget* widget;
        QPoint place;
    };
    QList<Stop> stops;
    QList<QRect> frames;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget == extra || takesTab(*widget, window)) {
            frames.append({widget->mapTo(&window, QPoint(0, 0)), widget->size()});
            stops.append({widget, frames.last().topLeft()});
        }
    // A bar laid over the top of a list or the cards is read first; they read from under it.
    for (qsizetype a = 0; a < stops.size(); ++a)
        for (qsizetype b = 0; b < stops.size(); ++b)
            if (a != b && frames.at(a).contains(frames.at(b).topLeft()) &&
                !stops.at(a).widget->isAncestorOf(stops.at(b).widget))
                stops[a].place.setY(qMax(stops.at(a).place.y(), frames.at(b).bottom() + 1));
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.place.y() < b.place.y(); });
    // Lines from the top; each line read from the left.
    for (auto line = stops.begin(); line != stops.end();) {
        auto end = std::find_if(line, stops.end(), [top = line->place.y()](const Stop& stop) {
            return stop.place.y() - top > kLineTolerance;
        });
        std::stable_sort(line, end, [](const Stop& a, const Stop& b) { return a.place.x() < b.place.x(); });
        line = end;
    }
    QList<QWidget*> loop;
    for (const Stop& stop : std::as_const(stops)) loop.append(stop.widget);
    return loop;
}

}  // namespace

bool TDPressesFocusedControl(const QKeyEvent& event) {
    const int key = event.key();
    return isPlain(event) && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

int TDSegmentStep(const QKeyEvent& event) {
    if (!isPlain(event)) return 0;
    return event.key() == Qt::Key_Left ? -1 : event.key() == Qt::Key_Right ? 1 : 0;
}

bool TDClickOnReturn(QAbstractButton& button, QKeyEvent& event) {
    if (!TDPressesFocusedControl(event) || event.key() == Qt::Key_Space) return false;
    event.accept();
    button.click();
    return true;
}

void TDDrawFocusRing(QPainter& painter, const QRectF& box, const QPalette& palette, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool TDFocusNextKeyView(QWidget& window, bool next) {
    QWidget* focus = window.focusWidget();
    if (!focus) return false;
    // The stop that holds the keyboard, itself or through a part of it (an editor, a viewport); a
    // widget that is no stop stands in the loop where it reads.
    QWidget* holder = focus;
    while (holder != &window && !takesTab(*holder, window)) holder = holder->parentWidget();
    if (holder == &window) holder = focus;
    const QList<QWidget*> loop = readingOrder(window, holder);
    const qsizetype at = loop.indexOf(holder);
    if (at < 0 || loop.size() < 2) return false;
    const qsizetype count = loop.size();
    loop.at((at + (next ? 1 : count - 1)) % count)
        ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
