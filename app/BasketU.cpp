/*
 * Runs the small frameless window that stays on top and takes drops and pastes. A drop is matched
 * to a target row, gathered into a snapshot and queued on Saves; its outcome comes back to
 * DropSaved, which shows the errors, the feedback picture and the new tooltip. The checked item of
 * the targets menu names the current row, and ShowTarget carries it on to the mark, the tiles and
 * the tooltip. Settings are loaded by FormShow and not by the constructor, so nothing may rely on
 * their rows before the window is shown.
 */
#include "app/BasketU.h"

#include "Common/window/About.h"
#include "Common/MUpdChkr.h"
#include "Common/MtCommon.h"
#include "app/Agreement.h"
#include "app/Autostart.h"
#include "app/BackgroundSaves.h"
#include "app/BevelPanel.h"
#include "app/DropDataWait.h"
#include "app/DropNotifier.h"
#include "app/DropSummary.h"
#include "app/TargetMark.h"
#include "app/TargetTiles.h"
#include "app/gathering/GatherDrop.h"
#include "app/OpenFolder.h"
#include "app/SharpPicture.h"
#include "app/gathering/ClipboardReader.h"
#include "app/gathering/Paste.h"
#include "app/pictures/Pictures.h"
#include "app/saving/StartSweep.h"
#include "app/shelf/BasketHistory.h"
#include "Common/UpdatePage.h"
#include "app/WorkArea.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/MessageBox.h"
#include "platform/x11/ScreenMessageBox.h"
#include "platform/winapi/MessageLoop.h"
#include "platform/posix/Numbers.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/x11/DeferredDrop.h"
#include "platform/x11/DragSourceProgram.h"
#include "platform/x11/Shell.h"
#include "platform/x11/WindowManagerState.h"
#include "platform/x11/XdndDirectSave.h"
#include "settings/dialogs/DialogFont.h"
#include "settings/FirstTarget.h"
#include "settings/NoTargetBox.h"
#include "settings/dialogs/OptionsU.h"
#include "settings/SettingsPath.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

TBasketDlg* BasketDlg = nullptr;

namespace {

constexpr int kPictureSize = 48;
// The picture with one frame width on each side; Picture() places its label by the same frame
// width, so the two have to change together.
constexpr int kBasketSize = BevelPanel::FrameWidth + kPictureSize + BevelPanel::FrameWidth;
constexpr int kSnapDistance = 8;
// 128 / 255 is about half opaque. It holds until ApplyOptions reads the stored opacity, and stays
// if that text is not a number.
constexpr int kInitialAlpha = 128;

// Handlers called from the event loop show what escapes them in the standard error box.
template <typename F>
void Guarded(F&& handler)
{
    try {
        handler();
    } catch (...) {
        platform::ShowCurrentException();
    }
}

QLabel* Picture(const std::array<QImage, 3>& drawings, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setPixmap(SharpPicture(drawings, qApp->devicePixelRatio()));
    picture->setGeometry(BevelPanel::FrameWidth, BevelPanel::FrameWidth, kPictureSize, kPictureSize);
    return picture;
}

// One box names every file of a drop that was not saved; a long list is cut short.
std::string NotSavedText(const std::vector<std::string>& files)
{
    // With 23 files the box lists 20 and ends with a line that counts the other 3.
    constexpr std::size_t shown = 20;
    std::string text = platform::AnsiFromQString(TBasketDlg::tr("以下文件未能保存："));
    for (std::size_t i = 0; i < files.size() && i < shown; ++i)
        text += "\n" + files[i];
    if (files.size() > shown)
        text += "\n" + platform::AnsiFromQString(TBasketDlg::tr("……另有 %1 个文件").arg(files.size() - shown));
    return text;
}

}  // namespace

