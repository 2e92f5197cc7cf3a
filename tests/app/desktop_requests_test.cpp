/*
 * Tests the object that takes requests from the desktop (files to open, text to turn into tasks,
 * search records and support links) and holds them until the launch is reported finished. The
 * fixture builds a library and a delegate without launching it, then wraps the delegate and
 * manager in the requests object. The order that matters is: requests may arrive at any time,
 * applicationDidFinishLaunching opens the library, and only launchDidFinish lets the queued
 * requests run and reply.
 */
#include "app/desktop_requests.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/plist/property_list.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "tests/app/app_delegate_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace apptest {
namespace {

class DesktopRequestsTest : public AppDelegateTest {
protected:
    // The delegate is made but not launched, so each test decides when the launch happens.
    void SetUp() override {
        AppDelegateTest::SetUp();
        path = packagePath(QStringLiteral("Requests"));
        createLibraryAt(path);
        storeLocation(path);
        makeDelegate();
        requests = std::make_unique<TDDesktopRequests>(*delegate, *manager);
    }
    // The requests object was built from the delegate and manager, so it is destroyed before the
    // base fixture's teardown runs.
    void TearDown() override {
        requests.reset();
        AppDelegateTest::TearDown();
    }

    QStringList inboxTitles() {
        QStringList titles;
        for (TDTask* task : manager->library()->inboxGroup()->orderedTasks()->objectsAs<TDTask>())
            titles << task->title();
        return titles;
    }
    // Writes a small real file, so an open request names something that exists.
    QString writeFile(const QString& name) {
        const QString file = QDir(tempPath()).filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("contents");
        return file;
    }

    QString path;
    std::unique_ptr<TDDesktopRequests> requests;
};

// Text given before the launch waits: the blank lines make no task and the leading dash is
// dropped, so two tasks come from it, while the handed-over file becomes a task of its own; the
// reply comes only after launchDidFinish, and by then the tasks are already in the Inbox.
TEST_F(DesktopRequestsTest, RequestsBeforeTheLaunchWaitAndTheReplyComesOnceTheTasksExist) {
    requests->open({writeFile(QStringLiteral("Handed over.txt"))});
    std::optional<Result<QStringList>> reply;
    QStringList inboxWhenReplied;
    requests->createTasksFromText(QStringLiteral("First line\n- Second line\n\n"),
                                  [&](const Result<QStringList>& uids) {
                                      reply = uids;
                                      inboxWhenReplied = inboxTitles();
                                  });
    EXPECT_FALSE(reply);

    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), std::nullopt);
    // The library stands open, but the launch has not said it is done.
    EXPECT_FALSE(reply);
    EXPECT_FALSE(inboxTitles().contains(QStringLiteral("Look at \"Handed over.txt\"")));

    requests->launchDidFinish();
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok()) << reply->error().description.toStdString();
    ASSERT_EQ(reply->value().size(), 2);
    // Each new task went to the top in turn, so they stand in reverse order, and existed when the reply went.
    EXPECT_EQ(inboxWhenReplied.mid(0, 3),
              (QStringList{QStringLiteral("Second line"), QStringLiteral("First line"),
                           QStringLiteral("Look at \"Handed over.txt\"")}));
    // Each uid in the reply names a task that exists in the open library.
    for (const QString& uid : reply->value()) EXPECT_TRUE(manager->library()->taskWithUID(uid));
}

// Started with a library and a file: the launch opens that library, and the file's task goes into it.
TEST_F(DesktopRequestsTest, ALibraryHandedOverAtStartIsTheOneLaunchedAndTakesTheFiles) {
    // A second library is created while the stored location still points at the first, so only the
    // opened path can make the launch pick the second; the file is listed before the library, and
    // the old requests object is dropped before a new delegate replaces the one it was built from.
    const QString other = packagePath(QStringLiteral("Other"));
    requests.reset();
    createLibraryAt(other);
    storeLocation(path);
    makeDelegate();
    requests = std::make_unique<TDDesktopRequests>(*delegate, *manager);
    requests->open({writeFile(QStringLiteral("Handed over.txt")), other});
    TDLaunchOptions options;
    options.libraryToOpen = requests->takeLibraryToLaunchWith();
    ASSERT_EQ(delegate->applicationDidFinishLaunching(options), std::nullopt);
    ASSERT_EQ(manager->libraryPath(), other);
    const QString uid = manager->library()->uid();

    requests->launchDidFinish();
    // Finishing the launch must not open the library again: the path and the library's uid stay
    // the same.
    EXPECT_EQ(manager->libraryPath(), other) << "not switched to once more";
    EXPECT_EQ(manager->library()->uid(), uid);
    EXPECT_EQ(inboxTitles().value(0), QStringLiteral("Look at \"Handed over.txt\""));
}

