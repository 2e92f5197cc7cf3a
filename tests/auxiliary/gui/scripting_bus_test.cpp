/*
 * Drives the scripting objects end to end, as a separate script would. The fixture claims the
 * service name on a private bus, serves TDScriptingBus on that connection, and opens a second
 * connection from which every call is sent. Each call is awaited by spinning the event loop, and
 * queued model changes are applied before the test looks at the library. The path helpers build
 * object paths from raw uids and convert lists of paths to and from D-Bus values. The tests check
 * refusals (error names, messages and an unchanged model), one undo step per command, properties
 * and notes ranges, uid escaping, and the installed interface XML.
 */
#include "auxiliary/gui/scripting_bus.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/desktop/bus/instance_service.h"
#include "platform/undo/undo_manager.h"
#include "tests/auxiliary/scripting_fixture.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/support/standard_error_capture.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::PrivateBus;
using testsupport::ScriptingLibraryTest;

// The bus name the service connection claims in SetUp and every call is addressed to.
const QString kService = QStringLiteral("com.vantorel.Ordello");
// The application interface lives at this root path; group and task objects hang below it under
// /groups/ and /tasks/.
const QString kRoot = QStringLiteral("/com/vantorel/Ordello");
const QString kApplication = QStringLiteral("com.vantorel.Ordello.Application");
const QString kGroup = QStringLiteral("com.vantorel.Ordello.Group");
const QString kTask = QStringLiteral("com.vantorel.Ordello.Task");
// Standard interface through which the Get and Set helpers read and write properties.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Appends the uid unescaped, so it matches the service's own path only for uids that are already
// legal path elements; the escaping test reads such a path back from the service instead.
QString groupPath(const TDGroup* group) {
    return kRoot + QStringLiteral("/groups/") + group->uid();
}

QString taskPath(const TDTask* task) {
    return kRoot + QStringLiteral("/tasks/") + task->uid();
}

// Packs the paths as a QList<QDBusObjectPath>, so QtDBus sends an array of object paths rather
// than an array of strings.
QVariant paths(const QStringList& list) {
    QList<QDBusObjectPath> objects;
    for (const QString& path : list) objects.append(QDBusObjectPath(path));
    return QVariant::fromValue(objects);
}

// A reply argument may still be a raw QDBusArgument that needs demarshalling, or may already be
// converted to a list; both forms are read here. An invalid variant gives an empty list.
QStringList pathsIn(const QVariant& value) {
    QList<QDBusObjectPath> objects;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        qvariant_cast<QDBusArgument>(value) >> objects;
    else
        objects = qvariant_cast<QList<QDBusObjectPath>>(value);
    QStringList list;
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (const QDBusObjectPath& path : std::as_const(objects)) list.append(path.path());
    return list;
}

// Ordello's service with the scripting objects on a bus of the test's own, and a script's connection.
class ScriptingBusTest : public ScriptingLibraryTest {
protected:
    // The order matters: the base fixture builds the library and host first, the bus must be up
    // before any connection is made, and the name must be owned before TDScriptingBus registers
    // its objects. The script connection comes last and is separate, so calls travel across the
    // bus instead of short-circuiting inside one connection.
    void SetUp() override {
        ScriptingLibraryTest::SetUp();
        ASSERT_TRUE(bus.isRunning());
        service = std::make_unique<platform::InstanceService>(bus.connect(QStringLiteral("ordello")));
        ASSERT_EQ(service->claim({}), platform::InstanceService::Claim::Owned);
        scripting = std::make_unique<TDScriptingBus>(*host, *service);
        ASSERT_TRUE(scripting->isServed());
        script = bus.connect(QStringLiteral("script"));
    }
    // TDScriptingBus is built over *service, so it is destroyed first. The service goes next, and
    // the base fixture's library last.
    void TearDown() override {
        scripting.reset();
        service.reset();
        ScriptingLibraryTest::TearDown();
    }

