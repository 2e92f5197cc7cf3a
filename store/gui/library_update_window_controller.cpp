/*
 * Shows a dialog with a fixed label and a progress bar, moved only by signals of a
 * TDLibraryUpdateProgress: a fraction sets the bar, the indeterminate flag turns it into a busy
 * bar and the shown flag opens or closes the window. The bar counts in a thousand steps.
 */
#include "store/gui/library_update_window_controller.h"

#include "foundation/localized_string.h"
#include "store/library_update_progress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kIndicatorSteps = 1000;
}

TDLibraryUpdateWindowController::TDLibraryUpdateWindowController(TDLibraryUpdateProgress& progress,
                                                                 QWidget* parent)
    : QDialog(parent), m_progressIndicator(new QProgressBar(this)) {
    setWindowTitle(TDLocalizedString("Upgrading Library"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Upgrading your library…"), this));
    m_progressIndicator->setRange(0, kIndicatorSteps);
    m_progressIndicator->setTextVisible(false);
    layout->addWidget(m_progressIndicator);
    connect(&progress, &TDLibraryUpdateProgress::updateProgressChanged, this,
            &TDLibraryUpdateWindowController::p_setUpdateProgress);
    connect(&progress, &TDLibraryUpdateProgress::indeterminateChanged, this,
            &TDLibraryUpdateWindowController::p_setIndeterminate);
    connect(&progress, &TDLibraryUpdateProgress::shownChanged, this,
            &TDLibraryUpdateWindowController::p_setShown);
}

void TDLibraryUpdateWindowController::p_setUpdateProgress(double progress) {
    // The fraction is clamped to 0..1 and scaled: 0.4567 gives 457 of 1000. repaint draws at once
    // instead of queuing an update.
    m_progressIndicator->setValue(qRound(std::clamp(progress, 0.0, 1.0) * kIndicatorSteps));
    m_progressIndicator->repaint();
}

void TDLibraryUpdateWindowController::p_setIndeterminate(bool indeterminate) {
    // A range of 0 to 0 makes QProgressBar show a busy indicator; the thousand steps bring
    // fractions back.
    m_progressIndicator->setRange(0, indeterminate ? 0 : kIndicatorSteps);
    m_progressIndicator->repaint();
}

void TDLibraryUpdateWindowController::p_setShown(bool shown) {
    if (!shown) {
        close();
        return;
    }
    adjustSize();
    // Centred on the primary screen's free area; with no primary screen it stays where it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Reset so a window shown again does not start at the last fraction.
    m_progressIndicator->setValue(0);
    show();
    repaint();
}
