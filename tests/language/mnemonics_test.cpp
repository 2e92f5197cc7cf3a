/*
 * Tests QSMnemonics, which keeps two kinds of learning in a property list inside the active
 * library package: an ordered list of UIDs per abbreviation under "abbreviation", and per-object
 * counts of the texts that chose it under "implied". The fixture builds package paths in a
 * temporary folder and reads files back through the platform property-list reader. It can also
 * write a file, structured or as raw bytes, before a memory opens the package. The tests cover the
 * built-in seed, the order of repeated choices, delayed count writes and their flushing on a
 * library switch or destruction, keeping unknown keys across a rewrite, and refusing malformed
 * files by moving them aside.
 */
#include "language/mnemonics.h"

#include "platform/plist/property_list.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The seed maps "i" to this UID; tests expect it back whenever a package has no file or its file
// is refused.
const QString kInboxUID = QStringLiteral("57553C3149610B74");

class MnemonicsTest : public testsupport::TempFoldersTest {
protected:
    // Only builds the path: the folder exists once writeRaw, writeFile or the memory's own first
    // write creates it.
    QString package(const QString& name) const {
        return QDir(tempPath()).filePath(name + QStringLiteral(".odllibrary"));
    }
    QString fileIn(const QString& packagePath) const {
        return QDir(packagePath).filePath(QStringLiteral("mnemonics.plist"));
    }

    // A failed read records a non-fatal failure with the reader's description and returns an empty
    // map, so later lookups yield empty lists and zero counts instead of stopping the test.
    QVariantMap readFile(const QString& packagePath) const {
        Result<QVariant> read = platform::readPropertyListFile(fileIn(packagePath));
        EXPECT_TRUE(read.ok()) << (read ? "" : read.error().description.toStdString());
        return read ? read->toMap() : QVariantMap{};
    }
    // How often the file says `text` chose the object `identifier`.
    qint64 impliedCount(const QString& packagePath, const QString& identifier, const QString& text) const {
        // Each level returns an empty value when its key is absent, so a missing identifier or
        // text reads as 0, the same as a stored zero.
        return readFile(packagePath)
            .value(QStringLiteral("implied"))
            .toMap()
            .value(identifier)
            .toMap()
            .value(text)
            .toLongLong();
    }
    // The bytes bypass the property-list writer, so malformed content reaches disk unchanged; a
    // failed ASSERT here returns only from this helper, not from the calling test.
    void writeRaw(const QString& packagePath, const QByteArray& bytes) const {
        QDir().mkpath(packagePath);
        QFile file(fileIn(packagePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeFile(const QString& packagePath, const QVariantMap& root) const {
        QDir().mkpath(packagePath);
        ASSERT_TRUE(platform::writePropertyListFile(fileIn(packagePath), root).ok());
    }
};

// With no file the memory answers from its seed, and only a choice creates the file; that first
// write also carries the seed entries.
TEST_F(MnemonicsTest, aNewLibraryStartsFromTheSeedAndItsFirstChoiceWritesThePackageFile) {
    QSMnemonics memory;
    memory.setLibraryPackagePath(package(QStringLiteral("A")));
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("i")), QStringList{kInboxUID});
    // Reading alone never creates the package file.
    EXPECT_FALSE(QFileInfo::exists(fileIn(package(QStringLiteral("A")))));

    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("X"));

    const QVariantMap file = readFile(package(QStringLiteral("A")));
    const QVariantMap abbreviations = file.value(QStringLiteral("abbreviation")).toMap();
    EXPECT_EQ(abbreviations.value(QStringLiteral("wo")).toStringList(), QStringList{QStringLiteral("X")});
    // The seed's "i" entry is persisted next to the learned one, and no counts exist yet.
    EXPECT_EQ(abbreviations.value(QStringLiteral("i")).toStringList(), QStringList{kInboxUID});
    EXPECT_TRUE(file.value(QStringLiteral("implied")).toMap().isEmpty());
}

// One choice: uid, relative uid, immediately.
struct Choice {
    const char* uid;
    // An empty string means no relative UID was given; the cases below fill these fields by
    // position.
    const char* relativeTo = "";
    bool immediately = false;
};

struct LearningCase {
    // Also becomes the generated test name through the naming lambda of the instantiation.
    const char* name;
    std::vector<Choice> choices;
    // The order expected after all choices, both in memory and in the written file.
    QStringList expected;
};

class MnemonicsLearningTest : public MnemonicsTest, public ::testing::WithParamInterface<LearningCase> {};

