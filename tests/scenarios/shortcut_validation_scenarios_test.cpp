// A menu's shortcut works from the first press: its item is brought up to date when the key comes, as
// opening its menu would, not only once the menu has been opened.

#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/print_options.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <optional>

namespace scenario {
namespace {

class ShortcutValidationScenario : public ScenarioTest {
protected:
    // Every item of the menu bar with a shortcut, with its menus outermost first, named by its menus and
    // its shortcut (an item's own title may change with the state).
    struct ShortcutItem {
        QAction* action;
        QList<QMenu*> menus;
        QString path;
    };
    QList<ShortcutItem> shortcutItems() {
        QList<ShortcutItem> items;
        std::function<void(QMenu&, QList<QMenu*>, const QString&)> walk = [&](QMenu& menu,
                                                                              QList<QMenu*> menus,
                                                                              const QString& path) {
            menus.append(&menu);
            for (QAction* action : menu.actions()) {
                if (action->menu())
                    walk(*action->menu(), menus,
                         path + QLatin1Char('/') + action->text().remove(QLatin1Char('&')));
                else if (!action->shortcut().isEmpty() && action->isVisible())
                    items.append({action, menus, path + QLatin1Char('/') + action->shortcut().toString()});
            }
        };
        for (QAction* top : window().menuBar()->actions())
            if (top->menu()) walk(*top->menu(), {}, top->text().remove(QLatin1Char('&')));
        return items;
    }
    // Whether each item is enabled when its shortcut is pressed, against how its menus show it when they
    // open: they must agree. The override is what Qt offers the focus widget before it looks the shortcut
    // up; nothing is triggered.
    // Menus that are filled anew when they open replace their items, so each item is looked up again by
    // its path after every step.
    void expectShortcutsAgreeWithMenus(const char* state) {
        QStringList paths;
        for (const ShortcutItem& item : shortcutItems()) paths << item.path;
        ASSERT_FALSE(paths.isEmpty());
        const auto itemAt = [this](const QString& path) -> std::optional<ShortcutItem> {
            for (const ShortcutItem& item : shortcutItems())
                if (item.path == path) return item;
            return std::nullopt;
        };
        for (const QString& path : paths) {
            std::optional<ShortcutItem> item = itemAt(path);
            ASSERT_TRUE(item) << path.toStdString();
            const QKeySequence shortcut = item->action->shortcut();
            QKeyEvent override(QEvent::ShortcutOverride, shortcut[0].key(), shortcut[0].keyboardModifiers());
            QApplication::sendEvent(focusedWidget(), &override);
            item = itemAt(path);
            ASSERT_TRUE(item) << path.toStdString();
            const bool atPress = item->action->isEnabled();
            for (QMenu* menu : item->menus) Q_EMIT menu->aboutToShow();
            item = itemAt(path);
            ASSERT_TRUE(item) << path.toStdString();
            EXPECT_EQ(atPress, item->action->isEnabled())
                << state << ": " << path.toStdString() << " (" << item->action->text().toStdString() << ")";
        }
    }
};

TEST_F(ShortcutValidationScenario, CtrlPPrintsANewLibrarysTaskWithoutAMenuOpenedFirst) {
    launch();
    ASSERT_EQ(shownGroup(), QStringLiteral("Today"));
    press(Qt::Key_Return);
    type(QStringLiteral("Call Anna"));
    press(Qt::Key_Return);
    ASSERT_TRUE(shownTasks().contains(QStringLiteral("Call Anna"))) << shownTasks().join(u',').toStdString();

    // The dialog prints to a PDF file.
    const QString pdf = QDir(tempPath()).filePath(QStringLiteral("today.pdf"));
    QString dialogTitle;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        dialogTitle = dialog->windowTitle();
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) file->setText(pdf);
        dialog->printer()->setOutputFileName(pdf);
        dialog->accept();
    });
    answer.start(10);
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::spinUntil([&] { return QFileInfo(pdf).size() > 0; }))
        << "nothing printed; the print dialog " << (dialogTitle.isEmpty() ? "never opened" : "opened");
    EXPECT_EQ(dialogTitle, QStringLiteral("Print \"Today\""));
}

