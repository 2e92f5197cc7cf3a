/*
 * Pairs the main window with its model so that the window, whose widgets reach the model's
 * controllers, is destroyed before the model. TDMakeMainWindow builds the pair in that order and
 * builds the menus before handing it out.
 */
#include "app/gui/main_window_with_model.h"

#include "app/gui/main_window.h"
#include "app/main_window_model.h"
#include "platform/defaults/user_defaults.h"

TDMainWindowWithModel::TDMainWindowWithModel() = default;

TDMainWindowWithModel::TDMainWindowWithModel(std::unique_ptr<TDMainWindowModel> model,
                                             std::unique_ptr<TDMainWindow> window)
    : m_model(std::move(model)), m_window(std::move(window)) {
}

TDMainWindowWithModel::TDMainWindowWithModel(TDMainWindowWithModel&& other) noexcept = default;

TDMainWindowWithModel& TDMainWindowWithModel::operator=(TDMainWindowWithModel&& other) noexcept {
    // A self-move does nothing. Otherwise the current window and then its model are freed before
    // the other's are taken.
    if (this == &other) return *this;
    reset();
    m_model = std::move(other.m_model);
    m_window = std::move(other.m_window);
    return *this;
}

// The window is declared after the model, so it goes first.
TDMainWindowWithModel::~TDMainWindowWithModel() = default;

void TDMainWindowWithModel::reset() {
    m_window.reset();
    m_model.reset();
}

TDMainWindowWithModel TDMakeMainWindow(TDLibraryManager& manager, TDAlertPrompter* prompter) {
    auto model = std::make_unique<TDMainWindowModel>(manager, platform::UserDefaults::standard());
    auto window = std::make_unique<TDMainWindow>(*model, prompter);
    window->buildMenus();
    return {std::move(model), std::move(window)};
}
