/*
 * Tests two ways of writing XML property lists. XmlPropertyListStreamWriter writes keys and values
 * one call at a time to a QIODevice. XmlPropertyListText appends to a ByteBuffer and hands
 * finished text over on request. A large tree is streamed and compared byte for byte with
 * writeXmlPropertyList's whole document, then read back. Misuse and refused keys make the first
 * error stick, and devices that fill up make writing fail. Every value must come out of the text
 * appender exactly as the stream writer writes it, or be refused by both. Handing text over after
 * any step must still join into the document written whole.
 */
#include "platform/plist/property_list.h"
#include "platform/plist/xml_property_list_writer.h"

#include <QBuffer>
#include <QTimeZone>

#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::XmlPropertyListStreamWriter;

// A device that takes a fixed number of bytes and then fails.
class FillingDevice : public QIODevice {
public:
    // The device opens itself write-only, so a writer can use it straight away.
    explicit FillingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write that would pass capacity fails whole and counts nothing. With capacity 100 and 80
    // written, a 30-byte write returns -1 and leaves 80.
    qint64 writeData(const char*, qint64 length) override {
        if (m_written + length > m_capacity) return -1;
        m_written += length;
        return length;
    }

private:
    qint64 m_capacity;
    qint64 m_written = 0;
};

// Keys are padded to six digits ("000042"), so the map's sorted key order is also numeric order.
// The 5000 entries make a document the test checks is over 256 KiB.
QVariantMap largeTree() {
    QVariantMap objects;
    for (int i = 0; i < 5000; ++i)
        objects.insert(
            QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
            QVariantMap{{QStringLiteral("title"), QStringLiteral("Task %1 with some words").arg(i)},
                        {QStringLiteral("priority"), qint64(i % 10)}});
    return {{QStringLiteral("Objects"), objects}, {QStringLiteral("Version"), 1.0}};
}

// Written piece by piece, a list is byte for byte the one written whole, also past the writer's buffer.
TEST(XmlStreamWriterTest, PiecesMakeTheSameDocumentAsTheWhole) {
    const QVariantMap tree = largeTree();
    QByteArray streamed;
    QBuffer buffer(&streamed);
    buffer.open(QIODevice::WriteOnly);
    XmlPropertyListStreamWriter writer(buffer);
    // These calls mirror the tree: the outer dictionary, the key "Objects", an inner dictionary,
    // each entry as a key and value, its end, then "Version" and the outer end.
    ASSERT_TRUE(writer.beginDictionary().ok());
    ASSERT_TRUE(writer.key(QStringLiteral("Objects")).ok());
    ASSERT_TRUE(writer.beginDictionary().ok());
    const QVariantMap objects = tree.value(QStringLiteral("Objects")).toMap();
    // Entries go out in QVariantMap's sorted key order, so the byte comparison below needs the
    // whole-tree writer to use that order too.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        ASSERT_TRUE(writer.key(it.key()).ok());
        ASSERT_TRUE(writer.value(it.value()).ok());
    }
    ASSERT_TRUE(writer.endDictionary().ok());
    ASSERT_TRUE(writer.key(QStringLiteral("Version")).ok());
    ASSERT_TRUE(writer.value(1.0).ok());
    ASSERT_TRUE(writer.endDictionary().ok());
    // finish is a separate step after the outer dictionary closes, and the test checks its status
    // like every other call.
    ASSERT_TRUE(writer.finish().ok());

    const Result<QByteArray> whole = platform::writeXmlPropertyList(tree);
    ASSERT_TRUE(whole.ok());
    // Being over 256 KiB is what makes this a test of writing past the writer's buffer.
    EXPECT_GT(whole->size(), 256 * 1024);
    EXPECT_EQ(streamed, *whole);
    // Reading the streamed bytes back proves they form a valid list holding exactly the original
    // tree.
    const Result<QVariant> back = platform::readPropertyList(streamed, 1 << 26);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->toMap(), tree);
}

