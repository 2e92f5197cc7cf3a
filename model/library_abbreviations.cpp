/*
 * Answers abbreviation queries for groups and tags by collecting candidates from the library,
 * handing them to a ranking matcher and unwrapping the ranked candidates back into model objects.
 * The three group queries differ only in the filter they pass to a shared helper, which also drops
 * tag bundles and returns nothing for an empty abbreviation. The matcher is created on first use
 * and reads the same mnemonics memory that addMnemonic writes to. Each access points it again at
 * whichever memory mnemonics() returns at that moment.
 */
#include "model/library.h"

#include "language/mnemonics.h"
#include "model/abbreviation_matcher.h"
#include "model/group.h"
#include "model/tag.h"

QList<TDGroup*> TDLibrary::groupsMatchingAbbreviation(const QString& abbreviation) {
    return p_groupsMatchingAbbreviation(abbreviation, [](const TDGroup*) { return true; });
}

QList<TDGroup*> TDLibrary::goToGroupsMatchingAbbreviation(const QString& abbreviation) {
    // Offers every group that is not archived.
    return p_groupsMatchingAbbreviation(abbreviation,
                                        [](const TDGroup* group) { return !group->isArchived(); });
}

QList<TDGroup*> TDLibrary::fileToGroupsMatchingAbbreviation(const QString& abbreviation) {
    // Only lists that are not archived are offered.
    return p_groupsMatchingAbbreviation(
        abbreviation, [](const TDGroup* group) { return group->isList() && !group->isArchived(); });
}

// Unlike the group queries, an empty abbreviation still goes to the matcher, and nothing is
// filtered out. Each ranked candidate's object is cast back to TDTag, since every candidate handed
// in was built from one.
QList<TDTag*> TDLibrary::tagsMatchingAbbreviation(const QString& abbreviation) {
    QList<TDAbbreviationCandidate> candidates;
    for (TDTag* tag : allTags()) candidates.append(TDAbbreviationCandidate::fromGroup(tag));
    QList<TDTag*> tags;
    for (const TDAbbreviationCandidate& ranked :
         p_abbreviationMatcher().tagsMatchingAbbreviation(candidates, abbreviation))
        tags.append(static_cast<TDTag*>(ranked.object));
    return tags;
}

void TDLibrary::addMnemonic(const QString& abbreviation, TDGroup* item) {
    // A null group records nothing.
    if (!item) return;
    p_abbreviationMatcher().addMnemonic(abbreviation, item->uid());
}

QList<TDGroup*> TDLibrary::p_groupsMatchingAbbreviation(const QString& abbreviation,
                                                        const std::function<bool(const TDGroup*)>& offered) {
    // An empty abbreviation returns no groups without building candidates or touching the matcher.
    if (abbreviation.isEmpty()) return {};
    QList<TDAbbreviationCandidate> candidates;
    for (TDGroup* group : allSubGroups()) {
        // Tag bundles are never offered, whatever the filter says.
        if (!group->isTagBundle() && offered(group))
            candidates.append(TDAbbreviationCandidate::fromGroup(group));
    }
    QList<TDGroup*> groups;
    for (const TDAbbreviationCandidate& ranked :
         p_abbreviationMatcher().groupsMatchingAbbreviation(candidates, abbreviation))
        groups.append(ranked.object);
    return groups;
}

QSMnemonics& TDLibrary::mnemonics() {
    // A memory set on the library wins; otherwise one unsaved memory is created once and kept, so
    // mnemonics added before a memory is set are held there.
    if (m_mnemonics) return *m_mnemonics;
    if (!m_unsavedMnemonics) m_unsavedMnemonics = std::make_unique<QSMnemonics>();
    return *m_unsavedMnemonics;
}

TDAbbreviationMatcher& TDLibrary::p_abbreviationMatcher() {
    // Called before the matcher check so that a new matcher is always given an existing memory.
    QSMnemonics& memory = mnemonics();
    if (!m_abbreviationMatcher) {
        m_abbreviationMatcher = std::make_unique<TDAbbreviationMatcher>(memory);
    } else {
        // The manager may have handed over another memory since the last ranking.
        m_abbreviationMatcher->setMnemonics(memory);
    }
    return *m_abbreviationMatcher;
}
