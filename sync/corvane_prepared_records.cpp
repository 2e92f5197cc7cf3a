#include "sync/corvane_prepared_records.h"

#include "model/record_keys.h"

#include <QThread>

#include <algorithm>
#include <map>

namespace {

// Records a window: enough to keep a thread busy for a while, few enough to hold several.
constexpr qsizetype kRecordsPerWindow = 512;

}  // namespace

// Converted key by key, leaving out as it goes: a merge reads thousands of records.
QVariantMap TDCorvanePreparedRecord(const QStringList& leftOut, const QString& uid, const QJsonObject& record) {
    QVariantMap prepared;
    // Built as a plain map, each field moved in at the end (the keys come in order), and handed over
    // whole: the shared map's own insertion copies key and value and checks for sharing each time.
    std::map<QString, QVariant> contents;
    for (auto it = record.begin(); it != record.end(); ++it) {
        QString key = it.key();
        if (key != TDRecordKeys::kContents) {
            prepared.insert(key, it.value().toVariant());
            continue;
        }
        const QJsonObject fields = it.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            QString name = field.key();
            // Compared whole only where the lengths agree, which the list's own search does not do.
            const bool left = std::any_of(leftOut.cbegin(), leftOut.cend(),
                                          [&](const QString& key) { return key == name; });
            if (!left) contents.emplace_hint(contents.cend(), std::move(name), field.value().toVariant());
        }
    }
    prepared.insert(TDRecordKeys::kUID, uid);
    prepared.insert(TDRecordKeys::kContents, QVariantMap(std::move(contents)));
    return prepared;
}

TDCorvanePreparedRecords::TDCorvanePreparedRecords(QStringList leftOut, const QMap<QString, QJsonObject>& records)
    : m_leftOut(std::move(leftOut)) {
    const int threads = QThread::idealThreadCount();
    if (threads < 2 || records.size() < 2 * kRecordsPerWindow) return;
    m_preparers.setMaxThreadCount(threads - 1);
    for (auto it = records.cbegin(); it != records.cend();) {
        auto window = std::make_unique<Window>();
        window->begin = it;
        for (qsizetype taken = 0; it != records.cend() && taken < kRecordsPerWindow; ++taken) ++it;
        window->end = it;
        m_windows.push_back(std::move(window));
    }
    m_at = records.cbegin();
    p_startUpTo(size_t(m_preparers.maxThreadCount()) + 1);
}

TDCorvanePreparedRecords::~TDCorvanePreparedRecords() {
    m_preparers.waitForDone();
}

void TDCorvanePreparedRecords::p_startUpTo(size_t window) {
    for (; m_started < std::min(window, m_windows.size()); ++m_started)
        m_preparers.start([this, window = m_windows[m_started].get()] {
            std::vector<QVariantMap> records;
            records.reserve(size_t(kRecordsPerWindow));
            for (auto it = window->begin; it != window->end; ++it)
                records.push_back(TDCorvanePreparedRecord(m_leftOut, it.key(), *it));
            const std::lock_guard lock(m_lock);
            window->records = std::move(records);
            window->done = true;
            m_prepared.notify_all();
        });
}

QVariantMap TDCorvanePreparedRecords::take(QMap<QString, QJsonObject>::const_iterator it) {
    if (m_windows.empty()) return TDCorvanePreparedRecord(m_leftOut, it.key(), *it);
    for (;;) {
        Window& window = *m_windows[m_current];
        if (m_at == window.end) {
            // The window is spent: its records go, and the next window but a few is begun.
            window.records = {};
            ++m_current;
            m_next = 0;
            p_startUpTo(m_current + size_t(m_preparers.maxThreadCount()) + 1);
            continue;
        }
        {
            std::unique_lock lock(m_lock);
            m_prepared.wait(lock, [&] { return window.done; });
        }
        const bool wanted = m_at == it;
        ++m_at;
        // Records the merge passes over are let go with their window.
        if (wanted) return std::move(window.records[m_next++]);
        ++m_next;
    }
}
