/*
 * Builds and runs a dark command bar: one container holding a strip of task buttons with a title
 * filter field, plus several help strips of key guides, with only one strip shown at a time.
 * makeView creates every strip once, and the public methods call view() before they touch a strip.
 * Button clicks and leftover keys both reach the tasks controller through Task menu items looked
 * up by action name. Button states come from the controller's validation of those items,
 * recomputed one event-loop turn after a selection change. When the container is resized, every
 * strip is refitted and the shown one is laid out again.
 */
#include "app/gui/hints_command_view_controller.h"

#include "app/gui/dark_button.h"
#include "controls/gui/dark_search_field.h"
#include "foundation/gui/tooltip_shortcut.h"
#include "taskviews/task_menus.h"
#include "taskviews/tasks_controller.h"

#include <QKeySequence>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

// Sets the container's starting height, and the help strips use it to centre their key label
// vertically, whatever the container's actual height.
constexpr int kBarHeight = 38;
constexpr int kMargin = 8;
constexpr int kButtonGap = 6;
constexpr int kButtonHeight = 20;
constexpr int kSearchFieldWidth = 128;
// A button this close to the search field gives way.
constexpr int kSearchFieldClearance = 6;

// One entry per main button. kButtons must stay in the order of the Button enum, because m_buttons
// is indexed by that enum and performKeyEquivalent maps an index in m_buttons back to kButtons.
struct ButtonEntry {
    const char* title;
    const char* action;
    // The key shown; the Task menu's own when empty.
    QKeyCombination key;
    // What a screen reader calls it, when its title would sound like another control of the window.
    const char* spokenName = nullptr;
};

// Only Edit carries its own key (Tab). Every other entry leaves the key unknown, so it takes the
// Task menu's shortcut for its action, if that item has one.
const ButtonEntry kButtons[] = {
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Complete"), "toggleCompleted", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Cancel"), "toggleCanceled", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Begin Timing"), "beginTiming", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Start Today"), "toggleStartToday", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Tag"), "tag", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Edit"), "edit", QKeyCombination(Qt::Key_Tab)},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Estimate"),
     "editEstimate",
     {},
     QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Edit Estimate")},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "File Task"), "showFileToGroupWindow", {}},
    {QT_TRANSLATE_NOOP("TDHintsCommandViewController", "Archive"), "hideCompletedTasks", {}},
};

// Plain text format keeps the help strings from being read as rich text. Every help label starts
// light grey at 11 px.
QLabel* helpLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    label->setPalette(colors);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TDHintsCommandViewController::TDHintsCommandViewController(QObject* parent)
    : TDCommandViewController(parent) {
}

// Clearing the delegate stops a surviving container from calling back into this object once it is
// destroyed.
TDHintsCommandViewController::~TDHintsCommandViewController() {
    disconnect(m_selectionConnection);
    // The container may outlive its controller in the bar's widgets.
    if (m_container) m_container->setDelegate(nullptr);
}

// The old selection connection is dropped before the base setter runs. An update is scheduled even
// for a null controller, and with no controller it disables every validated button.
void TDHintsCommandViewController::setTasksController(TDTasksController* controller) {
    if (controller == tasksController()) return;
    disconnect(m_selectionConnection);
    TDCommandViewController::setTasksController(controller);
    if (controller)
        m_selectionConnection = connect(controller, &TDTasksController::selectionChanged, this,
                                        &TDHintsCommandViewController::p_scheduleButtonStateUpdate);
    p_scheduleButtonStateUpdate();
}

