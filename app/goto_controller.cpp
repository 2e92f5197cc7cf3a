/*
 * Runs go-to over the source list and the tasks view. Each keystroke picks tags or folders mode,
 * finds the matching tags or groups, highlights and reveals them, and selects the best one. The
 * first keystroke of an opening saves the group shown, its view options, and the source list's
 * mode and visibility; open folders are saved once per mode in a two-slot array. done() restores
 * only the open folders, keeping the selection in view, stores the mnemonic and closes. cancel()
 * and windowClosesGoto() restore everything saved, and m_canceled makes both happen once per
 * opening and makes completions ignore the field being emptied afterwards.
 */
#include "app/goto_controller.h"

#include "app/groups_controller.h"
#include "foundation/utilities.h"
#include "language/title_parser.h"
#include "model/group.h"
#include "model/library.h"
#include "model/tag.h"
#include "taskviews/tasks_controller.h"

#include <functional>

namespace {

// In tag mode, tags are named by their editing string; everything else, including non-tags in tag
// mode, by its title.
QString displayName(TDGroup* group, bool tagMode) {
    if (tagMode)
        if (auto* tag = dynamic_cast<TDTag*>(group)) return tag->editingString();
    return group->title();
}

}  // namespace

TDGotoController::TDGotoController(TDGroupsController& groups, TDTasksController& tasks, QObject* parent)
    : QObject(parent), m_groups(groups), m_tasks(tasks) {
}

TDGotoController::~TDGotoController() = default;

bool TDGotoController::p_tagMode() const {
    return m_groups.mode() == TDSourceListModel::TagsMode;
}

QStringList TDGotoController::completionsForString(const QString& typed, bool composing) {
    // Emptying the field after done or cancel is no keystroke.
    if (m_canceled) return {};
    // Emptying the field re-arms the beep.
    if (typed.isEmpty()) m_beepedOnNoMatch = false;
    // Saved only on the first keystroke of an opening; p_cleanup clears m_hasSavedState, so the
    // next opening saves afresh.
    if (!m_hasSavedState) {
        m_hasSavedState = true;
        m_savedGroup = m_tasks.group();
        m_savedGroupViewOptions = m_tasks.tabViewOptions();
        m_savedSourceListMode = m_groups.mode();
        m_sourceListWasHidden = m_window && m_window->isSourceListHidden();
        // The matches show in the source list; done or cancel hides it again.
        if (m_sourceListWasHidden) m_window->toggleSourceList();
    }
    // Captures the current mode's open folders before anything is revealed. A slot already filled
    // keeps its first capture, so folders opened by earlier keystrokes aren't saved.
    p_saveExpandedState();

    // Tag mode applies when the text starts like a tag or is a token editing string, or when the
    // field is empty and the source list was in tag mode before the first keystroke. For example,
    // erasing the field back to empty from tags returns to tags mode.
    const bool wantsTags = TDTitleParser::hasTagPrefix(typed) || TDTitleParser::isTokenEditingString(typed) ||
                           (typed.isEmpty() && m_savedSourceListMode == TDSourceListModel::TagsMode);
    const TDSourceListModel::Mode wantedMode =
        wantsTags ? TDSourceListModel::TagsMode : TDSourceListModel::FoldersMode;
    // On a mode change, the folders of the mode being left are put back first. Then the new mode's
    // folders are captured, before reveals open any.
    if (m_groups.mode() != wantedMode) {
        p_restoreExpandedState(false);
        m_groups.setMode(wantedMode);
        p_saveExpandedState();
    }

    m_searchString = typed.trimmed();
    QList<TDGroup*> matches;
    if (TDLibrary* library = m_groups.library()) {
        if (wantsTags) {
            for (TDTag* tag : library->tagsMatchingAbbreviation(m_searchString)) matches.append(tag);
        } else {
            matches = library->goToGroupsMatchingAbbreviation(m_searchString);
        }
    }
    // done() stores a mnemonic only when the last keystroke found a match.
    m_foundMatch = !matches.isEmpty();

    if (m_foundMatch) {
        m_groups.highlightGroups(matches);
        for (TDGroup* group : matches) m_groups.revealGroup(group);
        // Selecting is skipped when the best match is already the group shown.
        if (m_tasks.group() != matches.first()) m_groups.selectGroup(matches.first(), false);
        // Selecting a tag may have switched the mode; the matches stay those of the wanted one.
        m_beepedOnNoMatch = false;
    } else {
        m_groups.highlightGroups({});
        // Beeps once per run of misses, never for empty text, for "/" alone, or while an input
        // method composes.
        if (!m_beepedOnNoMatch && !m_searchString.isEmpty() && m_searchString != QStringLiteral("/") &&
            !composing) {
            playBeep();
            m_beepedOnNoMatch = true;
        }
    }
    p_updateInfo(m_searchString);

    QStringList names;
    for (TDGroup* group : matches) names.append(displayName(group, wantsTags));
    return names;
}

void TDGotoController::p_updateInfo(const QString& text) {
    // The overlay stays on the tasks view for as long as the user is typing; p_cleanup turns it
    // off.
    p_setOverlay(true);
    const qsizetype found = m_groups.highlightedGroups().size();
    if (text.isEmpty()) {
        m_infoHidden = true;
        m_arrowsEnabled = false;
    } else {
        m_infoHidden = false;
        // Example: three highlighted groups give "3 found" and enable the arrows; a single one
        // gives "1 found" and disables them.
        m_infoText = found > 0 ? tr("%1 found").arg(found) : tr("Not found");
        m_arrowsEnabled = found > 1;
    }
    Q_EMIT infoChanged();
}

