#include "app/gui/library_scope.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window and a controller made in the scope: the window closes when the scope ends, and both are gone
// with it, also a window that deleted itself as it closed.
TEST(LibraryScopeTest, WhatIsMadeInItClosesAtTheEndAndGoesWithIt) {
    for (const bool deletesOnClose : {false, true}) {
        auto scope = std::make_unique<TDLibraryScope>();
        QWidget& window = scope->make<QWidget>();
        window.setAttribute(Qt::WA_DeleteOnClose, deletesOnClose);
        window.show();
        const QPointer<QWidget> shown = &window;
        const QPointer<QObject> controller = &scope->make<QObject>();
        const QSignalSpy ending(scope.get(), &TDLibraryScope::ending);

        scope->end();
        EXPECT_EQ(ending.count(), 1);
        ASSERT_TRUE(!shown || !shown->isVisible()) << deletesOnClose;
        EXPECT_TRUE(controller) << "the end may come from inside one of them: they go with the scope";
        // The owner lets go of it once control is back in the event loop.
        QCoreApplication::processEvents();
        scope.reset();
        EXPECT_FALSE(shown) << deletesOnClose;
        EXPECT_FALSE(controller);
    }
}

}  // namespace
