#include "tests/accessibility/accessible_tree.h"

#include <QMap>
#include <QMetaEnum>
#include <QWidget>

namespace a11ytest {
namespace {

// Roles that say "this is something to press, pick or type into" whether or not Qt lets it take the
// focus: a painted button that takes no focus is still one a person would want to reach.
bool playsAControlsRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::MenuItem:
        case QAccessible::PageTab:
        case QAccessible::Link:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::EditableText:
            return true;
        default:
            return false;
    }
}

bool isReachable(QAccessibleInterface* element) {
    const QAccessible::State state = element->state();
    if (state.invisible || state.disabled) return false;
    if (state.focusable || playsAControlsRole(element->role())) return true;
    QAccessibleActionInterface* actions = element->actionInterface();
    return actions && !actions->actionNames().isEmpty();
}

void collect(QAccessibleInterface* element, QList<QAccessibleInterface*>& found, int depth) {
    // Deep enough for any window here; a cycle in a hand-made tree would otherwise never end.
    if (!element || depth > 40 || element->state().invisible) return;
    if (depth > 0 && isReachable(element)) found.append(element);
    const int count = element->childCount();
    for (int index = 0; index < count; ++index) collect(element->child(index), found, depth + 1);
}

QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

}  // namespace

bool isSpeakableName(const QString& name) {
    for (const QChar character : name)
        if (character.isLetter()) return true;
    return false;
}

QString labelOf(QAccessibleInterface* element) {
    QStringList labels;
    for (const auto& [label, relation] : element->relations(QAccessible::Label))
        if (label) labels << label->text(QAccessible::Name).trimmed();
    return labels.join(QLatin1Char(' '));
}

QString spokenAs(QAccessibleInterface* element) {
    QString spoken = roleName(element->role()) + QLatin1String(" \"") + element->text(QAccessible::Name) +
                     QLatin1Char('"');
    if (const QString label = labelOf(element); !label.isEmpty())
        spoken += QLatin1String(" labelled \"") + label + QLatin1Char('"');
    return spoken;
}

QString describe(QAccessibleInterface* element) {
    QStringList path;
    for (QAccessibleInterface* step = element; step; step = step->parent()) {
        QString part = step == element ? spokenAs(step)
                                       : roleName(step->role()) + QLatin1String(" \"") +
                                             step->text(QAccessible::Name) + QLatin1Char('"');
        if (step == element && step->object())
            part += QLatin1String(" (") + QString::fromLatin1(step->object()->metaObject()->className()) +
                    QLatin1Char(' ') + step->object()->objectName() + QLatin1Char(')');
        path.prepend(part);
        if (qobject_cast<QWidget*>(step->object()) && static_cast<QWidget*>(step->object())->isWindow())
            break;
    }
    return path.join(QLatin1String(" > "));
}

QList<QAccessibleInterface*> reachableElements(QWidget* window) {
    QList<QAccessibleInterface*> found;
    collect(QAccessible::queryAccessibleInterface(window), found, 0);
    return found;
}

QStringList unnamedElements(QWidget* window) {
    QStringList unnamed;
    for (QAccessibleInterface* element : reachableElements(window))
        if (!isSpeakableName(element->text(QAccessible::Name))) unnamed << describe(element);
    return unnamed;
}

QStringList elementsNamedByTheirValue(QWidget* window) {
    QStringList found;
    for (QAccessibleInterface* element : reachableElements(window)) {
        const QString name = element->text(QAccessible::Name).trimmed();
        if (name.isEmpty() || name != element->text(QAccessible::Value).trimmed()) continue;
        // A field may be given the name its text shows; a combo box's given name Qt drops for its choice.
        auto* widget = qobject_cast<QWidget*>(element->object());
        if (widget && widget->accessibleName().trimmed() == name) continue;
        if (labelOf(element).isEmpty()) found << describe(element);
    }
    return found;
}

QStringList sameNamedControls(QWidget* window) {
    // By name, each control with its label: only two different labels tell two controls of one name apart.
    QMap<QString, QList<std::pair<QString, QString>>> byName;
    for (QAccessibleInterface* element : reachableElements(window)) {
        // A widget of its own, not an item inside one (rows and cells may well repeat a title).
        auto* widget = qobject_cast<QWidget*>(element->object());
        if (!widget || QAccessible::queryAccessibleInterface(widget) != element) continue;
        // One the keyboard never reaches.
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        const QString name = element->text(QAccessible::Name).trimmed();
        if (isSpeakableName(name)) byName[name].append({labelOf(element), describe(element)});
    }
    QStringList same;
    for (const auto& controls : std::as_const(byName)) {
        QStringList alike;
        for (const auto& [label, described] : controls)
            for (const auto& [otherLabel, otherDescribed] : controls)
                if (described != otherDescribed &&
                    (label == otherLabel || label.isEmpty() || otherLabel.isEmpty())) {
                    alike << described;
                    break;
                }
        if (!alike.isEmpty()) same << alike.join(QLatin1String("\n    and "));
    }
    return same;
}

QAccessibleInterface* focusedElement(QAccessibleInterface* container) {
    if (!container) return nullptr;
    if (QAccessibleInterface* focused = container->focusChild()) return focused;
    const int count = container->childCount();
    for (int index = 0; index < count; ++index) {
        QAccessibleInterface* child = container->child(index);
        if (child && child->state().focused) return child;
    }
    return nullptr;
}

}  // namespace a11ytest