TBasketDlg::TBasketDlg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("BasketDlg"));
    platform::SetMessageBoxAnchor(this);  // boxes open beside the basket, on its monitor
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setWindowOpacity(kInitialAlpha / 255.0);

    Panel1 = new BevelPanel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    imgDef = Picture({BasketPicture(), Basket2xPicture(), Basket3xPicture()}, Panel1);
    imgDrop = Picture({DroppedPicture(), Dropped2xPicture(), Dropped3xPicture()}, Panel1);
    imgDrop->hide();
    imgDef->installEventFilter(this);
    Mark = new TargetMark(Panel1, imgDef->geometry());
    // The tooltip says where drops go, also while another program is the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // The order matters: AddCancelSaveItem inserts its item before miExit, so the menu has to
    // exist, and History is given the queue that Saves owns.
    BuildPopupMenu();
    Saves = new BackgroundSaves(imgDef, [this](const DropOutcome& outcome) { DropSaved(outcome); });
    History = new BasketHistory(this, Saves->Queue());
    AddCancelSaveItem();
    Notifier = new DropNotifier(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { StoreAtLogout(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SessionEnding(); });

    modd = new TMOleDragDrop(this);
    modd->SetDropControl(Panel1);
    modd->Loaded();
    // A drop on a tile already names its row, so it goes straight to DropInto and skips the choice
    // of a row in moddSimpleDrop.
    Tiles = new TargetTiles(this, [this](int row, IDataObject* data, DWORD, DWORD* effect, TMDropTypes types) {
        Guarded([&] { DropInto(row, data, effect, types); });
    });
    // The answer depends on the offered types alone. Held keys do not change it; Shift is looked
    // at when the drop happens.
    modd->SetOnDragEnter([this](TObject*, IDataObject*, DWORD, POINTL, DWORD* pdwEffect, FORMATETC&, TMDropTypes types) {
        *pdwEffect = types.Empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        Tiles->BasketEntered();
    });
    modd->SetOnDragLeave([this](TObject*) { Tiles->BasketLeft(); });
    modd->SetOnSimpleDrop([this](TObject* Sender, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect,
                                 TMDropTypes aDropTypes) {
        moddSimpleDrop(Sender, aDataObj, grfKeyState, pt, pdwEffect, aDropTypes);
    });
    History->WatchDrags(imgDef, Panel1);

    AboutDialog1 = nullptr;  // made on first use, by AboutBox

    // Only set up here. Loaded() is called from eventFilter once the window is first exposed, so
    // the checker does not delay the first picture.
    MUpdateChecker1 = new TMUpdateChecker(this);
    MUpdateChecker1->SetURL(UpdatePageUrl());
    MUpdateChecker1->SetSoftwareName("tovrel");
    MUpdateChecker1->SetAutoCheck(true);
    MUpdateChecker1->SetOnCheckDone([this](TObject* Sender) { Guarded([&] { MUpdateChecker1CheckDone(Sender); }); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });

    // Handed over as a function because there is no window handle yet, and a change of window
    // flags may replace a later one.
    FTruePosition = std::make_unique<TrueWindowPosition>([this] { return windowHandle(); });

    // Set last, so that callbacks which test BasketDlg for null do not reach a half-built window.
    BasketDlg = this;
}

void TBasketDlg::BuildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    miTargets = PopupMenu1->addMenu(tr("目标(&T)"));
    // This placeholder stays at index 0 of the targets menu; BuildTargetsMenu and GetCheckedTarget
    // both start at 1 to pass over it. It has a group of its own, so checking a target row does
    // not uncheck it.
    miTargetEmpty = miTargets->addAction(tr("无(&Z)"));
    TargetsGroup1 = new QActionGroup(this);
    TargetsGroup2 = new QActionGroup(this);
    miTargetEmpty->setCheckable(true);
    miTargetEmpty->setChecked(true);
    miTargetEmpty->setEnabled(false);
    TargetsGroup1->addAction(miTargetEmpty);
    connect(miTargetEmpty, &QAction::triggered, this, [this] { Guarded([this] { miTargetEmptyClick(miTargetEmpty); }); });
    N4 = PopupMenu1->addSeparator();
    miPaste = PopupMenu1->addAction(tr("粘贴(&P)"));
    miPaste->setShortcut(QKeySequence::Paste);
    // Adding the action to the window as well lets its shortcut work while the menu is closed. The
    // copy action further down is on the window alone and has no menu item.
    addAction(miPaste);
    connect(miPaste, &QAction::triggered, this, [this] { Guarded([this] { miPasteClick(QClipboard::Clipboard); }); });
    miUndo = PopupMenu1->addAction(tr("撤销上次保存(&U)"));
    miUndo->setShortcut(QKeySequence::Undo);
    addAction(miUndo);
    connect(miUndo, &QAction::triggered, this, [this] { Guarded([this] { History->UndoLastDrop(); }); });
    miRecent = PopupMenu1->addAction(tr("最近保存(&R)…"));
    connect(miRecent, &QAction::triggered, this, [this] { Guarded([this] { History->ShowShelf(); }); });
    auto* copyLast = new QAction(this);
    copyLast->setShortcut(QKeySequence::Copy);
    addAction(copyLast);
    connect(copyLast, &QAction::triggered, this, [this] { Guarded([this] { History->CopyLastDrop(); }); });
    miOpenFolder = PopupMenu1->addAction(tr("打开目标文件夹(&F)"));
    connect(miOpenFolder, &QAction::triggered, this, [this] { Guarded([this] { miOpenFolderClick(miOpenFolder); }); });
    miAutostart = PopupMenu1->addAction(tr("登录时启动(&L)"));
    miAutostart->setCheckable(true);
    connect(miAutostart, &QAction::triggered, this, [this] { Guarded([this] { miAutostartClick(miAutostart); }); });
    // Read again at each opening, because the autostart state is kept outside this window and may
    // have changed since.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { miAutostart->setChecked(IsAutostartOn()); });
    N3 = PopupMenu1->addSeparator();
    miOptions = PopupMenu1->addAction(tr("选项(&O)"));
    PopupMenu1->setDefaultAction(miOptions);
    QFont bold = miOptions->font();
    bold.setBold(true);
    miOptions->setFont(bold);
    connect(miOptions, &QAction::triggered, this, [this] { Guarded([this] { miOptionsClick(miOptions); }); });
    N1 = PopupMenu1->addSeparator();
    miAbout = PopupMenu1->addAction(tr("关于(&A)"));
    connect(miAbout, &QAction::triggered, this, [this] { Guarded([this] { miAboutClick(miAbout); }); });
    N2 = PopupMenu1->addSeparator();
    miExit = PopupMenu1->addAction(tr("退出(&x)"));
    connect(miExit, &QAction::triggered, this, [this] { Guarded([this] { miExitClick(miExit); }); });
}

