/*
 * Shows one rule of the rule editor as a row of controls. A compound rule gets a match pop-up
 * (All, Any, None) and a fixed phrase. A comparison gets pop-ups for field and condition, plus a
 * value control whose kind the model chooses. Every control writes its change straight into the
 * model by the row's index. The model's rowChanged for that index brings the row back through
 * p_updateForRule, which reselects the pop-ups, refills the conditions and rebuilds the value
 * control only when its kind or key path changes. Hidden buddy labels and accessible names,
 * numbered from one, tell screen readers what each control is.
 */
#include "auxiliary/gui/rule_row_view.h"

#include "auxiliary/rule_editor_model.h"
#include "controls/gui/group_images.h"
#include "foundation/localized_string.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

constexpr int kButtonSize = 22;

// Sizing to six characters plus an icon, rather than to the longest item, keeps one long entry
// from widening the row.
QComboBox* popup(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    return box;
}

// A group entry's image, moved in by one image's width a level: a pop-up's items have no indentation of
// their own.
QIcon indentedImage(const QString& name, int level) {
    const QPixmap& image = group_images::imageNamed(name);
    const int size = group_images::kImageSize;
    // Without an image the density falls back to 1 and the result is a transparent icon that is
    // only the indentation.
    const qreal density = image.isNull() ? 1.0 : image.devicePixelRatio();
    // With a 16-pixel image at level 2 and density 2, the pixmap is 96 by 32 device pixels, and
    // the image is drawn at x 32 in logical units.
    QPixmap indented((QSizeF(size * (level + 1), size) * density).toSize());
    indented.setDevicePixelRatio(density);
    indented.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&indented);
        painter.drawPixmap(QRectF(level * size, 0, size, size), image, image.rect());
    }
    return QIcon(indented);
}

// Screen readers call a pop-up by the choice it shows, whatever name it is given; what it chooses they
// read from the label it is labelled by. The row has no room for words beside each pop-up, so the label
// is there for them alone: hidden, it still labels the pop-up, as screen readers find labels by relation.
void labelPopup(QComboBox* box, const QString& text) {
    QWidget* parent = box->parentWidget();
    // A label already made for this pop-up is renamed, so repeated updates never pile up labels;
    // only direct children of the pop-up's parent are searched.
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() != box) continue;
        label->setText(text);
        return;
    }
    auto* label = new QLabel(text, parent);
    label->setBuddy(box);
    label->hide();
    // A value's pop-up is made anew for another field; its label goes with it.
    QObject::connect(box, &QObject::destroyed, label, &QObject::deleteLater);
}

void selectData(QComboBox* box, const QVariant& data) {
    const int index = box->findData(data);
    // A value missing from the list selects the first entry instead of leaving the pop-up with
    // none.
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// A quantity and its unit, as relative dates and time amounts are entered.
QWidget* quantityAndUnit(QWidget* parent, int minimum, qint64 quantity,
                         const QList<std::pair<const char*, QString>>& units, const QString& unit,
                         std::function<void(qint64, const QString&)> changed) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* amount = new QSpinBox(box);
    // A quantity outside the range is pulled into it by the spin box. Value and unit are set
    // before the signals are connected, so setup reports nothing.
    amount->setRange(minimum, 99999);
    amount->setValue(int(quantity));
    amount->setAlignment(Qt::AlignRight);
    auto* unitPopup = popup(box);
    for (const auto& [name, letter] : units) unitPopup->addItem(TDLocalizedString(name), letter);
    selectData(unitPopup, unit);
    layout->addWidget(amount, 36);
    layout->addWidget(unitPopup, 64);
    // Either control reports both values together, so the model always gets an amount with its
    // current unit. activated fires on a person's choice only, not on selectData.
    auto report = [amount, unitPopup, changed] {
        changed(amount->value(), unitPopup->currentData().toString());
    };
    QObject::connect(amount, &QSpinBox::valueChanged, box, report);
    QObject::connect(unitPopup, &QComboBox::activated, box, report);
    return box;
}

}  // namespace