    // The call as a script makes it; this process answers it through its event loop.
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {}) {
        // Addressed by bus name, so the bus routes the call to the service connection rather than
        // to the script's own.
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, member);
        message.setArguments(arguments);
        // An asynchronous call: a blocking one would wait without running the event loop that must
        // dispatch the request to the service.
        QDBusPendingCallWatcher watcher(script.asyncCall(message));
        // EXPECT rather than ASSERT, so a timeout is recorded but a reply is still returned to the
        // caller.
        EXPECT_TRUE(testsupport::spinUntil([&watcher] { return watcher.isFinished(); }));
        // Applies model changes the command queued, so the assertions that follow see the library
        // after the command.
        processChanges();
        return watcher.reply();
    }
    QDBusMessage get(const QString& path, const QString& interface, const QString& name) {
        return call(path, kProperties, QStringLiteral("Get"), {interface, name});
    }
    // Unwraps the QDBusVariant that Get returns. When the reply carries no arguments (an error),
    // an invalid QVariant comes back, and the EXPECT above has already recorded the failure.
    QVariant value(const QString& path, const QString& interface, const QString& name) {
        const QDBusMessage reply = get(path, interface, name);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QVariant()
                                           : qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    }
    // Set's third argument has the D-Bus variant type, so the value is wrapped in QDBusVariant; a
    // bare value would change the call's signature.
    QDBusMessage set(const QString& path, const QString& interface, const QString& name, const QVariant& to) {
        return call(path, kProperties, QStringLiteral("Set"),
                    {interface, name, QVariant::fromValue(QDBusVariant(to))});
    }

    // Each test gets its own bus, so no service name or object outlives a test.
    PrivateBus bus;
    std::unique_ptr<platform::InstanceService> service;
    std::unique_ptr<TDScriptingBus> scripting;
    // QDBusConnection has no default constructor; this placeholder with an empty name is replaced
    // in SetUp.
    QDBusConnection script{QString()};
};

