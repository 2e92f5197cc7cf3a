/*
 * Writes each record on one background thread that the first write() starts, keeping only the
 * newest record waiting; wait() and the destructor coordinate with it through one mutex and
 * condition variable.
 */
#include "store/info_dictionary_writer.h"

#include "platform/base/log.h"
#include "platform/plist/property_list.h"

TDInfoDictionaryWriter::~TDInfoDictionaryWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void TDInfoDictionaryWriter::write(const QString& path, const QVariantMap& info) {
    {
        std::lock_guard lock(m_mutex);
        m_waiting = Record{path, info};
        // The thread is started once and lives until destruction.
        if (!m_thread.joinable()) m_thread = std::thread([this] { p_run(); });
    }
    m_changed.notify_all();
}

void TDInfoDictionaryWriter::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

void TDInfoDictionaryWriter::p_run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        // A waiting record is still written after a stop is requested; the loop returns only when
        // nothing waits.
        if (!m_waiting) return;
        const Record record = *std::exchange(m_waiting, std::nullopt);
        m_writing = true;
        // Unlocked during the write so that write() can replace the waiting record meanwhile.
        lock.unlock();
        const Status written =
            platform::writePropertyListFile(record.path, record.info, platform::PropertyListFormat::Xml,
                                            platform::WriteDurability::ContentsOnly);
        if (!written.ok())
            logWithLevel(TDLogError, "ERROR", "Could not write Info.plist: %@",
                         written.error().detailedDescription());
        lock.lock();
        m_writing = false;
        // Wakes wait() callers as well as this loop.
        m_changed.notify_all();
    }
}
