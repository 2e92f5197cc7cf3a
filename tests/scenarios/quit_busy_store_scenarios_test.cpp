// A quit while another program holds the library's store: the person sees that the quit waits for it,
// the question's default stays with the changes, and the store let go while the question is up saves
// them and ends the program without an answer.
#include "app/app_delegate.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/store_file_write_lock.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <optional>

namespace scenario {
namespace {

const QString kTypedWhileHeld = QStringLiteral("Typed while another program held the library");
const QString kWaitingForTheStore = QStringLiteral("Waiting for another program to let go of the library");

class QuitBusyStoreScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        useMessageBoxes = true;
    }

    // Errands shown, a task added there while another program holds the store: unsaved.
    void launchAndTypeWhileTheStoreIsHeld() {
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        });
        launch();
        lock.emplace(QDir(packagePath()).filePath(QStringLiteral("library.sqlite3")));
        ASSERT_TRUE(lock->isHeld());
        clickGroup(QStringLiteral("Errands"));
        click(QStringLiteral("Buy stamps"));
        press(Qt::Key_Return);
        type(kTypedWhileHeld);
        press(Qt::Key_Return);
    }

    // Ctrl+Q; once a question has the keyboard, `answer` runs from inside its loop. The question's text,
    // empty when none came.
    QString quitAndAnswer(const std::function<void()>& answer) {
        QString asked;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!asked.isEmpty() || !box || !box->isAncestorOf(focusedWidget())) return;
            asked = box->text();
            answer();
        });
        watch.start(10);
        press(Qt::Key_Q, Qt::ControlModifier);
        testsupport::spinUntil([&] { return !asked.isEmpty(); });
        return asked;
    }

    std::optional<testsupport::StoreFileWriteLock> lock;
};

TEST_F(QuitBusyStoreScenario, ReturnOnTheQuestionKeepsTheChangesAndTheProgram) {
    launchAndTypeWhileTheStoreIsHeld();
    EXPECT_EQ(quitAndAnswer([this] { press(Qt::Key_Return); }), kWaitingForTheStore);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !ordello().delegate().isTerminating(); }));
    EXPECT_TRUE(isRunning());
    EXPECT_TRUE(window().isVisible()) << "the window is back";
    EXPECT_FALSE(storedLibrary().task(kTypedWhileHeld))
        << "nothing could be written while the store was held";

    // Let go, the changes are saved without another quit.
    lock.reset();
    waitForSave();
    EXPECT_TRUE(storedLibrary().task(kTypedWhileHeld));
    EXPECT_EQ(quit(), 0);
}

TEST_F(QuitBusyStoreScenario, TheStoreLetGoWhileTheQuestionIsUpSavesAndEnds) {
    launchAndTypeWhileTheStoreIsHeld();
    EXPECT_EQ(quitAndAnswer([this] { lock.reset(); }), kWaitingForTheStore);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); })) << "ended without an answer";
    EXPECT_EQ(quit(), 0);
    EXPECT_TRUE(storedLibrary().task(kTypedWhileHeld));
}

}  // namespace
}  // namespace scenario
