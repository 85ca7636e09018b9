#pragma once
// The shelf: the recent drops, newest first, filtered as you type. Rows drag out as a file
// manager drags files (copy only), and can be copied, opened, shown in their folder, moved to the
// trash or removed from the list. Esc closes it.
#include <QDateTime>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/history/DropHistory.h"

class QAction;
class QLabel;
class QLineEdit;
class QModelIndex;
class QSortFilterProxyModel;
class ShelfModel;
class QTreeView;

class ShelfWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShelfWindow(std::string historyFile, QWidget* parent = nullptr);
    ~ShelfWindow() override;

    // Reads the history afresh and shows the window beside near, inside the work area of its screen.
    void Open(bool kept, const QRect& near);

    QLineEdit* filter;
    QTreeView* list;
    QLabel* note;  // why the list is empty: no history, or the history is off
    QAction* miCopy;
    QAction* miShowInFolder;
    QAction* miTrash;
    QAction* miRemove;

    // The saved paths of the selected rows, in row order.
    std::vector<std::string> SelectedPaths() const;
    void CopySelected();
    void OpenSelected();
    void ShowSelectedInFolder();
    void TrashSelected();
    void RemoveSelected();

    // The row's time as the list shows it: "14:03" today, "昨天 09:12" yesterday, else the date too.
    static QString TimeText(std::int64_t timeMs, const QDateTime& now);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selected rows of the model, in order.
    std::vector<int> SelectedRows() const;

    DropHistory history_;
    ShelfModel* model_;
    QSortFilterProxyModel* proxy_;
};
