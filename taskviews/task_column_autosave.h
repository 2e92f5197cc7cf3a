#pragma once

#include "taskviews/task_cell_values.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {
class UserDefaults;
}

// The task outline's column widths and hidden columns, kept in the user defaults under the keys a
// table's column autosave uses, so the library's options carry them with the other view state:
// "NSTableView Columns <name>" holds each column's identifier followed by its width,
// "NSTableView Hidden Columns <name>" the identifiers of the hidden columns. Nothing is kept or read
// without a name, or while autosaving is off (a tasks controller that saves no options). What a
// damaged settings file holds that no column can take (an unknown identifier, a width that is no
// number, 0 or beyond any column's use, the task column hidden) is passed over.
class TDTaskColumnAutosave {
public:
    static inline const QString ColumnsKeyFormat = QStringLiteral("NSTableView Columns %1");
    static inline const QString HiddenColumnsKeyFormat = QStringLiteral("NSTableView Hidden Columns %1");
    static constexpr int kColumnCount = int(TDTaskColumn::Estimate) + 1;
    // As narrow as the header lets a drag make a column, and wider than a small column has use for.
    static constexpr int kMinimumWidth = 20;
    static constexpr int kMaximumWidth = 1000;

    struct Column {
        int width = 0;
        bool hidden = false;
    };
    // What comes back of a column; nothing where nothing usable was kept. The task column takes what
    // the others leave, so it never gets a width, and it is never hidden.
    struct RestoredColumn {
        std::optional<int> width;
        std::optional<bool> hidden;
    };

    explicit TDTaskColumnAutosave(platform::UserDefaults& defaults) : m_defaults(defaults) {}

    QString autosaveName() const { return m_autosaveName; }
    void setAutosaveName(const QString& name) { m_autosaveName = name; }
    bool autosavesTableColumns() const { return m_autosavesTableColumns; }
    void setAutosaveTableColumns(bool autosave) { m_autosavesTableColumns = autosave; }
    // Named and autosaving.
    bool isActive() const { return m_autosavesTableColumns && !m_autosaveName.isEmpty(); }
    // One of the two keys kept under the name, while active.
    bool keeps(const QString& key) const {
        return isActive() && (key == ColumnsKeyFormat.arg(m_autosaveName) ||
                              key == HiddenColumnsKeyFormat.arg(m_autosaveName));
    }

    // The columns by index (TDTaskColumn order); a hidden column's width is not its own and is passed
    // over. Nothing is written while inactive.
    void save(const QList<Column>& columns) const;
    // One entry per column, by index; empty while inactive.
    QList<RestoredColumn> restore() const;

private:
    platform::UserDefaults& m_defaults;
    QString m_autosaveName;
    bool m_autosavesTableColumns = true;
};
