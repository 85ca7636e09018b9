#pragma once
// The basket: the program's main window, a 54 × 54 borderless always-on-top window showing one
// picture, moved by dragging the picture, with its popup menu of targets, Options, About and Exit.
#include "Common/MOleDragDrop.h"
#include "platform/x11/DesktopLayout.h"
#include "settings/BasketSettings.h"

#include <QClipboard>
#include <QWidget>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class BevelPanel;
class TAboutDialog;
class BackgroundSaves;
struct DropOutcome;
class TMUpdateChecker;
class TrueWindowPosition;
class DropNotifier;
class TargetMark;
class TargetTiles;

class TBasketDlg : public QWidget {
    Q_OBJECT
public:
    explicit TBasketDlg(QWidget* parent = nullptr);
    ~TBasketDlg() override;

    BevelPanel* Panel1;
    QLabel* imgDef;    // the basket at rest; drag it to move the basket, right-click for the menu
    QLabel* imgDrop;   // the basket that has just received something
    QMenu* PopupMenu1;
    QMenu* miTargets;
    QAction* miTargetEmpty;
    QAction* N4;
    QAction* miPaste;       // Ctrl+V too; a middle click pastes the primary selection
    QAction* miOpenFolder;
    QAction* miAutostart;   // checked while the autostart entry exists
    QAction* N3;
    QAction* miOptions;
    QAction* N1;
    QAction* miAbout;
    QAction* N2;
    QAction* miCancelSave;  // shown while a save runs
    QAction* miExit;
    TMOleDragDrop* modd;   // makes Panel1 the drop target; OnSimpleDrop → moddSimpleDrop
    TAboutDialog* AboutDialog1;  // nullptr until AboutBox makes it
    TMUpdateChecker* MUpdateChecker1;  // checks at start-up; OnCheckDone → MUpdateChecker1CheckDone
    BackgroundSaves* Saves;  // saves the drops after the drop handler has gathered them
    TargetMark* Mark;        // the current target's first letter over the picture's corner
    TargetTiles* Tiles;      // the targets unfolded beside the basket while a drag lingers over it
    DropNotifier* Notifier;  // with Notify on, tells the desktop about each drop that saved something
    QTimer* Timer1;
    // Radio groups of the Targets submenu: 1 holds the placeholder, 2 the target items.
    QActionGroup* TargetsGroup1;
    QActionGroup* TargetsGroup2;

    // −1 no drag; ≥ 0 the point inside imgDef where the left button went down;
    // −2 the next mouse-down on the picture only resets the drag state.
    int FDragX = -1;
    int FDragY = -1;
    // The desktop as it was when the drag began.
    DesktopLayout FDragLayout;

    void FormShow(QObject* Sender);
    void ApplyOptions();
    void imgDefMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void imgDefMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void imgDefMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void imgDefDblClick(QObject* Sender);
    void miOptionsClick(QObject* Sender);
    void miAboutClick(QObject* Sender);
    // AboutDialog1, made on first use.
    TAboutDialog* AboutBox();
    // The update page lists a newer version: asks, and on Yes opens the product site and quits.
    void MUpdateChecker1CheckDone(QObject* Sender);
    // Raises what SaveSettings raises; the menu item shows it in the standard error box.
    void miExitClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);

    void BuildTargetsMenu(QMenu* m, const StringList& names);
    // Position (1 … n) of the checked target item, 0 when none is checked.
    int GetCheckedTarget(QMenu* m) const;
    void miTargetEmptyClick(QObject* Sender);
    // The row of the checked target item; -1 when there is none or its row has gone since the
    // menu was built.
    int CheckedTargetRow();
    // The "no target" box, with the offer to open Options; a drop shows it once it has been answered.
    void AnswerNoTarget();

    // Gathers a drop for the current target and queues it for saving; the drag ends at once.
    void moddSimpleDrop(TObject* Sender, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect,
                        TMDropTypes aDropTypes);
    // Gathers a drop for the target of row and queues it for saving.
    void DropInto(int row, IDataObject* aDataObj, DWORD* pdwEffect, TMDropTypes aDropTypes);
    // A drop made with Shift held asks for its target with a menu at the pointer: the row picked,
    // -1 when the menu was closed without a pick.
    int AskTarget(POINTL pt);
    // A queued drop has been saved: its boxes, then the feedback when it wrote something.
    void DropSaved(const DropOutcome& outcome);
    void miCancelSaveClick(QObject* Sender);
    // The session is logging out: the save is cancelled without a question, as on SIGTERM, so no
    // partial file is left when the session manager ends the program.
    void SessionEnding();
    // A logout, SIGTERM or SIGHUP: the save is cancelled, then the position and the settings are
    // stored as Exit stores them; a failure is told on standard error, as no box can wait now.
    void StoreAtLogout();
    // Another start on the same settings file: the basket comes to the front and shows its
    // "dropped" picture once.
    void NoticeFromAnotherStart();
    // Where the basket's frame stands as the X server has it (Qt's idea off X11).
    QPoint RealPosition();

    // Paste, open the target folder, start with the desktop: built around the drop, in files of their own.
    void miPasteClick(QClipboard::Mode mode);
    void miOpenFolderClick(QObject* Sender);
    void miAutostartClick(QObject* Sender);

    // After a drop that saved something: the "dropped" picture for 500 ms from the first such
    // drop (a running timer is not restarted).
    void ShowDropFeedback();
    // The tooltip names the current target and, after a drop, what it saved; the mark follows the target.
    void ShowTarget();

signals:
    // The basket was closed: as the main form, the program ends.
    void Closed();

public:
    // Runs FormShow before the window first becomes visible; a failure in it is shown and the
    // basket is shown all the same. The update check starts once the window is first on screen.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The window manager learns the basket's states before each map.
    void showEvent(QShowEvent* event) override;

private:
    void SetTaskbarButton(bool shown);
    // Whether the update check was started, which waits for the window so as not to slow its start.
    bool FUpdateCheckStarted = false;
    void BuildPopupMenu();
    void AddCancelSaveItem();
    // True when nothing is being saved, or the user chose to cancel the save and it stopped.
    bool ConfirmExitDuringSave();
    bool FAskingExit = false;
    // Whether FormShow has read the settings, so that a signal never stores defaults over them.
    bool FSettingsLoaded = false;
    bool FNoTargetPending = false;
    std::unique_ptr<TrueWindowPosition> FTruePosition;
    // No settings file yet: the download folder becomes the one target, and the tooltip says so.
    void StartWithDownloadFolder();
    QString FLastDrop;  // the tooltip's line about the last drop that saved something
};

// The one instance, the main form; null while none exists.
extern TBasketDlg* BasketDlg;