// The 600-wide starting size is only a placeholder until the container is given its real frame.
QWidget* TDHintsCommandViewController::makeView() {
    auto* container = new TDHintsContainerView;
    container->resize(600, kBarHeight);
    m_container = container;
    p_makeMainButtons(container);
    m_titleHelpView = p_makeHelpStrip(container,
                                      tr("\u21A9 Done    Ctrl+\u21A9 New Task Below    \u21E7\u21A9 New "
                                         "Child Task    tab Next Column    esc Cancel"),
                                      tr("Type / before a word to tag the task, @ for a context"));
    // This relies on p_makeHelpStrip creating the key label before the message label. value()
    // yields null if a label is absent.
    const QList<QLabel*> titleLabels = m_titleHelpView->findChildren<QLabel*>();
    m_titleKeyGuideField = titleLabels.value(0);
    m_titleMessageField = titleLabels.value(1);
    m_noteHelpView = p_makeHelpStrip(
        container, tr("Text, links and dropped files go into the note    esc or a click outside Done"));
    m_dateHelpView = p_makeHelpStrip(
        container, tr("Type a date as you would say it: \u201Ctomorrow\u201D, \u201Cnext friday\u201D, "
                      "\u201Cin 3 days\u201D, \u201Cdec 24\u201D    \u21A9 Done    esc Cancel"));
    m_estimateHelpView = p_makeHelpStrip(container, tr("Type a duration: \u201C45m\u201D, \u201C1.5h\u201D, "
                                                       "\u201C1w 2d\u201D    \u21A9 Done    esc Cancel"));
    m_unreadDateHelpView = p_makeHelpStrip(
        container,
        tr("Not a date yet: try \u201Ctomorrow\u201D, \u201Cnext friday\u201D, \u201Cin 3 days\u201D, "
           "\u201Cdec 24\u201D    esc Cancel"));
    m_unreadEstimateHelpView = p_makeHelpStrip(
        container,
        tr("Not a duration yet: try \u201C45m\u201D, \u201C1.5h\u201D, \u201C1w 2d\u201D    esc Cancel"));
    // Every strip fills the container and all except the main buttons start hidden, so the bar
    // opens on the buttons.
    for (QWidget* strip : p_strips()) {
        strip->setGeometry(container->rect());
        if (strip != m_mainButtonsView) strip->hide();
    }
    // Once the container has this delegate, its frame changes reach commandsViewDidChangeFrame.
    container->setDelegate(this);
    p_layoutShownStrip();
    return container;
}

// Every direct child of the container is a strip, so resizing all of them covers the same set as
// p_strips.
void TDHintsCommandViewController::commandsViewDidChangeFrame(TDHintsContainerView* view) {
    for (QWidget* strip : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        strip->setGeometry(view->rect());
    p_layoutShownStrip();
}

// The Task menu template supplies the tooltip title and the fallback shortcut for each button.
void TDHintsCommandViewController::p_makeMainButtons(QWidget* container) {
    m_mainButtonsView = new QWidget(container);
    TDTaskMenu menu = TDTaskMenuTemplate();
    for (const ButtonEntry& entry : kButtons) {
        auto* button = new TDDarkButton(m_mainButtonsView);
        const QString action = QLatin1String(entry.action);
        button->setText(tr(entry.title));
        if (entry.spokenName) button->setAccessibleName(tr(entry.spokenName));
        QKeyCombination key = entry.key;
        if (const TDTaskMenuItem* item = menu.itemWithAction(action)) {
            // A multi-key shortcut contributes only its first key. If the item's title were "Tag"
            // and its key spelled as "X", the tooltip would read "Tag (X)".
            if (key.key() == Qt::Key_unknown && !item->shortcut.isEmpty())
                key = QKeySequence(item->shortcut, QKeySequence::PortableText)[0];
            // The face shows the key in glyphs; the tip spells it out.
            const QString spelled = TDShortcutLabel(key);
            button->setToolTip(spelled.isEmpty() ? item->title
                                                 : item->title + QStringLiteral(" (%1)").arg(spelled));
        }
        button->setKeyEquivalent(key);
        button->resize(button->compactSize().width(), kButtonHeight);
        // The action is captured by value, so a click later looks up the menu item by name again.
        connect(button, &QAbstractButton::clicked, this, [this, action] { p_perform(action); });
        m_buttons.append(button);
    }
    m_searchField = new TDDarkSearchField(m_mainButtonsView);
    m_searchField->setPlaceholderText(tr("Filter by Title"));
    m_searchField->setAccessibleName(tr("Filter by Title"));
    // The filter is pushed only when it differs from the controller's current string, which avoids
    // a redundant set.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (tasksController() && tasksController()->titleFilterString() != text)
            tasksController()->setTitleFilterString(text);
    });
    // The stored states are all false until updateButtonState runs, so the validated buttons start
    // disabled. Edit, Estimate and Archive are never changed here.
    p_applyButtonStates();
}

