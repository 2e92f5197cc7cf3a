#include "store/editor_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Editor : TDEditor {
    bool commitEditing() override {
        ++commits;
        return true;
    }
    void writeEditing() override {}
    int commits = 0;
};

// What a sync holds back is what the leases name, for as long as they live, however they are handed on.
TEST(EditorRegistryTest, TheEditedObjectsAreThoseOfTheLeasesAlive) {
    TDEditorRegistry registry;
    QSignalSpy ended(&registry, &TDEditorRegistry::editingEnded);
    TDEditLease title = registry.lease(QStringLiteral("A"));
    {
        const TDEditLease note = registry.lease(QStringLiteral("B"));
        EXPECT_EQ(registry.editedObjectUIDs(), (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    }
    EXPECT_EQ(registry.editedObjectUIDs(), QSet<QString>{QStringLiteral("A")});
    EXPECT_EQ(ended.count(), 0) << "an edit is still under way";

    // Handed on and replaced: the new lease is taken before the old one ends, so the editing never ends.
    TDEditLease handedOn = std::move(title);
    EXPECT_FALSE(title.isHeld());
    handedOn = registry.lease(QStringLiteral("C"));
    EXPECT_EQ(registry.editedObjectUIDs(), QSet<QString>{QStringLiteral("C")});
    EXPECT_EQ(ended.count(), 0);

    handedOn.release();
    handedOn.release();
    EXPECT_TRUE(registry.editedObjectUIDs().isEmpty());
    EXPECT_FALSE(registry.isEditing());
    EXPECT_EQ(ended.count(), 1);
}

// An editor leaves the registry with its registration, and a lease may outlive the registry.
TEST(EditorRegistryTest, RegistrationsAndLeasesEndWithTheirHandles) {
    Editor kept, gone;
    auto registry = std::make_unique<TDEditorRegistry>();
    const TDEditorRegistration keptRegistration = registry->registerEditor(&kept);
    {
        const TDEditorRegistration goneRegistration = registry->registerEditor(&gone);
        EXPECT_TRUE(registry->commitEditing());
    }
    EXPECT_TRUE(registry->commitEditing());
    EXPECT_EQ(kept.commits, 2);
    EXPECT_EQ(gone.commits, 1);

    TDEditLease lease = registry->lease(QStringLiteral("A"));
    registry.reset();
    EXPECT_FALSE(lease.isHeld());
    lease.release();
}

// The program's end of an edit a person was typing in holds their keys once, when the last of its
// scopes goes; a person's own end, or an edit without the keyboard, holds nothing.
TEST(EditorRegistryTest, AnEditTheProgramEndsUnderTheKeyboardHoldsTheKeysOnce) {
    TDEditorRegistry registry;
    int held = 0;
    registry.setTypingInterruptedHandler([&] { ++held; });
    TDEditLease typed = registry.lease(QStringLiteral("A"));
    typed.release(true);
    EXPECT_EQ(held, 0) << "the person ended it";

    TDEditLease title = registry.lease(QStringLiteral("A"));
    TDEditLease note = registry.lease(QStringLiteral("B"));
    TDEditLease untouched = registry.lease(QStringLiteral("C"));
    {
        const TDEditorRegistry::ProgramEnd outer(registry);
        {
            const TDEditorRegistry::ProgramEnd inner(registry);
            title.release(true);
            note.release(true);
        }
        EXPECT_EQ(held, 0) << "held before the program's end was over";
    }
    EXPECT_EQ(held, 1);
    {
        const TDEditorRegistry::ProgramEnd programEnds(registry);
        untouched.release(false);
    }
    EXPECT_EQ(held, 1) << "no editor had the keyboard";
}

}  // namespace
