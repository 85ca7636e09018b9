#pragma once
// Records the addresses the desktop is asked to open (http, https, mailto) instead of opening
// them; restores the desktop's own handling when destroyed.
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;

    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};
