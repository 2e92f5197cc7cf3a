#pragma once

#include <QString>

class TDTasksController;
struct TDTaskMenu;
struct TDTaskMenuItem;

// The Task, Sort By, Sort and Columns menus of the tasks area: their titles and states before they
// open, which items are enabled (the command bar asks too), and the controller's command each item
// sends. Main thread.
class TDTaskMenuCommands {
public:
    explicit TDTaskMenuCommands(TDTasksController& tasks) : m_tasks(tasks) {}

    void setupTaskMenu(TDTaskMenu& menu);
    void setupSortByMenu(TDTaskMenu& menu);
    void setupSortMenu(TDTaskMenu& menu);
    void setupColumnsMenu(TDTaskMenu& menu);
    bool validate(const QString& action, qint64 tag = 0);
    bool validateMenuItem(const TDTaskMenuItem& item);
    // Whether the selection is contiguous among its siblings for the one-time Sort.
    bool validateSortMenuItem();
    // Sends the item's command after a beep when it is not valid; `alternate` while Alt is held (Sort By
    // reverses the order).
    void perform(const TDTaskMenuItem& item, bool alternate = false);

private:
    TDTasksController& m_tasks;
};