TBasketDlg::~TBasketDlg()
{
    // Deleted by hand while everything its drop callback reaches, such as Saves and the members,
    // still exists.
    delete Tiles;
    if (BasketDlg == this)
        BasketDlg = nullptr;
}

// FormShow runs before the base class shows the window, so that settings, size and position are
// ready by then. The filter is installed afterwards, when the window handle exists, and waits for
// the first expose event.
void TBasketDlg::setVisible(bool visible)
{
    if (visible && !isVisible())
        Guarded([this] { FormShow(this); });
    QWidget::setVisible(visible);
    if (visible && !FUpdateCheckStarted && windowHandle())
        windowHandle()->installEventFilter(this);
}

void TBasketDlg::FormShow(QObject*)
{
    // A fixed size (minimum = maximum) is what makes tiling window managers float the basket.
    setFixedSize(kBasketSize, kBasketSize);
    // -1 means that no drag is running. -2, set after the options dialog, makes imgDefMouseDown
    // swallow one press.
    FDragX = FDragY = -1;
    std::error_code error;
    // Asked before Load. Only a definite "not there" counts as a first start; if the lookup itself
    // fails, error is set and no target is added.
    const bool firstStart = !std::filesystem::exists(SettingsFileName(), error) && !error;
    Settings().Load();
    FSettingsLoaded = true;
    if (firstStart)
        StartWithDownloadFolder();
    // Before the direct-save watch, whose filter then sees each XdndDrop first.
    new DropDataWait(this);
    platform::WatchXdndMessages();
    // What earlier runs left behind in the target folders.
    std::vector<std::string> targetFolders;
    for (const TargetItem& target : Settings().Targets)
        if (!target.Path.empty())
            targetFolders.push_back(target.Path);
    SweepLeftoversAside(std::move(targetFolders));
    {
        StringList names;
        Settings().GetTargetNames(names);
        BuildTargetsMenu(miTargets, names);
    }
    // Has to come before the move below. A change of window type in SetTaskbarButton asks for the
    // present position at the next map, and the stored position must be the last one asked for.
    ApplyOptions();

    const QPoint saved(Settings().Options.PosLeft, Settings().Options.PosTop);
    // A position on a monitor that is gone comes back onto the primary screen.
    const QPoint at = ClampedInto(VisibleRectAt(QRect(saved, size()), OffScreen::Primary), saved, size());
    move(at);
    FTruePosition->WantAtNextMap(at);
}

