#pragma once

#include "app/command_bar_state.h"
#include "controls/gui/split_view.h"

#include <QObject>

#include <memory>

class QLineEdit;
class TDCommandBarSubmenuView;
class TDCommandViewController;
class TDGotoViewController;
class TDGotoWindow;
class TDHintsCommandViewController;
class TDMainWindowModel;
class TDTagFilterViewController;
class TDTasksViewController;
class TDTasksWindow;

// The command bar of the main window: a pane under the task list that the bar's state opens and
// closes, showing the hints, the tag filter or go-to, whose controllers it makes on first need. It
// keeps the title filter fields showing the filter in force and the hints following what is edited.
class TDCommandBarHost final : public QObject, private TDCommandBarPresentation, private TDSplitViewDelegate {
    Q_OBJECT
public:
    // The pane is made under `parent` with the task list above it; the window deletes it before the pane.
    // The window and the model outlive it; the window attaches the bar's state to `presentation()` and
    // detaches it before the host goes.
    TDCommandBarHost(TDMainWindowModel& model, TDTasksWindow& window, TDGotoWindow& gotoWindow,
                     TDTasksViewController& tasks, QWidget* parent);
    ~TDCommandBarHost() override;

    TDCommandBarPresentation& presentation() { return *this; }
    // The task list above, the bar below.
    TDSplitView& splitView() const { return *m_split; }
    TDCommandBarSubmenuView& view() const { return *m_view; }
    TDHintsCommandViewController& hintsCommandViewController();
    TDTagFilterViewController& tagFilterController();
    TDGotoViewController& gotoViewController();

    // Puts the keyboard in the title filter field of the hints, or of the tag filter (opened first).
    void filterByTitle();
    bool isTitleFilterFieldFirstResponder() const;
    // The window's keyboard moved: go-to ends as done when the task list takes it, the hints follow it.
    void responderChanged(QWidget* responder);

private:
    // TDCommandBarPresentation
    void showCommand(TDCommandKind kind) override;
    void slideInCommand(TDCommandKind kind, TDCommandSlide from, bool push, bool animated) override;
    void slideBackTo(TDCommandKind uncovered, bool animated) override;
    void openBar(bool animated) override;
    void closeBar(bool animated) override;
    void focusInitialFirstResponder() override;
    // TDSplitViewDelegate
    bool canCollapseSubview(TDSplitView& splitView, int index) override;
    int constrainMinCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) override;
    int constrainMaxCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) override;
    void didCloseSubviewAfterCollapsing(TDSplitView& splitView, int index) override;
    void dividerDoubleClicked(TDSplitView& splitView, int dividerIndex) override;
    void didResize(TDSplitView& splitView, const QSize& oldSize) override;

    TDCommandViewController& p_commandController(TDCommandKind kind);
    void p_commandWillShow(TDCommandKind kind);
    void p_modeChanged();
    void p_showHintsForFocus();
    QLineEdit* p_titleFilterField() const;
    void p_attachTitleFilterField(QLineEdit* field);
    void p_showTitleFilter(const QString& text);
    bool p_animates(bool animated) const;

    TDMainWindowModel& m_model;
    TDCommandBarState& m_state;
    TDTasksWindow& m_window;
    TDGotoWindow& m_gotoWindow;
    TDTasksViewController& m_tasks;
    TDSplitView* m_split;
    TDCommandBarSubmenuView* m_view;
    // The command controllers outlive the bar's use of their views.
    std::unique_ptr<TDHintsCommandViewController> m_hints;
    std::unique_ptr<TDTagFilterViewController> m_tagFilter;
    std::unique_ptr<TDGotoViewController> m_gotoView;
};