// Only the key label is positioned here. The optional message label is just sized, and only
// p_layoutTitleHelp places one, for the title strip.
QWidget* TDHintsCommandViewController::p_makeHelpStrip(QWidget* container, const QString& keys,
                                                       const QString& message) {
    auto* strip = new QWidget(container);
    QLabel* keyLabel = helpLabel(keys, strip);
    keyLabel->adjustSize();
    keyLabel->move(kMargin + 4, (kBarHeight - keyLabel->height()) / 2);
    if (!message.isEmpty()) {
        QLabel* messageLabel = helpLabel(message, strip);
        QPalette colors = messageLabel->palette();
        colors.setColor(QPalette::WindowText, QColor::fromRgbF(0.7f, 0.7f, 0.7f));
        messageLabel->setPalette(colors);
        messageLabel->adjustSize();
    }
    return strip;
}

void TDHintsCommandViewController::showMainButtons() {
    p_showStrip(mainButtonsView());
}

void TDHintsCommandViewController::showTitleHelp() {
    view();
    p_showStrip(m_titleHelpView);
}

void TDHintsCommandViewController::showNoteHelp() {
    view();
    p_showStrip(m_noteHelpView);
}

void TDHintsCommandViewController::showDateHelp() {
    view();
    p_showStrip(m_dateHelpView);
}

void TDHintsCommandViewController::showEstimateHelp() {
    view();
    p_showStrip(m_estimateHelpView);
}

void TDHintsCommandViewController::showUnreadDateHelp() {
    view();
    p_showStrip(m_unreadDateHelpView);
}

void TDHintsCommandViewController::showUnreadEstimateHelp() {
    view();
    p_showStrip(m_unreadEstimateHelpView);
}

QList<QWidget*> TDHintsCommandViewController::p_strips() const {
    return {m_mainButtonsView,  m_titleHelpView,      m_noteHelpView,          m_dateHelpView,
            m_estimateHelpView, m_unreadDateHelpView, m_unreadEstimateHelpView};
}

// Asking for a strip that is already visible returns early. Otherwise the strip's geometry is
// refreshed before showing it, since it may have been hidden through a resize.
void TDHintsCommandViewController::p_showStrip(QWidget* strip) {
    if (!strip->isHidden()) return;
    for (QWidget* other : p_strips())
        if (other != strip) other->hide();
    strip->setGeometry(m_container->rect());
    strip->show();
    p_layoutShownStrip();
}

// Null strips, which exist before the view is made, are skipped, so this returns null if no strip
// has been created yet.
QWidget* TDHintsCommandViewController::shownStrip() const {
    for (QWidget* strip : p_strips())
        if (strip && !strip->isHidden()) return strip;
    return nullptr;
}

QWidget* TDHintsCommandViewController::mainButtonsView() {
    view();
    return m_mainButtonsView;
}

QLineEdit* TDHintsCommandViewController::searchField() {
    view();
    return m_searchField;
}

// value() returns null for an index beyond the buttons created.
TDDarkButton* TDHintsCommandViewController::button(Button which) {
    view();
    return m_buttons.value(which);
}

// The main buttons are shown first, so the filter field is visible before it takes focus.
void TDHintsCommandViewController::filterByTitle() {
    showMainButtons();
    searchField()->setFocus(Qt::ShortcutFocusReason);
}

// Only the first visible, enabled button with this key is tried. If its command does not validate,
// the method returns false without looking at later buttons. Buttons that gave way are hidden, so
// they never take a key.
bool TDHintsCommandViewController::performKeyEquivalent(QKeyCombination key) {
    TDTasksController* controller = tasksController();
    if (!controller) return false;
    TDTaskMenu menu = TDTaskMenuTemplate();
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        TDDarkButton* button = m_buttons.at(index);
        if (button->keyEquivalent() != key || !button->isVisible() || !button->isEnabled()) continue;
        const TDTaskMenuItem* item = menu.itemWithAction(QLatin1String(kButtons[index].action));
        if (!item || !controller->validateMenuItem(*item)) return false;
        button->click();
        return true;
    }
    return false;
}

// Only the main buttons and the title strip depend on width; the other strips keep the layout they
// were built with.
void TDHintsCommandViewController::p_layoutShownStrip() {
    QWidget* shown = shownStrip();
    if (shown == m_mainButtonsView)
        p_layoutMainButtons();
    else if (shown == m_titleHelpView)
        p_layoutTitleHelp();
}

