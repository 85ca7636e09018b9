#pragma once
// A drag that remembers every format the drop side asked it for, in order.
#include <QMimeData>
#include <QStringList>

class AskedMimeData : public QMimeData {
public:
    mutable QStringList asked;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        asked.append(format);
        return QMimeData::retrieveData(format, type);
    }
};
