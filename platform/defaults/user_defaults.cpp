#include "platform/defaults/user_defaults.h"

#include "platform/base/variant_types.h"
#include "platform/defaults/settings_write_hook.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>
#include <QThreadPool>

#include <cmath>

namespace platform {

namespace {
UserDefaults* g_installed = nullptr;
std::function<void(const QString&)> g_writeHook;

QVariant converted(const QVariant& stored, const QVariant& registered) {
    if (!registered.isValid() || stored.metaType() == registered.metaType()) return stored;
    QVariant v = stored;
    // A whole-number setting that holds a fraction (typed by hand, or read back from the file as
    // text) counts its integer part, never a rounded value.
    if (isIntegralType(registered.typeId()) && stored.typeId() != QMetaType::Bool) {
        bool isNumber = false;
        const double number = stored.toDouble(&isNumber);
        if (isNumber && std::isfinite(number)) v = std::trunc(number);
    }
    if (v.convert(registered.metaType())) return v;
    return stored;
}

// QSettings keeps a date as a binary variant that drops its time zone: read back, it is taken as local
// time, with a warning. A date is kept as ISO 8601 text with its offset from UTC instead, which reads
// back (toDateTime) as the same instant in any zone; dates written in the old form still read as before.
QVariant storable(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid()) return value;
            return date.toOffsetFromUtc(date.offsetFromUtc()).toString(Qt::ISODateWithMs);
        }
        case QMetaType::QVariantMap: {
            QVariantMap map = value.toMap();
            for (QVariant& entry : map) entry = storable(entry);
            return map;
        }
        case QMetaType::QVariantHash: {
            QVariantHash hash = value.toHash();
            for (QVariant& entry : hash) entry = storable(entry);
            return hash;
        }
        case QMetaType::QVariantList: {
            QVariantList list = value.toList();
            for (QVariant& entry : list) entry = storable(entry);
            return list;
        }
        default:
            return value;
    }
}

// The settings' keys as the file keeps them: no empty, leading or trailing group separators.
QString normalizedKey(const QString& key) {
    if (!key.contains(QLatin1Char('/'))) return key;
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() == 1 ? parts.first() : parts.join(QLatin1Char('/'));
}

// Keeps the stored values in memory and writes them to the file on a thread of its own: turning a large
// setting into text and flushing the file to the disk takes long, and the file's lock is held all the
// while, so reads and changes go to the copy in memory under the defaults' lock, held only briefly.
// The changes reach the file in their order: a write takes those made so far, and the next write the
// ones made while it ran. QSettings asks for its own write with an update request to itself, which is
// swallowed here: only the writer touches the file.
class SettingsWriter final : public QObject {
public:
    SettingsWriter(QSettings* settings, QMutex* mutex, QObject* parent)
        : QObject(parent), m_settings(settings), m_mutex(mutex), m_values(p_readStored()) {
        m_pool.setMaxThreadCount(1);
        settings->installEventFilter(this);
    }

    // Under the defaults' lock.
    const QVariantMap& values() const { return m_values; }
    void change(const QString& key, const QVariant& value) {
        p_apply(m_values, key, value);
        m_pending.append({key, value});
        if (m_writeRequested) return;
        m_writeRequested = true;
        // Changes made in one turn of the event loop share a write.
        QMetaObject::invokeMethod(
            this, [this] { p_startWrite(false); }, Qt::QueuedConnection);
    }

    // Writes what changed and reads the file back, waiting for it and for any write before it.
    void writeNow() {
        p_startWrite(true);
        m_pool.waitForDone();
    }
    // Writes the changes still waiting and waits for the writes under way.
    void finishWrites() {
        p_startWrite(false);
        m_pool.waitForDone();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == m_settings && event->type() == QEvent::UpdateRequest;
    }

private:
    struct Change {
        QString key;
        QVariant value;  // invalid: removed
    };

    static void p_apply(QVariantMap& values, const QString& key, const QVariant& value) {
        if (value.isValid()) {
            values.insert(key, value);
            return;
        }
        // A removed key takes the keys below it along, as in the file; no key at all means every key.
        const QString prefix = key + QLatin1Char('/');
        for (auto it = values.begin(); it != values.end();)
            it = key.isEmpty() || it.key() == key || it.key().startsWith(prefix) ? values.erase(it) : ++it;
    }

