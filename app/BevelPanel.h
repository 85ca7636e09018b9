#pragma once
// A panel framed by a raised outer bevel, a border of the face colour and a lowered inner
// bevel, each 1 pixel wide: a frame 3 pixels wide around what it holds.
#include <QWidget>

class BevelPanel : public QWidget {
public:
    explicit BevelPanel(QWidget* parent = nullptr);

    static constexpr int FrameWidth = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
};
