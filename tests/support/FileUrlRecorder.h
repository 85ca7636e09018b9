#pragma once
// Records the file addresses the desktop is asked to open instead of opening them; restores the
// desktop's own handling when destroyed.
#include <QList>
#include <QObject>
#include <QUrl>

class FileUrlRecorder : public QObject {
    Q_OBJECT
public:
    FileUrlRecorder();
    ~FileUrlRecorder() override;
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};
