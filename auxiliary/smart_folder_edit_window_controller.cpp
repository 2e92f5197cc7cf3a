/*
 * Feeds a smart folder's rule editor as its delegate: the fields it offers, the rule it starts
 * from and the choices for its group and tag pickers. The constructor registers the controller
 * with the editor and the destructor unregisters it. Groups are held by UID and looked up in the
 * manager's current library on each call, so every answer is empty while no library is open.
 * setGroup names the folder being edited; the pickers then leave it and its subgroups out, and
 * defaultValueForRule offers no default for it.
 */
#include "auxiliary/smart_folder_edit_window_controller.h"

#include "controls/group_image_name.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/smart_folder_rule_fields.h"
#include "platform/base/clock.h"
#include "store/library_manager.h"

#include <algorithm>

namespace {

// Subgroups come in stored order; with `sort` they are ordered by title ignoring case, and the
// stable sort keeps equal titles in stored order.
QList<TDGroup*> subgroupsOf(TDGroup* group, bool sort) {
    QList<TDGroup*> subgroups = group->orderedSubgroups()->objectsAs<TDGroup>();
    if (sort)
        std::stable_sort(subgroups.begin(), subgroups.end(), [](const TDGroup* a, const TDGroup* b) {
            return a->title().compare(b->title(), Qt::CaseInsensitive) < 0;
        });
    return subgroups;
}

// A picker item with a null object, placed before each section of the group list.
QVariantMap separatorItem() {
    return {{QStringLiteral("object"), QVariant::fromValue(nullptr)}};
}

}  // namespace

TDSmartFolderEditWindowController::TDSmartFolderEditWindowController(TDLibraryManager& manager,
                                                                     TDGroup* selectedGroup, QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_selectedGroupUID(selectedGroup ? selectedGroup->uid() : QString()) {
    m_ruleEditor.setDelegate(this);
    TDLibrary* library = m_manager.library();
    TDGroup* tags = library ? library->tagsGroup() : nullptr;
    // The fields are built knowing whether the library has at least one tag.
    m_ruleEditor.setFields(TDSmartFolderRuleFields(tags && tags->orderedSubgroups()->count() > 0));
    // The editor starts with no rules until setRule gives one.
    m_ruleEditor.setRules({});
}

TDSmartFolderEditWindowController::~TDSmartFolderEditWindowController() {
    m_ruleEditor.setDelegate(nullptr);
}

void TDSmartFolderEditWindowController::setGroup(TDGroup* group) {
    m_groupUID = group ? group->uid() : QString();
}

void TDSmartFolderEditWindowController::setRule(const TRRulePtr& rule) {
    if (rule && !rule->isCompoundRule()) {
        // A comparison of its own goes inside an "All", as a new folder's does: a rule added beside it
        // needs a group to join, and the sheet hands back one rule.
        m_ruleEditor.setRules({TRCompoundRule::compoundRuleWithType(TRRuleTypeAll, {rule})});
        return;
    }
    m_ruleEditor.setRules(rule ? QList<TRRulePtr>{rule} : QList<TRRulePtr>());
}

TRRulePtr TDSmartFolderEditWindowController::rule() const {
    // The editor may hold several rules; the last one is the one handed back, or null when there
    // are none.
    return m_ruleEditor.rules().isEmpty() ? nullptr : m_ruleEditor.rules().last();
}

QList<QVariantMap> TDSmartFolderEditWindowController::objectDictionaryArrayForFieldKeyPath(
    const TRRuleEditorModel&, const QString& keyPath) {
    QList<QVariantMap> items;
    TDLibrary* library = m_manager.library();
    if (!library) return items;
    // Inbox first, then each section's groups with their nested subgroups after a separator; a
    // missing section adds no separator.
    if (keyPath == QLatin1String("group")) {
        if (TDGroup* inbox = library->inboxGroup()) p_addDictsWithGroup(inbox, items, 0, false);
        for (TDGroup* section :
             {library->specialGroupNamed(QStringLiteral("Ordellos")), library->foldersGroup()}) {
            if (!section) continue;
            items << separatorItem();
            for (TDGroup* group : subgroupsOf(section, false)) p_addDictsWithGroup(group, items, 0, false);
        }
    } else if (keyPath == QLatin1String("tag")) {
        // Tags are sorted by title at every level of nesting.
        if (TDGroup* tags = library->tagsGroup())
            for (TDGroup* tag : subgroupsOf(tags, true)) p_addDictsWithGroup(tag, items, 0, true);
    }
    return items;
}

QVariant TDSmartFolderEditWindowController::defaultValueForRule(const TRRuleEditorModel&,
                                                                const TRComparisonRule& rule) {
    TDLibrary* library = m_manager.library();
    TDGroup* selected =
        library && !m_selectedGroupUID.isEmpty() ? library->groupWithUID(m_selectedGroupUID) : nullptr;
    // No default when no group was selected, it no longer exists or is deleted, or it is the
    // folder being edited.
    if (!selected || m_selectedGroupUID == m_groupUID || selected->isDeleted()) return {};
    if (rule.keyPath() == QLatin1String("group") && !selected->isTag()) return selected->uid();
    if (rule.keyPath() == QLatin1String("tag") && selected->isTag()) return selected->uid();
    return {};
}

QStringList TDSmartFolderEditWindowController::completionsForSubstring(const TRRuleEditorModel&,
                                                                       const QString&, const QString&) {
    // No field of a smart folder's rule takes tokens.
    return {};
}

void TDSmartFolderEditWindowController::p_addDictsWithGroup(TDGroup* group, QList<QVariantMap>& items,
                                                            int level, bool sort) const {
    // Returning here drops the edited folder's whole subtree, because the recursion below never
    // runs for it.
    if (group->uid() == m_groupUID) return;
    items << QVariantMap{
        {QStringLiteral("object"), group->uid()},
        {QStringLiteral("displayValue"), group->title()},
        {QStringLiteral("image"), TDGroupImageName(group, TDClock::currentDateTime().date())},
        {QStringLiteral("indentationLevel"), level}};
    // Each level of nesting indents one step, so a list inside a top-level folder gets level 1.
    for (TDGroup* subgroup : subgroupsOf(group, sort)) p_addDictsWithGroup(subgroup, items, level + 1, sort);
}
