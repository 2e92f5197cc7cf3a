#include "taskviews/task_column_autosave.h"

#include "foundation/constants.h"
#include "platform/defaults/user_defaults.h"

#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace {

// A list as the settings file or the library's options give it back; nothing for any other value.
std::optional<QVariantList> listOfValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return std::nullopt;
}

// The column of an identifier, -1 for one the outline does not have.
int columnOfIdentifier(const QVariant& identifier) {
    if (identifier.typeId() != QMetaType::QString) return -1;
    const auto column = TDConstants::shared().TDTaskColumnOrder.indexOf(identifier.toString());
    return column < TDTaskColumnAutosave::kColumnCount ? int(column) : -1;
}

// Written as text, as the platform writes it; a number is read too.
std::optional<int> widthOfValue(const QVariant& value) {
    bool ok = false;
    const double width =
        value.typeId() == QMetaType::QString ? value.toString().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(width)) return std::nullopt;
    if (width < TDTaskColumnAutosave::kMinimumWidth || width > TDTaskColumnAutosave::kMaximumWidth)
        return std::nullopt;
    return int(std::lround(width));
}

}  // namespace

void TDTaskColumnAutosave::save(const QList<Column>& columns) const {
    if (!isActive()) return;
    const QStringList& identifiers = TDConstants::shared().TDTaskColumnOrder;
    // A hidden column has no width of its own: it keeps the one it was last saved with, if any.
    const QList<RestoredColumn> before = restore();
    // Lists of variants: the settings file would give a list of one text back as that text alone.
    QVariantList widths;
    QVariantList hidden;
    for (qsizetype column = 0; column < columns.size() && column < identifiers.size(); ++column) {
        const Column& shown = columns.at(column);
        const std::optional<int> width = shown.hidden ? before.value(column).width : shown.width;
        if (width) widths << identifiers.at(column) << QString::number(*width);
        if (shown.hidden) hidden << identifiers.at(column);
    }
    m_defaults.setValue(ColumnsKeyFormat.arg(m_autosaveName), widths);
    m_defaults.setValue(HiddenColumnsKeyFormat.arg(m_autosaveName), hidden);
}

QList<TDTaskColumnAutosave::RestoredColumn> TDTaskColumnAutosave::restore() const {
    if (!isActive()) return {};
    QList<RestoredColumn> restored(kColumnCount);
    constexpr int task = int(TDTaskColumn::Task);
    // Identifier and width in turn; a stray last identifier has no width.
    if (const auto pairs = listOfValue(m_defaults.value(ColumnsKeyFormat.arg(m_autosaveName)))) {
        for (qsizetype at = 0; at + 1 < pairs->size(); at += 2) {
            const int column = columnOfIdentifier(pairs->at(at));
            if (column < 0 || column == task || restored[column].width) continue;
            restored[column].width = widthOfValue(pairs->at(at + 1));
        }
    }
    // A list of hidden columns says of every column whether it is hidden.
    if (const auto hidden = listOfValue(m_defaults.value(HiddenColumnsKeyFormat.arg(m_autosaveName)))) {
        for (int column = 0; column < kColumnCount; ++column)
            if (column != task) restored[column].hidden = false;
        for (const QVariant& identifier : *hidden) {
            const int column = columnOfIdentifier(identifier);
            if (column >= 0 && column != task) restored[column].hidden = true;
        }
    }
    return restored;
}
