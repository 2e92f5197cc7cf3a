/*
 * Wires a real AppDelegate over a TDLibraryManager in temporary folders, with a scripted prompter
 * and chooser and recording hosts standing in for its services. SetUp builds the manager first,
 * then the restorer and lifecycle that hold references to it. makeDelegate unhooks and drops any
 * earlier delegate, builds a new one, links the lifecycle back to it, installs it globally and as
 * the manager's error sink, and calls applicationWillFinishLaunching; launch then calls
 * applicationDidFinishLaunching. TearDown clears the global hooks before releasing the objects.
 * The helpers create, store and back up libraries by driving whole launches.
 */
#include "tests/app/app_delegate_fixture.h"

#include "model/library.h"
#include "platform/defaults/user_defaults.h"
#include "store/import_progress.h"
#include "store/library_manager.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QUrl>

namespace apptest {

// The restorer owns its own TDImportProgress, built over the fixture's manager and prompter, so a
// restore's alerts are answered from the same script as the launch's.
DirectRestorer::DirectRestorer(TDLibraryManager& manager, TDAlertPrompter& prompter)
    : m_progress(std::make_unique<TDImportProgress>(manager, prompter)) {
}

DirectRestorer::~DirectRestorer() = default;

TDImportProgress* DirectRestorer::restoreLibraryFromBackupAtPath(const QString& path,
                                                                 TDRestoreFailureTelling telling) {
    // The progress is handed back only when its restore call returns true; otherwise nullptr.
    return m_progress->restoreLibraryFromBackupAtPath(path, telling) ? m_progress.get() : nullptr;
}

void DelegateLifecycle::endLibraryScope() {
    // Without a delegate nothing is ended; otherwise sync news hears of the end before the
    // delegate does.
    if (!m_delegate) return;
    m_delegate->syncNews().libraryWillEnd();
    m_delegate->libraryWillEnd();
    // Options are saved only while a library is still open.
    if (m_manager.library()) m_manager.saveOptionsDictionary();
}

void AppDelegateTest::SetUp() {
    TempFoldersTest::SetUp();
    // Only the saves the delegate makes count.
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60.0);
    // With firstLaunch false, a launch goes by the stored location instead of creating a library
    // at the default place.
    defaults().setValue(QStringLiteral("firstLaunch"), false);
    manager = std::make_unique<TDLibraryManager>();
    restorer = std::make_unique<DirectRestorer>(*manager, prompter);
    lifecycle = std::make_unique<DelegateLifecycle>(*manager);
}

// The global delegate and the error sink are cleared before anything is destroyed, and the
// restorer and delegate go before the lifecycle and manager they refer to.
void AppDelegateTest::TearDown() {
    TDSetAppDelegate(nullptr);
    if (manager) manager->setErrorSink(nullptr);
    restorer.reset();
    delegate.reset();
    lifecycle.reset();
    manager.reset();
    TempFoldersTest::TearDown();
}

QString AppDelegateTest::packagePath(const QString& name) const {
    return QDir(tempPath()).filePath(name + QStringLiteral(".odllibrary"));
}

AppDelegate& AppDelegateTest::makeDelegate() {
    // The old delegate is unhooked from the global slot, the error sink and the lifecycle before
    // it is reset, so none of them points at a destroyed delegate.
    TDSetAppDelegate(nullptr);
    manager->setErrorSink(nullptr);
    lifecycle->setDelegate(nullptr);
    delegate.reset();
    delegate = std::make_unique<AppDelegate>(
        *manager, TDAppDelegateServices{prompter, chooser, windows, *restorer, syncControl, *lifecycle});
    lifecycle->setDelegate(delegate.get());
    // Calls after a delay are left to the tests that look at them.
    delegate->setDelayedCallScheduler([](double, std::function<void()>) {});
    TDSetAppDelegate(delegate.get());
    // As the composition hands it down.
    manager->setErrorSink(delegate.get());
    // Because applicationWillFinishLaunching runs here, a test that calls makeDelegate alone sees
    // its effects without a full launch.
    delegate->applicationWillFinishLaunching();
    return *delegate;
}

std::optional<int> AppDelegateTest::launch(const TDLaunchOptions& options) {
    return makeDelegate().applicationDidFinishLaunching(options);
}

void AppDelegateTest::createLibraryAt(const QString& path) {
    // Answer 1 is the question's second button, Create Library..., and the chooser gives this path
    // to the new-location panel.
    prompter.answers = {1};
    chooser.created = {path};
    // With no stored location, the launch asks the question.
    defaults().removeValue(QStringLiteral("libraryURL"));
    ASSERT_EQ(launch(), std::nullopt);
    ASSERT_TRUE(manager->library());
    ASSERT_TRUE(manager->close().ok());
    // The records are cleared so the caller checks only what its own launches show.
    prompter.shown.clear();
    windows.calls.clear();
}

void AppDelegateTest::storeLocation(const QString& path) {
    defaults().setValue(QStringLiteral("libraryURL"), QUrl::fromLocalFile(path).toString());
}

QString AppDelegateTest::backedUpLibraryAt(const QString& path) {
    createLibraryAt(path);
    storeLocation(path);
    // The second launch opens the stored path without asking; a failure is reported and an empty
    // uid returned so the caller can stop.
    if (launch() != std::nullopt || !manager->library()) {
        ADD_FAILURE() << "the library at " << path.toStdString() << " did not open";
        return {};
    }
    const QString uid = manager->library()->uid();
    // The backup is written and pending work finished before close, so a backup file exists on
    // disk afterwards.
    manager->savePropertyListBackup();
    manager->finishPendingOperations();
    EXPECT_TRUE(manager->close().ok());
    return uid;
}

QStringList AppDelegateTest::alertMessages() const {
    QStringList messages;
    for (const TDAlert& alert : prompter.shown) messages << alert.messageText;
    return messages;
}

}  // namespace apptest
