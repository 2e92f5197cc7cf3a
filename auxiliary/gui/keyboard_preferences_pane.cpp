/*
 * Builds the Shortcuts pane's view once: two shortcut recorders with a hint line under each or,
 * where the session cannot take keys from other programs, a list of commands to bind in the
 * desktop's settings. Each recorder's signals lead to p_recorded, which refuses a chord without a
 * modifier, writes an accepted or cleared chord to the user defaults and announces it through
 * shortcutDidChange. While a recorder records, suspendHotKeys lets the live hot keys go. Recorder
 * widgets exist only in the recorder layout, so code touching them first checks
 * hotKeysNeedDesktopSettings or a null edit.
 */
#include "auxiliary/gui/keyboard_preferences_pane.h"

#include "auxiliary/gui/shortcut_recorder.h"
#include "foundation/localized_string.h"
#include "platform/defaults/user_defaults.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TDKeyboardPreferencesController::TDKeyboardPreferencesController(TDPreferencesContext context)
    : m_context(std::move(context)) {
}

// In the desktop-commands layout no recorder is made and both edits stay null, so nothing is sent
// from here.
TDKeyboardPreferencesController::~TDKeyboardPreferencesController() {
    // A recorder that goes while recording must not leave the hot keys suspended.
    if (m_view && m_context.suspendHotKeys)
        for (const Recorder* recorder : {&m_quickEntry, &m_quickEntryContext})
            if (recorder->edit && recorder->edit->isRecording()) m_context.suspendHotKeys(false);
}

QString TDKeyboardPreferencesController::helpAnchor() const {
    return QStringLiteral("prefs_shortcuts");
}

// Built on the first call and kept; later calls return the same widget. The recorders sit on grid
// rows 0 and 2, each with its hint on the row below (1 and 3).
QWidget* TDKeyboardPreferencesController::view() {
    if (m_view) return m_view.get();
    m_view = std::make_unique<QWidget>();
    // No recorder is made in this mode, and setupPreferencePaneController returns early on the
    // same flag, so p_showStored never reaches a null edit.
    if (m_context.hotKeysNeedDesktopSettings) {
        p_showDesktopCommands();
        return m_view.get();
    }
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    p_addRecorder(m_quickEntry, TDLocalizedString("Quick Entry:"), *grid, 0);
    p_addRecorder(m_quickEntryContext, TDLocalizedString("Quick Entry with Context:"), *grid, 2);
    auto* explanation =
        new QLabel(TDLocalizedString("These shortcuts open quick entry from any program. With context, the "
                                     "new task starts with what the window in front shows."),
                   m_view.get());
    explanation->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_view.get());
    layout->setContentsMargins(20, 20, 20, 8);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(explanation);
    layout->addStretch(1);
    m_view->setMinimumWidth(480);
    // Fills the recorders from the stored records as the view is built;
    // setupPreferencePaneController does it again each time the pane is set up.
    p_showStored(m_quickEntry);
    p_showStored(m_quickEntryContext);
    return m_view.get();
}

void TDKeyboardPreferencesController::p_showDesktopCommands() {
    auto* explanation =
        new QLabel(TDLocalizedString("In this session Ordello cannot take a shortcut from other programs "
                                     "itself. Add these commands as custom shortcuts in your desktop's "
                                     "keyboard settings, with the keys you like:"),
                   m_view.get());
    explanation->setObjectName(QStringLiteral("DesktopShortcutsExplanation"));
    explanation->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The commands are only shown, never run from here; their titles reuse the recorders' labels.
    const std::pair<QString, QString> commands[] = {
        {TDLocalizedString("Quick Entry:"), QStringLiteral("ordello --quick-entry")},
        {TDLocalizedString("Quick Entry with Context:"), QStringLiteral("ordello --quick-entry-context")}};
    int row = 0;
    for (const auto& [title, command] : commands) {
        auto* shown = new QLabel(command, m_view.get());
        shown->setObjectName(QStringLiteral("DesktopShortcutCommand"));
        shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Selectable, so that it can be copied into the desktop's settings.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(new QLabel(title, m_view.get()), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        // row++ puts the next command on the next grid row: 0, then 1.
        grid->addWidget(shown, row++, 1);
    }
    auto* context = new QLabel(
        TDLocalizedString("With context, the new task starts with what the window in front shows."),
        m_view.get());
    context->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_view.get());
    layout->setContentsMargins(20, 20, 20, 8);
    layout->addWidget(explanation);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(context);
    layout->addStretch(1);
    m_view->setMinimumWidth(480);
}

