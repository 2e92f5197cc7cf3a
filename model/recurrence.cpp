/*
 * Keeps a recurrence's rule as a stored primitive value and guards every way a rule is set.
 * setRule checks that a new rule can be archived, stores it, and after a real change stamps the
 * owning task's modified date and queues the task for sync. That stamping is skipped when the
 * object is deleted or the context is restoring or syncing the library. The generic setValue sends
 * the rule key through setRule. A dictionary update decodes a base64 rule string, builds the whole
 * update and checks each rule before applying anything.
 */
#include "model/recurrence.h"

#include "foundation/data_additions.h"
#include "model/managed_object_context.h"
#include "model/property_list_update.h"
#include "model/recurrence_rule_archiving.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/objectstore/attribute_description.h"

namespace {
const QString kRuleKey = QStringLiteral("rule");
}  // namespace

std::optional<TDRecurrenceRule> TDRecurrence::rule() const {
    // Any stored value that is not a TDRecurrenceRule, including an invalid (nil) one, reads as no
    // rule.
    const QVariant value = primitiveValue(kRuleKey);
    if (value.metaType() != QMetaType::fromType<TDRecurrenceRule>()) return std::nullopt;
    return value.value<TDRecurrenceRule>();
}

Status TDRecurrence::setRule(const std::optional<TDRecurrenceRule>& newRule) {
    // Archiving is tried before storing, so a rule that cannot be archived returns its error and
    // leaves the stored rule untouched.
    if (newRule)
        if (const Result<QByteArray> archived = TDArchivedDataWithRecurrenceRule(*newRule); !archived)
            return archived.error();
    // Read before the store so the change test below compares against the previous rule.
    const std::optional<TDRecurrenceRule> oldRule = rule();
    TDLibraryObject::setValue(kRuleKey, newRule ? QVariant::fromValue(*newRule) : QVariant());
    // Rules equal under operator== (for example the same months listed in another order) count as
    // unchanged and leave the task alone.
    if (isDeleted() || oldRule == newRule) return {};
    if (const TDManagedObjectContext* context = libraryContext())
        if (context->isRestoringLibrary() || context->isSyncingLibrary()) return {};
    if (TDLibraryObject* owner = task()) {
        owner->setValue(QStringLiteral("modifiedDate"), TDClock::currentDateTime());
        owner->addToSyncQueueAfterChangingKeyIfNecessary(QStringLiteral("recurrence.rule"));
    }
    return {};
}

// setValue returns nothing, so a refused or failing rule is only logged and the stored rule stays
// as it was.
void TDRecurrence::setValue(const QString& key, const QVariant& value) {
    if (key != kRuleKey) {
        TDLibraryObject::setValue(key, value);
        return;
    }
    if (value.isValid() && value.metaType() != QMetaType::fromType<TDRecurrenceRule>()) {
        logWithLevel(TDLogWarning, "WARNING", "Refusing a recurrence rule of type %@.",
                     QString::fromLatin1(value.metaType().name()));
        return;
    }
    const Status set =
        setRule(value.isValid() ? std::optional(value.value<TDRecurrenceRule>()) : std::nullopt);
    if (!set)
        logWithLevel(TDLogError, "ERROR", "Refusing a recurrence rule for recurrence %@: %@", uid(),
                     set.error().detailedDescription());
}

Status TDRecurrence::updateFromPropertyListRepresentation(const QVariantMap& dictionary) {
    QVariantMap form = dictionary;
    // A string under the rule key is taken as base64 and must decode strictly; a bad string
    // returns its error before anything is computed or changed.
    if (const QVariant stored = form.value(kRuleKey); stored.metaType().id() == QMetaType::QString) {
        const Result<QByteArray> data = dataWithBase64EncodedStringStrict(stored.toString());
        if (!data) return data.error();
        form.insert(kRuleKey, *data);
    }
    const Result<TDPropertyListUpdate> update = p_propertyListUpdate(form);
    if (!update) return update.error();
    // Every non-nil rule in the computed update must archive before any value is applied, so one
    // failing rule changes no attribute or relationship.
    for (const TDPropertyListUpdate::AttributeValue& attribute : update->attributes)
        if (attribute.attribute->name() == kRuleKey && attribute.value.isValid())
            if (const Result<QByteArray> archived =
                    TDArchivedDataWithRecurrenceRule(attribute.value.value<TDRecurrenceRule>());
                !archived)
                return archived.error();
    p_applyPropertyListUpdate(*update);
    return {};
}
