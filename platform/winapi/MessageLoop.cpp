#include "platform/winapi/MessageLoop.h"

#include <QCoreApplication>

void PostQuitMessage(int exitCode)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}