// Called between Load and the building of the targets menu, so the new row is part of the loaded
// settings and gets its menu item. CurTarget is left alone; BuildTargetsMenu checks the first row
// if none matches.
void TBasketDlg::StartWithDownloadFolder()
{
    const QString name = tr("下载");
    const TargetItem target = FirstStartTarget(platform::AnsiFromQString(name));
    Settings().Targets.push_back(target);
    // The tooltip's last line tells of it until the first drop has its own to tell.
    FLastDrop = tr("已新建存放目标“%1”：%2").arg(name, QString::fromLocal8Bit(target.Path));
    // A failed save is shown but does not stop the start; the new target stays in memory for this
    // run.
    try {
        Settings().Save();
    } catch (...) {
        platform::ShowCurrentException();
    }
}

void TBasketDlg::showEvent(QShowEvent* event)
{
    // Qt delivers the show event before it maps the window, so the states can be prepared before
    // the window manager sees it.
    PrepareWindowStates(windowHandle(), Settings().Options.NoTaskBar);
    QWidget::showEvent(event);
}

QPoint TBasketDlg::RealPosition()
{
    // Qt's pos() can differ from where the window manager put the frame, so the server's answer is
    // preferred and pos() is the fallback.
    return ServerFramePosition(windowHandle()).value_or(pos());
}

void TBasketDlg::ApplyOptions()
{
    int v;
    // The text "128" gives 128 / 255, about 0.5. A number outside 1 to 255 gives full opacity, so
    // "0" does not make the basket invisible; text that does not parse leaves the opacity as it
    // is.
    if (platform::TryStrToInt(Settings().Options.Opacity, v))
        setWindowOpacity(v > 0 && v < 256 ? v / 255.0 : 1.0);
    SetTaskbarButton(!Settings().Options.NoTaskBar);
    History->SetKept(Settings().Options.KeepHistory);
}

void TBasketDlg::SetTaskbarButton(bool shown)
{
    // A tool window has no taskbar button; the change takes effect at once, also while shown.
    const Qt::WindowType wanted = shown ? Qt::Window : Qt::Tool;
    if ((windowFlags() & Qt::WindowType_Mask) == wanted)
        return;
    // setWindowFlags hides the window and may recreate it, so visibility and position are read
    // before the call and restored after it.
    const bool wasVisible = isVisible();
    const QPoint at = wasVisible ? RealPosition() : pos();
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | wanted);
    move(at);
    FTruePosition->WantAtNextMap(at);
    // Calls the base class on purpose: the window counts as hidden now, so the override would run
    // FormShow again and reload the settings.
    if (wasVisible)
        QWidget::setVisible(true);
}

void TBasketDlg::imgDefMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    // A double-click opens the options and leaves -2 behind, then eventFilter passes on the
    // mouse-down of the second press. Without this check that press would start a drag after the
    // dialog has closed.
    if (FDragX == -2) {
        FDragX = FDragY = -1;
        return;
    }
    if (Button == Qt::LeftButton) {
        FTruePosition->StopAsking();
        // A move computed from a position Qt was never told of would jump.
        if (FTruePosition->Correct())
            move(RealPosition());
        FDragX = X;
        FDragY = Y;
        // Read once per drag: each read asks the X server several times, too slow for every move.
        FDragLayout = CurrentDesktopLayout();
    }
}

void TBasketDlg::imgDefMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y)
{
    // Both idle values, -1 and -2, are negative, so they are told apart from a grab point inside
    // the picture.
    if (FDragX < 0 || FDragY < 0)
        return;
    // X and Y count from the picture, which moves along with the window, so the distance from the
    // grab point is the step still to go. Grabbed at 10 with the pointer now at 14, a window at
    // 100 is wanted at 104.
    const QPoint wanted(x() + X - FDragX, y() + Y - FDragY);
    const TRect area = VisibleRectAt(FDragLayout, QRect(wanted, size()), OffScreen::Nearest);
    move(SnappedInto(area, wanted, size(), kSnapDistance));
}

void TBasketDlg::imgDefMouseUp(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int)
{
    if (Button == Qt::LeftButton)
        FDragX = FDragY = -1;
}

void TBasketDlg::imgDefDblClick(QObject*)
{
    miOptionsClick(miOptions);
}

