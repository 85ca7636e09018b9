#pragma once
// The shelf's rows over the drops read from the history, made only for the rows on screen, so
// 10,000 drops open at once. Rows whose first file is gone read greyed out; whether it is there
// is looked at once a row is first shown, and again after Recheck.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QPalette>

#include <vector>

#include "app/history/DropRecord.h"

class ShelfModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName, kTarget, kTime, kColumns };
    static constexpr int kHaystackRole = Qt::UserRole;  // what the filter looks in

    // Icons for a row's kind: a file, a folder; pictures show a thumbnail of themselves.
    ShelfModel(const QPalette& palette, QIcon fileIcon, QIcon folderIcon, QObject* parent);

    void Reset(std::vector<DropRecord> drops, const QDateTime& now);
    const DropRecord& Drop(int row) const { return drops_[static_cast<std::size_t>(row)]; }
    void RemoveDrop(int row);
    // The row's files may have come or gone: look again.
    void Recheck(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    enum class Presence : signed char { Unknown, There, Gone, Folder };

    Presence PresenceOf(std::size_t row) const;
    QIcon IconOf(std::size_t row) const;

    std::vector<DropRecord> drops_;
    std::vector<QString> haystacks_;
    mutable std::vector<Presence> presence_;
    mutable std::vector<QIcon> thumbnails_;  // made when a picture's row is first shown
    QDateTime now_;
    QBrush grey_;
    QIcon fileIcon_;
    QIcon folderIcon_;
};