// Every case must come back as an error with the expected name and, where one is given, the exact
// message text. After all cases, the model, selection, timing, notes and undo stack are checked,
// to show that no refused call changed anything.
TEST_F(ScriptingBusTest, EveryRefusalIsANamedErrorWithItsNumberAndChangesNothing) {
    // The selection starts as outline, so a refused Selection set can be detected. Marking
    // foldersGroup unselectable is what makes the SelectedGroup case fail.
    host->selection = {outline};
    host->unselectable = {library->foldersGroup()};
    const QString inbox = groupPath(library->inboxGroup());
    // Each case holds a label for SCOPED_TRACE, a lambda that sends the call, the expected error
    // name, and either the expected message or nullptr to check the name alone.
    const struct {
        const char* what;
        std::function<QDBusMessage()> send;
        const char* error;
        const char* message;
    } cases[] = {
        {"a list deleted with the Inbox",
         [&] {
             return call(kRoot, kApplication, QStringLiteral("Delete"), {paths({groupPath(errands), inbox})});
         },
         "com.vantorel.Ordello.Error.CannotDeleteSpecialGroups", "9001: Cannot delete special groups"},
        {"the Inbox deleted", [&] { return call(inbox, kGroup, QStringLiteral("Delete")); },
         "com.vantorel.Ordello.Error.CannotDeleteSpecialGroups", "9001: Cannot delete special groups"},
        {"a folder moved into a list",
         [&] {
             // work is a folder and reports a list, so this moves a folder into a list.
             return call(groupPath(work), kGroup, QStringLiteral("Move"),
                         {QVariant::fromValue(QDBusObjectPath(groupPath(reports))), 0});
         },
         "com.vantorel.Ordello.Error.CouldNotMove", "9002: Could not move object"},
        {"a list and its folder moved into the folder",
         [&] {
             // Moving errands together with its folder work into work would put the folder inside
             // itself. The whole command is refused, and errands keeps its parent.
             return call(kRoot, kApplication, QStringLiteral("Move"),
                         {paths({groupPath(errands), groupPath(work)}),
                          QVariant::fromValue(QDBusObjectPath(groupPath(work))), 0});
         },
         "com.vantorel.Ordello.Error.CouldNotMove", "9002: Could not move object"},
        {"a task moved into a folder",
         [&] {
             // The same error name as a group move, but the message says "task".
             return call(taskPath(draft), kTask, QStringLiteral("Move"),
                         {QVariant::fromValue(QDBusObjectPath(groupPath(work))), 0});
         },
         "com.vantorel.Ordello.Error.CouldNotMove", "9002: Could not move task"},
        {"a task that is not there",
         [&] { return get(kRoot + QStringLiteral("/tasks/NOPE"), kTask, QStringLiteral("Title")); },
         "com.vantorel.Ordello.Error.UnknownObject", "9003: Cannot select object because of unknown type"},
        {"a group path that does not decode",
         [&] { return call(kRoot + QStringLiteral("/groups/_zz"), kGroup, QStringLiteral("Tasks")); },
         "com.vantorel.Ordello.Error.UnknownObject", "9003: Cannot select object because of unknown type"},
        {"a destination that is not there",
         [&] {
             // An unresolvable destination is reported as UnknownObject, not as CouldNotMove.
             return call(taskPath(draft), kTask, QStringLiteral("Move"),
                         {QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/tasks/NOPE"))), 0});
         },
         "com.vantorel.Ordello.Error.UnknownObject", "9003: Cannot select object because of unknown type"},
        {"a selection of a task and a group",
         [&] {
             // A selection may hold only tasks, so one group among them refuses the whole set.
             return set(kRoot, kApplication, QStringLiteral("Selection"),
                        paths({taskPath(draft), groupPath(reports)}));
         },
         "com.vantorel.Ordello.Error.NotSelectable", "9004: Selection can only consists of tasks"},
        {"a group the source list cannot select",
         [&] {
             // foldersGroup is in host->unselectable, set at the top of this test.
             return set(kRoot, kApplication, QStringLiteral("SelectedGroup"),
                        QVariant::fromValue(QDBusObjectPath(groupPath(library->foldersGroup()))));
         },
         "com.vantorel.Ordello.Error.NotSelectable", "9004: Group is not selectable"},
        {"a task as the selected group",
         [&] {
             // A task path is refused as a selected group with the same error as an unselectable
             // group.
             return set(kRoot, kApplication, QStringLiteral("SelectedGroup"),
                        QVariant::fromValue(QDBusObjectPath(taskPath(draft))));
         },
         "com.vantorel.Ordello.Error.NotSelectable", "9004: Group is not selectable"},
        {"a title with a control character",
         [&] { return set(taskPath(draft), kTask, QStringLiteral("Title"), QStringLiteral("a\x1b[2J")); },
         "com.vantorel.Ordello.Error.InvalidValue", "9010: The title holds a control character"},
        {"a priority as text",
         [&] { return set(taskPath(draft), kTask, QStringLiteral("Priority"), QStringLiteral("high")); },
         "com.vantorel.Ordello.Error.InvalidValue", nullptr},
        {"a read-only property",
         [&] { return set(taskPath(draft), kTask, QStringLiteral("Uid"), QStringLiteral("X")); },
         "org.freedesktop.DBus.Error.PropertyReadOnly", nullptr},
        {"a malformed call",
         [&] {
             // A lone string where the method expects a properties dictionary and a number; the
             // standard D-Bus InvalidArgs error is the result.
             return call(groupPath(errands), kGroup, QStringLiteral("MakeTask"), {QStringLiteral("Tea")});
         },
         "org.freedesktop.DBus.Error.InvalidArgs", nullptr},
        {"a method of no interface", [&] { return call(taskPath(draft), kTask, QStringLiteral("Explode")); },
         "org.freedesktop.DBus.Error.UnknownMethod", nullptr},
        {"timing a task with subtasks",
         [&] { return call(taskPath(draft), kTask, QStringLiteral("BeginTiming")); },
         "com.vantorel.Ordello.Error.InvalidValue", "9010: A task with subtasks cannot be timed"},
        {"notes attributes past the end",
         [&] { return call(taskPath(draft), kTask, QStringLiteral("NotesAttributes"), {0}); },
         "com.vantorel.Ordello.Error.InvalidValue", "9010: The range lies outside the notes"},
        {"a file that is not there attached",
         [&] {
             // A missing file is refused as an invalid value; only the error name is pinned.
             return call(taskPath(draft), kTask, QStringLiteral("AddAttachment"),
                         {tempPath() + QStringLiteral("/missing.pdf")});
         },
         "com.vantorel.Ordello.Error.InvalidValue", nullptr},
    };
    // The ASSERT stops at the first case that is answered with a reply, since the checks after the
    // loop would then mean nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = c.send();
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.error));
        if (c.message) {
            EXPECT_EQ(reply.errorMessage(), QString::fromUtf8(c.message));
        }
    }
    // After every refusal, the objects named above are still where the fixture put them.
    // TimingTask is "/" when no task is being timed. The notes are still empty, which is why
    // NotesAttributes at index 0 lay past the end. There is no undo step at all.
    EXPECT_FALSE(errands->isDeleted());
    EXPECT_EQ(errands->parentGroup(), library->foldersGroup());
    EXPECT_EQ(draft->parentList(), reports);
    EXPECT_EQ(draft->title(), QStringLiteral("Draft"));
    EXPECT_EQ(host->selection, QList<TDTask*>{outline});
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value(kRoot, kApplication, QStringLiteral("TimingTask"))).path(),
              QStringLiteral("/"));
    EXPECT_TRUE(draft->notesString().isEmpty());
    EXPECT_FALSE(manager->undoManager()->canUndo());
}

