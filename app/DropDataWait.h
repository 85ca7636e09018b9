#pragma once
// The basket's side of drops whose data is read off the window's thread: which formats a drop
// onto the basket or a tile needs, the progress bar and tooltip while a slow source keeps the
// drop waiting, and the message when it never hands the data over.
#include <QObject>

#include <optional>
#include <string>

class QTimer;
class TBasketDlg;

class DropDataWait : public QObject {
    Q_OBJECT
public:
    explicit DropDataWait(TBasketDlg* basket);

    // The tooltip while the named program keeps a drop waiting.
    static QString WaitingText(const std::string& program);
    // The message when it did not hand the data over in time.
    static QString TimedOutText(const std::string& program);

private:
    void Waiting(const std::string& program);
    void Ended();
    void SetTip(const QString& tip);

    TBasketDlg* basket_;
    QTimer* ticker_;
    quint64 steps_ = 0;
    std::optional<QString> restingTip_;  // the tooltip the wait replaced
};
