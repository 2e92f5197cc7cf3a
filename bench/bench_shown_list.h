#pragma once

#include "bench/bench_support.h"

#include <QString>

#include <functional>
#include <memory>

class TDTask;
class TDTaskTreeModel;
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

    bool ready = false;
    std::unique_ptr<TDTasksController> controller;
    std::unique_ptr<TDTaskTreeModel> model;

private:
    BenchOpenLibrary m_open;
};
