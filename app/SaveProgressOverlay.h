#pragma once
// A thin progress bar drawn over the basket's 48 × 48 picture while a long save runs. It lets
// the mouse through to the picture below.
#include <QWidget>

class SaveProgressOverlay : public QWidget {
public:
    explicit SaveProgressOverlay(QWidget* parent);

    // 0 … 1.
    void SetFraction(double fraction);
    double Fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};
