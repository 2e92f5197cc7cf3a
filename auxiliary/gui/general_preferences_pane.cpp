/*
 * Builds the general preferences page once and ties each control to a user-defaults key. bind
 * makes the link both ways. A control's change writes the key only when the value differs, and a
 * valueChanged for that key puts the stored value back into the control, so changes made
 * elsewhere, such as a reset, show at once. The indexing box is wired by hand because changing it
 * asks for a relaunch. The reset button confirms through the context's prompter before resetting
 * and reporting the returned shortcut identifiers.
 */
#include "auxiliary/gui/general_preferences_pane.h"

#include "auxiliary/preferences_reset.h"
#include "foundation/alert.h"
#include "foundation/localized_string.h"
#include "platform/defaults/user_defaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each control writes its setting and follows it; `show` puts the stored value into the control.
template <typename Control, typename Signal>
void bind(Control* control, platform::UserDefaults& defaults, const QString& key, Signal changed,
          std::function<void()> show, std::function<QVariant()> read) {
    // Filled before the change signal is connected, so this first fill cannot write the key back.
    show();
    // defaults is held by reference, so it must outlive the control. The comparison skips the
    // write when show has just set the control to the stored value, which stops a write and
    // valueChanged loop.
    QObject::connect(control, changed, control, [&defaults, key, read] {
        if (defaults.value(key) != read()) defaults.setValue(key, read());
    });
    // The control is the context object, so the connection ends when the control is destroyed.
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, control,
                     [key, show](const QString& changedKey) {
                         if (changedKey == key) show();
                     });
}

QCheckBox* checkBox(QWidget* parent, platform::UserDefaults& defaults, const QString& key,
                    const QString& title) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(key);
    bind(
        box, defaults, key, &QCheckBox::toggled,
        [box, &defaults, key] { box->setChecked(defaults.boolean(key)); },
        [box] { return QVariant(box->isChecked()); });
    return box;
}

}  // namespace

TDGeneralPreferencesController::TDGeneralPreferencesController(TDPreferencesContext context)
    : m_context(std::move(context)) {
}

TDGeneralPreferencesController::~TDGeneralPreferencesController() = default;

QString TDGeneralPreferencesController::helpAnchor() const {
    return QStringLiteral("prefs_general");
}

