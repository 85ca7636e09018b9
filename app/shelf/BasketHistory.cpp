#include "app/shelf/BasketHistory.h"

#include <QWidget>

#include "platform/winapi/MessageBox.h"
#include "platform/winapi/QtAnsi.h"

BasketHistory::BasketHistory(QWidget* basket, DropQueue& queue)
    : QObject(basket),
      basket_(basket),
      file_(HistoryFileName()),
      recorder_(queue, file_, true, [this](const std::string& aside) {
          QMetaObject::invokeMethod(this, [this, aside] { TellSetAside(aside); }, Qt::QueuedConnection);
      })
{
}

void BasketHistory::SetKept(bool kept) { recorder_.SetKept(kept); }

void BasketHistory::TellSetAside(const std::string& aside)
{
    const QString text = tr("保存历史无法读取，已将它改名为 %1 并开始新的保存历史。").arg(platform::QStringFromAnsi(aside));
    MessageBoxA(basket_, platform::AnsiFromQString(text).c_str(),
                platform::AnsiFromQString(tr("警告")).c_str(), MB_OK | MB_ICONWARNING);
}
