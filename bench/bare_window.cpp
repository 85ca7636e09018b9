// The anchor of startup_bench: what the basket is on screen, and nothing more — a frameless,
// stay-on-top 54 x 54 tool window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(54, 54);
    window.show();
    return app.exec();
}