QWidget* TDGeneralPreferencesController::view() {
    // m_view keeps the page, and later calls return the same widget.
    if (m_view) return m_view.get();
    m_view = std::make_unique<QWidget>();
    QWidget* view = m_view.get();
    platform::UserDefaults& defaults = m_context.defaults;
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QString badgeKey = QStringLiteral("dockBadgeMode");
    auto* badge = new QComboBox(view);
    badge->setObjectName(badgeKey);
    badge->addItem(TDLocalizedString("No count"), 0);
    badge->addItem(TDLocalizedString("Tasks of Today"), 1);
    badge->addItem(TDLocalizedString("Tasks of Today and the Inbox"), 2);
    bind(
        badge, defaults, badgeKey, &QComboBox::currentIndexChanged,
        [badge, &defaults, badgeKey] {
            // A stored value with no matching item, say 7, makes findData return -1, which qMax
            // turns into the first item.
            badge->setCurrentIndex(qMax(0, badge->findData(defaults.integer(badgeKey))));
        },
        [badge] { return badge->currentData(); });
    // The row's label is the pop-up's buddy: a screen reader reads it, not the choice it shows.
    form->addRow(TDLocalizedString("Launcher badge:"), badge);

    form->addRow(TDLocalizedString("Title:"),
                 checkBox(view, defaults, QStringLiteral("predictTags"),
                          TDLocalizedString("Suggest tags while typing a title")));
    form->addRow(TDLocalizedString("Notes:"), checkBox(view, defaults, QStringLiteral("expandNotes"),
                                                       TDLocalizedString("Show every task's notes")));
    // No label: the spelling box sits under the Notes row as a second option of that row.
    form->addRow(QString(), checkBox(view, defaults, QStringLiteral("checkSpellingContinuously"),
                                     TDLocalizedString("Check spelling while typing")));
    form->addRow(TDLocalizedString("Cards:"), checkBox(view, defaults, QStringLiteral("cardAnimationEnabled"),
                                                       TDLocalizedString("Animate cards")));
    form->addRow(TDLocalizedString("Tabs:"),
                 checkBox(view, defaults, QStringLiteral("commandWClosesTab"),
                          TDLocalizedString("Ctrl+W closes the tab, Ctrl+Shift+W the window")));

    // Followed by the library as it opens, so a change waits for a relaunch.
    const QString indexingKey = QStringLiteral("spotlightIndexingEnabled");
    auto* indexing = new QCheckBox(TDLocalizedString("Index tasks for desktop search"), view);
    indexing->setObjectName(QStringLiteral("spotlightIndexingCheckbox"));
    // Nothing on this desktop reads search records, and Ordello writes none yet: the box says so.
    indexing->setAccessibleName(TDLocalizedString("Index tasks for desktop search (no records written yet)"));
    indexing->setToolTip(TDLocalizedString(
        "Ordello writes no search records on this desktop yet. The setting is kept and takes effect at the "
        "next start."));
    // Filled directly rather than through bind, because its change must go through
    // toggleSpotlightIndexing and the relaunch prompt.
    indexing->setChecked(defaults.boolean(indexingKey));
    // clicked, not toggled: setChecked from the valueChanged handler below does not emit clicked,
    // so only a person's click prompts.
    QObject::connect(indexing, &QCheckBox::clicked, view, [this] { toggleSpotlightIndexing(); });
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, indexing,
                     [indexing, &defaults, indexingKey](const QString& changedKey) {
                         if (changedKey == indexingKey) indexing->setChecked(defaults.boolean(indexingKey));
                     });
    form->addRow(TDLocalizedString("Search:"), indexing);

    const QString delayKey = QStringLiteral("balloonPopUpDelay");
    auto* delay = new QDoubleSpinBox(view);
    delay->setObjectName(delayKey);
    // A stored delay above 2, say 3.5, is clamped by the spin box and shown as 2.00.
    delay->setRange(0.0, 2.0);
    delay->setSingleStep(0.05);
    delay->setDecimals(2);
    delay->setSuffix(TDLocalizedString(" s"));
    bind(
        delay, defaults, delayKey, &QDoubleSpinBox::valueChanged,
        [delay, &defaults, delayKey] { delay->setValue(defaults.real(delayKey)); },
        [delay] { return QVariant(delay->value()); });
    form->addRow(TDLocalizedString("Completion pop-up after:"), delay);

    auto* reset = new QPushButton(TDLocalizedString("Reset Preferences…"), view);
    reset->setObjectName(QStringLiteral("resetPreferences"));
    QObject::connect(reset, &QPushButton::clicked, view, [this] { resetPreferences(); });
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(reset);

    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 8);
    layout->addLayout(form);
    layout->addSpacing(16);
    layout->addLayout(resetRow);
    layout->addStretch(1);
    return view;
}

void TDGeneralPreferencesController::resetPreferences() {
    TDAlert alert;
    alert.messageText = TDLocalizedString("Reset preferences?");
    alert.informativeText = TDLocalizedString("This will reset all your preferences, including the tabs.");
    alert.buttons = {TDLocalizedString("Reset"), TDLocalizedString("Cancel")};
    // Button 0 is Reset; any other answer, Cancel included, returns with nothing changed.
    if (m_context.prompter.runModal(alert) != 0) return;
    const QStringList shortcuts =
        TDResetPreferences(m_context.defaults, m_context.manager, m_context.clearApplicationOptions);
    if (m_context.shortcutDidChange)
        for (const QString& identifier : shortcuts) m_context.shortcutDidChange(identifier);
}

void TDGeneralPreferencesController::toggleSpotlightIndexing() {
    // Found by the object name set in view; this runs only from the box's click, so m_view exists
    // by then.
    auto* indexing = m_view->findChild<QCheckBox*>(QStringLiteral("spotlightIndexingCheckbox"));
    // Written before the prompt, so choosing Later still keeps the new value for the next start.
    m_context.defaults.setValue(QStringLiteral("spotlightIndexingEnabled"), indexing->isChecked());
    TDAlert alert;
    alert.messageText = TDLocalizedString("Relaunch required");
    alert.informativeText =
        TDLocalizedString("You must relaunch Ordello for the new setting to take effect.");
    alert.buttons = {TDLocalizedString("Relaunch"), TDLocalizedString("Later")};
    // Button 0 is Relaunch.
    if (m_context.prompter.runModal(alert) == 0) relaunchApplication();
}

void TDGeneralPreferencesController::relaunchApplication() {
    // relaunch is optional in the context; without it, choosing to relaunch does nothing.
    if (m_context.relaunch) m_context.relaunch();
}