    QVariantMap p_readStored() const {
        QVariantMap stored;
        for (const QString& key : m_settings->allKeys()) stored.insert(key, m_settings->value(key));
        return stored;
    }

    void p_startWrite(bool evenWithoutChanges) {
        {
            QMutexLocker lock(m_mutex);
            if (!evenWithoutChanges && !m_writeRequested) return;
            m_writeRequested = false;
        }
        m_pool.start([this] { p_write(); });
    }

    void p_write() {
        QList<Change> changes;
        {
            QMutexLocker lock(m_mutex);
            changes.swap(m_pending);
        }
        if (g_writeHook) g_writeHook(m_settings->fileName());
        for (const Change& change : std::as_const(changes)) {
            if (change.value.isValid())
                m_settings->setValue(change.key, change.value);
            else
                m_settings->remove(change.key);
        }
        m_settings->sync();
        // The values as the file holds them now (with any change another program made to it), and the
        // changes made during the write on top.
        QVariantMap stored = p_readStored();
        QMutexLocker lock(m_mutex);
        for (const Change& change : std::as_const(m_pending)) p_apply(stored, change.key, change.value);
        m_values.swap(stored);
        lock.unlock();
        // The old copy is let go here, not under the lock.
    }

    QSettings* m_settings;
    QMutex* m_mutex;
    QVariantMap m_values;           // under the mutex
    QList<Change> m_pending;        // under the mutex
    bool m_writeRequested = false;  // under the mutex
    QThreadPool m_pool;
};

SettingsWriter& writerOf(const QObject* defaults) {
    for (QObject* child : defaults->children())
        if (auto* writer = dynamic_cast<SettingsWriter*>(child)) return *writer;
    Q_UNREACHABLE();
}

}  // namespace

void setSettingsWriteHook(std::function<void(const QString& filePath)> hook) {
    g_writeHook = std::move(hook);
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
    new SettingsWriter(m_settings.get(), &m_mutex, this);
}

UserDefaults::~UserDefaults() {
    // Every change reaches the file, and no write is left using the settings.
    writerOf(this).finishWrites();
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Ordello/Ordello.conf");
}

UserDefaults& UserDefaults::standard() {
    if (g_installed) return *g_installed;
    static UserDefaults* shared = new UserDefaults(standardFilePath());
    return *shared;
}

void UserDefaults::setStandard(UserDefaults* defaults) {
    g_installed = defaults;
}

void UserDefaults::registerDefaults(const QVariantMap& values) {
    QMutexLocker lock(&m_mutex);
    for (auto it = values.cbegin(); it != values.cend(); ++it) m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const {
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

QVariant UserDefaults::value(const QString& key) const {
    const SettingsWriter& writer = writerOf(this);
    const QString stored = normalizedKey(key);
    QMutexLocker lock(&m_mutex);
    const QVariant registered = m_registered.value(key);
    const auto found = writer.values().constFind(stored);
    if (found != writer.values().cend()) return converted(*found, registered);
    return registered;
}

bool UserDefaults::hasStoredValue(const QString& key) const {
    const SettingsWriter& writer = writerOf(this);
    const QString stored = normalizedKey(key);
    QMutexLocker lock(&m_mutex);
    return writer.values().contains(stored);
}

QStringList UserDefaults::storedKeys() const {
    const SettingsWriter& writer = writerOf(this);
    QMutexLocker lock(&m_mutex);
    return writer.values().keys();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    SettingsWriter& writer = writerOf(this);
    const QString stored = normalizedKey(key);
    {
        QMutexLocker lock(&m_mutex);
        writer.change(stored, storable(value));
    }
    Q_EMIT valueChanged(key, this->value(key));
}

void UserDefaults::removeValue(const QString& key) {
    setValue(key, QVariant());
}

void UserDefaults::synchronize() {
    writerOf(this).writeNow();
}

QString UserDefaults::filePath() const {
    return m_settings->fileName();
}

}  // namespace platform
