/*
 * Checks that TDParallelGzip, fed text in slices of any size through append and closed with
 * finish, yields one gzip stream. Both gzipDecompressedData and the system gzip tool must inflate
 * that stream back to the input, and the tool also verifies its trailer. sampleText makes fixed,
 * seeded input that mixes repetitive markup with stretches of random bytes. gzipToolInflated pipes
 * a stream through gzip -dc and gives an empty array when the tool cannot start or fails.
 */
#include "foundation/parallel_gzip.h"
#include "foundation/data_additions.h"
#include "tests/support/test_environment.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

// Text that deflates well, with stretches of noise that deflate stores as they are.
QByteArray sampleText(qsizetype size) {
    QByteArray text;
    // A fixed seed makes the same text on every run, so any failure repeats.
    QRandomGenerator random(11);
    for (qsizetype i = 0; text.size() < size; ++i) {
        // Every fortieth step adds 300 random bytes instead of a line of markup.
        if (i % 40 == 39)
            for (int j = 0; j < 300; ++j) text.append(char(random.bounded(256)));
        else
            text.append("<key>title</key><string>Task number " + QByteArray::number(i) + "</string>\n");
    }
    // The loop may overshoot by up to one line or one noise stretch; left trims the text to the
    // exact size.
    return text.left(size);
}

QByteArray gzipToolInflated(const QByteArray& stream) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    if (!gzip.waitForStarted()) return {};
    gzip.write(stream);
    gzip.closeWriteChannel();
    gzip.waitForFinished(30000);
    return gzip.exitCode() == 0 ? gzip.readAllStandardOutput() : QByteArray();
}

TEST(ParallelGzip, PiecesJoinIntoOneStreamThatInflatesToTheWholeText) {
    struct Case {
        const char* name;
        qsizetype size;
        qsizetype pieceSize;
        qsizetype slice;  // how much each append hands over
    };
    const Case cases[] = {
        {"one byte", 1, 4096, 1},
        {"exactly one piece", 4096, 4096, 4096},
        {"pieces and a remainder", 100000, 4096, 100000},
        {"slices across pieces", 50000, 3000, 7},
        {"pieces smaller than the window they are primed with", 200000, 1000, 999},
        {"pieces larger than the window", 300000, 40000, 65536},
        {"one piece larger than any slice", 300000, 1 << 20, 65536},
    };
    for (const Case& c : cases) {
        const QByteArray text = sampleText(c.size);
        TDParallelGzip gzip(3, c.pieceSize);
        // Slices of at most c.slice bytes are handed over, the last one shorter, so slice
        // boundaries land anywhere relative to piece boundaries.
        for (qsizetype at = 0; at < text.size(); at += c.slice)
            gzip.append(QByteArrayView(text).sliced(at, std::min(c.slice, text.size() - at)));
        const Result<QByteArray> stream = gzip.finish();
        ASSERT_TRUE(stream.ok()) << c.name;
        // 1f 8b is the gzip magic number and 08 the deflate method.
        EXPECT_TRUE(stream->startsWith("\x1f\x8b\x08")) << c.name;
        // The reader stops at the end of the first stream: a stream per piece would come back short.
        const Result<QByteArray> inflated = gzipDecompressedData(*stream);
        ASSERT_TRUE(inflated.ok()) << c.name;
        EXPECT_EQ(*inflated, text) << c.name;
    }
}

TEST(ParallelGzip, TheGzipToolReadsItAndChecksItsTrailer) {
    const QByteArray text = sampleText(500000);
    TDParallelGzip gzip(3, 8192);
    gzip.append(text);
    const QByteArray stream = *gzip.finish();
    EXPECT_EQ(gzipToolInflated(stream), text) << "gzip is needed for this test";
    // A wrong checksum or length in the trailer is refused.
    for (const qsizetype fromEnd : {8, 4}) {
        // In the gzip trailer the last eight bytes hold the CRC-32 and then the input length;
        // flipping one bit of either must make the tool fail.
        QByteArray altered = stream;
        altered[altered.size() - fromEnd] = char(altered.at(altered.size() - fromEnd) ^ 0x01);
        EXPECT_TRUE(gzipToolInflated(altered).isEmpty()) << fromEnd;
    }
}

TEST(ParallelGzip, NothingAppendedIsNoStream) {
    TDParallelGzip gzip(3);
    const Result<QByteArray> stream = gzip.finish();
    ASSERT_TRUE(stream.ok());
    // With no input, finish succeeds and returns an empty array, not a header and trailer for
    // empty text.
    EXPECT_TRUE(stream->isEmpty());
}

}  // namespace
