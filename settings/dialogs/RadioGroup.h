#pragma once
// A captioned group of radio buttons with one item index, -1 meaning none chosen.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // Items fill the columns top to bottom, left to right.
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemIndex() const;
    // Values below -1 become -1 (none), values past the last item choose the last item.
    void SetItemIndex(int value);

    QRadioButton* Button(int index) const;
    int Count() const;

private:
    QButtonGroup* FButtons;
};
