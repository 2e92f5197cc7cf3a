#pragma once

#include "bench/bench_support.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class TDTask;
class TDTaskTreeModel;
class TDTasksView;
class TDTasksController;

// A new list of `taskCount` tasks in an empty package, each filled in by `fillTask` with its index, shown
// by a tasks controller and its item model; `ready` once the model has a row for every task.
class BenchShownList {
public:
    BenchShownList(const QString& listTitle, int taskCount,
                   const std::function<void(TDTask&, int)>& fillTask);
    // The model and the controller go before the library they show.
    ~BenchShownList();
    BenchShownList(const BenchShownList&) = delete;
    BenchShownList& operator=(const BenchShownList&) = delete;

    // A new outline of the list, sized and shown off the screen, ready to be drawn.
    std::unique_ptr<TDTasksView> newView(QSize size) const;

    bool ready = false;
    std::unique_ptr<TDTasksController> controller;
    std::unique_ptr<TDTaskTreeModel> model;

private:
    BenchOpenLibrary m_open;
};
