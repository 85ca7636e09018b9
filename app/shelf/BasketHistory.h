#pragma once
// The basket's drop history: each drop the basket saves is recorded on a thread of its own, and
// a damaged history set aside is told in a box.
#include <QObject>

#include "app/saving/DropRecording.h"

class QWidget;

class BasketHistory : public QObject {
    Q_OBJECT
public:
    BasketHistory(QWidget* basket, DropQueue& queue);

    void SetKept(bool kept);
    const std::string& File() const { return file_; }

private:
    void TellSetAside(const std::string& aside);

    QWidget* basket_;
    const std::string file_;
    DropRecorder recorder_;
};