void TBasketDlg::miOptionsClick(QObject*)
{
    // Cancel reloads the rows from the file, which may hold other rows than the menu was built from.
    TOptionsDlg* dialog = OptionsDialog();
    dialog->ShowSettings(Settings());
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    // Taken back after Cancel too, and the menu is rebuilt in both cases, so that rows and menu
    // items keep matching.
    Settings() = dialog->TakeSettings();
    StringList names;
    Settings().GetTargetNames(names);
    // Comes before the save, because it may make the first target the current one and the file
    // should hold that choice.
    BuildTargetsMenu(miTargets, names);
    ApplyOptions();
    FDragX = FDragY = -2;
    // What OK confirmed is kept at once, not only at Exit: a logout or crash would lose it.
    if (confirmed)
        Settings().Save();
}

TAboutDialog* TBasketDlg::AboutBox()
{
    if (!AboutDialog1) {
        AboutDialog1 = new TAboutDialog(this);
        AboutDialog1->SetReleaseDate("2004");
        AboutDialog1->SetLicence(AgreementText());
    }
    return AboutDialog1;
}

void TBasketDlg::miAboutClick(QObject*)
{
    AboutBox()->Execute();
}

// The question about a running save stands behind the &&, so it is asked, and the save cancelled,
// only after a Yes to the update.
void TBasketDlg::MUpdateChecker1CheckDone(QObject*)
{
    // Quitting for the update is a way out like Exit: a running save asks first.
    if (MessageBoxA(nullptr, platform::AnsiFromQString(tr("发现更新版本的程序，是否现在更新？")).c_str(),
                    platform::AnsiFromQString(tr("新版本检查")).c_str(),
                    MB_YESNO | MB_ICONINFORMATION) == IDYES &&
        ConfirmExitDuringSave()) {
        ShellExecuteA(nullptr, "open", ProductSiteUrl(), nullptr, nullptr, SW_SHOW);
        PostQuitMessage(0);
    }
}

void TBasketDlg::miExitClick(QObject*)
{
    if (!ConfirmExitDuringSave())
        return;
    // The position is read while the window is still up. If Save throws, close() is not reached:
    // Guarded shows the error and the basket stays open.
    const QPoint at = RealPosition();
    Settings().Options.PosLeft = at.x();
    Settings().Options.PosTop = at.y();
    Settings().Save();
    close();
}

void TBasketDlg::Timer1Timer(QObject*)
{
    // Ends what ShowDropFeedback began. The timer repeats by default, so it is stopped after its
    // first 500 ms.
    imgDef->show();
    imgDrop->hide();
    Timer1->stop();
}

int TBasketDlg::CheckedTargetRow()
{
    // Position 0 stands for no checked target and gives -1. Otherwise the row comes from the
    // item's data and is checked against the list, so a caller may index Targets with any result
    // that is not negative.
    const int p = GetCheckedTarget(miTargets);
    // An item whose row has gone since the menu was built names no target either.
    const int row = p < 1 ? -1 : miTargets->actions().at(p)->data().toInt();
    return row < 0 || row >= static_cast<int>(Settings().Targets.size()) ? -1 : row;
}

void TBasketDlg::AnswerNoTarget()
{
    if (OfferOptionsForNoTarget(this))
        miOptionsClick(miOptions);
}

void TBasketDlg::moddSimpleDrop(TObject*, IDataObject* aDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect,
                                TMDropTypes aDropTypes)
{
    Tiles->DragEnded();
    // Shift asks for a row even when one is checked. With no targets there is nothing to choose
    // from, so ask stays false and the drop ends in the no-target box like a plain one.
    const bool ask = (grfKeyState & MK_SHIFT) && !Settings().Targets.empty();
    const int row = ask ? AskTarget(pt) : CheckedTargetRow();
    if (row < 0) {
        // The drag is refused and ends now; a box inside the drop would hold the dragging program.
        if (pdwEffect)
            *pdwEffect = DROPEFFECT_NONE;
        // A dismissed target menu, where ask is true, is refused without a box. The pending flag
        // lets several refused drops share one queued box; it is cleared before that box opens, so
        // a later drop can queue another.
        if (!ask && !FNoTargetPending) {
            FNoTargetPending = true;
            QTimer::singleShot(0, this, [this] {
                FNoTargetPending = false;
                Guarded([this] { AnswerNoTarget(); });
            });
        }
        return;
    }
    DropInto(row, aDataObj, pdwEffect, aDropTypes);
}

