/*
 * Builds the sync-service preference pane as two stacked pages: a sign-in form at index 0 and an
 * account summary at index 1. Both are made once, on the first call to view(). The pane's
 * controller holds the state. Its stateChanged signal refreshes the fields through p_showState,
 * and viewChanged switches the page through p_showView; both return early until view() has built
 * the widgets. Buttons forward straight to controller slots. Sheets, full-sync questions and full
 * syncs the controller asks for come back through this pane to the prompter, TDRunFullSyncQuestion
 * and the shared sync windows, parented on the pane's window once it exists.
 */
#include "sync/gui/corvane_sync_preference_pane.h"

#include "foundation/alert.h"
#include "foundation/localized_string.h"
#include "sync/corvane_full_sync_alert.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_windows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A flat push button with a pointing-hand cursor, used for the link-like actions on both pages;
// the parent given owns it.
QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}  // namespace

TDCorvaneSyncPane::TDCorvaneSyncPane(TDLibraryManager& manager, TDAlertPrompter& sheets,
                                     TDSyncWindows& windows, platform::UserDefaults& defaults)
    : m_sheets(sheets), m_windows(windows), m_controller(manager, *this, defaults) {
    // The connection options are taken from the shared windows object at construction, so the
    // controller has them before any sign-in.
    m_controller.setConnectionOptions(windows.connectionOptions());
}

TDCorvaneSyncPane::~TDCorvaneSyncPane() = default;

QWidget* TDCorvaneSyncPane::view() {
    // The view is built once and reused. Every page widget is parented to it, so the m_ pointers
    // to them stay valid as long as m_view does.
    if (m_view) return m_view.get();
    m_view = std::make_unique<QWidget>();
    m_pages = new QStackedWidget(m_view.get());
    m_pages->addWidget(p_makeSignInView());
    m_pages->addWidget(p_makeAccountView());
    auto* layout = new QVBoxLayout(m_view.get());
    // The pages keep the height of the one shown; a window taller than that leaves its room below.
    layout->addWidget(m_pages, 0, Qt::AlignTop);
    // Using m_view as the context drops these connections when the view is destroyed. The two
    // direct calls below bring a new view in line with the controller's current state instead of
    // waiting for a signal.
    QObject::connect(&m_controller, &TDCorvaneSyncPreferencesController::stateChanged, m_view.get(),
                     [this] { p_showState(); });
    QObject::connect(&m_controller, &TDCorvaneSyncPreferencesController::viewChanged, m_view.get(),
                     [this] { p_showView(); });
    p_showState();
    p_showView();
    return m_view.get();
}

QWidget* TDCorvaneSyncPane::p_makeSignInView() {
    auto* page = new QWidget;
    auto* title =
        new QLabel(TDLocalizedString("Sign in to keep your tasks in step on all your computers."), page);
    title->setWordWrap(true);
    m_username = new QLineEdit(page);
    m_password = new QLineEdit(page);
    m_password->setEchoMode(QLineEdit::Password);
    m_signIn = new QPushButton(TDLocalizedString("Sign In"), page);
    m_signIn->setDefault(true);
    m_spinner = new QProgressBar(page);
    // A 0..0 range turns the bar into a busy indicator; p_showState shows it only while the
    // controller verifies.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(80);
    m_spinner->hide();
    auto* form = new QFormLayout;
    form->addRow(TDLocalizedString("Username:"), m_username);
    form->addRow(TDLocalizedString("Password:"), m_password);
    auto* signInRow = new QHBoxLayout;
    signInRow->addStretch(1);
    signInRow->addWidget(m_spinner);
    signInRow->addWidget(m_signIn);
    auto* newAccount = linkButton(TDLocalizedString("Create Account…"), page);
    auto* lostPassword = linkButton(TDLocalizedString("Lost Password…"), page);
    auto* links = new QHBoxLayout;
    links->addWidget(newAccount);
    links->addWidget(lostPassword);
    links->addStretch(1);
    auto* noService = new QLabel(
        TDLocalizedString(
            "No sync service is set up: its address (the setting \"corvaneSyncServiceURL\") is empty."),
        page);
    noService->setObjectName(QStringLiteral("noServiceLabel"));
    noService->setWordWrap(true);
    // The address is read once, when the page is built, and the fields below are enabled from it.
    // Later, p_showState rechecks it only for Sign In.
    const bool hasService = !m_controller.serviceAddress().isEmpty();
    noService->setVisible(!hasService);
    for (QWidget* field : {static_cast<QWidget*>(m_username), static_cast<QWidget*>(m_password),
                           static_cast<QWidget*>(m_signIn), static_cast<QWidget*>(newAccount),
                           static_cast<QWidget*>(lostPassword)})
        field->setEnabled(hasService);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(noService);
    layout->addLayout(form);
    layout->addLayout(signInRow);
    layout->addLayout(links);
    layout->addStretch(1);

    // The typed name and password reach the controller only here, just before signIn. Pressing
    // Return in the password field takes the same path.
    auto signIn = [this] {
        m_controller.setUsername(m_username->text());
        m_controller.setPassword(m_password->text());
        m_controller.signIn();
    };
    QObject::connect(m_signIn, &QPushButton::clicked, page, signIn);
    QObject::connect(m_password, &QLineEdit::returnPressed, page, signIn);
    QObject::connect(newAccount, &QPushButton::clicked, &m_controller,
                     &TDCorvaneSyncPreferencesController::makeNewAccount);
    QObject::connect(lostPassword, &QPushButton::clicked, &m_controller,
                     &TDCorvaneSyncPreferencesController::lostPassword);
    return page;
}

