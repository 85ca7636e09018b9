/*
 * Sends Qt drag events straight to a widget and checks how RegisterDragDrop's binding passes them
 * to an IDropTarget and turns the answers back into an accepted or refused event. The fixture's
 * helpers build and send the events, keep the resulting action in lastAction and return whether
 * the event was accepted. RecordingTarget notes each drag call with its arguments and answers as
 * the test has set it up. A test registers the target first, then enters, and only then moves,
 * leaves or drops.
 */
#include "platform/x11/OleDragDrop.h"

#include "platform/winapi/GlobalMemory.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/AskedMimeData.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every call; answers with the configured status and effect.
class RecordingTarget final : public IDropTarget {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts: the target is a member of the fixture, so it must not delete itself at zero.
    ULONG Release() override { return --refs; }

    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        calls.push_back("enter");
        // Kept without a reference of its own, so it serves only for comparing pointers once the
        // call is over.
        enterData = data;
        // The effect goes both ways: it comes in as what the source allows and goes out as the
        // answer, so it is read before being overwritten.
        offered = *effect;
        keyState = keys;
        point = pt;
        firstFormat = FirstFormat(data);
        // A failing enter leaves the offered effect untouched, so a test can tell whether the
        // status or the effect decides.
        if (SUCCEEDED(enterStatus))
            *effect = answer;
        return enterStatus;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        calls.push_back("over");
        *effect = answer;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        calls.push_back("drop");
        dropData = data;
        // Reads within the call, as a real target would, and gives the medium back, since a
        // successful GetData hands it to the caller.
        if (readAtDrop) {
            FORMATETC entry{readAtDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            STGMEDIUM medium{};
            readThere = data->GetData(&entry, &medium) == S_OK;
            if (readThere)
                ReleaseStgMedium(&medium);
        }
        keyState = keys;
        point = pt;
        *effect = answer;
        return dropStatus;
    }

    // Takes just the first entry of the enumeration, or 0 if there is none. It lists formats and
    // never asks for their data.
    static CLIPFORMAT FirstFormat(IDataObject* data)
    {
        IEnumFORMATETC* formats = nullptr;
        if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)))
            return 0;
        FORMATETC entry{};
        const HRESULT hr = formats->Next(1, &entry, nullptr);
        formats->Release();
        return hr == S_OK ? entry.cfFormat : 0;
    }

    // Starts at 1 for the fixture's own hold, so 2 means that the registration holds one as well.
    ULONG refs = 1;
    CLIPFORMAT readAtDrop = 0;  // a format the target reads while the drop lasts
    bool readThere = false;
    HRESULT enterStatus = S_OK;
    HRESULT dropStatus = S_OK;
    DWORD answer = DROPEFFECT_COPY;
    std::vector<std::string> calls;
    IDataObject* enterData = nullptr;
    IDataObject* dropData = nullptr;
    DWORD offered = 0;
    DWORD keyState = 0;
    POINTL point{};
    CLIPFORMAT firstFormat = 0;
};

class OleDragDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget = std::make_unique<QWidget>();
        // Away from the screen's corner, so that widget and screen coordinates differ and a
        // missing conversion shows.
        widget->setGeometry(100, 200, 54, 54);
        mime.setText(QStringLiteral("dropped words"));
    }

    // sendEvent returns after the widget has handled the event, so the answer can be read from the
    // event at once.
    bool Enter(Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent event(QPoint(5, 7), actions, &mime, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget.get(), &event);
        lastAction = event.dropAction();
        return event.isAccepted();
    }
    bool Move()
    {
        QDragMoveEvent event(QPoint(6, 8), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget.get(), &event);
        lastAction = event.dropAction();
        return event.isAccepted();
    }
    void Leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(widget.get(), &event);
    }
    bool Drop()
    {
        // Shift without a button differs from the left button and Ctrl of Enter, so the key state
        // recorded at the drop can't be left over from there.
        QDropEvent event(QPointF(9, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(widget.get(), &event);
        lastAction = event.dropAction();
        return event.isAccepted();
    }

    // Outlives the widget, whose drop binding releases it when the widget goes.
    RecordingTarget target;
    // Declared after target because members are destroyed in reverse order, which makes the widget
    // go first.
    std::unique_ptr<QWidget> widget;
    QMimeData mime;
    Qt::DropAction lastAction = Qt::IgnoreAction;
};

TEST_F(OleDragDropTest, RegisterAndRevokeAnswerAsTheRegistrationStands)
{
    EXPECT_EQ(RegisterDragDrop(nullptr, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(widget.get()), DRAGDROP_E_NOTREGISTERED);

    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    EXPECT_EQ(target.refs, 2u);
    EXPECT_TRUE(widget->acceptDrops());
    // The refused second registration must not take another reference, or the count would never
    // return to 1.
    EXPECT_EQ(RegisterDragDrop(widget.get(), &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target.refs, 2u);

    EXPECT_EQ(RevokeDragDrop(widget.get()), S_OK);
    EXPECT_EQ(target.refs, 1u);
    EXPECT_FALSE(widget->acceptDrops());
    EXPECT_EQ(RevokeDragDrop(widget.get()), DRAGDROP_E_NOTREGISTERED);

    // Once revoked, a drag is refused without the target hearing of it.
    EXPECT_FALSE(Enter());
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(OleDragDropTest, DestroyingTheWidgetGivesTheTargetBackAndForgetsIt)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    // Only the address is kept; the widget behind it is gone when it is passed to RevokeDragDrop.
    QWidget* const gone = widget.get();
    widget.reset();
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(RevokeDragDrop(gone), DRAGDROP_E_NOTREGISTERED);

    // A new widget may well get the same address: it starts unregistered.
    auto fresh = std::make_unique<QWidget>();
    EXPECT_EQ(RegisterDragDrop(fresh.get(), &target), S_OK);
    EXPECT_EQ(RevokeDragDrop(fresh.get()), S_OK);
}


TEST_F(OleDragDropTest, TheDragsDataIsFetchedOnlyAtTheDropAndOnlyWhatTheTargetReads)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    target.readAtDrop = CF_UNICODETEXT;
    // Notes in asked which formats have their data fetched.
    AskedMimeData drag;
    drag.setText(QStringLiteral("dropped words"));
    // A picture of 1 MiB (1 << 20 bytes) beside the text makes a needless transfer costly as well
    // as visible.
    drag.setData(QStringLiteral("image/png"), QByteArray(1 << 20, 'p'));
    QDragEnterEvent enter(QPoint(5, 7), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &enter);
    QDragMoveEvent move(QPoint(6, 8), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &move);
    EXPECT_TRUE(move.isAccepted());
    // The target has listed the formats at the enter by now, so listing alone must not fetch data.
    EXPECT_TRUE(drag.asked.isEmpty()) << drag.asked.join(u' ').toStdString();

    QDropEvent drop(QPointF(9, 10), Qt::CopyAction, &drag, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &drop);
    EXPECT_TRUE(target.readThere);
    EXPECT_EQ(drag.asked, QStringList{QStringLiteral("text/plain")}) << "the picture is never transferred";
    EXPECT_EQ(target.dropData, target.enterData);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((target.calls), (std::vector<std::string>{"enter", "over", "drop"}));
}

TEST_F(OleDragDropTest, ACopiedDropReachesTheTargetWithTheDragsData)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);

    EXPECT_TRUE(Enter());
    EXPECT_EQ(lastAction, Qt::CopyAction);
    // Both actions the source allows are offered, though only the copy can be accepted.
    EXPECT_EQ(target.offered, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(target.keyState, MK_LBUTTON | MK_CONTROL);
    // The target gets screen coordinates, so the expected point is mapped from the widget's (5,
    // 7).
    const QPoint enterScreen = widget->mapToGlobal(QPoint(5, 7));
    EXPECT_EQ(target.point.x, enterScreen.x());
    EXPECT_EQ(target.point.y, enterScreen.y());
    EXPECT_EQ(target.firstFormat, CF_TEXT);

    EXPECT_TRUE(Move());
    EXPECT_TRUE(Drop());
    EXPECT_EQ(lastAction, Qt::CopyAction);
    EXPECT_EQ(target.keyState, MK_SHIFT);
    EXPECT_EQ(target.point.x, widget->mapToGlobal(QPoint(9, 10)).x());
    // One data object serves the whole drag from enter to drop.
    EXPECT_EQ(target.dropData, target.enterData);
    EXPECT_EQ((target.calls), (std::vector<std::string>{"enter", "over", "drop"}));
}

struct EffectCase {
    const char* name;
    DWORD answer;
    bool copied;
};

class AnsweredEffect : public OleDragDropTest, public ::testing::WithParamInterface<EffectCase> {};

// The copy bit decides: copy together with move is accepted as a plain copy, while move, link or
// none is refused at every step. The action is checked only for accepted events, as it has no
// meaning for the others.
TEST_P(AnsweredEffect, OnlyACopyEffectIsAcceptedAndAlwaysAsCopy)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    target.answer = GetParam().answer;
    const bool copied = GetParam().copied;

    EXPECT_EQ(Enter(), copied);
    EXPECT_TRUE(!copied || lastAction == Qt::CopyAction);
    EXPECT_EQ(Move(), copied);
    EXPECT_TRUE(!copied || lastAction == Qt::CopyAction);
    EXPECT_EQ(Drop(), copied);
    EXPECT_TRUE(!copied || lastAction == Qt::CopyAction);
}

