#include "taskviews/task_column_autosave.h"

#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

namespace {

using Column = TDTaskColumnAutosave::Column;

QVariant text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

class TaskColumnAutosaveTest : public testsupport::TempFoldersTest {
protected:
    TDTaskColumnAutosave named(platform::UserDefaults& from) {
        TDTaskColumnAutosave autosave(from);
        autosave.setAutosaveName(QStringLiteral("Tasks"));
        return autosave;
    }
    static QList<std::optional<int>> widths(const QList<TDTaskColumnAutosave::RestoredColumn>& columns) {
        QList<std::optional<int>> widths;
        for (const auto& column : columns) widths.append(column.width);
        return widths;
    }
    static QList<std::optional<bool>> hidden(const QList<TDTaskColumnAutosave::RestoredColumn>& columns) {
        QList<std::optional<bool>> hidden;
        for (const auto& column : columns) hidden.append(column.hidden);
        return hidden;
    }
};

// What one start saves, the next reads from the settings file: the widths of every column but the task
// column, which fills the rest, and the hidden ones, a single one too (the settings file would give a
// list of one text back as that text). A hidden column has no width: it keeps the one it had shown.
TEST_F(TaskColumnAutosaveTest, WhatIsSavedComesBackFromTheSettingsFile) {
    named(defaults()).save({{90, false}, {35, false}, {400, false}, {120, false}, {82, false}, {68, false}});
    EXPECT_EQ(
        defaults().value(QStringLiteral("NSTableView Columns Tasks")).toList(),
        (QVariantList{text("list"), text("90"), text("priority"), text("35"), text("task"), text("400"),
                      text("start"), text("120"), text("due"), text("82"), text("estimate"), text("68")}));
    named(defaults()).save({{0, false}, {35, false}, {400, false}, {120, false}, {0, true}, {68, false}});
    defaults().synchronize();

    platform::UserDefaults reread(defaults().filePath());
    const auto restored = named(reread).restore();
    EXPECT_EQ(widths(restored), (QList<std::optional<int>>{std::nullopt, 35, std::nullopt, 120, 82, 68}));
    EXPECT_EQ(hidden(restored), (QList<std::optional<bool>>{false, false, std::nullopt, false, true, false}));

    // Shown again: nothing hidden comes back.
    named(defaults()).save({{90, false}, {35, false}, {400, false}, {120, false}, {82, false}, {68, false}});
    defaults().synchronize();
    platform::UserDefaults rereadAgain(defaults().filePath());
    for (const auto& column : named(rereadAgain).restore())
        EXPECT_NE(column.hidden, std::optional<bool>(true));
}

// A damaged settings file: whatever no column can take is passed over, the rest still comes back.
TEST_F(TaskColumnAutosaveTest, ValuesNoColumnCanTakeArePassedOver) {
    const struct {
        const char* name;
        QVariant columns;
        QVariant hidden;
        QList<std::optional<int>> widths;
        QList<std::optional<bool>> hidden_;
    } cases[] = {
        {"not lists", text("list 90"), 7, QList<std::optional<int>>(6), QList<std::optional<bool>>(6)},
        {"widths of no use",
         QVariantList{text("list"), text("0"), text("priority"), text("-35"), text("start"), text("nan"),
                      text("due"), text("1e9"), text("estimate"), text("wide")},
         // An empty list of hidden columns shows every one.
         QVariantList{},
         QList<std::optional<int>>(6),
         {false, false, std::nullopt, false, false, false}},
        {"unknown identifiers, the task column and a stray last one",
         QVariantList{text("title"), text("80"), text("task"), text("300"), 42, text("60"), text("due"), 95.4,
                      text("estimate")},
         QVariantList{text("task"), text("bogus"), 3, text("start")},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 95, std::nullopt},
         {false, false, std::nullopt, true, false, false}},
        {"a column named twice keeps its first usable width",
         QVariantList{text("start"), text("0"), text("start"), text("100"), text("start"), text("140")},
         QStringLiteral("due"),
         {std::nullopt, std::nullopt, std::nullopt, 100, std::nullopt, std::nullopt},
         QList<std::optional<bool>>(6)},
    };
    for (const auto& c : cases) {
        defaults().setValue(QStringLiteral("NSTableView Columns Tasks"), c.columns);
        defaults().setValue(QStringLiteral("NSTableView Hidden Columns Tasks"), c.hidden);
        const auto restored = named(defaults()).restore();
        EXPECT_EQ(widths(restored), c.widths) << c.name;
        EXPECT_EQ(hidden(restored), c.hidden_) << c.name;
    }
}

// Without a name, or with autosaving off (a tasks controller that saves no options), nothing is
// written and nothing read.
TEST_F(TaskColumnAutosaveTest, NothingIsKeptWithoutANameOrWithAutosavingOff) {
    named(defaults()).save({{90, true}, {35, false}, {400, false}, {120, false}, {82, false}, {68, false}});
    const QVariant kept = defaults().value(QStringLiteral("NSTableView Columns Tasks"));

    TDTaskColumnAutosave unnamed(defaults());
    TDTaskColumnAutosave off = named(defaults());
    off.setAutosaveTableColumns(false);
    for (TDTaskColumnAutosave* autosave : {&unnamed, &off}) {
        EXPECT_FALSE(autosave->isActive());
        EXPECT_TRUE(autosave->restore().isEmpty());
        autosave->save({{200, false}, {35, false}, {400, false}, {200, false}, {200, false}, {200, false}});
    }
    EXPECT_EQ(defaults().value(QStringLiteral("NSTableView Columns Tasks")), kept);
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("NSTableView Columns ")));
}

}  // namespace