// Archive is pinned to the right edge, the search field sits just left of it, and the other
// buttons run left to right. For example, at width 600 with a 60-wide Archive, Archive lands at x
// 532 and the field at 532 - 6 - 128 = 398. A button ending at 395 then hides, because 395 + 6 >
// 398.
void TDHintsCommandViewController::p_layoutMainButtons() {
    const QRect bounds = m_mainButtonsView->rect();
    TDDarkButton* archive = m_buttons.at(Archive);
    archive->move(bounds.width() - kMargin - archive->width(), (bounds.height() - kButtonHeight) / 2);
    const QSize fieldSize(kSearchFieldWidth, m_searchField->sizeHint().height());
    m_searchField->setGeometry(QRect(
        QPoint(archive->x() - kButtonGap - fieldSize.width(), (bounds.height() - fieldSize.height()) / 2),
        fieldSize));
    // Task buttons that would run into the search field give way, from the right.
    int x = kMargin;
    for (TDDarkButton* button : m_buttons) {
        if (button == archive) continue;
        button->move(x, (bounds.height() - kButtonHeight) / 2);
        x += button->width() + kButtonGap;
        // A hidden button still advances x, so once one button gives way every later button does
        // too.
        button->setHidden(button->x() + button->width() + kSearchFieldClearance > m_searchField->x());
    }
}

void TDHintsCommandViewController::p_layoutTitleHelp() {
    const QRect bounds = m_titleHelpView->rect();
    // The message is right-aligned with the same 4-pixel inset as the key label's left edge. It
    // hides whenever it would overlap the key guide.
    m_titleMessageField->move(bounds.width() - kMargin - 4 - m_titleMessageField->width(),
                              (bounds.height() - m_titleMessageField->height()) / 2);
    m_titleMessageField->setHidden(
        m_titleMessageField->geometry().intersects(m_titleKeyGuideField->geometry()));
}

// Nothing happens if there is no controller or no menu item matches the action.
void TDHintsCommandViewController::p_perform(const QString& action) {
    TDTasksController* controller = tasksController();
    if (!controller) return;
    TDTaskMenu menu = TDTaskMenuTemplate();
    if (const TDTaskMenuItem* item = menu.itemWithAction(action)) controller->perform(*item);
}

// The flag merges several selection changes in one turn into a single update.
void TDHintsCommandViewController::p_scheduleButtonStateUpdate() {
    // The selection settles within the event that changed it; the buttons follow on the next turn.
    if (m_updateScheduled) return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        updateButtonState();
    });
}

// Validation is false without a controller or a matching menu item. Edit, Estimate and Archive are
// not computed here, so their enabled state is left as it is.
void TDHintsCommandViewController::updateButtonState() {
    TDTasksController* controller = tasksController();
    TDTaskMenu menu = TDTaskMenuTemplate();
    const auto validated = [&](const char* action) {
        const TDTaskMenuItem* item = menu.itemWithAction(QLatin1String(action));
        return controller && item && controller->validateMenuItem(*item);
    };
    m_completeButtonEnabled = validated("toggleCompleted");
    m_cancelButtonEnabled = validated("toggleCanceled");
    m_beginButtonEnabled = validated("beginTiming");
    m_todayButtonEnabled = validated("toggleStartToday");
    m_tagButtonEnabled = validated("tag");
    m_fileButtonEnabled = validated("showFileToGroupWindow");
    p_applyButtonStates();
    // Emitted after every recompute, even when nothing changed, to serve all six properties'
    // notifications.
    Q_EMIT buttonStateChanged();
}

// Before the buttons exist, the states are only stored; p_makeMainButtons applies them once the
// buttons are created.
void TDHintsCommandViewController::p_applyButtonStates() {
    if (m_buttons.isEmpty()) return;
    m_buttons.at(Complete)->setEnabled(m_completeButtonEnabled);
    m_buttons.at(Cancel)->setEnabled(m_cancelButtonEnabled);
    m_buttons.at(BeginTiming)->setEnabled(m_beginButtonEnabled);
    m_buttons.at(StartToday)->setEnabled(m_todayButtonEnabled);
    m_buttons.at(Tag)->setEnabled(m_tagButtonEnabled);
    m_buttons.at(FileTask)->setEnabled(m_fileButtonEnabled);
}