QWidget* TDCorvaneSyncPane::p_makeAccountView() {
    auto* page = new QWidget;
    m_account = new QLabel(page);
    m_email = new QLabel(page);
    // A read-only line edit rather than a label, so a long address can still be selected and
    // scrolled.
    m_address = new QLineEdit(page);
    m_address->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(TDLocalizedString("Account:"), m_account);
    form->addRow(TDLocalizedString("E-mail:"), m_email);
    form->addRow(TDLocalizedString("Sync service:"), m_address);
    auto* signOut = new QPushButton(TDLocalizedString("Sign Out"), page);
    auto* fullSync = new QPushButton(TDLocalizedString("Full Sync…"), page);
    auto* manage = linkButton(TDLocalizedString("Manage Account…"), page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(manage);
    buttons->addStretch(1);
    buttons->addWidget(fullSync);
    buttons->addWidget(signOut);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch(1);
    QObject::connect(signOut, &QPushButton::clicked, &m_controller,
                     &TDCorvaneSyncPreferencesController::signOut);
    QObject::connect(fullSync, &QPushButton::clicked, &m_controller,
                     &TDCorvaneSyncPreferencesController::fullSync);
    QObject::connect(manage, &QPushButton::clicked, &m_controller,
                     &TDCorvaneSyncPreferencesController::manageAccount);
    return page;
}

// The view is built before the controller's own setup, so any stateChanged or viewChanged emitted
// during setup finds the widgets in place.
void TDCorvaneSyncPane::setupPreferencePaneController(TDPreferencesController& controller) {
    Q_UNUSED(controller);
    view();
    m_controller.setupPreferencePane();
}

bool TDCorvaneSyncPane::showsAccountView() const {
    // This is false before view() has run, because m_pages is still null then. Index 1 is the
    // account page, added second.
    return m_pages && m_pages->currentIndex() == 1;
}

void TDCorvaneSyncPane::p_showState() {
    if (!m_view) return;
    const bool verifying = m_controller.isVerifying();
    m_spinner->setVisible(verifying);
    // Sign In stays disabled while a check is running, so a second press cannot start another one.
    // It is also disabled when there is no service address.
    m_signIn->setEnabled(!verifying && !m_controller.serviceAddress().isEmpty());
    // The name is set only when it differs, which leaves the field's text and cursor alone when
    // nothing changed. The password field is cleared only when the controller's password is empty;
    // otherwise the typed text stays.
    if (m_username->text() != m_controller.username()) m_username->setText(m_controller.username());
    if (m_controller.password().isEmpty()) m_password->clear();
    m_account->setText(m_controller.username());
    m_email->setText(m_controller.email());
    m_address->setText(m_controller.serviceAddress());
}

void TDCorvaneSyncPane::p_showView() {
    if (!m_view) return;
    // Index 1 when signed in, 0 otherwise. An unchanged page returns before any resizing.
    const int wanted = m_controller.isSignedIn() ? 1 : 0;
    if (m_pages->currentIndex() == wanted) return;
    m_pages->setCurrentIndex(wanted);
    // The window follows the view's height; a top-level window keeps its top edge as it resizes.
    m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
    m_view->adjustSize();
    // When the pane sits inside another window, that window is resized too. If the view is its own
    // window, the adjustSize above already did it.
    if (QWidget* window = m_view->window(); window != m_view.get()) window->adjustSize();
}

int TDCorvaneSyncPane::runSheet(const TDAlert& alert) {
    return m_sheets.runModal(alert);
}

int TDCorvaneSyncPane::runFullSyncAlert(TDCorvaneFullSyncAlert& alert) {
    // Before view() has run, the question gets a null parent, and so does the full sync below.
    return TDRunFullSyncQuestion(m_view ? m_view->window() : nullptr, alert);
}

void TDCorvaneSyncPane::performFullSync(TDCorvaneSyncType type) {
    m_windows.performFullSync(type, m_view ? m_view->window() : nullptr);
}
