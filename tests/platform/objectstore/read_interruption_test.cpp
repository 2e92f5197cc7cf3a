#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/object_store_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace objectstoretest {
namespace {

using namespace platform;

// Rows enough that each of three ranges read side by side, and the waking of their objects, is asked
// before it ends.
constexpr int kTaskCount = 4000;

// A read asked to stop stops while its rows are read and while their objects wake, each asked now and
// then, on one thread or on several; the context it leaves goes without harm.
class ReadInterruptionTest : public ObjectStoreTest {
protected:
    void SetUp() override {
        ObjectStoreTest::SetUp();
        for (int i = 0; i < kTaskCount; ++i) newTask(QStringLiteral("task %1").arg(i));
        const Status saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.error().description.toStdString();
        context.reset();
        coordinator.reset();
        events().clear();
    }

    static qsizetype awakened() {
        return std::count_if(events().cbegin(), events().cend(), [](const QString& event) {
            return event.startsWith(QStringLiteral("awake task"));
        });
    }
};

TEST_F(ReadInterruptionTest, StopsWhileRowsAreReadAndWhileTheirObjectsWake) {
    struct Case {
        const char* name;
        int threads;
        std::function<bool()> interrupted;
        qsizetype fewestAwake;
        qsizetype mostAwake;
    };
    const auto once = [] { return awakened() > 0; };
    const Case cases[] = {
        {"at once, one thread", 1, [] { return true; }, 0, 0},
        {"at once, three threads", 3, [] { return true; }, 0, 0},
        {"once objects wake, one thread", 1, once, 1, kTaskCount - 1},
        {"once objects wake, three threads", 3, once, 1, kTaskCount - 1},
        {"never", 3, [] { return false; }, kTaskCount, kTaskCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events().clear();
        PersistentStoreCoordinator reader(testModel());
        PersistentStoreCoordinator::Options options;
        options.readThreads = c.threads;
        options.rangeReadMinimumKeys = 1;
        ASSERT_TRUE(reader.openStore(storePath(), options).ok());
        reader.setReadInterruption(c.interrupted);
        ManagedObjectContext readerContext(&reader);
        const Status read = readerContext.loadAllObjects();
        const bool stopped = c.mostAwake < kTaskCount;
        EXPECT_EQ(!read.ok(), stopped);
        if (stopped) EXPECT_EQ(read.error().code, ObjectStoreErrorInterrupted);
        EXPECT_GE(awakened(), c.fewestAwake);
        EXPECT_LE(awakened(), c.mostAwake);
    }
}

}  // namespace
}  // namespace objectstoretest
