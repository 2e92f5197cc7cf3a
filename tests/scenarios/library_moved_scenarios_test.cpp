// The library's package moved away by another program while Ordello runs: what the run leaves goes with
// the package to its new place, for the next start that opens it there.
#include "app/group_tabs.h"
#include "app/gui/main_window.h"
#include "app/main_window_model.h"
#include "model/group.h"
#include "platform/defaults/user_defaults.h"
#include "tests/scenarios/scenario_test.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace scenario {
namespace {

class LibraryMovedScenario : public ScenarioTest {
protected:
    QStringList shownTabs() {
        const TDGroupTabs& tabs = window().model().tabs();
        QStringList titles;
        for (int i = 0; i < tabs.numberOfTabs(); ++i) {
            const TDGroup* group = tabs.groupAtTabIndex(i);
            titles << (group ? group->title() : QStringLiteral("(none)"));
        }
        return titles;
    }
    bool wasTold(const QString& message) const {
        for (const TDAlert& alert : prompter.shown)
            if (alert.messageText == message) return true;
        return false;
    }
};

// The tabs of a run whose library was moved while it ran are those the next start shows, not those of
// the run before.
TEST_F(LibraryMovedScenario, TheTabsOfTheRunThatSawTheMoveAreTheNextStarts) {
    seedLibrary([](LibrarySeed& seed) {
        seed.list(QStringLiteral("Errands"));
        seed.list(QStringLiteral("Garden"));
        seed.list(QStringLiteral("Reading"));
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    clickGroup(QStringLiteral("Garden"), Qt::ControlModifier);
    const QStringList before{QStringLiteral("Errands"), QStringLiteral("Garden")};
    ASSERT_EQ(shownTabs(), before);
    ASSERT_EQ(quit(), 0);

    launch();
    ASSERT_EQ(shownTabs(), before) << "the tabs of the quit";
    clickGroup(QStringLiteral("Reading"), Qt::ControlModifier);
    const QStringList changed{QStringLiteral("Errands"), QStringLiteral("Garden"), QStringLiteral("Reading")};
    ASSERT_EQ(shownTabs(), changed);
    const QString moved = QDir(tempPath()).filePath(QStringLiteral("Elsewhere/Moved.odllibrary"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(QDir().rename(packagePath(), moved));
    ASSERT_TRUE(testsupport::spinUntil([this] { return wasTold(QStringLiteral("The library has moved")); }));
    EXPECT_EQ(quit(), 0);
    EXPECT_FALSE(QFileInfo::exists(packagePath())) << "nothing is made at the old place";

    // The person chooses the library at its new place.
    defaults().setValue(QStringLiteral("libraryURL"), QUrl::fromLocalFile(moved).toString());
    launch();
    EXPECT_EQ(shownTabs(), changed);
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
