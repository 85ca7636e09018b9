#pragma once
// A small mark over the corner of the basket's picture: the first letter or digit of the
// current target's name, so the target shows at a glance. Mouse events and drops pass through
// to the picture beneath.
#include <QChar>
#include <QWidget>

// The mark of a target's name: its first letter or digit, upper-cased; a null QChar when the
// name has none.
QChar TargetMarkOf(const QString& name);

class TargetMark : public QWidget {
    Q_OBJECT
public:
    // Stands in the bottom-right corner of picture, which must be a sibling's geometry.
    TargetMark(QWidget* parent, const QRect& picture);

    // A null mark hides it.
    void SetMark(QChar mark);
    QChar Mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar mark_;
};
