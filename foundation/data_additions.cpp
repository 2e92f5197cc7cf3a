/*
 * Encodes and decodes byte arrays: hexadecimal and Base64 through Qt, gzip through zlib, and
 * Base64 and quoted-printable through decoders written here. The zlib functions grow their output
 * buffer in steps until the stream ends, and they report failures as TDError values in
 * TDDataErrorDomain. The lenient decoders return empty data for non-ASCII text and skip what they
 * cannot read, while the strict Base64 decoder fails on the first problem and names it.
 */
#include "foundation/data_additions.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <memory>

namespace {

TDError dataError(int code, const QString& description) {
    TDError e = TDError::make(code, description);
    e.domain = TDDataErrorDomain;
    return e;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Index of each ASCII character in the alphabet, -1 elsewhere.
constexpr std::array<qint8, 128> base64Table() {
    std::array<qint8, 128> table{};
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = qint8(i);
    return table;
}
constexpr std::array<qint8, 128> kBase64Table = base64Table();

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F) return false;
    return true;
}

// Packs four 6-bit digits into 24 bits and writes the top three bytes, two with one pad, or one
// with two pads. Example: "TWE=" gives digits 19, 22, 4 and 0, and writes "Ma".
void appendGroup(QByteArray& out, const std::array<int, 4>& group, int pads) {
    const quint32 bits =
        quint32(group[0]) << 18 | quint32(group[1]) << 12 | quint32(group[2]) << 6 | quint32(group[3]);
    out.append(char(bits >> 16));
    if (pads < 2) out.append(char(bits >> 8 & 0xFF));
    if (pads < 1) out.append(char(bits & 0xFF));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Two uppercase digits per byte: {0x0a, 0xff} gives "0AFF".
QString hexadecimalEncodedString(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}

Result<QByteArray> gzipCompressedData(const QByteArray& data) {
    // Empty input comes back as it is, without a gzip header.
    if (data.isEmpty()) return data;
    // zlib counts input in uInt, so a larger buffer could not be passed in one call.
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return dataError(TDDataErrorTooLarge, QStringLiteral("The data is too large to compress."));
    z_stream stream{};
    // Window bits 31: a 15-bit window with a gzip header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return dataError(TDDataErrorCompression, QStringLiteral("The compressor could not be set up."));
    constexpr qsizetype kStep = 16384;
    QByteArray out(kStep, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    do {
        // Each round resumes writing at total_out. After a resize, which may move the buffer,
        // next_out and avail_out are set again.
        if (qsizetype(stream.total_out) >= out.size()) out.resize(out.size() + kStep);
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        // Z_FINISH asks for the whole stream. Z_OK means output space ran out, and the loop adds
        // more.
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return dataError(TDDataErrorCompression, QStringLiteral("The data could not be compressed."));
    out.truncate(written);
    return out;
}

Result<QByteArray> gzipDecompressedData(const QByteArray& data, qsizetype maxSize) {
    if (data.isEmpty()) return data;
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return dataError(TDDataErrorTooLarge, QStringLiteral("The compressed data is too large."));
    z_stream stream{};
    // Window bits 47: a 15-bit window with the gzip or zlib header detected.
    if (inflateInit2(&stream, 47) != Z_OK)
        return dataError(TDDataErrorCompression, QStringLiteral("The decompressor could not be set up."));
    // The buffer starts at the input size plus half of it (at least 1024 bytes) and grows by that
    // step, but never beyond maxSize + 1 bytes.
    const qsizetype step = std::max<qsizetype>(data.size() / 2, 1024);
    QByteArray out;
    // The one byte beyond maxSize lets the output show that it went over the limit. Example: with
    // maxSize 100 the buffer holds at most 101 bytes, and a stream that fills it is reported as
    // too large.
    out.resize(std::min(data.size() + step, maxSize + 1));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) >= out.size()) {
            // Once a full buffer is already past maxSize, the loop ends without inflating more.
            if (out.size() > maxSize) break;
            out.resize(std::min(out.size() + step, maxSize + 1));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(
            std::min<qsizetype>(out.size() - qsizetype(stream.total_out), std::numeric_limits<uInt>::max()));
        // Input that runs out before the stream ends makes inflate return something other than
        // Z_OK. That ends the loop, and the result is reported as corrupt below.
        status = inflate(&stream, Z_SYNC_FLUSH);
    }
    const qsizetype written = qsizetype(stream.total_out);
    const bool ended = status == Z_STREAM_END;
    // inflateEnd runs on every path after a successful init, so the stream is freed before each
    // error return below.
    const bool cleaned = inflateEnd(&stream) == Z_OK;
    // The size check comes first, so a stream that was cut off at the limit is reported as too
    // large rather than as incomplete.
    if (written > maxSize)
        return dataError(TDDataErrorTooLarge,
                         QStringLiteral("The data inflates to more than %1 bytes.").arg(maxSize));
    if (!ended || !cleaned)
        return dataError(TDDataErrorCorrupt, QStringLiteral("The compressed data is corrupt or incomplete."));
    out.truncate(written);
    return out;
}

QString base64EncodedString(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

QByteArray dataWithBase64EncodedString(const QString& text) {
    if (!isAscii(text)) return {};
    QByteArray out;
    out.reserve(text.size() * 3 / 4 + 3);
    std::array<int, 4> group{};
    int filled = 0;
    int pads = 0;
    for (QChar qc : text) {
        const auto c = static_cast<unsigned char>(qc.unicode());
        // An "=" counts only once the group holds at least two digits; before that it is skipped.
        if (c == '=' && filled >= 2) {
            group[filled++] = 0;
            ++pads;
        } else if (kBase64Table[c] >= 0 && pads == 0) {
            group[filled++] = kBase64Table[c];
        } else {
            continue;  // blanks, line breaks, stray pads and anything else
        }
        if (filled == 4) {
            appendGroup(out, group, pads);
            // Decoding stops at the first padded group. A last group that is missing its pads is
            // dropped.
            if (pads > 0) break;
            filled = 0;
        }
    }
    return out;
}

Result<QByteArray> dataWithBase64EncodedStringStrict(const QString& text) {
    auto corrupt = [](const QString& why) {
        return dataError(TDDataErrorCorrupt, QStringLiteral("The Base64 text is corrupt: %1.").arg(why));
    };
    QByteArray out;
    out.reserve(text.size() * 3 / 4 + 3);
    std::array<int, 4> group{};
    int filled = 0;
    int pads = 0;
    bool finished = false;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // Whitespace is skipped anywhere, even after the padding.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') continue;
        // Once a padded group has been written, any further character other than whitespace fails.
        if (finished) return corrupt(QStringLiteral("text after the padding"));
        if (c == u'=') {
            if (filled < 2) return corrupt(QStringLiteral("misplaced padding"));
            group[filled++] = 0;
            ++pads;
        } else if (c < 128 && kBase64Table[c] >= 0) {
            if (pads > 0) return corrupt(QStringLiteral("a digit after the padding"));
            group[filled++] = kBase64Table[c];
        } else {
            return corrupt(
                QStringLiteral("the character U+%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper());
        }
        if (filled == 4) {
            appendGroup(out, group, pads);
            finished = pads > 0;
            filled = 0;
        }
    }
    // Fails when the characters, pads included, are not a multiple of four. Empty text gives empty
    // data.
    if (filled != 0) return corrupt(QStringLiteral("an incomplete last group"));
    return out;
}

QByteArray dataWithQuotedPrintableEncodedString(const QString& text) {
    if (!isAscii(text)) return {};
    const QByteArray in = text.toLatin1();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // An "=" followed by two hex digits of either case becomes that byte, so "=3D" gives "=".
        // An "=" without them, a soft line break for one, is kept as it is.
        if (c == '=' && i + 2 < in.size() && hexDigit(in.at(i + 1)) >= 0 && hexDigit(in.at(i + 2)) >= 0) {
            out.append(char(hexDigit(in.at(i + 1)) << 4 | hexDigit(in.at(i + 2))));
            i += 2;
        } else if (c == '_') {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return out;
}