TEST_F(ShortcutValidationScenario, EveryMenuShortcutIsEnabledAsItsMenuWouldShowIt) {
    launch();
    expectShortcutsAgreeWithMenus("a new library's empty Today");
    press(Qt::Key_Return);
    type(QStringLiteral("Call Anna"));
    expectShortcutsAgreeWithMenus("a new task's title edited");
    press(Qt::Key_Return);
    expectShortcutsAgreeWithMenus("the new task selected");
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    expectShortcutsAgreeWithMenus("the Inbox shown");
}

// Printing starts from the print settings saved under "printInfo" when Ordello started; settings that do
// not read are left as they are, and printing starts from the printer's own.
struct SavedPrintSettingsCase {
    const char* what;
    std::function<QVariant()> saved;
    bool takenUp;
};

void PrintTo(const SavedPrintSettingsCase& c, std::ostream* out) {
    *out << c.what;
}

class SavedPrintSettingsScenario : public ShortcutValidationScenario,
                                   public testing::WithParamInterface<SavedPrintSettingsCase> {};

TDPrintInfo a5Landscape() {
    return {QString(), QPageSize(QPageSize::A5).sizePoints(), true};
}

// The page size of the PDF's first page, in points.
QSizeF firstPageSize(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"))
            .match(QString::fromLatin1(file.readAll()));
    return box.hasMatch() ? QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble()) : QSizeF();
}

TEST_P(SavedPrintSettingsScenario, CtrlPStartsFromThePrintSettingsSavedAtStart) {
    const SavedPrintSettingsCase& c = GetParam();
    const QVariant saved = c.saved();
    defaults().setValue(QStringLiteral("printInfo"), saved);
    launch();
    press(Qt::Key_Return);
    type(QStringLiteral("Call Anna"));
    press(Qt::Key_Return);

    const QString pdf = QDir(tempPath()).filePath(QStringLiteral("today.pdf"));
    std::optional<QPageLayout> offered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        offered = dialog->printer()->pageLayout();
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) file->setText(pdf);
        dialog->printer()->setOutputFileName(pdf);
        dialog->accept();
    });
    answer.start(10);
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo(pdf).size() > 0; })) << "nothing printed";
    ASSERT_TRUE(offered);

    const QPageLayout expected = c.takenUp ? QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, {})
                                           : QPrinter(QPrinter::HighResolution).pageLayout();
    EXPECT_TRUE(offered->pageSize().isEquivalentTo(expected.pageSize()))
        << offered->pageSize().name().toStdString();
    EXPECT_EQ(offered->orientation(), expected.orientation());
    const QSizeF page = firstPageSize(pdf);
    const QSizeF expectedPage = expected.fullRect(QPageLayout::Point).size();
    EXPECT_NEAR(page.width(), expectedPage.width(), 1.0);
    EXPECT_NEAR(page.height(), expectedPage.height(), 1.0);
    // Whatever did not read stays where it was saved.
    EXPECT_EQ(defaults().value(QStringLiteral("printInfo")), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Saved, SavedPrintSettingsScenario,
    testing::Values(
        SavedPrintSettingsCase{"A5 landscape", [] { return QVariant(*archivedPrintInfo(a5Landscape())); },
                               true},
        SavedPrintSettingsCase{"bytes that are no archive",
                               [] { return QVariant(QByteArray("bplist00 but not quite")); }, false},
        SavedPrintSettingsCase{"a paper no printer takes",
                               [] {
                                   TDPrintInfo info = a5Landscape();
                                   info.paperSize = QSizeF(0, 595);
                                   return QVariant(*archivedPrintInfo(info));
                               },
                               false},
        SavedPrintSettingsCase{"text instead of data", [] { return QVariant(QStringLiteral("A5")); }, false}),
    [](const testing::TestParamInfo<SavedPrintSettingsCase>& info) {
        return QString::fromLatin1(info.param.what)
            .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString())
            .toStdString();
    });

}  // namespace
}  // namespace scenario