// The file is compared as well as the memory, so every abbreviation choice must have been written
// at once.
TEST_P(MnemonicsLearningTest, ranksTheChoicesOfOneAbbreviationWithEachUIDOnce) {
    QSMnemonics memory;
    memory.setLibraryPackagePath(package(QStringLiteral("A")));
    for (const Choice& choice : GetParam().choices)
        memory.addAbbrevMnemonic(QStringLiteral("wo"), QString::fromLatin1(choice.uid),
                                 QString::fromLatin1(choice.relativeTo), choice.immediately);
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("wo")), GetParam().expected);
    EXPECT_EQ(readFile(package(QStringLiteral("A")))
                  .value(QStringLiteral("abbreviation"))
                  .toMap()
                  .value(QStringLiteral("wo"))
                  .toStringList(),
              GetParam().expected);
}

// Worked expectations: a new UID is appended (Y, X gives Y, X); repeating the latest choice moves
// it to the front (Y, X, X gives X, Y); repeating an older one leaves the order (Y, X, Z, X stays
// Y, X, Z); immediately puts it first; a relative inserts after it (W after Y gives Y, W, X, Z); a
// listed UID with a relative is moved, not doubled, and the relative wins over immediately; a
// repeated latest choice with a relative takes the relative's place (Y, Z, X); an unknown relative
// falls back to appending.
INSTANTIATE_TEST_SUITE_P(
    Choices, MnemonicsLearningTest,
    ::testing::Values(
        LearningCase{"firstChoiceGoesLast", {{"Y"}, {"X"}}, {QStringLiteral("Y"), QStringLiteral("X")}},
        LearningCase{
            "sameChoiceTwiceMovesToFront", {{"Y"}, {"X"}, {"X"}}, {QStringLiteral("X"), QStringLiteral("Y")}},
        LearningCase{"sameSingleChoiceTwiceStaysOnce", {{"Y"}, {"Y"}}, {QStringLiteral("Y")}},
        LearningCase{"earlierChoiceAgainAfterAnotherStays",
                     {{"Y"}, {"X"}, {"Z"}, {"X"}},
                     {QStringLiteral("Y"), QStringLiteral("X"), QStringLiteral("Z")}},
        LearningCase{"immediatelyMovesToFront",
                     {{"Y"}, {"X"}, {"Z", "", true}},
                     {QStringLiteral("Z"), QStringLiteral("Y"), QStringLiteral("X")}},
        LearningCase{"relativeInsertsAfterIt",
                     {{"Y"}, {"X"}, {"Z"}, {"W", "Y"}},
                     {QStringLiteral("Y"), QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("Z")}},
        LearningCase{"relativeMovesAListedUIDInsteadOfDoublingIt",
                     {{"Y"}, {"X"}, {"Z"}, {"Z", "Y", true}},
                     {QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("X")}},
        LearningCase{"relativeRightAfterTheSameChoiceTakesTheRelativePlace",
                     {{"Y"}, {"X"}, {"Z"}, {"Z", "X"}},
                     {QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("X")}},
        LearningCase{
            "missingRelativeFallsBack", {{"Y"}, {"X", "Q"}}, {QStringLiteral("Y"), QStringLiteral("X")}}),
    [](const ::testing::TestParamInfo<LearningCase>& info) { return std::string(info.param.name); });

TEST_F(MnemonicsTest, countsWaitForTheDelayUnlessAChoiceWritesThemFirst) {
    // A 20 ms write delay, short enough for the spin below to see the delayed write happen.
    QSMnemonics memory(20ms);
    const QString a = package(QStringLiteral("A"));
    memory.setLibraryPackagePath(a);
    for (int i = 0; i < 3; ++i) memory.addObjectMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    // An empty text is counted under its own empty key, as checked further down.
    memory.addObjectMnemonic({}, QStringLiteral("X"));
    EXPECT_TRUE(memory.isWritePending());
    // Counts alone wait for the delay, so nothing is on disk yet.
    EXPECT_FALSE(QFileInfo::exists(fileIn(a)));

    // The ASSERT ends the test if the delayed write never produces the file.
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo::exists(fileIn(a)); }));
    EXPECT_FALSE(memory.isWritePending());
    const QVariantMap counts =
        readFile(a).value(QStringLiteral("implied")).toMap().value(QStringLiteral("X")).toMap();
    EXPECT_EQ(counts.value(QStringLiteral("wo")).toLongLong(), 3);
    EXPECT_EQ(counts.value(QString()).toLongLong(), 1);

    QSMnemonics slow;  // ten seconds: only a choice can write its count now
    slow.setLibraryPackagePath(a);
    // This count stays pending under the long delay; the abbreviation choice on the next line
    // writes the whole file, pending count included.
    slow.addObjectMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    slow.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    EXPECT_FALSE(slow.isWritePending());
    // 4 is the 3 this memory read back from the file plus its own 1.
    EXPECT_EQ(impliedCount(a, QStringLiteral("X"), QStringLiteral("wo")), 4);
}