TEST(XmlStreamWriterTest, MisuseAndRefusedValuesStopTheWriter) {
    // All three writers share one buffer; only their statuses are checked, never the bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        XmlPropertyListStreamWriter writer(buffer);
        EXPECT_FALSE(writer.endDictionary().ok());    // nothing open
        EXPECT_FALSE(writer.beginDictionary().ok());  // the first error sticks
    }
    {
        XmlPropertyListStreamWriter writer(buffer);
        ASSERT_TRUE(writer.beginDictionary().ok());
        // finish refuses while a dictionary is still open.
        EXPECT_FALSE(writer.finish().ok());  // still open
    }
    {
        XmlPropertyListStreamWriter writer(buffer);
        ASSERT_TRUE(writer.beginDictionary().ok());
        // The control character \x01 makes the key refused, and the stuck error makes the next
        // call fail too, even though a dictionary is open to end.
        EXPECT_FALSE(writer.key(QStringLiteral("bad\x01key")).ok());
        EXPECT_FALSE(writer.endDictionary().ok());
    }
}

TEST(XmlStreamWriterTest, AFailingDeviceIsAnError) {
    const QVariantMap tree = largeTree();
    // From a device that refuses the first write up to one that takes 300 KiB, the whole-tree
    // writer must report the failed write.
    for (qint64 capacity : {qint64(0), qint64(100), qint64(300 * 1024)}) {
        SCOPED_TRACE(capacity);
        FillingDevice device(capacity);
        EXPECT_FALSE(platform::writeXmlPropertyList(tree, device).ok());
    }
}

// The text appender must give the stream writer's very bytes: backups are written by both.
TEST(XmlPropertyListTextTest, ValuesReadAsTheStreamWriterWritesThem) {
    // Wraps the value as the only entry, under key "k", of a dictionary, and returns the first
    // failing status or the bytes.
    const auto fromWriter = [](const QVariant& value) -> Result<QByteArray> {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        XmlPropertyListStreamWriter writer(buffer);
        if (Status s = writer.beginDictionary(); !s.ok()) return s.error();
        if (Status s = writer.key(QStringLiteral("k")); !s.ok()) return s.error();
        if (Status s = writer.value(value); !s.ok()) return s.error();
        if (Status s = writer.endDictionary(); !s.ok()) return s.error();
        if (Status s = writer.finish(); !s.ok()) return s.error();
        return bytes;
    };
    // Builds the same frame with XmlPropertyListText. The level arguments match the indentation,
    // as "\n\t\t" before a level-2 dictionary shows in the next test.
    const auto fromText =
        [](const std::function<Status(platform::XmlPropertyListText&)>& write) -> Result<QByteArray> {
        platform::ByteBuffer bytes;
        platform::XmlPropertyListText text(bytes);
        text.beginDocument();
        text.beginDictionary(1);
        text.plainKey(2, "k");
        // The size is taken before the value, so a refusal can be checked to leave no bytes at
        // all.
        const qsizetype before = bytes.size();
        if (Status s = write(text); !s.ok()) {
            // A refused value leaves nothing of itself, not even the containers around the refused part.
            EXPECT_EQ(bytes.size(), before);
            return s.error();
        }
        text.endDictionary(1);
        text.endDocument();
        return bytes.take();
    };
    // Builds a UTC date from milliseconds since the epoch; -500 tests a date half a second before
    // the epoch.
    const auto utc = [](qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()); };
    // The values cover XML escaping, a control character (bell), the largest quint64, empty and
    // nested containers, and refusals buried inside them (a bad key, or "\a" deep in a list).
    // Dates include years 1, 9999, 10000 and -1.
    const QList<QVariant> values{
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("a<b>&c \"q\" 'x' ]]> tab\tline\nreturn\r"),
        QStringLiteral("ünïcode 😀 漢字"),
        QStringLiteral("bell \a"),
        true,
        false,
        qint64(-42),
        quint64(std::numeric_limits<quint64>::max()),
        0.1,
        1.0,
        -1e300,
        QByteArray("\x00\x01"
                   "binary\xff",
                   9),
        QByteArray(),
        QVariantMap(),
        QVariantList(),
        QVariantMap{{QStringLiteral("inner"), QVariantList{QStringLiteral("x"), QVariantMap()}},
                    {QStringLiteral("n"), 1}},
        QVariantMap{{QStringLiteral("b\x01"), 1}},
        QVariantMap{{QStringLiteral("a"),
                     QVariantList{1, QVariantMap{{QStringLiteral("bad"), QStringLiteral("\a")}}}},
                    {QStringLiteral("z"), 2}},
        QVariantList{QStringLiteral("fine"), quint64(std::numeric_limits<quint64>::max())},
        utc(0),
        utc(-500),
        utc(1781234567890),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(QDate(-1, 12, 31), QTime(23, 59), QTimeZone::utc()),
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.toString().toStdString());
        const Result<QByteArray> expected = fromWriter(value);
        const Result<QByteArray> written =
            fromText([&](platform::XmlPropertyListText& text) { return text.value(2, value); });
        // Both paths must agree on refusing; bytes are compared only when the stream writer
        // succeeded.
        ASSERT_EQ(written.ok(), expected.ok());
        if (expected.ok()) {
            EXPECT_EQ(*written, *expected);
        }
        // Typed pieces, as backups made from stored rows write them.
        const Result<QByteArray> typed = fromText([&](platform::XmlPropertyListText& text) -> Status {
            switch (value.metaType().id()) {
                case QMetaType::QString:
                    return text.string(2, QByteArrayView(value.toString().toUtf8()));
                case QMetaType::QDateTime:
                    return text.date(2, value.toDateTime().toMSecsSinceEpoch());
                default:
                    return text.value(2, value);
            }
        });
        ASSERT_EQ(typed.ok(), expected.ok());
        if (expected.ok()) {
            EXPECT_EQ(*typed, *expected);
        }
    }
    // Stored text that is not UTF-8 reads as QString makes it.
    const QByteArray broken("caf\xc3 \xff\xfe end");
    EXPECT_EQ(*fromText([&](platform::XmlPropertyListText& text) {
        return text.string(2, QByteArrayView(broken));
    }),
              *fromWriter(QString::fromUtf8(broken)));
}