int TBasketDlg::AskTarget(POINTL pt)
{
    QMenu menu(this);
    if (!testAttribute(Qt::WA_SetFont))
        setFont(DialogFont());
    for (std::size_t row = 0; row < Settings().Targets.size(); ++row)
        menu.addAction(QStringLiteral("(&%1). ").arg(row) + platform::QStringFromAnsi(Settings().Targets[row].Name))
            ->setData(static_cast<int>(row));
    // exec waits inside the drop until the menu closes. It returns null when nothing was chosen,
    // which becomes -1 and refuses the drop.
    const QAction* chosen = menu.exec(QPoint(pt.x, pt.y));
    return chosen ? chosen->data().toInt() : -1;
}

void TBasketDlg::DropInto(int row, IDataObject* aDataObj, DWORD* pdwEffect, TMDropTypes aDropTypes)
{
    // row must be a valid index, as it is not checked here. The queue receives the gathered
    // snapshot and not the data object, which belongs to the drag.
    DropSnapshot drop = GatherDrop(aDataObj, aDropTypes, Settings().Targets[row]);
    // Nothing the steps would save: the source is told the drop was not taken.
    if (drop.types.Empty() && drop.notGathered.empty()) {
        *pdwEffect = DROPEFFECT_NONE;
        return;
    }
    // A paste has no dragging program, and the last Xdnd source would still be that of some
    // earlier drag.
    if (!FPasting)
        drop.source = platform::DragSourceProgram(platform::LastXdndSource().window);
    Saves->Add(std::move(drop));
}

void TBasketDlg::DropSaved(const DropOutcome& outcome)
{
    // Boxes raised during the save are shown here, on the interface thread, in the order in which
    // they were collected.
    for (const platform::RaisedBox& box : outcome.boxes)
        MessageBoxA(this, box.text.c_str(), box.caption.c_str(), box.type);
    // notSaved plays no part in this test: a drop with some files written and others not can give
    // the success picture and then the error box below.
    if (outcome.saved && !outcome.written.empty() && outcome.failure.empty() && !outcome.cancelled) {
        ShowDropFeedback();
        const DropSummary summary = SummarizeDrop(outcome.target, outcome.written);
        // Has to be set before ShowTarget, which puts it into the tooltip.
        FLastDrop = LastDropTip(summary, QDateTime::currentDateTime());
        ShowTarget();
        if (Settings().Options.Notify)
            Notifier->Notify(summary);
    }
    // A cancelled save leaves the rest unsaved on purpose.
    if (!outcome.notSaved.empty() && !outcome.cancelled) {
        // The paths are UTF-8 while the box takes ANSI text, so each path is converted; the reason
        // is appended as it stands.
        std::vector<std::string> notSaved;
        for (const auto& [path, reason] : outcome.notSaved)
            notSaved.push_back(platform::Utf8ToAnsi(path) + " (" + reason + ")");
        MessageBoxA(this, NotSavedText(notSaved).c_str(), platform::AnsiFromQString(tr("错误")).c_str(),
                    MB_OK | MB_ICONERROR);
    }
}

void TBasketDlg::miPasteClick(QClipboard::Mode mode)
{
    // The window keeps answering while the owner is asked; the paste happens when it answered.
    ReadClipboard(mode, this, [this](ClipboardRead read) {
        Guarded([&] {
            if (read.state == ClipboardReadState::Read) {
                // The paste goes through the same drop target as a drag, and the flag tells
                // DropInto that there is no source program. The rollback resets it even if
                // PasteDrag throws.
                const QScopedValueRollback pasting(FPasting, true);
                if (read.drag)
                    PasteDrag(*read.drag, modd->DropTarget());
                return;
            }
            const QString text = read.state == ClipboardReadState::Stalled ? tr("剪贴板内容的提供程序没有响应，未能粘贴。")
                                                                           : tr("未能读取剪贴板，未能粘贴。");
            MessageBoxA(this, platform::AnsiFromQString(text).c_str(), platform::AnsiFromQString(tr("错误")).c_str(),
                        MB_OK | MB_ICONERROR);
        });
    });
}

void TBasketDlg::miOpenFolderClick(QObject*)
{
    const int row = CheckedTargetRow();
    if (row >= 0)
        OpenTargetFolder(Settings().Targets[row].Path);
    else
        AnswerNoTarget();
}

void TBasketDlg::miAutostartClick(QObject*)
{
    // The check mark follows the file, also when writing it failed.
    const bool wanted = miAutostart->isChecked();
    // Qt has already flipped the mark when this runs, so it is turned back first. If SetAutostart
    // throws, the old mark is left standing.
    miAutostart->setChecked(!wanted);
    SetAutostart(wanted);
    miAutostart->setChecked(IsAutostartOn());
}

