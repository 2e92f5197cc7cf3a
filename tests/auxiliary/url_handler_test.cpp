/*
 * Tests how TDURLHandler resolves link paths to library objects, decodes query strings, and then
 * either adds a task or reveals an object. The fixture extends ScriptingLibraryTest, which
 * supplies host, library, manager and the groups and tasks the cases name, and it builds a handler
 * on that host. Most tests pass a link to open(), then check the host's revealed list, the groups'
 * ordered tasks and the undo manager. After open(), processChanges runs so that the model shows
 * the link's effect before anything is asserted.
 */
#include "auxiliary/url_handler.h"

#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "tests/auxiliary/scripting_fixture.h"
#include "tests/support/standard_error_capture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptingLibraryTest;

class URLHandlerTest : public ScriptingLibraryTest {
protected:
    void SetUp() override {
        ScriptingLibraryTest::SetUp();
        // The handler is built on the fixture's host only after the base SetUp has run.
        handler = std::make_unique<TDURLHandler>(*host);
    }
    TDURLTarget walk(const QString& path) const {
        // Splitting on '/' gives empty components for leading, trailing and doubled slashes; the
        // path cases expect these to be skipped.
        return handler->objectForPathComponents(path.split(QLatin1Char('/')));
    }
    void open(const char* link) {
        handler->handleLink(QString::fromUtf8(link));
        // Without processChanges the asserts could read the model before the link's change has
        // been applied.
        processChanges();
    }
    QString firstTitle(TDGroup* group) const {
        // An empty group yields an empty QString rather than a call to first() on an empty list.
        const QList<TDTask*> tasks = group->orderedTasks()->objectsAs<TDTask>();
        return tasks.isEmpty() ? QString() : tasks.first()->title();
    }

    std::unique_ptr<TDURLHandler> handler;
};

