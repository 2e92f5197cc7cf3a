#pragma once

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The record as the object reads it: with its UID, and without the keys left out.
QVariantMap TDCorvanePreparedRecord(const QStringList& leftOut, const QString& uid, const QJsonObject& record);

// One entity's downloaded records as objects read them, taken by the merge in the order of their UIDs.
// A large download's records are prepared on other threads a few windows ahead of the merge, which
// then only applies them; no more than those windows are held at once.
class TDCorvanePreparedRecords final {
public:
    TDCorvanePreparedRecords(QStringList leftOut, const QMap<QString, QJsonObject>& records);
    ~TDCorvanePreparedRecords();
    TDCorvanePreparedRecords(const TDCorvanePreparedRecords&) = delete;
    TDCorvanePreparedRecords& operator=(const TDCorvanePreparedRecords&) = delete;

    // The record at `it`; records are taken in their order, and those passed over are not taken later.
    QVariantMap take(QMap<QString, QJsonObject>::const_iterator it);

private:
    struct Window {
        QMap<QString, QJsonObject>::const_iterator begin;
        QMap<QString, QJsonObject>::const_iterator end;
        std::vector<QVariantMap> records;
        bool done = false;  // under m_lock
    };
    void p_startUpTo(size_t window);

    const QStringList m_leftOut;
    std::vector<std::unique_ptr<Window>> m_windows;  // empty when prepared as taken
    size_t m_started = 0;
    size_t m_current = 0;
    QMap<QString, QJsonObject>::const_iterator m_at;  // the next record
    size_t m_next = 0;                                // its place in the current window
    std::mutex m_lock;
    std::condition_variable m_prepared;
    QThreadPool m_preparers;
};
