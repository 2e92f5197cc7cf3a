/*
 * Tests how the library turns a typed abbreviation into ranked groups and tags. The fixture adds
 * groups with similar names to the starter tree: two in the folders group, one in the archive
 * group and a bundle in the tags group, plus three tags, one of them inside the bundle. The tests
 * check the matcher's scores, and which groups each entry point (any group, go-to, file-to)
 * offers. They also check that top-level groups are left out, that special groups match their
 * translated name, and that tags match their tokens. The last test checks that a choice stored
 * with addMnemonic ranks first until setMnemonics swaps in another memory.
 */
#include "language/mnemonics.h"
#include "model/abbreviation_matcher.h"
#include "model/folder.h"
#include "model/list.h"
#include "model/tag.h"
#include "tests/model/library_fixture.h"

#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The starter tree, a few groups named alike in and out of the archive and the tags, and a memory of
// choices of the test's own.
class LibraryAbbreviationsTest : public modeltest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The creating-library flag is on only while the starter objects are built and is off
        // again before the test's own groups are made.
        context->setCreatingLibrary(true);
        library->createObjectsForNewLibrary();
        context->setCreatingLibrary(false);
        workshop = library->createFolder(QStringLiteral("Workshop"), library->foldersGroup());
        workOrders = library->createList(QStringLiteral("Work Orders"), library->foldersGroup());
        woodPile = library->createList(QStringLiteral("Wood Pile"), library->archiveGroup());
        // The bundle is itself a group in the tags group, so it can show up in the group lists;
        // the test relies on it not doing so, and on its tag still being found.
        TDGroup* bundle = library->createFolder(QStringLiteral("Work Tags"), library->tagsGroup());
        work = library->createTagWithTitle(QStringLiteral("work"));
        workplace = library->createTagWithTitle(QStringLiteral("@workplace"));
        wool = library->createTagWithTitle(QStringLiteral("wool"), bundle);
        // Everything is saved before any test body runs, so each test starts from a saved library.
        saveAll();
    }
    static QStringList titles(const QList<TDGroup*>& groups) {
        QStringList result;
        for (const TDGroup* group : groups) result.append(group->title());
        return result;
    }
    // Each tag pointer is converted to TDGroup*, so tags reuse the group overload and are listed
    // by their title.
    static QStringList titles(const QList<TDTag*>& tags) {
        return titles(QList<TDGroup*>(tags.cbegin(), tags.cend()));
    }

    TDGroup* workshop = nullptr;
    TDGroup* workOrders = nullptr;
    TDGroup* woodPile = nullptr;
    TDTag* work = nullptr;
    TDTag* workplace = nullptr;
    TDTag* wool = nullptr;
};

// Worked out, the scores are 0.925 for Workshop, about 0.922 for Wood Pile and about 0.918 for
// Work Orders, which gives the expected best-first order.
TEST_F(LibraryAbbreviationsTest, eachEntryPointOffersItsOwnGroupsBestFirst) {
    // Scores for "wo": Workshop (2 + 0.9 x 6) / 8, Wood Pile (2 + 0.9 x 7) / 9, Work Orders (2 + 0.9 x 9)
    // / 11.
    TDAbbreviationMatcher matcher(library->mnemonics());
    const struct {
        TDGroup* group;
        double score;
    } scores[] = {{workshop, 7.4 / 8}, {woodPile, 8.3 / 9}, {workOrders, 10.1 / 11}};
    for (const auto& expected : scores) {
        const auto rank = matcher.rankDictionaryForLibraryItem(
            TDAbbreviationCandidate::fromGroup(expected.group), QStringLiteral("wo"), nullptr);
        ASSERT_TRUE(rank.has_value()) << expected.group->title().toStdString();
        EXPECT_NEAR(rank->score, expected.score, 1e-6) << expected.group->title().toStdString();
    }

    const QString wo = QStringLiteral("wo");
    // The full list keeps the score order and takes only groups, never the tag bundle or the tags.
    EXPECT_EQ(
        titles(library->groupsMatchingAbbreviation(wo)),
        QStringList({QStringLiteral("Workshop"), QStringLiteral("Wood Pile"), QStringLiteral("Work Orders")}))
        << "no tag bundle, no tag";
    // Go-to leaves out Wood Pile because it sits in the archive group; the other two keep their
    // relative order.
    EXPECT_EQ(titles(library->goToGroupsMatchingAbbreviation(wo)),
              QStringList({QStringLiteral("Workshop"), QStringLiteral("Work Orders")}))
        << "nothing archived";
    // File-to keeps only the group made with createList, so the folder Workshop is dropped.
    EXPECT_EQ(titles(library->fileToGroupsMatchingAbbreviation(wo)),
              QStringList({QStringLiteral("Work Orders")}))
        << "lists only";
    // An empty abbreviation matches nothing rather than everything.
    EXPECT_TRUE(library->groupsMatchingAbbreviation(QString()).isEmpty());
}

