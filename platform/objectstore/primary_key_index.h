#pragma once

#include <QHash>

#include <algorithm>
#include <vector>

namespace platform {

class ManagedObject;

// A table's objects by primary key. Keys are handed out one after another from 1, so most live in a
// vector indexed by key: filling it as a large table is read, and looking keys up as links are wired,
// touches no hash. Keys far beyond the vector's end (a sparse table) go to a hash instead.
class PrimaryKeyIndex final {
public:
    ManagedObject* value(qint64 key) const {
        if (key > 0 && key < static_cast<qint64>(m_dense.size())) return m_dense[static_cast<size_t>(key)];
        return m_sparse.value(key);
    }
    bool contains(qint64 key) const { return value(key) != nullptr; }
    void insert(qint64 key, ManagedObject* object) {
        if (key > 0 && key < p_denseLimit()) {
            if (key >= static_cast<qint64>(m_dense.size()))
                m_dense.resize(std::max(static_cast<size_t>(key) + 1, m_dense.size() * 2));
            m_dense[static_cast<size_t>(key)] = object;
        } else {
            m_sparse.insert(key, object);
        }
    }
    void remove(qint64 key) {
        if (key > 0 && key < static_cast<qint64>(m_dense.size()))
            m_dense[static_cast<size_t>(key)] = nullptr;
        else
            m_sparse.remove(key);
    }
    // Room for the keys 1 to `lastKey`, the last one handed out: every key up to it may have an object.
    void reserve(qint64 lastKey) {
        if (lastKey >= static_cast<qint64>(m_dense.size())) m_dense.resize(static_cast<size_t>(lastKey) + 1);
    }
    void clear() {
        m_dense = {};
        m_sparse.clear();
    }

private:
    // The vector grows to at most twice its length and a little, so it stays within a few bytes per
    // object however sparse the keys are.
    qint64 p_denseLimit() const { return static_cast<qint64>(m_dense.size()) * 2 + 1024; }

    std::vector<ManagedObject*> m_dense;  // by key; null for a key without an object
    QHash<qint64, ManagedObject*> m_sparse;
};

}  // namespace platform