TRRuleRowView::TRRuleRowView(TRRuleEditorModel& model, int row, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_row(row),
      m_fieldsPopup(popup(this)),
      m_conditionPopup(popup(this)),
      m_removeButton(new QToolButton(this)),
      m_addButton(new QToolButton(this)) {
    setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(this);
    // Each level of nesting moves the row's contents in by 30 pixels.
    const int indent = model.row(row).depth * 30;
    layout->setContentsMargins(8 + indent, 3, 4, 3);
    layout->setSpacing(8);
    layout->addWidget(m_fieldsPopup, 1);
    m_removeButton->setText(QStringLiteral("\u2212"));
    m_removeButton->setToolTip(TDLocalizedString("Remove this rule"));
    m_addButton->setToolTip(TDLocalizedString("Add a rule; with Alt held, a group of rules"));
    for (QToolButton* button : {m_removeButton, m_addButton}) {
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setAutoRaise(false);
    }

    const TRRuleEditorModel::Row& data = model.row(row);
    if (data.rule->isCompoundRule()) {
        m_fieldsPopup->addItem(TDLocalizedString("All"), int(TRRuleTypeAll));
        m_fieldsPopup->addItem(TDLocalizedString("Any"), int(TRRuleTypeAny));
        m_fieldsPopup->addItem(TDLocalizedString("None"), int(TRRuleTypeNone));
        // The match pop-up takes only its contents' width and gives its stretch to the phrase
        // after it.
        m_fieldsPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->setStretch(0, 0);
        auto* label = new QLabel(TDLocalizedString("of the following are true"), this);
        layout->addWidget(label, 1);
        // The condition pop-up stays in the layout, hidden, so the value control's insertion index
        // of 2 holds for every row.
        m_conditionPopup->hide();
        connect(m_fieldsPopup, &QComboBox::activated, this, [this](int index) {
            m_model.setCompoundTypeOfRow(m_row, m_fieldsPopup->itemData(index).toInt());
        });
    } else {
        const auto& fields = model.fields();
        // Each item carries the field's index in the model's list, not its place in the pop-up,
        // because separators take places but carry no data.
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i)->isSeparator())
                m_fieldsPopup->insertSeparator(m_fieldsPopup->count());
            else
                m_fieldsPopup->addItem(fields.at(i)->name(), i);
        }
        layout->addWidget(m_conditionPopup, 1);
        connect(m_fieldsPopup, &QComboBox::activated, this, [this](int index) {
            const int field = m_fieldsPopup->itemData(index).toInt();
            // Focus is sought only after the model has the new field, so a value control rebuilt
            // for it in between is the one that gets the keyboard.
            m_model.setFieldOfRow(m_row, m_model.fields().value(field).get());
            if (QWidget* typed = p_firstTextField()) {
                typed->setFocus();
                // What is typed next replaces the value the control starts with, as after Tab.
                if (auto* text = qobject_cast<QLineEdit*>(typed))
                    text->selectAll();
                else if (auto* amount = qobject_cast<QAbstractSpinBox*>(typed))
                    amount->selectAll();
            }
        });
        connect(m_conditionPopup, &QComboBox::activated, this, [this](int index) {
            m_model.setConditionOfRow(m_row, m_conditionPopup->itemData(index).toInt());
        });
    }
    layout->addWidget(m_removeButton);
    layout->addWidget(m_addButton);
    // Hidden and disabled are set separately: a row may show a remove button that cannot be used.
    m_removeButton->setVisible(!data.removeHidden);
    m_removeButton->setEnabled(data.canRemove);
    connect(m_removeButton, &QToolButton::clicked, this, [this] { m_model.removeRow(m_row); });
    connect(m_addButton, &QToolButton::clicked, this, [this] { m_model.addAfterRow(m_row); });
    connect(&model, &TRRuleEditorModel::optionKeyChanged, this, &TRRuleRowView::p_updateAddButton);
    connect(&model, &TRRuleEditorModel::rowChanged, this, [this](int changed) {
        if (changed == m_row) p_updateForRule();
    });
    // The add button starts with whatever the model reports for Alt, since the signal only reports
    // later changes.
    p_updateAddButton(model.isOptionKeyDown());
    p_updateForRule();
}

void TRRuleRowView::commitEditing() {
    // Typing reaches the rule key by key, but a completion chosen from the value's list is set as its text,
    // which no edit signal reports and which leaves the field unmodified: compare with the rule instead.
    if (!m_valueText || m_model.row(m_row).rule->isCompoundRule()) return;
    const auto& rule = static_cast<const TRComparisonRule&>(*m_model.row(m_row).rule);
    // Emitting textEdited by hand runs the same handler as typing, so the model gets the completed
    // text; unchanged text sends nothing.
    if (m_valueText->text() != rule.value().toString()) Q_EMIT m_valueText->textEdited(m_valueText->text());
}

QWidget* TRRuleRowView::p_firstTextField() const {
    // A hidden value has nothing to type into, so the field pop-up keeps the focus.
    if (!m_valueView || m_valueView->isHidden()) return nullptr;
    if (m_valueText) return m_valueText;
    // The amount of a time or of a relative date; a date is picked, not typed.
    return m_valueView->findChild<QSpinBox*>();
}

void TRRuleRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Even rows fill with the base colour and odd rows with the alternate, so row 0 is plain and
    // row 1 is shaded.
    painter.fillRect(rect(), m_row % 2 ? palette().alternateBase() : palette().base());
}

