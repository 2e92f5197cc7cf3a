#pragma once

#include <QPointer>

class TDTaskTreeModel;

// A hold on an edited task's row (see TDTaskTreeModel::holdRow): it ends when the handle goes or is
// released, and is void once a later hold has taken over.
class TDTaskRowHold final {
public:
    TDTaskRowHold() = default;
    TDTaskRowHold(TDTaskRowHold&& other) noexcept;
    TDTaskRowHold& operator=(TDTaskRowHold&& other) noexcept;
    ~TDTaskRowHold();
    void release();

private:
    friend class TDTaskTreeModel;
    TDTaskRowHold(TDTaskTreeModel* model, quint64 hold);

    QPointer<TDTaskTreeModel> m_model;
    quint64 m_hold = 0;
};
