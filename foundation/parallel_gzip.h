#pragma once

#include "platform/base/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QThreadPool>

#include <memory>
#include <vector>

// One gzip stream of text handed over a piece at a time, deflated on other threads while more text is
// made. Every piece ends on a byte boundary in a block that is not the last, so the pieces join into a
// single stream any gzip reads; each piece is primed with the 32 KiB of text before it, so the stream
// is barely larger than one deflated whole.
class TDParallelGzip final {
public:
    // Text is cut into pieces of `pieceSize` bytes; `level` is zlib's compression level.
    explicit TDParallelGzip(int level, qsizetype pieceSize = 1024 * 1024);
    ~TDParallelGzip();

    void append(QByteArrayView text);
    // The whole stream, once every piece is deflated; nothing appended gives empty data.
    Result<QByteArray> finish();

private:
    struct Piece;
    void p_deflatePending();

    const int m_level;
    const qsizetype m_pieceSize;
    QByteArray m_pending;
    QByteArray m_window;  // the last text of the piece before, which primes the next
    std::vector<std::unique_ptr<Piece>> m_pieces;
    QThreadPool m_workers;
};