void TRRuleRowView::p_updateAddButton(bool optionDown) {
    m_addButton->setText(optionDown ? QStringLiteral("\u2026") : QStringLiteral("+"));
}

void TRRuleRowView::p_updateForRule() {
    const TRRuleEditorModel::Row& data = m_model.row(m_row);
    if (data.rule->isCompoundRule()) {
        // A compound row only reselects its match; it has no condition or value to refresh.
        selectData(m_fieldsPopup, data.rule->ruleType());
        p_updateAccessibleNames();
        return;
    }
    const TRRuleField* field = m_model.fieldOfRow(m_row);
    // The index stays -1 when the row's field is not in the list, and selectData then shows the
    // first entry.
    int fieldIndex = -1;
    for (int i = 0; i < m_model.fields().size(); ++i)
        if (m_model.fields().at(i).get() == field) fieldIndex = i;
    selectData(m_fieldsPopup, fieldIndex);
    // Clearing and refilling emits no activated signal, so rebuilding the conditions writes
    // nothing back to the model.
    m_conditionPopup->clear();
    for (const TRRuleCondition& condition : m_model.conditionsOfRow(m_row)) {
        if (condition.isSeparator())
            m_conditionPopup->insertSeparator(m_conditionPopup->count());
        else
            m_conditionPopup->addItem(condition.name(), condition.conditionType());
    }
    selectData(m_conditionPopup, static_cast<const TRComparisonRule&>(*data.rule).conditionType());
    p_updateValueView();
    p_updateAccessibleNames();
}

void TRRuleRowView::p_updateAccessibleNames() {
    // Rules are numbered from 1 for people, so row index 0 is named "rule 1".
    const QString number = QString::number(m_row + 1);
    const bool compound = m_model.row(m_row).rule->isCompoundRule();
    // What the row says, as a person reads it: "Due is today", "All of the following are true".
    const QString rule =
        compound ? TDLocalizedString("%1 of the following are true").arg(m_fieldsPopup->currentText())
                 : QStringLiteral("%1 %2").arg(m_fieldsPopup->currentText(), m_conditionPopup->currentText());
    labelPopup(m_fieldsPopup, compound ? TDLocalizedString("Match of rule %1").arg(number)
                                       : TDLocalizedString("Field of rule %1").arg(number));
    if (!compound) labelPopup(m_conditionPopup, TDLocalizedString("Condition of rule %1").arg(number));
    m_removeButton->setAccessibleName(TDLocalizedString("Remove rule %1, '%2'").arg(number, rule));
    m_addButton->setAccessibleName(TDLocalizedString("Add a rule after rule %1, '%2'").arg(number, rule));
    if (!m_valueView) return;
    // The value has no label of its own: screen readers call it by what it is.
    const QString value = TDLocalizedString("Value of rule %1").arg(number);
    m_valueView->setAccessibleName(value);
    if (auto* list = qobject_cast<QComboBox*>(m_valueView)) labelPopup(list, value);
    for (QSpinBox* amount : m_valueView->findChildren<QSpinBox*>())
        amount->setAccessibleName(TDLocalizedString("Amount of rule %1").arg(number));
    for (QComboBox* unit : m_valueView->findChildren<QComboBox*>())
        labelPopup(unit, TDLocalizedString("Unit of rule %1").arg(number));
}

void TRRuleRowView::p_updateValueView() {
    const auto& rule = static_cast<const TRComparisonRule&>(*m_model.row(m_row).rule);
    // The value control is remade only when the value kind or the key path changes. A new value or
    // condition keeps the control, and with it any text being typed.
    const QString signature =
        QStringLiteral("%1 %2").arg(int(m_model.valueKindOfRow(m_row))).arg(rule.keyPath());
    if (signature != m_valueSignature || !m_valueView) {
        if (m_valueView) {
            m_valueView->hide();
            // The old control goes from the event loop, not at once, so one whose own signal led
            // here is not destroyed while that signal runs.
            m_valueView->deleteLater();
        }
        // Only the text branch of p_makeValueView sets this again, so a date, amount or list
        // control leaves it null.
        m_valueText = nullptr;
        m_valueView = p_makeValueView();
        // A hidden value keeps its column, so the pop-ups stay aligned with the other rows.
        QSizePolicy policy = m_valueView->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_valueView->setSizePolicy(policy);
        m_valueSignature = signature;
        // Index 2 puts the value after the field and condition pop-ups and before the remove and
        // add buttons.
        static_cast<QHBoxLayout*>(layout())->insertWidget(2, m_valueView, 1);
        // Made after the buttons, the value still comes between the pop-ups and the buttons for Tab.
        QList<QWidget*> stops{m_valueView};
        // A quantity-and-unit box takes no Tab focus itself, so its spin box and unit pop-up join
        // the chain in order.
        if (!(m_valueView->focusPolicy() & Qt::TabFocus))
            stops = m_valueView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QWidget* previous = m_conditionPopup;
        for (QWidget* stop : std::as_const(stops)) {
            setTabOrder(previous, stop);
            previous = stop;
        }
        setTabOrder(previous, m_removeButton);
    }
    // Visibility is updated on every call, including when the control itself is kept.
    m_valueView->setVisible(!m_model.valueHiddenInRow(m_row));
}