// A command's objects that name nothing are refused and logged with the path a script gave, so a script's
// author finds which object was gone.
TEST_F(ScriptingBusTest, ObjectsThatNameNothingAreLoggedWithTheirPath) {
    // A path under /tasks/ whose uid names no task in the library.
    const QString gone = kRoot + QStringLiteral("/tasks/NOPE");
    const struct {
        const char* what;
        QString member;
        QVariantList arguments;
    } cases[] = {
        {"delete", QStringLiteral("Delete"), {paths({taskPath(draft), gone})}},
        {"move",
         QStringLiteral("Move"),
         {paths({gone}), QVariant::fromValue(QDBusObjectPath(groupPath(errands))), 0}},
    };
    // Each case gets a fresh stderr capture, so one case's log line cannot satisfy the next case's
    // check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::StandardErrorCapture log;
        const QDBusMessage reply = call(kRoot, kApplication, c.member, c.arguments);
        EXPECT_EQ(reply.errorName(), QStringLiteral("com.vantorel.Ordello.Error.UnknownObject"));
        // The log line carries the path exactly as the script gave it, after a fixed prefix.
        EXPECT_TRUE(log.text().contains(QStringLiteral("Could not evaluate direct parameter: ") + gone))
            << log.text().toStdString();
    }
    EXPECT_FALSE(draft->isDeleted());
}