void TBasketDlg::AddCancelSaveItem()
{
    miCancelSave = new QAction(tr("取消保存(&C)"), this);
    miCancelSave->setVisible(false);
    PopupMenu1->insertAction(miExit, miCancelSave);
    // Decided anew at each opening. A drop whose data is still being read is not in the queue yet,
    // so Saving() alone would miss it.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        miCancelSave->setVisible(Saves->Saving() || platform::DropReadsWaiting());
    });
    connect(miCancelSave, &QAction::triggered, this, [this] { Guarded([this] { miCancelSaveClick(miCancelSave); }); });
}

void TBasketDlg::miCancelSaveClick(QObject*)
{
    // The reads are cancelled first, since one that finished later could still add a drop to the
    // queue just emptied.
    platform::CancelDropReads();
    Saves->Cancel();
}

// True means that the caller may go on and quit; if a save was running, it has been told to cancel
// by then. The default button is No.
bool TBasketDlg::ConfirmExitDuringSave()
{
    if (!Saves->Saving())
        return true;
    // The box runs an event loop of its own, so a close event can arrive while it is open.
    // closeEvent sees this flag and ignores it instead of asking twice.
    FAskingExit = true;
    const int answer = MessageBoxA(this, platform::AnsiFromQString(tr("正在保存文件，退出将取消保存。确定要退出吗？")).c_str(),
                                   platform::AnsiFromQString(tr("退出")).c_str(),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    FAskingExit = false;
    if (answer != IDYES)
        return false;
    Saves->CancelForExit();
    return true;
}

void TBasketDlg::SessionEnding()
{
    // aboutToQuit also comes on ways out that asked no question, so a save still running is
    // cancelled here.
    Saves->CancelForExit();
}

void TBasketDlg::StoreAtLogout()
{
    Saves->CancelForExit();
    // Until FormShow has loaded the file, saving would write settings that were not read from it
    // over the stored ones.
    if (!FSettingsLoaded)
        return;
    const QPoint at = RealPosition();
    Settings().Options.PosLeft = at.x();
    Settings().Options.PosTop = at.y();
    try {
        Settings().Save();
    } catch (const std::exception& e) {
        // A box would wait for an answer in the middle of a logout, so the failure goes to stderr.
        std::fprintf(stderr, "dropbasket: %s\n", e.what());
    }
}

void TBasketDlg::NoticeFromAnotherStart()
{
    raise();
    ShowDropFeedback();
}

void TBasketDlg::ShowDropFeedback()
{
    imgDrop->show();
    imgDef->hide();
    // A running timer is not restarted, so when drops follow closely the normal picture returns
    // 500 ms after the first of them.
    if (!Timer1->isActive())
        Timer1->start();
}

void TBasketDlg::BuildTargetsMenu(QMenu* m, const StringList& names)
{
    // actions() returns a copy of the list, so the rows can be deleted while it is walked.
    // Deleting an action also takes it out of the menu and its group; index 0, the placeholder, is
    // kept and shown only when there are no names.
    QList<QAction*> items = m->actions();
    items.first()->setVisible(names.empty());
    for (qsizetype p = items.size() - 1; p >= 1; --p)
        delete items[p];

    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* item = new QAction(this);
        item->setText(QStringLiteral("(&%1). ").arg(i) + platform::QStringFromAnsi(names[i].String));
        // Object carries the row if it is not 0; otherwise the position serves. The third name
        // gets 5 with Object 5, and 2 with Object 0.
        item->setData(names[i].Object != 0 ? names[i].Object : static_cast<int>(i));
        connect(item, &QAction::triggered, this, [this, item] { Guarded([this, item] { miTargetEmptyClick(item); }); });
        m->addAction(item);
        item->setCheckable(true);
        TargetsGroup2->addAction(item);
        if (static_cast<int>(i) == Settings().Options.CurTarget)
            item->setChecked(true);
    }

    // FCurTarget names no row: the first target becomes current, and FCurTarget follows it so
    // that the file and a later rebuild agree with what the menu shows.
    if (m->actions().size() > 1 && GetCheckedTarget(m) == 0) {
        QAction* first = m->actions().at(1);
        // setChecked does not emit triggered, so the click handler does not run and nothing is
        // written to the file here; miOptionsClick saves after its rebuild when the dialog was
        // confirmed.
        first->setChecked(true);
        Settings().Options.CurTarget = first->data().toInt();
    }
    ShowTarget();
}

