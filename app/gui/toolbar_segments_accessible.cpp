/*
 * Exposes a segmented control to assistive technology as a toolbar with one button child per
 * segment. The factory builds the toolbar interface. When constructed, that interface creates and
 * registers a SegmentAccessible for each segment, keeps their ids, and deletes them again in its
 * destructor. Each segment interface reads its name, rect and state from the control on every
 * query and presses through clickSegment.
 */
#include "app/gui/toolbar_segments_accessible.h"

#include "app/gui/toolbar_controls.h"
#include "controls/gui/childless_button_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace {

class SegmentAccessible final : public TDChildlessButtonAccessible {
public:
    SegmentAccessible(TDToolbarSegmentedControl* control, QAccessibleInterface* controlAccessible,
                      int segment)
        : TDChildlessButtonAccessible(controlAccessible), m_control(control), m_segment(segment) {}

    // The QPointer turns null once the control is destroyed, and an index past the current count
    // is invalid as well; the queries below check this first.
    bool isValid() const override { return m_control && m_segment < m_control->segmentCount(); }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? m_control->segmentToolTip(m_segment) : QString();
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect area = m_control->segmentRect(m_segment);
        // The segment rect is mapped to screen coordinates, as accessibility rects are.
        return {m_control->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.disabled = !m_control->isSegmentEnabled(m_segment);
        state.invisible = !m_control->isVisible();
        // Only a selecting control's segments are checkable, and only the selected one is checked.
        state.checkable = m_control->tracksSelection();
        state.checked = state.checkable && m_control->selectedSegment() == m_segment;
        return state;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) m_control->clickSegment(m_segment);
    }

private:
    QPointer<TDToolbarSegmentedControl> m_control;
    int m_segment;
};

class SegmentedControlAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(TDToolbarSegmentedControl* control)
        : QAccessibleWidget(control, QAccessible::ToolBar) {
        // Children are made for the segments present now, so the child count is fixed for this
        // interface's life.
        for (int segment = 0; segment < control->segmentCount(); ++segment)
            m_segments.append(
                QAccessible::registerAccessibleInterface(new SegmentAccessible(control, this, segment)));
    }
    ~SegmentedControlAccessible() override {
        for (QAccessible::Id id : std::as_const(m_segments)) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return int(m_segments.size()); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < m_segments.size()
                   ? QAccessible::accessibleInterface(m_segments.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < m_segments.size(); ++index)
            if (QAccessible::accessibleInterface(m_segments.at(index)) == child) return index;
        return -1;
    }

private:
    QList<QAccessible::Id> m_segments;
};

}  // namespace

QAccessibleInterface* TDToolbarSegmentsAccessibleFactory(const QString& className, QObject* object) {
    auto* control = qobject_cast<TDToolbarSegmentedControl*>(object);
    // Comparing the exact class name makes the factory answer only for a segmented control, and
    // for no other object or name it is asked about.
    if (!control || className != QLatin1String(TDToolbarSegmentedControl::staticMetaObject.className()))
        return nullptr;
    return new SegmentedControlAccessible(control);
}