TEST_F(MnemonicsTest, followsTheActiveLibraryAndWritesAPendingCountToTheOldPackage) {
    const QString a = package(QStringLiteral("A"));
    const QString b = package(QStringLiteral("B"));
    QSMnemonics memory;
    memory.setLibraryPackagePath(a);
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("A1"));
    memory.addObjectMnemonic(QStringLiteral("wo"), QStringLiteral("A1"));
    // The abbreviation was written before the count existed, so only the count is pending.
    ASSERT_TRUE(memory.isWritePending());

    // The manager closes library A and opens B.
    memory.setLibraryPackagePath({});
    // Closing the library with an empty path flushes the pending count into A first.
    EXPECT_FALSE(memory.isWritePending());
    EXPECT_EQ(impliedCount(a, QStringLiteral("A1"), QStringLiteral("wo")), 1);
    memory.setLibraryPackagePath(b);
    // B has no file, so it starts from the seed, which holds nothing for "wo" or A1.
    EXPECT_TRUE(memory.abbrevMnemonicsForString(QStringLiteral("wo")).isEmpty());
    EXPECT_TRUE(memory.objectMnemonicsForID(QStringLiteral("A1")).isEmpty());

    // Being the last choice in A does not make B1 a repeated choice in B.
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("B1"));
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("B2"));
    memory.addObjectMnemonic(QStringLiteral("wo"), QStringLiteral("B2"));
    memory.setLibraryPackagePath(a);  // straight switch: the pending count still goes to B
    // The count went to B although A is now the active package.
    EXPECT_EQ(impliedCount(b, QStringLiteral("B2"), QStringLiteral("wo")), 1);
    EXPECT_FALSE(readFile(a).value(QStringLiteral("implied")).toMap().contains(QStringLiteral("B2")));
    // Switching back rereads A's file, which holds A1 from the first choice.
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("wo")), QStringList{QStringLiteral("A1")});
    // B1 stays first: B2 was a new UID, so it was appended rather than promoted.
    EXPECT_EQ(
        readFile(b).value(QStringLiteral("abbreviation")).toMap().value(QStringLiteral("wo")).toStringList(),
        (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
}

TEST_F(MnemonicsTest, aPendingCountIsWrittenWhenTheMemoryGoes) {
    const QString a = package(QStringLiteral("A"));
    {
        QSMnemonics memory;
        memory.setLibraryPackagePath(a);
        memory.addObjectMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    }
    // The default delay had not passed, so only the destructor at the closing brace can have
    // written this count.
    EXPECT_EQ(impliedCount(a, QStringLiteral("X"), QStringLiteral("wo")), 1);
}

TEST_F(MnemonicsTest, withoutALibraryNothingIsWrittenAndTheMemoryKeepsItsLearning) {
    QSMnemonics memory;
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("wo")), QStringList{QStringLiteral("X")});
    // Without a package path the write reports failure while the learned list stays in memory.
    EXPECT_FALSE(memory.writeItems().ok());
    // Only the top level of the temporary folder is searched for stray files.
    EXPECT_TRUE(QDir(tempPath()).entryList(QStringList{QStringLiteral("*.plist")}, QDir::Files).isEmpty());
}

