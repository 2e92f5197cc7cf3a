/*
 * Builds one gzip stream from text fed in slices of any size. append cuts the text into fixed-size
 * pieces, and each piece is deflated on the thread pool with the previous piece's last 32 KiB as
 * its dictionary. finish waits for every piece and joins their raw deflate output between the gzip
 * header and a closing empty block, then appends the combined CRC-32 and the length. The pool is
 * drained both in finish and in the destructor, because workers write into pieces the object owns.
 */
#include "foundation/parallel_gzip.h"

#include "foundation/data_additions.h"

#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kWindowSize = 32 * 1024;
// Header of a gzip stream with no name, no time and the deflate method; the system is Unix.
constexpr char kGzipHeader[] = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\x03'};
// A last deflate block, fixed codes, holding only its end.
constexpr char kLastEmptyBlock[] = {'\x03', '\0'};

TDError compressionError(const QString& description) {
    TDError e = TDError::make(TDDataErrorCompression, description);
    e.domain = TDDataErrorDomain;
    return e;
}

// The gzip trailer stores values least significant byte first: 0x01020304 appends 04 03 02 01.
void appendLittleEndian(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8) out.append(char(value >> shift & 0xFF));
}

}  // namespace

struct TDParallelGzip::Piece {
    QByteArray text;
    QByteArray primer;
    QByteArray deflated;
    qsizetype size = 0;
    uLong crc = 0;
    bool done = false;

    // Raw deflate ended by a sync flush: the block stays open to what follows, on a byte boundary.
    void deflateText(int level) {
        size = text.size();
        // Each piece's CRC is taken on its own and joined in finish by crc32_combine, so workers
        // share no running state.
        crc = crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
        z_stream stream{};
        // Negative window bits give raw deflate with no zlib wrapper, because finish writes the
        // gzip framing itself; on any failure done stays false.
        if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
        bool ok = primer.isEmpty() ||
                  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(primer.constData()),
                                       uInt(primer.size())) == Z_OK;
        // Room for the deflated text and the flush's empty stored block.
        deflated.resize(qsizetype(deflateBound(&stream, uLong(text.size()))) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(text.data());
        stream.avail_in = uInt(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
        stream.avail_out = uInt(deflated.size());
        // A single call must take all of the input, and room must be left in the output, or the
        // flush might not have been written out completely.
        ok = ok && deflate(&stream, Z_SYNC_FLUSH) == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
        deflated.truncate(ok ? qsizetype(stream.total_out) : 0);
        deflateEnd(&stream);
        // Text and dictionary are released once the piece is deflated, so until finish each piece
        // holds only its compressed output.
        text = QByteArray();
        primer = QByteArray();
        done = ok;
    }
};

// The piece size is clamped to at least 1, so append always makes progress, and to at most half of
// uInt's range, so sizes fit zlib's lengths.
TDParallelGzip::TDParallelGzip(int level, qsizetype pieceSize)
    : m_level(level), m_pieceSize(std::clamp<qsizetype>(pieceSize, 1, std::numeric_limits<uInt>::max() / 2)) {
    // One core is left to the thread that makes the text.
    m_workers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
}

TDParallelGzip::~TDParallelGzip() {
    m_workers.waitForDone();
}

void TDParallelGzip::append(QByteArrayView text) {
    while (!text.isEmpty()) {
        // Takes only what fills the pending piece, so every piece but the last is exactly
        // m_pieceSize bytes long.
        const qsizetype taken = std::min(text.size(), m_pieceSize - m_pending.size());
        m_pending.append(text.first(taken));
        text = text.sliced(taken);
        if (m_pending.size() == m_pieceSize) p_deflatePending();
    }
}

void TDParallelGzip::p_deflatePending() {
    auto piece = std::make_unique<Piece>();
    piece->primer = m_window;
    // The window is cut from m_pending before m_pending is moved into the piece.
    m_window = m_pending.right(kWindowSize);
    piece->text = std::exchange(m_pending, QByteArray());
    m_pending.reserve(m_pieceSize);
    // The raw pointer stays valid after the move because the unique_ptr keeps the Piece at one
    // address, and m_pieces is cleared only after the pool has finished.
    Piece* deflating = piece.get();
    m_pieces.push_back(std::move(piece));
    m_workers.start([deflating, level = m_level] { deflating->deflateText(level); });
}

Result<QByteArray> TDParallelGzip::finish() {
    if (!m_pending.isEmpty()) p_deflatePending();
    m_workers.waitForDone();
    if (m_pieces.empty()) return QByteArray();
    qsizetype size = qsizetype(sizeof kGzipHeader + sizeof kLastEmptyBlock) + 8;
    for (const auto& piece : m_pieces) {
        // A single failed piece fails the whole stream, because its bytes would be missing from
        // it.
        if (!piece->done) return compressionError(QStringLiteral("The data could not be compressed."));
        size += piece->deflated.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append(kGzipHeader, sizeof kGzipHeader);
    uLong crc = 0;
    quint64 total = 0;
    for (const auto& piece : m_pieces) {
        out.append(piece->deflated);
        // crc32_combine needs the length of the part being appended in order to extend the running
        // CRC.
        crc = crc32_combine(crc, piece->crc, z_off_t(piece->size));
        total += quint64(piece->size);
    }
    out.append(kLastEmptyBlock, sizeof kLastEmptyBlock);
    appendLittleEndian(out, quint32(crc));
    appendLittleEndian(out, quint32(total));  // the length modulo 2^32, as gzip keeps it
    m_pieces.clear();
    return out;
}
