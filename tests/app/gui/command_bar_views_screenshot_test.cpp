/*
 * Renders the hints command bar and the tag filter bar over a drawn copy of the command bar's dark
 * background, and saves PNG pictures to the screenshot folder for a person to look at. The fixture
 * fills a "Home" list with ten tagged tasks and selects the list and its first task. Each test
 * then builds its controller on the fixture's tasks controller. shoot() puts a view into a 38 px
 * DarkBar host, shows it and saves a grab. It keeps the host, so the tests can resize it and grab
 * again.
 */
#include "app/gui/dark_button.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/tag_filter_view_controller.h"
#include "tests/app/gui/command_bar_views_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace apptest {
namespace {

// The command bar's dark background, as the bar draws it under its views.
class DarkBar final : public QWidget {
protected:
    // A vertical gradient runs from 0.375 grey at the top to 0.225 at the bottom. After it come
    // three one-pixel rows drawn over the fill: a faint white top line, a fainter white line
    // second from the bottom, and a dark bottom line.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient band(0, 0, 0, height());
        band.setColorAt(0, QColor::fromRgbF(0.375f, 0.375f, 0.375f));
        band.setColorAt(1, QColor::fromRgbF(0.225f, 0.225f, 0.225f));
        painter.fillRect(rect(), band);
        painter.fillRect(0, 0, width(), 1, QColor::fromRgbF(1, 1, 1, 0.15f));
        painter.fillRect(0, height() - 2, width(), 1, QColor::fromRgbF(1, 1, 1, 0.1f));
        painter.fillRect(0, height() - 1, width(), 1, QColor::fromRgbF(0, 0, 0, 0.3f));
    }
};

// Pictures of the hints bar and the tag filter bar on their dark background, for a person to look at.
class CommandBarViewsScreenshotTest : public CommandBarViewsTest {
protected:
    void SetUp() override {
        CommandBarViewsTest::SetUp();
        TDList* home = list(QStringLiteral("Home"));
        // Each task has up to two tags, and nullptr marks a missing second tag. Several titles
        // repeat across tasks, for example "errands" on three of them.
        const char* tagged[][3] = {
            {"Fix the kitchen tap", "errands", "weekend"}, {"Call the plumber", "@phone", "waiting"},
            {"Order paint", "errands", "online"},          {"Paint the door", "weekend", nullptr},
            {"Book the van", "@phone", "errands"},         {"Ask Anna about the keys", "Anna", "waiting"},
            {"Sort the garage", "weekend", nullptr},       {"Renew insurance", "online", "finance"},
            {"File the receipts", "finance", nullptr},     {"Plan the garden", "someday", nullptr},
        };
        for (const auto& entry : tagged) {
            TDTask* task = addTask(home, QString::fromUtf8(entry[0]));
            for (int i = 1; i < 3; ++i)
                if (entry[i]) task->addTags({namedTag(QString::fromUtf8(entry[i]))});
            // Remembers the first task added so it can be selected once the list is in place.
            if (!first) first = task;
        }
        processChanges();
        groups->selectGroup(home);
        tasks->setSelection({first});
    }
    void TearDown() override {
        // The hosts are destroyed before the controllers; each host deletes the view its layout
        // took in as a child.
        hosts.clear();
        hints.reset();
        filter.reset();
        CommandBarViewsTest::TearDown();
    }

    // Searches all tags in the library by title and creates a new one only when none matches.
    TDTag* namedTag(const QString& title) {
        for (TDTag* existing : library()->allTags())
            if (existing->title() == title) return existing;
        return tag(title);
    }

    void shoot(QWidget* view, int width, const QString& name) {
        auto host = std::make_unique<DarkBar>();
        auto* layout = new QVBoxLayout(host.get());
        // Zero margins let the view fill the whole bar, so the grab shows it edge to edge on the
        // dark background.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host->resize(width, 38);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QCoreApplication::processEvents();
        const QImage picture = host->grab().toImage();
        const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
        // The host is kept so the view stays shown after shoot() returns; the tests resize its
        // parent and grab again.
        hosts.push_back(std::move(host));
    }

    TDTask* first = nullptr;
    std::unique_ptr<TDHintsCommandViewController> hints;
    std::unique_ptr<TDTagFilterViewController> filter;
    std::vector<std::unique_ptr<QWidget>> hosts;
};

TEST_F(CommandBarViewsScreenshotTest, HintsBar) {
    hints = std::make_unique<TDHintsCommandViewController>();
    hints->setTasksController(tasks.get());
    shoot(hints->view(), 980, QStringLiteral("hints_bar.png"));
    // The buttons three times their size, the first one pressed.
    hints->button(TDHintsCommandViewController::Complete)->setDown(true);
    const int scale = 3;
    QWidget* bar = hints->view()->parentWidget();
    // At scale 3 the 560x38 region becomes a 1680x114 image; the scaled painter makes the rendered
    // bar fill it.
    QImage buttons(QSize(560, 38) * scale, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&buttons);
        painter.scale(scale, scale);
        bar->render(&painter, QPoint(), QRegion(0, 0, 560, 38));
    }
    EXPECT_TRUE(buttons.save(
        QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR)).filePath(QStringLiteral("hints_bar_buttons_3x.png"))));
    hints->button(TDHintsCommandViewController::Complete)->setDown(false);
    // A 620 px width shows how the bar lays out when narrow.
    hints->view()->parentWidget()->resize(620, 38);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hints->view()->parentWidget()->grab().save(
        QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR)).filePath(QStringLiteral("hints_bar_narrow.png"))));
    // The title help is shown, then the bar goes back to 980 px for the picture.
    hints->showTitleHelp();
    hints->view()->parentWidget()->resize(980, 38);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hints->view()->parentWidget()->grab().save(
        QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR)).filePath(QStringLiteral("hints_bar_title_help.png"))));
}

TEST_F(CommandBarViewsScreenshotTest, TagFilterBar) {
    filter = std::make_unique<TDTagFilterViewController>();
    filter->setTasksController(tasks.get());
    // Filtering on "weekend" first means the bar is pictured with a tag already chosen.
    tasks->setFilterTags({namedTag(QStringLiteral("weekend"))});
    shoot(filter->view(), 980, QStringLiteral("tag_filter_bar.png"));
    // At 640 px the tags no longer fit, which is the overflow this picture records.
    filter->view()->parentWidget()->resize(640, 38);
    QCoreApplication::processEvents();
    EXPECT_TRUE(filter->view()->parentWidget()->grab().save(
        QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR))
            .filePath(QStringLiteral("tag_filter_bar_overflow.png"))));
}

}  // namespace
}  // namespace apptest