// A search record opened before the library has loaded shows its object once it has; a record that
// names no object of the open library shows nothing.
TEST_F(DesktopRequestsTest, ASearchRecordRevealsItsObjectOnceTheLibraryIsOpen) {
    QList<TDLibraryObject*> revealed;
    requests->setRevealObject([&revealed](TDLibraryObject* object) { revealed << object; });
    const auto record = [this](const QString& name, const QVariant& contents) {
        const QString file = QDir(tempPath()).filePath(name + QStringLiteral(".odl-metadata"));
        EXPECT_TRUE(platform::writePropertyListFile(file, contents).ok());
        return file;
    };
    // The record is opened before its file exists and written only after the launch, yet it still
    // reveals the task, so its contents are read once the launch has finished, not when open is
    // called.
    const QString early = QDir(tempPath()).filePath(QStringLiteral("Early.odl-metadata"));
    requests->open({early});
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), std::nullopt);
    TDTask* task = manager->library()->createOrphanTask();
    ASSERT_TRUE(manager->library()->inboxGroup()->orderedTasks()->insertObject(task, 0).ok());
    ASSERT_TRUE(manager->saveLibrary());
    // Taken after saving, so the record names the object as it is stored.
    const QString uri = task->objectID().uriString();
    record(QStringLiteral("Early"), QVariantMap{{QStringLiteral("objectURI"), uri}});
    EXPECT_TRUE(revealed.isEmpty()) << "the launch has not said it is done";
    requests->launchDidFinish();
    ASSERT_EQ(revealed, QList<TDLibraryObject*>{task});

    // Swaps the store's UUID in the URI, so it names an object from another store.
    QString otherStore = uri;
    otherStore.replace(manager->managedObjectContext()->coordinator()->storeUUID(), QStringLiteral("0000"));
    const struct {
        const char* name;
        QVariant contents;
    } nothing[] = {
        {"another library's object", QVariantMap{{QStringLiteral("objectURI"), otherStore}}},
        {"no URI", QVariantMap{{QStringLiteral("title"), QStringLiteral("Call Ann")}}},
        {"not an object's URI", QVariantMap{{QStringLiteral("objectURI"), QStringLiteral("x-ordello://x")}}},
        {"not a dictionary", QVariantList{uri}},
    };
    // Each bad record is opened after the launch and must reveal nothing, leaving only the first
    // reveal; a record file that is missing does the same.
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        requests->open({record(QString::fromLatin1(c.name), c.contents)});
        EXPECT_EQ(revealed.size(), 1);
    }
    requests->open({QDir(tempPath()).filePath(QStringLiteral("Missing.odl-metadata"))});
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(DesktopRequestsTest, TasksFromTextUndoAsOneStepAndTextWithoutTasksIsAnError) {
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), std::nullopt);
    requests->launchDidFinish();
    // The launch's own changes are an undo step of their own.
    QCoreApplication::processEvents();
    // Taken after the launch's undo step has closed, so the comparison after the undo below looks
    // only at the text request's tasks.
    const QStringList before = inboxTitles();

    std::optional<Result<QStringList>> reply;
    requests->createTasksFromText(QStringLiteral("One\nTwo\nThree"),
                                  [&](const Result<QStringList>& uids) { reply = uids; });
    ASSERT_TRUE(reply && reply->ok());
    EXPECT_EQ(inboxTitles().mid(0, 3),
              (QStringList{QStringLiteral("Three"), QStringLiteral("Two"), QStringLiteral("One")}));
    // Lets the undo group close before its name is read, so three new tasks show up as a single
    // Create Task step.
    QCoreApplication::processEvents();
    platform::UndoManager* undo = manager->undoManager();
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Task"));
    undo->undo();
    // Pending changes are processed after the undo, so the Inbox order read next reflects it.
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(inboxTitles(), before);

    // Empty text and text made only of spaces and newlines both reply at once with the same error,
    // and neither adds a task.
    for (const QString& text : {QString(), QStringLiteral(" \n\n  ")}) {
        reply.reset();
        requests->createTasksFromText(text, [&](const Result<QStringList>& uids) { reply = uids; });
        ASSERT_TRUE(reply);
        ASSERT_FALSE(reply->ok());
        EXPECT_EQ(reply->error().description, QStringLiteral("Could not create task from selection"));
    }
    EXPECT_EQ(inboxTitles(), before);
}

// Five support links are opened: one with a user and host, one with an upper-case scheme, no
// slashes and a percent-encoded dot, one with a host alone, one with a broken percent escape, and
// an empty one. Only the first two reach the handler, the encoded dot decoded.
TEST_F(DesktopRequestsTest, ASupportLinkAsksForContactSupportAddressedToItsUserAndHost) {
    QStringList recipients;
    requests->setSupportLinkHandler([&recipients](const QString& recipient) { recipients << recipient; });
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), std::nullopt);
    requests->launchDidFinish();
    requests->open({QStringLiteral("x-com-vantorel-ordello-support://ann@example.org"),
                    QStringLiteral("X-Com-Vantorel-Ordello-Support:bob%2Enews@example.org"),
                    QStringLiteral("x-com-vantorel-ordello-support://example.org"),
                    QStringLiteral("x-com-vantorel-ordello-support://ann@exa%mple.org"),
                    QStringLiteral("x-com-vantorel-ordello-support:")});
    // The handler is called through the event loop, so pending events are processed before the
    // recipients are checked.
    QCoreApplication::processEvents();
    // Only the links that name an address open the window.
    EXPECT_EQ(recipients,
              (QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bob.news@example.org")}));
}

}  // namespace
}  // namespace apptest