QList<TDGroup*> TDGotoController::p_highlightedRowsInOrder() const {
    const TDSourceListModel& model = *m_groups.model();
    const QList<TDGroup*> highlighted = m_groups.highlightedGroups();
    QList<TDGroup*> rows;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            TDGroup* group = model.groupForIndex(index);
            if (group && highlighted.contains(group)) rows.append(group);
            if (model.isExpanded(index)) walk(index);
        }
    };
    walk({});
    return rows;
}

QString TDGotoController::cycleThroughMatches(bool up) {
    const QList<TDGroup*> rows = p_highlightedRowsInOrder();
    // With nothing highlighted, the selection is left alone and the answer is empty.
    if (rows.isEmpty()) return {};
    // The selected group's place among all shown rows decides which highlighted one is nearest.
    const TDSourceListModel& model = *m_groups.model();
    QList<TDGroup*> shown;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            shown.append(model.groupForIndex(index));
            if (model.isExpanded(index)) walk(index);
        }
    };
    walk({});
    // A selected group that isn't shown gives -1: down then takes the first highlighted row, and
    // up wraps to the last.
    const qsizetype selected = shown.indexOf(m_groups.selectedGroup());
    TDGroup* next = nullptr;
    if (up) {
        // Example: highlighted rows at shown positions 1, 4 and 7 with the selection on 4 give 1
        // for up and 7 for down; with the selection on 7, down wraps to 1.
        for (qsizetype i = rows.size() - 1; i >= 0 && !next; --i)
            if (shown.indexOf(rows[i]) < selected) next = rows[i];
        if (!next) next = rows.last();
    } else {
        for (qsizetype i = 0; i < rows.size() && !next; ++i)
            if (shown.indexOf(rows[i]) > selected) next = rows[i];
        if (!next) next = rows.first();
    }
    m_groups.selectGroup(next, false);
    p_updateInfo(m_searchString);
    // The name uses the mode the source list is in now.
    return displayName(next, p_tagMode());
}

// --- Open folders per mode

void TDGotoController::p_saveExpandedState() {
    // Slot 0 holds folders mode and slot 1 tags mode; each keeps only its first capture of the
    // opening.
    std::optional<QStringList>& slot = m_expandedState[p_tagMode() ? 1 : 0];
    if (!slot) slot = m_groups.model()->expandedState();
}

void TDGotoController::p_restoreExpandedState(bool keepingSelection) {
    const std::optional<QStringList>& slot = m_expandedState[p_tagMode() ? 1 : 0];
    if (!slot) return;
    TDGroup* selected = m_groups.selectedGroup();
    m_groups.model()->setExpandedState(*slot);
    // The chosen row may lie under a folder that was closed: it stays in view.
    if (keepingSelection && selected) m_groups.revealGroup(selected);
}

// --- Opening and closing

void TDGotoController::viewDidOpen() {
    m_open = true;
    // A new opening clears the cancel flag, so keystrokes count again.
    m_canceled = false;
    m_arrowsEnabled = false;
    m_infoHidden = true;
    Q_EMIT infoChanged();
}

void TDGotoController::viewDidClose() {
    m_open = false;
}

void TDGotoController::done() {
    // Ignored when go-to isn't open or was already canceled.
    if (!m_open || m_canceled) return;
    p_restoreExpandedState(true);
    if (!m_searchString.isEmpty() && m_foundMatch)
        if (TDLibrary* library = m_groups.library()) library->addMnemonic(m_searchString, m_tasks.group());
    // Read before p_cleanup clears it.
    const bool wasHidden = m_sourceListWasHidden;
    p_cleanup();
    if (wasHidden && m_window && !m_window->isSourceListHidden()) m_window->toggleSourceList();
    // The window's close cancels; with the state cleaned up that only empties the field.
    if (m_window) m_window->closeGotoView();
    // The group kept is added to the history after go-to closes.
    m_groups.addCurrentGroupToHistory();
}

void TDGotoController::cancel() {
    p_cancel(true);
}

void TDGotoController::p_cancel(bool askWindow) {
    // Once per opening: the window's close after a user cancel, or after done, only reaches here
    // again.
    if (m_canceled) return;
    m_canceled = true;
    // Restores before p_cleanup, which throws away the saved state.
    p_restoreSourceListState();
    p_cleanup();
    Q_EMIT clearSearchField();
    // askWindow is false when the window itself is closing go-to, so no close is asked for in
    // return.
    if (askWindow && m_window) m_window->closeGotoView();
}

void TDGotoController::windowWillClose() {
    // Restores the source list only, without cleaning up or marking go-to as canceled.
    if (m_open) p_restoreSourceListState();
}

void TDGotoController::p_restoreSourceListState() {
    p_restoreExpandedState(false);
    // Without a first keystroke there is nothing else to put back.
    if (!m_hasSavedState) return;
    if (m_savedSourceListMode) m_groups.setMode(*m_savedSourceListMode);
    if (m_savedGroup) m_groups.selectGroup(m_savedGroup, false);
    m_tasks.setViewOptions(m_savedGroupViewOptions);
    if (m_sourceListWasHidden && m_window && !m_window->isSourceListHidden()) m_window->toggleSourceList();
}

void TDGotoController::p_cleanup() {
    m_infoHidden = true;
    m_groups.highlightGroups({});
    m_hasSavedState = false;
    m_savedGroup = nullptr;
    m_savedGroupViewOptions.clear();
    m_savedSourceListMode.reset();
    m_sourceListWasHidden = false;
    m_expandedState[0].reset();
    m_expandedState[1].reset();
    p_setOverlay(false);
    m_foundMatch = false;
    Q_EMIT infoChanged();
}

void TDGotoController::p_setOverlay(bool drawsOverlay) {
    // The tasks controller is called only when the state actually changes.
    if (m_tasks.drawsOverlay() != drawsOverlay) m_tasks.setDrawOverlayForGoto(drawsOverlay);
}
