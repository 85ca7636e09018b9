/*
 * Gives each button its position as id in an exclusive button group, so the checked id is the item
 * index, and lays the buttons out column by column.
 */
#include "settings/dialogs/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    const int count = static_cast<int>(items.size());
    // Rounds up: 5 items in 2 columns give 3 rows, items 0 to 2 on the left and 3 and 4 on the
    // right.
    const int perColumn = std::max(1, (count + columns - 1) / std::max(1, columns));
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(items[i], this);
        FButtons->addButton(button, i);
        grid->addWidget(button, i % perColumn, i / perColumn);
    }
}

int RadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void RadioGroup::SetItemIndex(int value)
{
    // In an empty group Count() - 1 is -1, so every value ends as none.
    value = std::min(std::max(value, -1), Count() - 1);
    if (value >= 0) {
        FButtons->button(value)->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    if (QAbstractButton* checked = FButtons->checkedButton()) {
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
}

QRadioButton* RadioGroup::Button(int index) const { return static_cast<QRadioButton*>(FButtons->button(index)); }

int RadioGroup::Count() const { return static_cast<int>(FButtons->buttons().size()); }
