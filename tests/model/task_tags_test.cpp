/*
 * Tests how a task's tags follow the tokens in its title: "/name", "/multi word name/" closed by a
 * slash, and "@name" context tokens. Each test builds tasks in the library of the TaskTreeTest
 * fixture, then drives the model from one side: title edits, adding or removing tags, giving a
 * task to a tag, setting a context, inheriting from a parent or renaming a tag. It then checks
 * both the task's tag set and the resulting title text. Tag sets are compared as sorted,
 * "|"-joined title strings, so the order the model returns them in does not matter.
 */
#include "tests/model/task_tree_fixture.h"

#include "platform/defaults/user_defaults.h"

#include <algorithm>

namespace {

using modeltest::TaskTreeTest;

// Adds tag helpers to the fixture's library, inbox() and task() helpers.
class TaskTagsTest : public TaskTreeTest {
protected:
    // The task's tag titles, sorted, joined by "|".
    static QString tagTitles(const TDTask* task) {
        QStringList titles;
        for (const TDGroup* tag : task->tags()) titles << tag->title();
        // Sorting makes the comparison independent of the order tags() returns; a task with no
        // tags yields an empty QString, which the cases write as "".
        titles.sort();
        return titles.join(QLatin1Char('|'));
    }
    // Uses the same sorted, joined format as tagTitles, but over every tag the library holds,
    // whether or not a task still uses it.
    QString libraryTagTitles() {
        QStringList titles;
        for (const TDTag* tag : library->allTags()) titles << tag->title();
        titles.sort();
        return titles.join(QLatin1Char('|'));
    }
    // Looks the tag up first and creates it only when absent, so repeated calls return the same
    // tag and never make a duplicate title.
    TDTag* tag(const QString& title) {
        if (TDTag* found = library->tagWithTitle(title)) return found;
        return library->createTagWithTitle(title);
    }
};

// The cases show what parsing expects. A trailing slash closes a multi-word token ("house
// repairs"), "@home" keeps its "@", a repeated token gives one tag, "/p1" gives no tag but
// "/step2" does, and a slash or "@" inside a word ("either/or", the mail address) starts no token.
TEST_F(TaskTagsTest, TitleTokensDecideTheTags) {
    struct Case {
        const char* title;
        const char* tags;
    };
    const Case cases[] = {
        {"call mom /phone", "phone"},
        {"/phone call mom", "phone"},
        {"fix the roof /house repairs/ @home", "@home|house repairs"},
        {"buy /milk /eggs", "eggs|milk"},
        {"the same tag twice /home /home/", "home"},
        {"a priority is no tag /p1", ""},
        {"a word ending in a digit is a tag /step2", "step2"},
        {"either/or is not a token", ""},
        {"mail me@example.com", ""},
        {"a bare marker / names nothing", ""},
        {"no tokens at all", ""},
    };
    // Each case makes a new inbox task; the derived tags are created in the library as a side
    // effect of task().
    for (const Case& c : cases) {
        TDTask* made = task(QString::fromUtf8(c.title), inbox());
        EXPECT_EQ(tagTitles(made), QString::fromUtf8(c.tags)) << c.title;
        // Deriving tags must leave the typed title exactly as given.
        EXPECT_EQ(made->title(), QString::fromUtf8(c.title)) << c.title;
    }
}

TEST_F(TaskTagsTest, EditingTheTitleCreatesReusesAndRemovesTags) {
    TDTask* first = task(QStringLiteral("call /phone @office"), inbox());
    TDTag* phone = library->tagWithTitle(QStringLiteral("phone"));
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(library->tagWithTitle(QStringLiteral("@office")), nullptr);
    // The "@office" token becomes the task's context tag as well as one of its tags.
    EXPECT_EQ(first->contextTag(), library->tagWithTitle(QStringLiteral("@office")));

    TDTask* second = task(QStringLiteral("text /phone"), inbox());
    EXPECT_EQ(second->tags(), QList<TDGroup*>{phone}) << "an existing tag is reused";

    // The edit drops "/phone" from the first task only; the shared tag keeps the second task.
    first->setTitle(QStringLiteral("call @office /errands"));
    EXPECT_EQ(tagTitles(first), QStringLiteral("@office|errands"));
    EXPECT_FALSE(phone->tasks().contains(first));
    EXPECT_TRUE(phone->tasks().contains(second));
    EXPECT_EQ(first->title(), QStringLiteral("call @office /errands")) << "deriving tags leaves the title";

    first->setTitle(QStringLiteral("call"));
    EXPECT_EQ(tagTitles(first), QString());
    // A tag that no task uses any more is not deleted from the library.
    EXPECT_EQ(libraryTagTitles(), QStringLiteral("@office|errands|phone")) << "tags stay in the library";

    // Without triggering, the title is stored and the tags stay.
    second->setTitle(QStringLiteral("text"), false);
    EXPECT_EQ(tagTitles(second), QStringLiteral("phone"));
}

// Tokens appear in neither the given order nor plain code-point order: "alpha" comes before
// "Zeta". A tag already named, even as "/alpha/", adds no second token. A title containing a space
// is written with its closing slash ("/house repairs/"), and a context tag as "@home".
TEST_F(TaskTagsTest, AddingTagsAppendsTheirMissingTokens) {
    struct Case {
        const char* title;
        QStringList tags;
        const char* after;
    };
    const Case cases[] = {
        {"buy", {QStringLiteral("Zeta"), QStringLiteral("alpha")}, "buy /alpha /Zeta"},
        {"buy /alpha", {QStringLiteral("alpha")}, "buy /alpha"},
        {"buy /alpha/", {QStringLiteral("alpha"), QStringLiteral("beta")}, "buy /alpha/ /beta"},
        {"fix", {QStringLiteral("house repairs")}, "fix /house repairs/"},
        // The space stays in front of the tokens of an empty title, keeping apart what is typed before them.
        {"", {QStringLiteral("@home")}, " @home"},
    };
    for (const Case& c : cases) {
        TDTask* made = task(QString::fromUtf8(c.title), inbox());
        QList<TDTag*> tags;
        // Tags come from the helper, so a tag the title already created is reused rather than made
        // twice.
        for (const QString& title : c.tags) tags << tag(title);
        made->addTags(tags);
        EXPECT_EQ(made->title(), QString::fromUtf8(c.after)) << c.title;
        // The task ends with exactly the tags asked for, none extra.
        EXPECT_EQ(made->tags().size(), c.tags.size()) << c.title;
    }
}

// A task given a tag from the tag's side (its ordered tasks, as a drop onto the tag inserts it) gets the
// token too, so the next edit of its title keeps the tag.
TEST_F(TaskTagsTest, ATagGivenThroughItsTasksIsWrittenIntoTheTitle) {
    TDTask* gate = task(QStringLiteral("Fix the garden gate @home"), inbox());
    TDTag* work = tag(QStringLiteral("work"));
    // insertObject returns a status; index 0 puts the task first in the tag's order.
    ASSERT_TRUE(work->orderedTasks()->insertObject(gate, 0).ok());
    EXPECT_EQ(gate->title(), QStringLiteral("Fix the garden gate @home /work"));
    EXPECT_EQ(tagTitles(gate), QStringLiteral("@home|work"));

    // The edited title still names "/work", so re-deriving tags keeps it.
    gate->setTitle(QStringLiteral("Fix the garden gate hinge @home /work"));
    EXPECT_EQ(tagTitles(gate), QStringLiteral("@home|work"));

    // A task that already names the tag keeps its title as it is.
    TDTask* call = task(QStringLiteral("Call /work about it"), inbox());
    // addTasks is a second tag-side path that also leaves an existing token alone.
    work->addTasks({call});
    EXPECT_EQ(call->title(), QStringLiteral("Call /work about it"));
}

// Removing a tag strips every token that stands for it, with the white space next to it.
TEST_F(TaskTagsTest, RemovingATagStripsItsTokens) {
    struct Case {
        const char* tag;
        const char* title;
        const char* after;
    };
    // The cases cover a token at the start, middle and end, the "/home/" form, repeats, and a
    // title that becomes empty. Neighbouring white space collapses to one space ("a /home /home b"
    // to "a b"). "homework" and "/homes" survive because only a whole token matches.
    const Case cases[] = {
        {"home", "/home buy milk", "buy milk"},
        {"home", "buy /home milk", "buy milk"},
        {"home", "buy milk /home", "buy milk"},
        {"home", "/home", ""},
        {"home", "buy /home milk /home/", "buy milk"},
        {"home", "a /home /home b", "a b"},
        {"home", "keep homework /homes", "keep homework /homes"},
        {"house repairs", "fix /house repairs/ soon", "fix soon"},
        {"@home", "call @home now", "call now"},
        // Pattern characters in a tag's title match only themselves.
        {"c++", "learn /c++ today", "learn today"},
        {"a\\b", "x /a\\b y", "x y"},
        {"(x", "x /(x y", "x y"},
        {"$1.*", "pay /$1.* now", "pay now"},
        {"[a-z]+", "/[a-z]+ word", "word"},
        // Any white space bounds a token: a vertical tab, a next-line character, a no-break space.
        {"home", "buy\v/home", "buy"},
        {"home", "buy\xc2\x85/home milk", "buy milk"},
        {"home", "buy\xc2\xa0/home\xc2\xa0milk", "buy milk"},
    };
    for (const Case& c : cases) {
        TDTag* removed = tag(QString::fromUtf8(c.tag));
        TDTask* made = task(QString::fromUtf8(c.title), inbox());
        // The title already names the tag, so adding it changes nothing; the removal then has a
        // tag the task actually holds.
        made->addTagsObject(removed);
        made->removeTagsObject(removed);
        EXPECT_EQ(made->title(), QString::fromUtf8(c.after)) << c.title;
        EXPECT_FALSE(made->tags().contains(removed)) << c.title;
    }
}

TEST_F(TaskTagsTest, ContextTagsAndInheritance) {
    TDTask* parent = task(QStringLiteral("trip /travel @car"), inbox());
    TDTag* car = library->tagWithTitle(QStringLiteral("@car"));
    TDTag* train = tag(QStringLiteral("@train"));
    // Setting a context replaces the "@car" token with "@train", leaving one context tag.
    parent->setContextTag(train);
    EXPECT_EQ(parent->title(), QStringLiteral("trip /travel @train"));
    EXPECT_EQ(parent->contextTags(), QList<TDTag*>{train});
    // A null context drops the context token and tag but keeps "/travel".
    parent->setContextTag(nullptr);
    EXPECT_EQ(tagTitles(parent), QStringLiteral("travel"));
    // The parent gets "@car" back so the inheritance cases have a context to pass on.
    parent->setContextTag(car);

    struct Case {
        int inherit;
        const char* tags;
    };
    // The inheritParentTags setting chooses what a child takes: 1 gives only the context tag, 2
    // gives all tags, 0 gives none.
    for (const Case& c : {Case{1, "@car"}, Case{2, "@car|travel"}, Case{0, ""}}) {
        // The value lives in the shared standard user defaults, so each case sets it before its
        // child is made.
        platform::UserDefaults::standard().setValue(QStringLiteral("inheritParentTags"), c.inherit);
        TDTask* child = task(QStringLiteral("pack"), parent);
        // Inheritance is applied by this explicit call on the new child.
        child->inheritTags();
        EXPECT_EQ(tagTitles(child), QString::fromUtf8(c.tags)) << c.inherit;
    }
    QStringList inTree;
    // The three children hold only subsets of the parent's tags, so the tree's tags are "@car" and
    // "travel".
    for (const TDGroup* tag : parent->allTagsInTree()) inTree << tag->title();
    inTree.sort();
    EXPECT_EQ(inTree, (QStringList{QStringLiteral("@car"), QStringLiteral("travel")}));
}

TEST_F(TaskTagsTest, RenamingATagRewritesItsTokens) {
    struct Case {
        const char* from;
        const char* to;
        const char* title;
        const char* after;
    };
    const Case cases[] = {
        {"home", "house", "clean /home", "clean /house"},
        {"home", "house", "/home twice /home/ and homework", "/house twice /house and homework"},
        {"home", "my house", "clean /home now", "clean /my house/ now"},
        {"house repairs", "diy", "fix /house repairs/ soon", "fix /diy soon"},
        {"@home", "@flat", "call @home", "call @flat"},
        {"c++", "rust", "learn /c++ and /c", "learn /rust and /c"},
    };
    // Task and tag are deleted after each case, so the next case's title creates a new "home" tag
    // instead of finding the renamed one.
    for (const Case& c : cases) {
        TDTask* made = task(QString::fromUtf8(c.title), inbox());
        TDTag* renamed = library->tagWithTitle(QString::fromUtf8(c.from));
        ASSERT_NE(renamed, nullptr) << c.title;
        renamed->setTitle(QString::fromUtf8(c.to));
        EXPECT_EQ(renamed->title(), QString::fromUtf8(c.to));
        EXPECT_EQ(made->title(), QString::fromUtf8(c.after)) << c.title;
        EXPECT_TRUE(made->tags().contains(renamed)) << c.title;
        // The rename keeps the same tag object; re-parsing the rewritten title must not create a
        // tag under the old title.
        EXPECT_EQ(library->tagWithTitle(QString::fromUtf8(c.from)), nullptr) << "no tag is made again";
        made->deleteObject();
        renamed->deleteObject();
    }

    TDTask* made = task(QStringLiteral("clean /home"), inbox());
    TDTag* home = library->tagWithTitle(QStringLiteral("home"));
    // An empty or white-space-only title is refused, leaving both the tag's title and the task's
    // token unchanged.
    home->setTitle(QString());
    EXPECT_EQ(home->title(), QStringLiteral("home"));
    home->setTitle(QStringLiteral(" \t"));
    EXPECT_EQ(home->title(), QStringLiteral("home"));
    EXPECT_EQ(made->title(), QStringLiteral("clean /home"));
}

}  // namespace
