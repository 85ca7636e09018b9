#pragma once
// A thin progress bar drawn over the basket's 48 × 48 picture while a long save runs. It lets
// the mouse through to the picture below.
#include <QWidget>

#include <cstdint>
#include <optional>

class SaveProgressOverlay : public QWidget {
public:
    explicit SaveProgressOverlay(QWidget* parent);

    // 0 … 1.
    void SetFraction(double fraction);
    double Fraction() const { return fraction_; }
    // Without a known total: a block a quarter of the bar wide that moves one place along for
    // each step of work done, so the bar moves while, and only while, work is done.
    void SetSteps(std::uint64_t steps);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    std::optional<std::uint64_t> steps_;  // set while the total is open
};