// Has to be called after any change to the checked item, the target rows or FLastDrop, since mark,
// tiles and tooltip are refreshed from them here. Without a valid row the mark and tiles are
// emptied and the tooltip keeps just the last-drop line.
void TBasketDlg::ShowTarget()
{
    const int p = GetCheckedTarget(miTargets);
    const int row = p < 1 ? -1 : miTargets->actions().at(p)->data().toInt();
    if (row < 0 || row >= static_cast<int>(Settings().Targets.size())) {
        Mark->SetMark({});
        Tiles->SetTargets({}, -1);
        Saves->SetRestingTip(FLastDrop);
        return;
    }
    Tiles->SetTargets(Settings().Targets, row);
    const TargetItem& target = Settings().Targets[row];
    Mark->SetMark(TargetMarkOf(platform::QStringFromAnsi(target.Name)));
    Saves->SetRestingTip(FLastDrop.isEmpty() ? TargetTip(target) : TargetTip(target) + QLatin1Char('\n') + FLastDrop);
}

int TBasketDlg::GetCheckedTarget(QMenu* m) const
{
    const QList<QAction*> items = m->actions();
    for (qsizetype p = items.size() - 1; p >= 1; --p)
        if (items[p]->isChecked())
            return static_cast<int>(p);
    // 0 can stand for "none" because index 0 is the placeholder.
    return 0;
}

void TBasketDlg::miTargetEmptyClick(QObject* Sender)
{
    if (auto* item = qobject_cast<QAction*>(Sender)) {
        item->setChecked(true);
        Settings().Options.CurTarget = item->data().toInt();
        // Comes before Save, so the display already matches the choice if writing the file throws.
        ShowTarget();
        // The choice is kept at once, so that it survives a logout.
        Settings().Save();
    }
}

// Watches two objects: the native window until its first expose, and the picture, whose mouse
// events become the drag, paste and menu actions.
bool TBasketDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() &&
        !FUpdateCheckStarted) {
        // Makes this a one-time step: the filter is removed here, and the flag keeps setVisible
        // from installing it again.
        FUpdateCheckStarted = true;
        windowHandle()->removeEventFilter(this);
        MUpdateChecker1->Loaded();
        // After the first picture is drawn: the tiles are not needed to show the basket.
        QTimer::singleShot(0, Tiles, [this] { Tiles->Prepare(); });
    }
    if (watched != imgDef)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // Pastes the primary selection, as is usual on X11. The press still goes on to
        // imgDefMouseDown, which starts a drag for the left button alone.
        if (e->button() == Qt::MiddleButton)
            Guarded([this] { miPasteClick(QClipboard::Selection); });
        imgDefMouseDown(imgDef, e->button(), e->modifiers(), p.x(), p.y());
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        imgDefMouseMove(imgDef, e->modifiers(), p.x(), p.y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        imgDefMouseUp(imgDef, e->button(), e->modifiers(), p.x(), p.y());
        break;
    }
    case QEvent::MouseButtonDblClick: {
        // As the class library delivers it: the double-click, then the mouse-down of the second press.
        auto* e = static_cast<QMouseEvent*>(event);
        // Copied out before the options dialog runs its own event loop, so the event is not needed
        // once that returns.
        const QPoint p = e->position().toPoint();
        const Qt::MouseButton button = e->button();
        const Qt::KeyboardModifiers modifiers = e->modifiers();
        if (button == Qt::LeftButton)
            Guarded([this] { imgDefDblClick(imgDef); });
        imgDefMouseDown(imgDef, button, modifiers, p.x(), p.y());
        return true;
    }
    case QEvent::ContextMenu:
        // Only the menu shows text: the basket takes the dialog font when it is first opened.
        if (!testAttribute(Qt::WA_SetFont))
            setFont(DialogFont());
        // popup returns at once, so the handler does not wait for the menu to close as it would
        // with exec.
        PopupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TBasketDlg::closeEvent(QCloseEvent* event)
{
    // The window manager's close and a taskbar's Close end a save as Exit does; a second close
    // while the question is open waits for its answer.
    if (FAskingExit || !ConfirmExitDuringSave()) {
        event->ignore();
        return;
    }
    // Closed is emitted only for a close that was accepted. RunBasket connects it to quit, so a
    // refused close leaves the program running.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}
