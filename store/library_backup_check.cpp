#include "store/library_backup_check.h"

#include <QByteArray>
#include <QFile>

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kChunkSize = 64 * 1024;
constexpr qsizetype kTailSize = 64;
// Larger streams are inflated in pieces only.
constexpr quint32 kMostInflatedAtOnce = 1024u * 1024 * 1024;

// Keeps the last bytes of a stream seen in pieces.
class Tail final {
public:
    void append(const char* data, qsizetype size) {
        m_bytes.append(data, size);
        if (m_bytes.size() > kTailSize) m_bytes.remove(0, m_bytes.size() - kTailSize);
    }
    // A streamed property list ends with its closing tag, then at most white space.
    bool endsLikeAPropertyList() const { return m_bytes.trimmed().endsWith("</plist>"); }

private:
    QByteArray m_bytes;
};

bool plainFileReadsBack(QFile& file) {
    Tail tail;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunkSize);
        if (chunk.isEmpty()) return false;
        tail.append(chunk.constData(), chunk.size());
    }
    return file.error() == QFileDevice::NoError && tail.endsLikeAPropertyList();
}

bool gzipFileReadsBack(QFile& file) {
    z_stream stream{};
    // 16 + 15: a gzip stream with a 15-bit window; zlib checks its CRC and length at the end.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    std::array<unsigned char, kChunkSize> output{};
    Tail tail;
    int result = Z_OK;
    while (result != Z_STREAM_END && !file.atEnd()) {
        QByteArray input = file.read(kChunkSize);
        if (input.isEmpty()) break;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        while (stream.avail_in > 0 && result != Z_STREAM_END) {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                inflateEnd(&stream);
                return false;
            }
            tail.append(reinterpret_cast<const char*>(output.data()),
                        static_cast<qsizetype>(output.size() - stream.avail_out));
        }
    }
    // Bytes after the stream's end are not part of a backup either.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && file.atEnd();
    inflateEnd(&stream);
    return whole && file.error() == QFileDevice::NoError && tail.endsLikeAPropertyList();
}

// The whole stream inflated in one call, which checks its CRC and length: several times faster than
// inflating it in pieces, at the cost of holding the text for a moment. No answer when the length its
// trailer states is not room enough (a text of 4 GiB or more, whose length wraps) or is very large:
// only inflating in pieces tells then.
std::optional<bool> gzipFileReadsBackAtOnce(QFile& file) {
    if (file.size() > kMostInflatedAtOnce) return std::nullopt;
    const QByteArray compressed = file.readAll();
    if (file.error() != QFileDevice::NoError || compressed.size() < 18) return false;
    quint32 stated = 0;
    for (int i = 1; i <= 4; ++i) stated = stated << 8 | quint8(compressed.at(compressed.size() - i));
    if (stated > kMostInflatedAtOnce) return std::nullopt;
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) return std::nullopt;
    const std::unique_ptr<char[]> text(new char[std::max<size_t>(stated, 1)]);
    size_t read = 0;
    size_t inflated = 0;
    switch (libdeflate_gzip_decompress_ex(inflater.get(), compressed.constData(), size_t(compressed.size()),
                                          text.get(), stated, &read, &inflated)) {
        case LIBDEFLATE_SUCCESS:
            break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            return std::nullopt;
        default:
            return false;
    }
    // Bytes after the stream's end are not part of a backup either.
    if (read != size_t(compressed.size())) return false;
    Tail tail;
    const size_t last = std::min<size_t>(inflated, kTailSize);
    tail.append(text.get() + inflated - last, qsizetype(last));
    return tail.endsLikeAPropertyList();
}

}  // namespace

bool TDBackupFileReadsBack(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
    if (!path.endsWith(QLatin1String(".gz"))) return plainFileReadsBack(file);
    if (const std::optional<bool> whole = gzipFileReadsBackAtOnce(file)) return *whole;
    return file.seek(0) && gzipFileReadsBack(file);
}
