#pragma once

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes a package's Info.plist after each save on a thread of its own, so that a save does not wait
// for the file's flush to the disk: the record may lag behind the store (a lagging save count is never
// taken for lost saves). Only the newest record waiting is written; one written synchronously waits
// for the writer first (wait()), so that an older record never lands over it.
class TDInfoDictionaryWriter final {
public:
    TDInfoDictionaryWriter() = default;
    // Writes what is waiting first.
    ~TDInfoDictionaryWriter();
    TDInfoDictionaryWriter(const TDInfoDictionaryWriter&) = delete;
    TDInfoDictionaryWriter& operator=(const TDInfoDictionaryWriter&) = delete;

    // Replaces any record still waiting for the same or another path.
    void write(const QString& path, const QVariantMap& info);
    // Returns once nothing is waiting or being written.
    void wait();

private:
    struct Record {
        QString path;
        QVariantMap info;
    };
    void p_run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Record> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
