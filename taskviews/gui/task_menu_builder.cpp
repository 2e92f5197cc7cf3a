/*
 * Builds Qt menus from menu templates and keeps them in step with the tasks controller.
 * installMenus adds four menus to the menu bar through addMenu, which wraps makeMenu. makeMenu
 * fills each menu once straight from its template, then refills it on every aboutToShow with
 * prepare set, so the controller can adjust the model before the actions are rebuilt. Each rebuilt
 * action sends its item back to the controller's perform when triggered.
 */
#include "taskviews/gui/task_menu_builder.h"

#include "taskviews/tasks_controller.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

void TDTaskMenuBuilder::installMenus(QMenuBar& bar, TDTasksController& controller) {
    // In the menu bar each title carries the letter that opens it with Alt; the menus keep their plain
    // titles elsewhere.
    addMenu(bar, controller, &TDTaskMenuTemplate)->setTitle(QObject::tr("&Task"));
    addMenu(bar, controller, &TDSortByMenuTemplate)->setTitle(QObject::tr("Sort &By"));
    addMenu(bar, controller, &TDSortMenuTemplate)->setTitle(QObject::tr("&Sort"));
    addMenu(bar, controller, &TDColumnsMenuTemplate)->setTitle(QObject::tr("&Columns"));
}

QMenu* TDTaskMenuBuilder::addMenu(QMenuBar& bar, TDTasksController& controller, Template make) {
    QMenu* menu = makeMenu(controller, make, &bar);
    bar.addMenu(menu);
    return menu;
}

QMenu* TDTaskMenuBuilder::makeMenu(TDTasksController& controller, Template make, QWidget* parent) {
    auto* menu = new QMenu(make().title, parent);
    // Filled at once so that the key equivalents work before the menu first opens; the commands check
    // themselves when sent.
    p_fill(*menu, controller, make, false);
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, &controller, make] { p_fill(*menu, controller, make, true); });
    return menu;
}

void TDTaskMenuBuilder::p_fill(QMenu& menu, TDTasksController& controller, Template make, bool prepare) {
    TDTaskMenu model = make();
    if (prepare) {
        // The controller's setup call is chosen by comparing the model's title with each
        // template's title; a menu whose title matches none is filled as the template makes it,
        // unprepared.
        if (model.title == TDTaskMenuTemplate().title)
            controller.setupTaskMenu(model);
        else if (model.title == TDSortByMenuTemplate().title)
            controller.setupSortByMenu(model);
        else if (model.title == TDSortMenuTemplate().title)
            controller.setupSortMenu(model);
        else if (model.title == TDColumnsMenuTemplate().title)
            controller.setupColumnsMenu(model);
    }
    // Removes the previous fill's actions, so each refill starts empty and items are not repeated.
    menu.clear();
    for (const TDTaskMenuItem& item : std::as_const(model.items)) {
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.title);
        action->setShortcut(QKeySequence(item.shortcut));
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setVisible(!item.hidden);
        // An item with an empty action string is always disabled, even when it is marked enabled.
        action->setEnabled(item.enabled && !item.action.isEmpty());
        // The item is captured by value, so the command sent is the one this fill described; the
        // controller is captured by reference and must outlive the menu. The second argument
        // reports whether Alt is held at the moment of triggering.
        QObject::connect(action, &QAction::triggered, &menu, [&controller, item] {
            controller.perform(item, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
        });
    }
}