// Text handed over part way is the text written whole, wherever the cut falls: in particular just
// after a dictionary opens, which still closes as an empty one.
TEST(XmlPropertyListTextTest, TextHandedOverAtAnyPointJoinsIntoTheWholeDocument) {
    using Step = std::function<void(platform::XmlPropertyListText&)>;
    // Fifteen steps build a dictionary holding "empty", an empty dictionary, and "full", which
    // holds n = 7 and an empty "inner".
    const std::vector<Step> steps{
        [](auto& t) { t.beginDocument(); },      [](auto& t) { t.beginDictionary(1); },
        [](auto& t) { t.plainKey(2, "empty"); }, [](auto& t) { t.beginDictionary(2); },
        [](auto& t) { t.endDictionary(2); },     [](auto& t) { t.plainKey(2, "full"); },
        [](auto& t) { t.beginDictionary(2); },   [](auto& t) { t.plainKey(3, "n"); },
        [](auto& t) { t.integer(3, 7); },        [](auto& t) { t.plainKey(3, "inner"); },
        [](auto& t) { t.beginDictionary(3); },   [](auto& t) { t.endDictionary(3); },
        [](auto& t) { t.endDictionary(2); },     [](auto& t) { t.endDictionary(1); },
        [](auto& t) { t.endDocument(); },
    };
    // Hands the buffered text to `out` after each step the predicate picks, then once more at the
    // end to flush the rest.
    const auto written = [&](const std::function<bool(size_t)>& handOverAfter) {
        QByteArray out;
        platform::ByteBuffer bytes;
        platform::XmlPropertyListText text(bytes);
        const auto append = [&out](QByteArrayView piece) { out.append(piece); };
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i](text);
            if (handOverAfter(i)) text.handOver(append);
        }
        text.handOver(append);
        return out;
    };
    const QByteArray whole = written([](size_t) { return false; });
    // An empty dictionary is written as <dict/>, so a dictionary cut right after it opens must
    // still close in that form.
    ASSERT_TRUE(whole.contains("<key>empty</key>\n\t\t<dict/>"));
    ASSERT_TRUE(whole.contains("<key>inner</key>\n\t\t\t<dict/>"));
    // Each cut hands text over after exactly one of the steps 0 to 14; the check below hands it
    // over after every step.
    for (size_t cut = 0; cut < steps.size(); ++cut)
        EXPECT_EQ(written([cut](size_t i) { return i == cut; }), whole) << "after step " << cut;
    EXPECT_EQ(written([](size_t) { return true; }), whole);
}

}  // namespace