// Each of make, move, make-list and delete lands as a single undo step with its own name. Undoing
// a step restores both the objects and their bus paths.
TEST_F(ScriptingBusTest, AScriptMakesMovesAndDeletesEachAsOneUndoStep) {
    QVariantMap properties{{QStringLiteral("Title"), QStringLiteral("Buy milk")},
                           {QStringLiteral("DueDate"), QStringLiteral("2026-12-24")}};
    QDBusMessage made = call(groupPath(errands), kGroup, QStringLiteral("MakeTask"), {properties, 0});
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    // The new task's object path is the reply's first argument.
    const QString milk = qvariant_cast<QDBusObjectPath>(made.arguments().first()).path();
    EXPECT_EQ(value(milk, kTask, QStringLiteral("Title")).toString(), QStringLiteral("Buy milk"));
    // The day typed starts at local midnight (the tests' Berlin time), given in UTC as every bus date is.
    EXPECT_EQ(value(milk, kTask, QStringLiteral("DueDate")).toString(),
              QStringLiteral("2026-12-23T23:00:00Z"));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value(milk, kTask, QStringLiteral("List"))).path(),
              groupPath(errands));
    // errands held no tasks before, so its Tasks reply lists only the new one.
    EXPECT_EQ(pathsIn(call(groupPath(errands), kGroup, QStringLiteral("Tasks")).arguments().value(0)),
              QStringList{milk});
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("New Task"));

    // Moves milk under draft. With -1 it lands after draft's existing subtask: the Subtasks reply
    // reads outline, then milk.
    ASSERT_EQ(
        call(milk, kTask, QStringLiteral("Move"), {QVariant::fromValue(QDBusObjectPath(taskPath(draft))), -1})
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(pathsIn(call(taskPath(draft), kTask, QStringLiteral("Subtasks")).arguments().value(0)),
              (QStringList{taskPath(outline), milk}));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Move"));
    // A single undo takes milk back to errands, so the move was one step.
    manager->undoManager()->undo();
    processChanges();
    EXPECT_EQ(pathsIn(call(groupPath(errands), kGroup, QStringLiteral("Tasks")).arguments().value(0)),
              QStringList{milk});

    const QDBusMessage list =
        call(groupPath(work), kGroup, QStringLiteral("MakeList"), {QStringLiteral("Plans"), 0});
    ASSERT_EQ(list.type(), QDBusMessage::ReplyMessage) << list.errorMessage().toStdString();
    const QString plans = qvariant_cast<QDBusObjectPath>(list.arguments().first()).path();
    EXPECT_EQ(value(plans, kGroup, QStringLiteral("Title")).toString(), QStringLiteral("Plans"));
    EXPECT_EQ(value(plans, kGroup, QStringLiteral("Kind")).toString(), QStringLiteral("list"));

    // One Delete call for a task and a list records a single "Delete" step. Afterwards milk's path
    // resolves to nothing. After the undo, both old paths resolve again, so the restored objects
    // keep their uids.
    ASSERT_EQ(call(kRoot, kApplication, QStringLiteral("Delete"), {paths({milk, plans})}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(get(milk, kTask, QStringLiteral("Title")).errorName(),
              QStringLiteral("com.vantorel.Ordello.Error.UnknownObject"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Delete"));
    manager->undoManager()->undo();
    processChanges();
    EXPECT_EQ(value(milk, kTask, QStringLiteral("Title")).toString(), QStringLiteral("Buy milk"));
    EXPECT_EQ(value(plans, kGroup, QStringLiteral("Title")).toString(), QStringLiteral("Plans"));
}

// MakeTask takes the task properties' names as written and the link keys in any case; a name that is
// neither would set nothing, so the call is refused and makes nothing, in a list or under a task.
TEST_F(ScriptingBusTest, MakeTaskRefusesANameItDoesNotKnowAndMakesNothing) {
    // Near misses to real names: a different case, a typo, an inner space, a trailing space, and
    // the empty name. Each must be refused.
    const char* const unknownNames[] = {"tags", "TAGS", "Bogus", "DueDat", "Due Date", "dueDate ", ""};
    const struct {
        QString path;
        QString interface;
    } containers[] = {{groupPath(errands), kGroup}, {taskPath(draft), kTask}};
    for (const char* name : unknownNames) {
        SCOPED_TRACE(name);
        // With a good title, which alone would make the task.
        const QVariantMap properties{{QStringLiteral("Title"), QStringLiteral("Plan")},
                                     {QString::fromUtf8(name), QStringLiteral("2026-12-24")}};
        for (const auto& container : containers) {
            const QDBusMessage reply =
                call(container.path, container.interface, QStringLiteral("MakeTask"), {properties, 0});
            // Asserted because an accepted call would have made a task and left undo state for the
            // checks below.
            ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << container.interface.toStdString();
            EXPECT_EQ(reply.errorName(), QStringLiteral("com.vantorel.Ordello.Error.InvalidValue"));
            // The message quotes the refused name exactly as the script spelled it, including its
            // spaces and case.
            EXPECT_EQ(reply.errorMessage(),
                      QStringLiteral("9010: Tasks have no property \"%1\"").arg(QString::fromUtf8(name)));
        }
    }
    // Nothing was made in either container and nothing was recorded for undo, so each refusal
    // happened before any change.
    EXPECT_TRUE(errands->tasks().isEmpty());
    EXPECT_EQ(draft->subtasks(), QList<TDTask*>{outline});
    EXPECT_FALSE(manager->undoManager()->canUndo());

    // The accepted map mixes spellings on purpose: TITLE in capitals and estimatedTime in lower
    // camel case are both taken.
    const QVariantMap known{{QStringLiteral("TITLE"), QStringLiteral("Plan")},
                            {QStringLiteral("DueDate"), QStringLiteral("2026-12-24")},
                            {QStringLiteral("Priority"), 3},
                            {QStringLiteral("estimatedTime"), 5400},
                            {QStringLiteral("Notes"), QStringLiteral("Book the ferry")}};
    const QDBusMessage made = call(groupPath(errands), kGroup, QStringLiteral("MakeTask"), {known, 0});
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    // The uid is the last section of the returned path. That equals the real uid only because the
    // fixture's uids need no escaping.
    TDTask* plan = library->taskWithUID(
        qvariant_cast<QDBusObjectPath>(made.arguments().first()).path().section(QLatin1Char('/'), -1));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title(), QStringLiteral("Plan"));
    EXPECT_EQ(plan->dueDate().date(), QDate(2026, 12, 24));
    EXPECT_EQ(plan->priority(), 3);
    // Passed as an integer over the bus and read back as a double.
    EXPECT_EQ(plan->estimatedTime(), 5400.0);
    EXPECT_EQ(plan->notesString(), QStringLiteral("Book the ferry"));
    EXPECT_EQ(errands->tasks(), QList<TDTask*>{plan});
}

TEST_F(ScriptingBusTest, PropertiesNotesSelectionAndManyTasksInOneCall) {
    // Setting the whole Notes property is recorded as an "Edit Note" undo step.
    ASSERT_EQ(
        set(taskPath(draft), kTask, QStringLiteral("Notes"), QStringLiteral("line one\nline two")).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(draft->notesString(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Edit Note"));
    // Part of the notes, by range.
    ASSERT_EQ(
        call(taskPath(draft), kTask, QStringLiteral("ReplaceInNotes"), {5, 3, QStringLiteral("1")}).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(draft->notesString(), QStringLiteral("line 1\nline two"));
    // Attributes over a range, read back with the range that shares them.
    ASSERT_EQ(call(taskPath(draft), kTask, QStringLiteral("SetNotesAttributes"),
                   {7, 4, QVariantMap{{QStringLiteral("Bold"), true}}})
                  .type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage attributes = call(taskPath(draft), kTask, QStringLiteral("NotesAttributes"), {8});
    ASSERT_EQ(attributes.type(), QDBusMessage::ReplyMessage) << attributes.errorMessage().toStdString();
    // The signature is the attribute dictionary, then the run's start and length.
    EXPECT_EQ(attributes.signature(), QStringLiteral("a{sv}ii"));
    EXPECT_TRUE(
        qdbus_cast<QVariantMap>(attributes.arguments().value(0)).value(QStringLiteral("Bold")).toBool());
    EXPECT_EQ(attributes.arguments().value(1).toInt(), 7);
    EXPECT_EQ(attributes.arguments().value(2).toInt(), 4);
    // An attribute change is recorded under the same "Edit Note" name as a text change.
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Edit Note"));
    // Start 50 is past the 15-character notes, so the replacement is refused and the notes stay as
    // they were.
    EXPECT_EQ(call(taskPath(draft), kTask, QStringLiteral("ReplaceInNotes"), {50, 1, QStringLiteral("x")})
                  .errorName(),
              QStringLiteral("com.vantorel.Ordello.Error.InvalidValue"));
    ASSERT_EQ(set(taskPath(outline), kTask, QStringLiteral("Priority"), 3).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(outline->priority(), 3);

    // The selection is given as outline, then draft. Only outline, the first, is revealed in the
    // host, and the selection reads back in the order given.
    ASSERT_EQ(
        set(kRoot, kApplication, QStringLiteral("Selection"), paths({taskPath(outline), taskPath(draft)}))
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(host->revealed, QList<TDLibraryObject*>{outline});
    EXPECT_EQ(pathsIn(value(kRoot, kApplication, QStringLiteral("Selection"))),
              (QStringList{taskPath(outline), taskPath(draft)}));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value(kRoot, kApplication, QStringLiteral("Inbox"))).path(),
              groupPath(library->inboxGroup()));
    // "/" stands for no timing task. outline has no subtasks, so unlike draft it can be timed, and
    // TimingTask then names it.
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value(kRoot, kApplication, QStringLiteral("TimingTask"))).path(),
              QStringLiteral("/"));
    ASSERT_EQ(call(taskPath(outline), kTask, QStringLiteral("BeginTiming")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value(kRoot, kApplication, QStringLiteral("TimingTask"))).path(),
              taskPath(outline));
    ASSERT_EQ(call(kRoot, kApplication, QStringLiteral("StopTiming")).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(outline->isTiming());

    // One call reads the named properties of every task in reports. That includes outline, which
    // is a subtask of draft, so two entries come back.
    const QDBusMessage read =
        call(groupPath(reports), kGroup, QStringLiteral("TaskProperties"),
             {QStringList{QStringLiteral("Title"), QStringLiteral("Priority"), QStringLiteral("Parent")}});
    ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
    // A map keyed by raw task uid (not object path), each holding the requested properties by
    // name. Parent comes as an object path.
    EXPECT_EQ(read.signature(), QStringLiteral("a{sa{sv}}"));
    const auto tasks = qdbus_cast<QMap<QString, QVariantMap>>(read.arguments().first());
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks.value(outline->uid()).value(QStringLiteral("Title")).toString(),
              QStringLiteral("Outline"));
    EXPECT_EQ(tasks.value(outline->uid()).value(QStringLiteral("Priority")).toInt(), 3);
    EXPECT_EQ(
        qvariant_cast<QDBusObjectPath>(tasks.value(outline->uid()).value(QStringLiteral("Parent"))).path(),
        taskPath(draft));
}

TEST_F(ScriptingBusTest, AUIDThatIsNoPathElementIsEscapedAndReadBack) {
    // A uid holding characters that a D-Bus path element cannot contain. processChanges lets the
    // service pick up the new uid before it is asked for paths.
    outline->setUid(QStringLiteral("synced-uid.7/x"));
    processChanges();
    const QStringList subtasks =
        pathsIn(call(taskPath(draft), kTask, QStringLiteral("Subtasks")).arguments().value(0));
    ASSERT_EQ(subtasks.size(), 1);
    // The subtask's path carries an escaped form of the uid, and reading its Uid property returns
    // the original text unchanged.
    EXPECT_EQ(subtasks.first(), kRoot + QStringLiteral("/tasks/synced_2duid_2e7_2fx"));
    EXPECT_EQ(value(subtasks.first(), kTask, QStringLiteral("Uid")).toString(),
              QStringLiteral("synced-uid.7/x"));
}

// Each installed interface file (in the build-configured directory) must contain the XML that
// TDScriptingBus generates for that interface. Introspecting a live group object must include the
// group interface's XML as well.
TEST_F(ScriptingBusTest, TheInstalledInterfaceFilesSayWhatTheServiceDoes) {
    for (const QString& interface : {kApplication, kGroup, kTask}) {
        SCOPED_TRACE(interface.toStdString());
        QFile file(QStringLiteral(ORDELLO_DBUS_INTERFACES_DIR "/") + interface + QStringLiteral(".xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(scripting->interfaceXml(interface)));
    }
    const QDBusMessage xml = call(groupPath(reports), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                  QStringLiteral("Introspect"));
    EXPECT_TRUE(xml.arguments().value(0).toString().contains(scripting->interfaceXml(kGroup)));
}

}  // namespace
