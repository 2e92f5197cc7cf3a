#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace testsupport {

// The store's files made immutable while the library is open: the super-user cannot write them either,
// through the files already open too. Undone when it goes.
class ImmutableStore {
public:
    explicit ImmutableStore(const QString& storePath) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            const int fd = ::open(QFile::encodeName(storePath + suffix).constData(), O_RDONLY);
            int flags = 0;
            if (fd < 0) continue;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                const int set = flags | FS_IMMUTABLE_FL;
                if (::ioctl(fd, FS_IOC_SETFLAGS, &set) == 0) {
                    m_files.append({fd, flags});
                    continue;
                }
            }
            ::close(fd);
        }
    }
    ~ImmutableStore() {
        for (const auto& [fd, flags] : m_files) {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        }
    }
    bool made() const { return !m_files.isEmpty(); }

private:
    QList<std::pair<int, int>> m_files;
};

}  // namespace testsupport