// recorder is a member of this controller, so the lambdas below can keep a reference to it; the
// connections end with m_view, their context object.
void TDKeyboardPreferencesController::p_addRecorder(Recorder& recorder, const QString& title,
                                                    QGridLayout& grid, int row) {
    recorder.edit = new TDShortcutRecorder(m_view.get());
    recorder.edit->setObjectName(recorder.identifier);
    // The colon is dropped for the spoken and shown name: "Quick Entry:" gives "Quick Entry".
    recorder.edit->setAccessibleName(QString(title).remove(QLatin1Char(':')));
    auto* label = new QLabel(title, m_view.get());
    label->setBuddy(recorder.edit);
    recorder.edit->setLabel(QString(title).remove(QLatin1Char(':')));
    recorder.message = new QLabel(m_view.get());
    recorder.message->setObjectName(recorder.identifier + QStringLiteral("Message"));
    QFont small = recorder.message->font();
    // The hint text is drawn at nine tenths of the label's size, 10 pt becoming 9 pt.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    recorder.message->setFont(small);
    grid.addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid.addWidget(recorder.edit, row, 1);
    grid.addWidget(recorder.message, row + 1, 1);
    QObject::connect(recorder.edit, &TDShortcutRecorder::chordRecorded, m_view.get(),
                     [this, &recorder](QKeyCombination chord) {
                         p_recorded(recorder, TDShortcutRecord::fromKeyCombination(chord));
                     });
    // Clearing takes the same path as a chord, with an empty record, so a removal is stored and
    // announced too.
    QObject::connect(recorder.edit, &TDShortcutRecorder::cleared, m_view.get(),
                     [this, &recorder] { p_recorded(recorder, TDShortcutRecord()); });
    QObject::connect(recorder.edit, &TDShortcutRecorder::recordingChanged, m_view.get(),
                     [this](bool recording) {
                         if (m_context.suspendHotKeys) m_context.suspendHotKeys(recording);
                     });
}

void TDKeyboardPreferencesController::setupPreferencePaneController(TDPreferencesController&) {
    view();
    if (m_context.hotKeysNeedDesktopSettings) return;
    p_showStored(m_quickEntry);
    p_showStored(m_quickEntryContext);
}

// Reads the record under the recorder's identifier and shows its key sequence; edit must already
// exist.
void TDKeyboardPreferencesController::p_showStored(Recorder& recorder) {
    recorder.edit->showShortcut(TDReadShortcutRecord(m_context.defaults, recorder.identifier).keySequence());
}

void TDKeyboardPreferencesController::p_recorded(Recorder& recorder, const TDShortcutRecord& record) {
    // A refused chord is not stored: the hint says why, and the recorder falls back to the
    // shortcut still stored.
    if (!record.isClear() && !record.isValidHotKeyCombo()) {
        recorder.message->setText(
            TDLocalizedString("A shortcut needs Ctrl, Alt, Shift or Meta with the key."));
        p_showStored(recorder);
        return;
    }
    recorder.message->clear();
    const QString key = TDShortcutRecordKey(recorder.identifier);
    // Only when a value is already stored does an equal record stop here, with no write and no
    // shortcutDidChange; with nothing stored, a record is written and announced even if it reads
    // the same as the default.
    if (m_context.defaults.hasStoredValue(key) &&
        record == TDReadShortcutRecord(m_context.defaults, recorder.identifier))
        return;
    TDWriteShortcutRecord(m_context.defaults, recorder.identifier, record);
    // shortcutDidChange is optional; while it is empty the new record is only stored.
    if (m_context.shortcutDidChange) m_context.shortcutDidChange(recorder.identifier);
}
