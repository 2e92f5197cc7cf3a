/*
 * Wraps a replaceable condition behind an on/off switch. While switched off or empty it lets
 * everything through: evaluate holds and filteredObjects returns the list unchanged. While
 * switched on, both defer to the held condition. copy and substitutingVariables build a new
 * wrapper that carries the same switch. Equality compares the switch and the condition together.
 */
#include "taskviews/mutable_comparison_predicate.h"

TDMutableComparisonPredicate::TDMutableComparisonPredicate(platform::PredicatePtr realPredicate)
    : m_realPredicate(std::move(realPredicate)) {
}

void TDMutableComparisonPredicate::setRealPredicate(platform::PredicatePtr predicate) {
    m_realPredicate = std::move(predicate);
}

void TDMutableComparisonPredicate::setEnabled(bool enabled) {
    m_enabled = enabled;
}

std::shared_ptr<TDMutableComparisonPredicate> TDMutableComparisonPredicate::copy() const {
    auto result = std::make_shared<TDMutableComparisonPredicate>(m_realPredicate);
    result->setEnabled(m_enabled);
    return result;
}

bool TDMutableComparisonPredicate::evaluate(const QVariant& object, const QVariantMap& variables) const {
    if (!m_enabled || !m_realPredicate) return true;
    return m_realPredicate->evaluate(object, variables);
}

std::optional<QList<platform::ManagedObject*>> TDMutableComparisonPredicate::filteredObjects(
    const QList<platform::ManagedObject*>& objects) const {
    // Returns nullopt when the held condition is not a TDWholeListFilter, since only that kind can
    // filter a whole list at once.
    if (!m_enabled || !m_realPredicate) return objects;
    if (const auto* whole = dynamic_cast<const TDWholeListFilter*>(m_realPredicate.get()))
        return whole->filteredObjects(objects);
    return std::nullopt;
}

QString TDMutableComparisonPredicate::format() const {
    return m_realPredicate ? m_realPredicate->format() : QStringLiteral("TRUEPREDICATE");
}

QString TDMutableComparisonPredicate::description() const {
    return m_realPredicate ? m_realPredicate->format() : QStringLiteral("TRUE PREDICATE");
}

bool TDMutableComparisonPredicate::isEqual(const Predicate& other) const {
    const auto* o = dynamic_cast<const TDMutableComparisonPredicate*>(&other);
    if (!o || o->m_enabled != m_enabled) return false;
    // Two empty wrappers with the same switch are equal; an empty wrapper never equals one that
    // holds a condition.
    if (!m_realPredicate || !o->m_realPredicate) return !m_realPredicate && !o->m_realPredicate;
    return m_realPredicate->isEqual(*o->m_realPredicate);
}

platform::PredicatePtr TDMutableComparisonPredicate::substitutingVariables(const QVariantMap& variables,
                                                                           QString* missing) const {
    // With no condition there is nothing to substitute, so this same wrapper is returned.
    if (!m_realPredicate) return shared_from_this();
    platform::PredicatePtr substituted = m_realPredicate->substitutingVariables(variables, missing);
    // The condition returned the same pointer, so substitution changed nothing and no new wrapper
    // is built.
    if (substituted == m_realPredicate) return shared_from_this();
    auto result = std::make_shared<TDMutableComparisonPredicate>(substituted);
    result->setEnabled(m_enabled);
    return result;
}