// Steps match titles without regard to case, or UIDs. A UID finds a nested object even from the
// top. A trailing "tasks" sets the target's flag. A step that matches nothing resets the parent,
// so the next step searches the top level again.
TEST_F(URLHandlerTest, PathsWalkByUIDsAndTitlesAndAFailedStepRestartsFromTheTop) {
    const struct {
        QString path;
        // An empty initializer means no target. {object, true} means the object's tasks rather
        // than the object itself.
        TDURLTarget expected;
    } cases[] = {
        {QStringLiteral("/inbox"), {library->inboxGroup()}},
        {QStringLiteral("/INBOX"), {library->inboxGroup()}},
        {QStringLiteral("/today"), {library->todayGroup()}},
        {QStringLiteral("//Work//Reports/"), {reports}},
        {QStringLiteral("/work/REPORTS"), {reports}},
        {QStringLiteral("/") + reports->uid(), {reports}},
        {QStringLiteral("/") + outline->uid(), {outline}},
        {QStringLiteral("/Work/") + reports->uid(), {reports}},
        {QStringLiteral("/Work/Reports/tasks"), {reports, true}},
        {QStringLiteral("/") + draft->uid() + QStringLiteral("/tasks"), {draft, true}},
        // A folder has no tasks of its own; a list is no folder to look into.
        {QStringLiteral("/Work/tasks"), {}},
        {QStringLiteral("/Work/Reports/Draft"), {}},
        // Only top-level groups are found from the top.
        {QStringLiteral("/Reports"), {}},
        {QStringLiteral("/Work/Nowhere"), {}},
        // The failed step leaves no parent: the next one starts from the top again.
        {QStringLiteral("/Nowhere/Errands"), {errands}},
        {QStringLiteral("/Work/Nowhere/Work/Reports"), {reports}},
        {QStringLiteral("/Work/Reports/tasks/tasks"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // SCOPED_TRACE above names the failing path in the gtest output.
        EXPECT_EQ(walk(c.path), c.expected);
    }
}

// In these cases '+' reads as a space and escapes decode as UTF-8. Only the first '=' splits a
// pair. A bare key maps to a boolean true. A later duplicate replaces an earlier one unless its
// value fails to decode, and keys are never decoded.
TEST_F(URLHandlerTest, QueriesSplitAndDecodeAsTheLinkWritesThem) {
    const QVariant yes(true);
    const struct {
        const char* query;
        QVariantMap expected;
    } cases[] = {
        {"title=Call+Ann", {{QStringLiteral("title"), QStringLiteral("Call Ann")}}},
        {"title=1%2B1", {{QStringLiteral("title"), QStringLiteral("1+1")}}},
        {"title=a=b%3Dc", {{QStringLiteral("title"), QStringLiteral("a=b=c")}}},
        {"title=%E2%82%AC%20and%20%C3%A9", {{QStringLiteral("title"), QStringLiteral("€ and é")}}},
        // Unescaped text reads as written, also a character outside the basic plane next to an escape.
        {"title=\xF0\x9F\x93\x8C%20pin+\xF0\x9F\x93\x8C",
         {{QStringLiteral("title"), QString::fromUtf8("\xF0\x9F\x93\x8C pin \xF0\x9F\x93\x8C")}}},
        {"flag", {{QStringLiteral("flag"), yes}}},
        {"flag&title=", {{QStringLiteral("flag"), yes}, {QStringLiteral("title"), QString()}}},
        {"title=one&title=two", {{QStringLiteral("title"), QStringLiteral("two")}}},
        // Keys stay as written; values that do not decode are left out.
        {"Title=x&na%20me=y",
         {{QStringLiteral("Title"), QStringLiteral("x")}, {QStringLiteral("na%20me"), QStringLiteral("y")}}},
        {"title=%FF&notes=ok", {{QStringLiteral("notes"), QStringLiteral("ok")}}},
        {"title=%C3&due=%zz&url=50%", {}},
        {"title=good&title=%C3%28", {{QStringLiteral("title"), QStringLiteral("good")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QVariantMap got = TDURLHandler::dictionaryFromURLQueryString(QString::fromUtf8(c.query));
        // Comparing the key lists catches extra keys as well as missing ones.
        EXPECT_EQ(got.keys(), c.expected.keys());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            EXPECT_EQ(got.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
            // The type check tells a bare flag's boolean true apart from a string value.
            EXPECT_EQ(got.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
        }
    }
}

TEST_F(URLHandlerTest, PostAddsTheTaskFromTheQueryWithoutRevealingIt) {
    // "priority=3" arrives as text and must end up as the integer 3, and "+" in the notes must
    // become a space.
    open("ordello:///Work/Reports/tasks?method=post&title=Call%20Ann&priority=3&notes=ring+twice");
    ASSERT_EQ(firstTitle(reports), QStringLiteral("Call Ann"));
    const TDTask* added = reports->orderedTasks()->objectsAs<TDTask>().first();
    EXPECT_EQ(added->priority(), 3);
    EXPECT_EQ(added->notesString(), QStringLiteral("ring twice"));
    // A POST adds the task without revealing anything.
    EXPECT_TRUE(host->revealed.isEmpty());
    EXPECT_TRUE(manager->undoManager()->canUndo());
    manager->undoManager()->undo();
    processChanges();
    // Undo removes the added task, so Reports' earlier first task, Draft, is first again.
    EXPECT_EQ(firstTitle(reports), QStringLiteral("Draft"));

    // The method alone makes a task without a title; a task's "tasks" takes a subtask.
    open("ordello:/Errands/tasks?method=POST");
    EXPECT_EQ(errands->orderedTasks()->count(), 1);
    EXPECT_EQ(firstTitle(errands), QString());
    const QString subtask =
        QStringLiteral("ordello:///%1/tasks?method=POST&title=Sources&index=9").arg(draft->uid());
    handler->handleLink(subtask);
    processChanges();
    // Draft's subtask count goes from 1 to 2.
    ASSERT_EQ(draft->subtasks().size(), 2);
    EXPECT_EQ(draft->orderedTasks()->objectsAs<TDTask>().last()->title(), QStringLiteral("Sources"));
    EXPECT_TRUE(host->revealed.isEmpty());
}

// Only a POST to a "tasks" target adds anything. Any other method, a missing method, or a POST to
// the object itself only reveals, and the link's host name is ignored. A path that resolves to
// nothing reveals nothing.
TEST_F(URLHandlerTest, EverythingElseRevealsTheObjectOrTheOwnerOfItsTasks) {
    const struct {
        const char* link;
        TDLibraryObject* revealed;
    } cases[] = {
        {"ordello:///inbox", library->inboxGroup()},
        {"ordello://somehost/Work", work},
        {"ordello:/Work/Reports/tasks", reports},
        {"ordello:/Work/Reports/tasks?method=GET&title=Not+made", reports},
        {"ordello:/Work/Reports/tasks?title=Not+made", reports},
        {"ordello:/Work/Reports/tasks?method=PUT", reports},
        {"ordello:/Work/Reports?method=POST&title=Not+made", reports},
        {"ordello:/Nowhere", nullptr},
        {"ordello:", nullptr},
        {"ordello:/Work/tasks?method=POST&title=Not+made", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The list is cleared for each case so that it holds only this link's reveal.
        host->revealed.clear();
        open(c.link);
        EXPECT_EQ(host->revealed,
                  c.revealed ? QList<TDLibraryObject*>{c.revealed} : QList<TDLibraryObject*>{});
    }
    // A UID path reaches the nested outline directly from the top.
    open((QStringLiteral("ordello:///") + outline->uid()).toUtf8().constData());
    EXPECT_EQ(host->revealed, QList<TDLibraryObject*>{outline});
    // None of the cases above made a task or left anything to undo.
    EXPECT_EQ(reports->orderedTasks()->count(), 1);
    EXPECT_FALSE(manager->undoManager()->canUndo());
}

// Each case posts to Errands and is undone afterwards, so Errands holds exactly one task while it
// is checked.
TEST_F(URLHandlerTest, LinkTextIsSplitAsWrittenSoALonePercentSpoilsOnlyItsOwnValue) {
    const struct {
        const char* query;
        QString title;
        QString notes;
    } cases[] = {
        // The value with the lone "%" is left out; the others decode as written.
        {"title=Call%20Ann&notes=10%", QStringLiteral("Call Ann"), QString()},
        {"title=Call%20Ann%", QString(), QString()},
        {"title=100%25%20sure&notes=50%25", QStringLiteral("100% sure"), QStringLiteral("50%")},
        {"title=%F0%9F%93%9E%20Ann&notes=%25", QStringLiteral("\U0001F4DE Ann"), QStringLiteral("%")},
        {"title=\xF0\x9F\x93\x9E+Ann", QStringLiteral("\U0001F4DE Ann"), QString()},
        // A character outside the basic plane cut in half by an escape does not decode.
        {"title=Ann&notes=%F0%9F%93", QStringLiteral("Ann"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        handler->handleLink(QStringLiteral("ordello:///Errands/tasks?method=POST&") +
                            QString::fromUtf8(c.query));
        processChanges();
        ASSERT_EQ(errands->orderedTasks()->count(), 1);
        const TDTask* made = errands->orderedTasks()->objectsAs<TDTask>().first();
        EXPECT_EQ(made->title(), c.title);
        // The notes are trimmed before comparison, so only their text is checked.
        EXPECT_EQ(made->notesString().trimmed(), c.notes);
        manager->undoManager()->undo();
        processChanges();
    }
    // The path decodes too, and a lone "%" in it is taken as it stands.
    handler->handleLink(QStringLiteral("ordello:///W%6Frk/Reports#fragment"));
    handler->handleLink(QStringLiteral("ordello:///100%/Errands"));
    EXPECT_EQ(host->revealed, (QList<TDLibraryObject*>{reports, errands}));
}

// Over-long or control-character text rejects the whole link: nothing is added and nothing can be
// undone. The check still applies when the key is written in upper case.
TEST_F(URLHandlerTest, ALinkWhoseTextFailsTheChecksOfScriptedInputMakesNothingAndSaysWhy) {
    const struct {
        QString query;
        const char* why;
    } cases[] = {
        {QStringLiteral("title=") + QString(5000, QLatin1Char('x')), "The title is too long"},
        {QStringLiteral("title=Ring%07bell"), "The title holds a control character"},
        {QStringLiteral("title=Ok&notes=") + QString((1 << 20) + 1, QLatin1Char('n')),
         "The note is too long"},
        {QStringLiteral("TITLE=a%00b"), "The title holds a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Standard error is captured separately for each case, so the log holds only that link's
        // message.
        testsupport::StandardErrorCapture log;
        handler->handleLink(QStringLiteral("ordello:///Errands/tasks?method=POST&") + c.query);
        processChanges();
        const QString logged = log.text();
        EXPECT_TRUE(logged.contains(QStringLiteral("Failed to handle URL")))
            << logged.left(400).toStdString();
        EXPECT_TRUE(logged.contains(QLatin1String(c.why))) << logged.left(400).toStdString();
        // The note case is over a megabyte long, yet the log stays under 2000 characters.
        EXPECT_LT(logged.size(), 2000) << "the log holds the start of the link, not all of it";
    }
    EXPECT_EQ(errands->orderedTasks()->count(), 0);
    EXPECT_FALSE(manager->undoManager()->canUndo());
}

TEST_F(URLHandlerTest, APostWhereNoTaskCanBeMadeChangesNothing) {
    // Upcoming takes no tasks: the POST adds nothing, reveals nothing and leaves no undo step.
    open("ordello:/Upcoming/tasks?method=POST&title=Refused");
    EXPECT_TRUE(library->upcomingGroup()->tasks().isEmpty());
    EXPECT_TRUE(host->revealed.isEmpty());
    EXPECT_FALSE(manager->undoManager()->canUndo());
}

}  // namespace
