#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace testsupport {

// The write lock of an SQLite store file, held through a connection of its own as another process
// holds it (a transaction begun with BEGIN IMMEDIATE), from construction until release() or the end.
// Nothing in the store's own process hears when it is let go.
class StoreFileWriteLock {
public:
    explicit StoreFileWriteLock(const QString& storePath) {
        if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            return;
        // The store's own connection checkpoints; this one only takes the lock and gives it back.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreFileWriteLock() {
        release();
        sqlite3_close(m_db);
    }
    StoreFileWriteLock(const StoreFileWriteLock&) = delete;
    StoreFileWriteLock& operator=(const StoreFileWriteLock&) = delete;

    bool isHeld() const { return m_held; }
    // Ends the transaction, having written nothing.
    void release() {
        if (!m_held) return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

}  // namespace testsupport