TEST_F(LibraryAbbreviationsTest, theRootAndTheTopFoldersAreNeverOffered) {
    const struct {
        const char* abbreviation;
        const char* offered;
        const char* notOffered;
    } cases[] = {{"inbox", "Inbox", "INBOX"}, {"fo", nullptr, "Folders"},      {"arc", nullptr, "Archive"},
                 {"tags", nullptr, "Tags"},   {"root", nullptr, "Root Group"}, {"ord", nullptr, "Ordellos"}};
    for (const auto& c : cases) {
        const QStringList found =
            titles(library->groupsMatchingAbbreviation(QString::fromLatin1(c.abbreviation)));
        if (c.offered) {
            EXPECT_TRUE(found.contains(QString::fromLatin1(c.offered))) << c.abbreviation;
        }
        EXPECT_FALSE(found.contains(QString::fromLatin1(c.notOffered))) << c.abbreviation;
    }
}

// Translates the Inbox's name, as a German table would.
class InboxTranslator : public QTranslator {
public:
    // Only the Inbox string in the Localizable context is translated; the empty result for
    // everything else leaves other strings untranslated.
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "Localizable") == 0 && qstrcmp(sourceText, "Inbox") == 0)
            return QStringLiteral("Posteingang");
        return {};
    }
};

TEST_F(LibraryAbbreviationsTest, specialGroupsAreTypedByTheNameTheUserSees) {
    InboxTranslator translator;
    // The translator applies to the whole application and lives on the stack, so it is removed
    // right after the two lookups and before the checks.
    QCoreApplication::installTranslator(&translator);
    const QStringList byShownName = titles(library->fileToGroupsMatchingAbbreviation(QStringLiteral("post")));
    const QStringList byStoredTitle =
        titles(library->fileToGroupsMatchingAbbreviation(QStringLiteral("inbox")));
    QCoreApplication::removeTranslator(&translator);
    // A match on the shown name still returns the group under its stored title.
    EXPECT_EQ(byShownName, QStringList({QStringLiteral("Inbox")}));
    // Once the shown name is translated, the stored title no longer matches.
    EXPECT_TRUE(byStoredTitle.isEmpty());
}

TEST_F(LibraryAbbreviationsTest, tagsAreTypedAsTheirTokens) {
    // Tags match against this editing string, a slash and then the title, and not against the bare
    // title.
    ASSERT_EQ(work->editingString(), QStringLiteral("/work"));
    // Against "/w", the tokens "/wool" and "/work" tie, and the tie keeps token order, so wool
    // comes before work.
    EXPECT_EQ(titles(library->tagsMatchingAbbreviation(QStringLiteral("/w"))),
              QStringList({QStringLiteral("wool"), QStringLiteral("work")}))
        << "a context's token has no slash";
    // "@workplace" scores (1 + 0.9 x 8) / 10; "/wool" and "/work" (1 + 0.9 x 3) / 5 each, in token order.
    EXPECT_EQ(titles(library->tagsMatchingAbbreviation(QStringLiteral("w"))),
              QStringList({QStringLiteral("@workplace"), QStringLiteral("wool"), QStringLiteral("work")}));
    // wool lives in the bundle and not at the top of the tags group, yet it is still offered.
    EXPECT_TRUE(library->tagsMatchingAbbreviation(QStringLiteral("wo")).contains(wool))
        << "tags in bundles too";
}

TEST_F(LibraryAbbreviationsTest, aChoiceIsRememberedAndRanksFirstNextTime) {
    // Each addMnemonic call links an abbreviation to an object's UID in the library's memory.
    library->addMnemonic(QStringLiteral("wo"), workOrders);
    library->addMnemonic(QStringLiteral("w"), work);
    QSMnemonics& memory = library->mnemonics();
    EXPECT_EQ(memory.abbrevMnemonicsForString(QStringLiteral("wo")), QStringList({workOrders->uid()}));
    // The memory counts how often each abbreviation was chosen for an object; one choice gives a
    // count of 1.
    EXPECT_EQ(memory.objectMnemonicsForID(work->uid()).value(QStringLiteral("w")), 1);

    // Work Orders has the lowest score of the three but comes first because it was chosen for
    // "wo".
    EXPECT_EQ(library->goToGroupsMatchingAbbreviation(QStringLiteral("wo")).first(), workOrders);
    EXPECT_EQ(library->tagsMatchingAbbreviation(QStringLiteral("w")).first(), work);

    // The library ranks by the memory it is handed (its manager's, for the package it opened).
    QSMnemonics other;
    library->setMnemonics(&other);
    // With an empty memory, ranking falls back to the scores, so Workshop leads again.
    EXPECT_EQ(library->goToGroupsMatchingAbbreviation(QStringLiteral("wo")).first(), workshop);
    // The library's pointer to the local memory is cleared before that memory goes out of scope.
    library->setMnemonics(nullptr);
}

}  // namespace
