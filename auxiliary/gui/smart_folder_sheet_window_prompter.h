/*
 * Keeps the main window by reference and a guarded pointer to the sheet, so ending the sheet
 * closes it only while it still exists.
 */
#pragma once

#include "auxiliary/smart_folder_sheet_prompter.h"

#include <QPointer>
#include <QWidget>

// Opens the smart-folder sheet on the main window.
class TDSmartFolderSheetWindowPrompter final : public TDSmartFolderSheetPrompter {
public:
    explicit TDSmartFolderSheetWindowPrompter(QWidget& window) : m_window(window) {}
    void beginSmartFolderSheet(TDSmartFolderEditWindowController& controller) override;
    void endSmartFolderSheet() override;

private:
    QWidget& m_window;
    QPointer<QWidget> m_sheet;
};