QWidget* TRRuleRowView::p_makeValueView() {
    const auto& rule = static_cast<const TRComparisonRule&>(*m_model.row(m_row).rule);
    const TRRuleValueKind kind = m_model.valueKindOfRow(m_row);
    switch (kind) {
        case TRRuleValueKind::Date: {
            auto* date = new QDateEdit(rule.value().toDate(), this);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            connect(date, &QDateEdit::dateChanged, this,
                    [this](const QDate& day) { m_model.setValueOfRow(m_row, QDateTime(day, QTime(0, 0))); });
            return date;
        }
        case TRRuleValueKind::RelativeDate:
            // A relative date counts from 1, while a time amount may be 0.
            return quantityAndUnit(this, 1, rule.relativeDateQuantity(),
                                   {{"days", QStringLiteral("d")},
                                    {"weeks", QStringLiteral("w")},
                                    {"months", QStringLiteral("m")},
                                    {"years", QStringLiteral("y")}},
                                   rule.relativeDateUnit(), [this](qint64 quantity, const QString& unit) {
                                       m_model.setRelativeDateOfRow(m_row, quantity, unit);
                                   });
        case TRRuleValueKind::TimeAmount:
            // The spin box holds whole numbers, so the rule's amount loses any fraction here.
            return quantityAndUnit(this, 0, qint64(rule.timeAmount()),
                                   {{"minutes", QStringLiteral("m")},
                                    {"hours", QStringLiteral("h")},
                                    {"days", QStringLiteral("d")},
                                    {"weeks", QStringLiteral("w")}},
                                   rule.timeAmountUnit(), [this](qint64 amount, const QString& unit) {
                                       m_model.setTimeAmountOfRow(m_row, double(amount), unit);
                                   });
        case TRRuleValueKind::List: {
            auto* list = popup(this);
            // A deepest of -1 means no entry had an image, and the icon size is left as it is.
            int deepest = -1;
            for (const QVariantMap& item : m_model.listItemsOfRow(m_row)) {
                const QVariant object = item.value(QStringLiteral("object"));
                // An entry without an object is a separator.
                if (object.isNull()) {
                    list->insertSeparator(list->count());
                    continue;
                }
                const int level = item.value(QStringLiteral("indentationLevel")).toInt();
                const QString title = item.value(QStringLiteral("displayValue")).toString();
                const QString image = item.value(QStringLiteral("image")).toString();
                if (image.isEmpty()) {
                    // Entries without an image indent with three spaces a level, so level 2 gets
                    // six spaces.
                    list->addItem(QString(level * 3, QLatin1Char(' ')) + title, object);
                    continue;
                }
                list->addItem(indentedImage(image, level), title, object);
                deepest = std::max(deepest, level);
            }
            if (deepest >= 0) {
                // Wide enough for the deepest entry's indentation, at the images' own size.
                const QSize iconSize(group_images::kImageSize * (deepest + 1), group_images::kImageSize);
                list->setIconSize(iconSize);
                // Both the closed pop-up and its open list need the size; otherwise the wide icons
                // are scaled down in one of them.
                list->view()->setIconSize(iconSize);
            }
            selectData(list, rule.value());
            connect(list, &QComboBox::activated, this,
                    [this, list](int index) { m_model.setValueOfRow(m_row, list->itemData(index)); });
            return list;
        }
        default: {
            auto* text = new QLineEdit(rule.value().toString(), this);
            // Number and DataSize fields accept digits only, from 0 and from 1 respectively.
            const bool number = kind == TRRuleValueKind::Number || kind == TRRuleValueKind::DataSize;
            if (number)
                text->setValidator(
                    new QIntValidator(kind == TRRuleValueKind::DataSize ? 1 : 0, INT_MAX, text));
            if (kind == TRRuleValueKind::Token)
                text->setCompleter(new QCompleter(m_model.completionsForRow(m_row, QString()), text));
            connect(text, &QLineEdit::textEdited, this, [this, number](const QString& typed) {
                // A number field stores an integer; empty text converts to 0.
                m_model.setValueOfRow(m_row, number ? QVariant(typed.toLongLong()) : QVariant(typed));
            });
            // Kept for commitEditing and for p_firstTextField's focus.
            m_valueText = text;
            return text;
        }
    }
}