TEST_F(MnemonicsTest, aFileRoundTripsWithoutItsDefinedEntryAndWithoutDuplicates) {
    const QString a = package(QStringLiteral("A"));
    // The seeded file holds a duplicate X, a negative count, a "defined" section and an unknown
    // "someday" key.
    writeFile(
        a, QVariantMap{
               {QStringLiteral("abbreviation"),
                QVariantMap{{QStringLiteral("wo"),
                             QVariantList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X")}}}},
               {QStringLiteral("implied"),
                QVariantMap{{QStringLiteral("X"), QVariantMap{{QStringLiteral("wo"), qint64(2)},
                                                              {QStringLiteral("w"), qint64(-2)}}}}},
               {QStringLiteral("defined"), QVariantMap{{QStringLiteral("old"), QStringLiteral("X")}}},
               {QStringLiteral("someday"), QStringLiteral("kept")},
           });
    QSMnemonics memory;
    memory.setLibraryPackagePath(a);
    EXPECT_FALSE(memory.loadError().has_value());
    // The duplicate X is dropped and its first position kept.
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("wo")),
              (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
    // Counts come back as int, negative values included.
    EXPECT_EQ(memory.objectMnemonicsForID(QStringLiteral("X")),
              (QHash<QString, int>{{QStringLiteral("wo"), 2}, {QStringLiteral("w"), -2}}));
    EXPECT_TRUE(memory.abbrevMnemonicsForString(QStringLiteral("i")).isEmpty())
        << "a library's own file replaces the seed";

    // The removal writes the file, which shows what a rewrite keeps and drops.
    memory.removeAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("Y"));
    const QVariantMap written = readFile(a);
    EXPECT_FALSE(written.contains(QStringLiteral("defined")));
    EXPECT_EQ(written.value(QStringLiteral("someday")).toString(), QStringLiteral("kept"));

    QSMnemonics reread;
    reread.setLibraryPackagePath(a);
    EXPECT_EQ(reread.abbrevMnemonicsForString(QStringLiteral("wo")), QStringList{QStringLiteral("X")});
    // Counts survive a write and a fresh read unchanged.
    EXPECT_EQ(reread.objectMnemonics(), memory.objectMnemonics());

    reread.removeObjectMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    // Removing one text's count leaves the object's other counts in place.
    EXPECT_EQ(readFile(a).value(QStringLiteral("implied")).toMap().value(QStringLiteral("X")).toMap(),
              (QVariantMap{{QStringLiteral("w"), qint64(-2)}}));
}

struct MalformedCase {
    const char* name;
    QByteArray bytes;
};

class MnemonicsMalformedTest : public MnemonicsTest, public ::testing::WithParamInterface<MalformedCase> {};

// A refused file leaves a load error with a description, the seed abbreviations and no counts.
TEST_P(MnemonicsMalformedTest, isRefusedForTheSeedWithoutCrashing) {
    const QString a = package(QStringLiteral("A"));
    writeRaw(a, GetParam().bytes);
    QSMnemonics memory;
    memory.setLibraryPackagePath(a);
    ASSERT_TRUE(memory.loadError().has_value());
    EXPECT_FALSE(memory.loadError()->description.isEmpty());
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("i")), QStringList{kInboxUID});
    EXPECT_TRUE(memory.objectMnemonics().isEmpty());

    // Learning goes on; the refused file is kept aside, not written over.
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("X"));
    EXPECT_EQ(
        readFile(a).value(QStringLiteral("abbreviation")).toMap().value(QStringLiteral("wo")).toStringList(),
        QStringList{QStringLiteral("X")});
    // The refused bytes are kept under the file name plus ".refused".
    QFile aside(fileIn(a) + QStringLiteral(".refused"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), GetParam().bytes);
    aside.close();
    memory.addAbbrevMnemonic(QStringLiteral("wo"), QStringLiteral("Y"));
    // The open result is not checked; a failed open would make readAll return empty and fail the
    // comparison.
    aside.open(QIODevice::ReadOnly);
    EXPECT_EQ(aside.readAll(), GetParam().bytes) << "moved aside once only";

    // A good package afterwards is read as usual.
    memory.setLibraryPackagePath(package(QStringLiteral("B")));
    // Switching packages clears the previous load error; B has no file at all.
    EXPECT_FALSE(memory.loadError().has_value());
}

// Wraps a body in the XML header and plist element; the body may be left incomplete to produce a
// truncated document.
QByteArray plist(const char* body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") + body +
           "</plist>";
}

// The cases cover text that is no property list, an unclosed document, an empty file, a
// non-dictionary root, wrong types at each level, a count of 2^32 that cannot fit the int counts,
// and a file one byte over kMaxFileSize.
INSTANTIATE_TEST_SUITE_P(
    Files, MnemonicsMalformedTest,
    ::testing::Values(
        MalformedCase{"notAPropertyList", QByteArray("this is not a property list")},
        MalformedCase{"truncated", plist("<dict><key>abbreviation</key><dict><key>wo</key><array>")},
        MalformedCase{"emptyFile", QByteArray()},
        MalformedCase{"rootIsAnArray", plist("<array><string>X</string></array>")},
        MalformedCase{"abbreviationIsAString",
                      plist("<dict><key>abbreviation</key><string>wo</string></dict>")},
        MalformedCase{
            "uidsAreNotAnArray",
            plist("<dict><key>abbreviation</key><dict><key>wo</key><string>X</string></dict></dict>")},
        MalformedCase{
            "uidIsANumber",
            plist("<dict><key>abbreviation</key><dict><key>wo</key><array><integer>7</integer></array>"
                  "</dict></dict>")},
        MalformedCase{"countsAreAnArray",
                      plist("<dict><key>implied</key><dict><key>X</key><array/></dict></dict>")},
        MalformedCase{"countIsAString",
                      plist("<dict><key>implied</key><dict><key>X</key><dict><key>wo</key><string>2</string>"
                            "</dict></dict></dict>")},
        MalformedCase{"countBeyond32Bits",
                      plist("<dict><key>implied</key><dict><key>X</key><dict><key>wo</key>"
                            "<integer>4294967296</integer></dict></dict></dict>")},
        MalformedCase{"tooLarge", QByteArray(QSMnemonics::kMaxFileSize + 1, ' ')}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

}  // namespace