INSTANTIATE_TEST_SUITE_P(Effects, AnsweredEffect,
    ::testing::Values(EffectCase{"Copy", DROPEFFECT_COPY, true},
                      EffectCase{"CopyOrMove", DROPEFFECT_COPY | DROPEFFECT_MOVE, true},
                      EffectCase{"Move", DROPEFFECT_MOVE, false},
                      EffectCase{"Link", DROPEFFECT_LINK, false},
                      EffectCase{"None", DROPEFFECT_NONE, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OleDragDropTest, ASourceThatOnlyMovesIsRefusedEvenWhenTheTargetCopies)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    // The target still answers copy, its default, but the source offers only a move, so there is
    // no action both agree on.
    EXPECT_FALSE(Enter(Qt::MoveAction));
    EXPECT_EQ(target.offered, DROPEFFECT_MOVE);
    EXPECT_EQ(target.calls, std::vector<std::string>{"enter"});
}

TEST_F(OleDragDropTest, AFailedEnterRefusesTheWholeDrag)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    target.enterStatus = E_FAIL;  // leaves the offered copy effect in place

    EXPECT_FALSE(Enter());
    // After the failed enter, neither the move, the drop nor the leave reaches the target.
    EXPECT_FALSE(Move());
    EXPECT_FALSE(Drop());
    Leave();
    EXPECT_EQ((target.calls), (std::vector<std::string>{"enter"}));
}

TEST_F(OleDragDropTest, LeavingTellsTheTargetAndADropAfterwardsIsRefused)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    EXPECT_TRUE(Enter());
    Leave();
    // The leave ends the drag, so a drop without a new enter isn't passed on.
    EXPECT_FALSE(Drop());
    EXPECT_EQ((target.calls), (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(OleDragDropTest, ADropTheTargetFailsIsNotReportedAsCopied)
{
    ASSERT_EQ(RegisterDragDrop(widget.get(), &target), S_OK);
    target.dropStatus = E_FAIL;
    EXPECT_TRUE(Enter());
    // The target still sets the copy effect here, so the refusal comes from its failing status
    // alone.
    EXPECT_FALSE(Drop());
    EXPECT_EQ(target.calls.back(), "drop");
}

}  // namespace
