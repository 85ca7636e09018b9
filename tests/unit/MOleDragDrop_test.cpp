/*
 * Drives an OLE-style drop target through its interface calls, with fake data objects in place of
 * a real drag. DragEnter looks through the offered entries and leaves drop types behind, which
 * DragOver and Drop then use, so many tests enter first and act afterwards. Reading data goes to
 * the data object itself and needs no earlier DragEnter. One fixture shares a component and a fake
 * object and checks that whatever was handed out is given back. The other registers the target on
 * real widgets and records message boxes instead of showing them.
 */
#include "Common/MOleDragDrop.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/CodePage.h"
#include "platform/x11/OleDragDrop.h"
#include "platform/winapi/ShellDrop.h"
#include "support/FakeDataObject.h"
#include "support/MessageBoxRecorder.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <concepts>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Registering a name a second time returns the same number, so these can be compared with the
// component's own CF_URL and CF_HTML.
const UINT kUrl = RegisterClipboardFormatA("UniformResourceLocator");
const UINT kHtml = RegisterClipboardFormatA("HTML Format");
const UINT kOther = RegisterClipboardFormatA("Some Other Format");

// The one byte "x" is enough where a test asks only which formats are offered and does not look at
// the content.
FakeEntry Entry(UINT cf, DWORD tymed, std::string bytes = "x")
{
    FakeEntry entry;
    entry.format = MakeFormat(static_cast<CLIPFORMAT>(cf), tymed);
    entry.bytes = std::move(bytes);
    return entry;
}

FakeEntry Entry(UINT cf, std::string bytes = "x") { return Entry(cf, TYMED_HGLOBAL, std::move(bytes)); }

// The constraint keeps this template from taking the calls meant for the others. Unconstrained, it
// would match a string literal or an int of medium flags exactly and win over the overloads that
// need a conversion.
template <std::invocable<FakeEntry&> Change>
FakeEntry Entry(UINT cf, Change change)
{
    FakeEntry entry = Entry(cf);
    change(entry);
    return entry;
}

// Little-endian bytes, lowest first: Le(258, 2) gives 02 01. Higher bytes that do not fit the
// width are dropped. The width may be at most 4, since a shift by 32 bits is undefined for this
// type.
std::string Le(std::uint32_t value, int width)
{
    std::string bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A packed DIB: a 40-byte info header, then colours or masks, then pixels.
std::string Dib(int width, int height, int bitCount, std::uint32_t compression, const std::string& between,
                const std::string& pixels, std::uint32_t coloursUsed = 0)
{
    // The eleven fields add up to the 40 bytes the first one announces: size, width, height,
    // planes, bit count, compression, image size, two resolutions, colours used and colours
    // important. The height is positive, which in a DIB means rows stored from the bottom up; the
    // one-row images here are unaffected.
    return Le(40, 4) + Le(width, 4) + Le(height, 4) + Le(1, 2) + Le(bitCount, 2) + Le(compression, 4) +
           Le(static_cast<std::uint32_t>(pixels.size()), 4) + Le(0, 4) + Le(0, 4) + Le(coloursUsed, 4) + Le(0, 4) +
           between + pixels;
}

DVTARGETDEVICE* SomeDevice()
{
    // Only the address matters: a non-null pointer that must never be followed. It is static so
    // that each call gives the same address, which the finding test compares.
    static int device;
    return reinterpret_cast<DVTARGETDEVICE*>(&device);
}

// The reference count without changing it.
ULONG References(IUnknown* object)
{
    // Release returns the count after its own decrement, which is the count from before the
    // AddRef.
    object->AddRef();
    return object->Release();
}

// Shared by the tests that need a component and one data object. Each test gets fresh ones, so
// types and handlers do not carry over.
class ComponentTest : public ::testing::Test {
protected:
    // A code page other than UTF-8 makes conversions visible: 中 is E4 B8 AD in UTF-8 but D6 D0 in
    // GBK.
    void SetUp() override { platform::SetSystemCodePage("GBK"); }
    void TearDown() override
    {
        platform::SetSystemCodePage(savedCodePage_);
        // Runs after the test body even if an assertion ended it early. It covers only this
        // fixture's data; a test that makes its own FakeDataObject has to check that one's counts
        // itself.
        EXPECT_EQ(data.mediaReleased, data.mediaGiven) << "every medium is released exactly once";
        EXPECT_EQ(data.enumeratorsReleased, data.enumeratorsGiven);
    }

    HRESULT Enter(DWORD* effect)
    {
        return modd.DropTarget()->DragEnter(&data, MK_LBUTTON, POINTL{10, 20}, effect);
    }

    QObject owner;
    // Declared after its owner, so it is destroyed before the object it was given.
    TMOleDragDrop modd{&owner};
    FakeDataObject data;

private:
    // Read while the fixture is constructed, before SetUp switches to GBK, so TearDown restores
    // the page that was set before the test.
    platform::CodePage savedCodePage_ = platform::SystemCodePage();
};

// ---------------------------------------------------------------------------------------------
// Drop types and construction

TEST(TMDropTypes, OneBytePerSetBitNPerValueOutsideValuesIgnored)
{
    TMDropTypes types;
    // 6 and 7 would still fit in the byte, but the six types take bits 0 to 5, so these two set
    // nothing.
    types << static_cast<TMDropType>(6) << static_cast<TMDropType>(7);
    EXPECT_TRUE(types.Empty());
    types << dtFiles << dtText << dtFiles;
    // Text and files give bits 0 and 4, 1 + 16 = 0x11; adding dtFiles a second time changes
    // nothing.
    EXPECT_EQ(types.Bits(), 0x11);
    EXPECT_TRUE(types.Contains(dtFiles));
    EXPECT_FALSE(types.Contains(dtHTML));
    EXPECT_EQ((TMDropTypes{dtText, dtUnicodeText, dtURL, dtHTML, dtFiles, dtBitmap}).Bits(), 0x3F);
}

TEST_F(ComponentTest, StartsEnabledWithAnsicodeAndRegistersTheTwoFormats)
{
    ASSERT_NE(modd.DropTarget(), nullptr);
    EXPECT_TRUE(modd.EnabledTarget());
    EXPECT_TRUE(modd.Ansicode());
    EXPECT_TRUE(modd.DropTypes().Empty());
    EXPECT_EQ(modd.DropControl(), nullptr);
    EXPECT_EQ(CF_URL, kUrl);
    EXPECT_EQ(CF_HTML, kHtml);
    // The entry handlers receive until an OnDragEnter handler replaces it: text in global memory,
    // the whole content (-1), for no particular device.
    const FORMATETC& fe = modd.DropTarget()->FormatEtc();
    EXPECT_EQ(fe.cfFormat, CF_TEXT);
    EXPECT_EQ(fe.ptd, nullptr);
    EXPECT_EQ(fe.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(fe.lindex, -1);
    EXPECT_EQ(fe.tymed, TYMED_HGLOBAL);
}

// ---------------------------------------------------------------------------------------------
// Which entries count at DragEnter

struct DetectionCase {
    const char* name;
    std::vector<FakeEntry> entries;
    // The types expected after DragEnter. An empty set also stands for an expected effect of none.
    TMDropTypes types;
};

// Takes the fixture from ComponentTest and the parameter from the interface, so the fake object
// and the component are at hand for each row.
class Detection : public ComponentTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(Detection, BuildsTheDropTypesAndTheEffect)
{
    for (const FakeEntry& entry : GetParam().entries)
        data.Add(entry);
    // Offering all three effects shows that the answer is the component's own choice, not the
    // caller's value passed through.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    Enter(&effect);
    EXPECT_EQ(modd.DropTypes().Bits(), GetParam().types.Bits());
    EXPECT_EQ(effect, GetParam().types.Empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY);
    EXPECT_EQ(data.queried.size(), GetParam().entries.size()) << "every entry is queried";
}

// An entry counts only with global memory as its sole medium, no target device, the content aspect
// and -1 as its page index. A medium combined with a stream is refused although global memory is
// among its flags, and a bitmap handle is refused while a DIB is taken. S_FALSE is a success code,
// so that query counts; a failed one drops its own entry and the search goes on.
INSTANTIATE_TEST_SUITE_P(
    Entries, Detection,
    ::testing::Values(
        DetectionCase{"TextInGlobalMemoryThenCombinedMedia",
                      {Entry(CF_TEXT), Entry(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM)}, {dtText}},
        DetectionCase{"TextOnlyWithCombinedMedia", {Entry(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM)}, {}},
        DetectionCase{"DibInGlobalMemory", {Entry(CF_DIB)}, {dtBitmap}},
        DetectionCase{"BitmapAsGdiHandle", {Entry(CF_BITMAP, TYMED_GDI)}, {}},
        DetectionCase{"EveryFormat",
                      {Entry(CF_TEXT), Entry(CF_UNICODETEXT), Entry(kUrl), Entry(kHtml), Entry(CF_HDROP),
                       Entry(CF_DIB)},
                      {dtText, dtUnicodeText, dtURL, dtHTML, dtFiles, dtBitmap}},
        DetectionCase{"TargetDevice", {Entry(CF_TEXT, [](FakeEntry& e) { e.format.ptd = SomeDevice(); })}, {}},
        DetectionCase{"IconAspect", {Entry(CF_TEXT, [](FakeEntry& e) { e.format.dwAspect = 4; })}, {}},
        DetectionCase{"OnePage", {Entry(CF_TEXT, [](FakeEntry& e) { e.format.lindex = 0; })}, {}},
        DetectionCase{"FailedQuerySkipsOnlyThatEntry",
                      {Entry(CF_TEXT, [](FakeEntry& e) { e.queryResult = DV_E_FORMATETC; }), Entry(kUrl)}, {dtURL}},
        DetectionCase{"QueryAnsweringSFalseCounts",
                      {Entry(CF_HDROP, [](FakeEntry& e) { e.queryResult = S_FALSE; })}, {dtFiles}},
        DetectionCase{"FormatsOutsideTheTable", {Entry(CF_PALETTE), Entry(kOther), Entry(3)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// DragEnter's answers, DragOver's effect

TEST_F(ComponentTest, DragEnterAnswersTheLastQueryEvenAfterDetectedEntries)
{
    data.Add(Entry(CF_TEXT));
    data.Add(Entry(CF_UNICODETEXT, [](FakeEntry& e) { e.queryResult = DV_E_TYMED; }));
    DWORD effect = DROPEFFECT_NONE;
    // The text was found and the effect is a copy, yet the returned code is that of the second
    // entry's query. The code therefore says nothing about whether any type was detected.
    EXPECT_EQ(Enter(&effect), DV_E_TYMED);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(modd.DropTypes(), TMDropTypes{dtText});

    FakeDataObject accepted;
    accepted.Add(Entry(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM));
    // The opposite case: the only entry has a combined medium and counts for nothing, but its
    // query succeeded, so the answer is S_OK.
    EXPECT_EQ(modd.DropTarget()->DragEnter(&accepted, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(accepted.enumeratorsReleased, 1);
}

TEST_F(ComponentTest, DragEnterWithoutEntriesAnswersFailureAndNoEffect)
{
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(&effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    data.Add(Entry(CF_TEXT));
    // An entry is offered now, but the enumerator cannot be had, which ends just like an empty
    // object: failure, no effect, no types.
    data.enumResult = E_NOTIMPL;
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(&effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_TRUE(modd.DropTypes().Empty());
}

TEST_F(ComponentTest, DisabledTargetRefusesWithoutTouchingEffectTypesOrEvents)
{
    data.Add(Entry(CF_TEXT));
    DWORD effect = 0;
    // Entering while enabled leaves dtText behind, so the test can see that the refused drag does
    // not clear it. The handler is set afterwards, which keeps this call out of the count.
    Enter(&effect);
    int events = 0;
    modd.SetOnDragEnter([&](auto...) { ++events; });

    modd.SetEnabledTarget(false);
    FakeDataObject other;
    other.Add(Entry(CF_DIB));
    // Nothing else in the test produces this value, so finding it again proves the effect was not
    // written.
    effect = 0x55;
    EXPECT_EQ(modd.DropTarget()->DragEnter(&other, 0, POINTL{}, &effect), E_FAIL);
    EXPECT_EQ(effect, 0x55u);
    EXPECT_EQ(modd.DropTypes(), TMDropTypes{dtText});
    EXPECT_EQ(events, 0);
    // The refusal comes before the data object is even asked for its formats.
    EXPECT_EQ(other.enumeratorsGiven, 0);

    modd.SetEnabledTarget(true);
    EXPECT_EQ(modd.DropTarget()->DragEnter(&other, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(events, 1);
}

TEST_F(ComponentTest, DragOverProposesCopyOnlyWhenTypesWereFound)
{
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // Nothing has been added yet, so this enter finds no types and the DragOver after it must
    // propose none.
    Enter(&effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(modd.DropTarget()->DragOver(0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    data.Add(Entry(CF_TEXT));
    // The types are gathered at DragEnter, so the entry just added has no influence until the
    // target is entered again.
    Enter(&effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(modd.DropTarget()->DragOver(0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);

    // DragLeave keeps the types for the next drag's events.
    EXPECT_EQ(modd.DropTarget()->DragLeave(), S_OK);
    EXPECT_EQ(modd.DropTypes(), TMDropTypes{dtText});
}

TEST_F(ComponentTest, DragOverHandlerSeesTheTypesAndDecidesTheEffect)
{
    data.Add(Entry(kUrl));
    DWORD effect = 0;
    Enter(&effect);
    TMDropTypes seen;
    DWORD proposed = 0xFF;
    // The handler sees the proposal in *pdwEffect, a copy because a URL was found, and what it
    // writes there is what the caller gets back.
    modd.SetOnDragOver([&](TObject* sender, DWORD keys, POINTL pt, DWORD* pdwEffect, TMDropTypes types) {
        EXPECT_EQ(sender, &modd);
        EXPECT_EQ(keys, MK_CONTROL);
        EXPECT_EQ(pt.x, 3);
        EXPECT_EQ(pt.y, 4);
        seen = types;
        proposed = *pdwEffect;
        *pdwEffect = DROPEFFECT_NONE;
    });
    EXPECT_EQ(modd.DropTarget()->DragOver(MK_CONTROL, POINTL{3, 4}, &effect), S_OK);
    EXPECT_EQ(seen, TMDropTypes{dtURL});
    EXPECT_EQ(proposed, DROPEFFECT_COPY);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
}

// ---------------------------------------------------------------------------------------------
// OnDragEnter and the format entry handed to OnDragDrop

TEST_F(ComponentTest, DragEnterHandlerDecidesAndItsEntryIsKeptOnlyWithAnEffect)
{
    data.Add(Entry(CF_HDROP, platform::DropFilesBytes({"/a"})));
    FORMATETC seenFormat{};
    DWORD seenEffect = 0xFF;
    TMDropTypes seenTypes;
    DWORD leave = DROPEFFECT_NONE;
    // Both enters below use this one handler. It captures leave by reference, so changing the
    // variable changes the effect the handler leaves, while the format it writes stays CF_HDROP.
    modd.SetOnDragEnter([&](TObject* sender, IDataObject* obj, DWORD keys, POINTL, DWORD* pdwEffect,
                            FORMATETC& fe, TMDropTypes types) {
        EXPECT_EQ(sender, &modd);
        EXPECT_EQ(obj, &data);
        EXPECT_EQ(keys, MK_LBUTTON);
        seenFormat = fe;
        seenEffect = *pdwEffect;
        seenTypes = types;
        fe.cfFormat = CF_HDROP;
        *pdwEffect = leave;
    });

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(&effect), S_OK);
    EXPECT_EQ(seenFormat.cfFormat, CF_TEXT);
    // With a handler set, the effect starts at none even though a type was found. A handler that
    // never writes it therefore refuses the drag.
    EXPECT_EQ(seenEffect, DROPEFFECT_NONE);
    EXPECT_EQ(seenTypes, TMDropTypes{dtFiles});
    EXPECT_EQ(effect, DROPEFFECT_NONE) << "the handler decides, even with types found";
    // The handler wrote CF_HDROP, but it also left no effect, so its entry was thrown away and the
    // default text entry remains.
    EXPECT_EQ(modd.DropTarget()->FormatEtc().cfFormat, CF_TEXT);

    leave = DROPEFFECT_COPY;
    Enter(&effect);
    // The same change is kept now that the handler left a copy, and the drop below hands this
    // entry to OnDragDrop.
    EXPECT_EQ(modd.DropTarget()->FormatEtc().cfFormat, CF_HDROP);

    CLIPFORMAT dropped = 0;
    modd.SetOnDragDrop([&](TObject*, IDataObject*, DWORD, POINTL, DWORD*, FORMATETC& fe) { dropped = fe.cfFormat; });
    modd.DropTarget()->Drop(&data, 0, POINTL{}, &effect);
    EXPECT_EQ(dropped, CF_HDROP);
}

// ---------------------------------------------------------------------------------------------
// Drop

TEST_F(ComponentTest, SimpleDropReceivesTheTypesAndCopyAndItsEffectIsAnswered)
{
    data.Add(Entry(CF_TEXT, "hello"));
    DWORD effect = 0;
    Enter(&effect);
    int calls = 0;
    modd.SetOnSimpleDrop([&](TObject* sender, IDataObject* obj, DWORD keys, POINTL pt, DWORD* pdwEffect,
                             TMDropTypes types) {
        ++calls;
        EXPECT_EQ(sender, &modd);
        EXPECT_EQ(obj, &data);
        EXPECT_EQ(keys, MK_LBUTTON | MK_SHIFT);
        EXPECT_EQ(pt.x, 7);
        // The caller passes a move, yet the handler starts from a copy, because the proposal is
        // made from the types found.
        EXPECT_EQ(*pdwEffect, DROPEFFECT_COPY);
        EXPECT_EQ(types, TMDropTypes{dtText});
        AnsiString text;
        // The data can be read from inside the handler, with the same object the drop delivered.
        EXPECT_TRUE(modd.GetDropData(obj, dtText, text));
        EXPECT_EQ(text, "hello");
    });
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(modd.DropTarget()->Drop(&data, MK_LBUTTON | MK_SHIFT, POINTL{7, 8}, &effect), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(effect, DROPEFFECT_COPY);

    modd.SetOnSimpleDrop([](TObject*, IDataObject*, DWORD, POINTL, DWORD* pdwEffect, TMDropTypes) {
        *pdwEffect = DROPEFFECT_NONE;
    });
    modd.SetEnabledTarget(false);  // not consulted at the drop
    EXPECT_EQ(modd.DropTarget()->Drop(&data, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
}

TEST_F(ComponentTest, DragDropWinsOverSimpleDrop)
{
    int simple = 0;
    int full = 0;
    modd.SetOnSimpleDrop([&](auto...) { ++simple; });
    modd.SetOnDragDrop([&](auto...) { ++full; });
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(modd.DropTarget()->Drop(&data, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(simple, 0);
    // There was no DragEnter in this test, so the set of types is empty and the proposal is none,
    // whatever the caller passed in.
    EXPECT_EQ(effect, DROPEFFECT_NONE) << "no types found yet";
}

TEST_F(ComponentTest, HandlerExceptionsAnswerFailureAndNeverLeaveTheCall)
{
    // The generic lambda fits every handler signature. One throws a std::exception and the other
    // an int, so catching standard exceptions alone would not be enough.
    auto raise = [](auto...) { throw std::runtime_error("handler failed"); };
    auto raiseOther = [](auto...) { throw 42; };
    data.Add(Entry(CF_TEXT));
    DWORD effect = 0;

    modd.SetOnDragEnter(raise);
    EXPECT_EQ(Enter(&effect), E_FAIL);
    modd.SetOnDragOver(raiseOther);
    EXPECT_EQ(modd.DropTarget()->DragOver(0, POINTL{}, &effect), E_FAIL);
    modd.SetOnDragLeave(raise);
    EXPECT_EQ(modd.DropTarget()->DragLeave(), E_FAIL);
    // Has to be tried before OnDragDrop is set, since that handler wins and this one would no
    // longer be called.
    modd.SetOnSimpleDrop(raise);
    EXPECT_EQ(modd.DropTarget()->Drop(&data, 0, POINTL{}, &effect), E_FAIL);
    modd.SetOnDragDrop(raiseOther);
    EXPECT_EQ(modd.DropTarget()->Drop(&data, 0, POINTL{}, &effect), E_FAIL);
}

// ---------------------------------------------------------------------------------------------
// COM identity

TEST_F(ComponentTest, QueryInterfaceGivesTheDropTargetForItsTwoInterfacesOnly)
{
    TMOleDropTarget* target = modd.DropTarget();
    // The one reference is the component's own. Each of the two successful queries below adds
    // another, which makes 3, and the two releases bring it back.
    EXPECT_EQ(References(target), 1u);
    for (const IID& iid : {IID_IUnknown, IID_IDropTarget}) {
        void* out = nullptr;
        EXPECT_EQ(target->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IDropTarget*>(target));
    }
    EXPECT_EQ(References(target), 3u);
    EXPECT_EQ(target->Release(), 2u);
    EXPECT_EQ(target->Release(), 1u);

    const IID dataObject = {0x0000010E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // Starts as a non-null pointer so that the refusal can be seen to clear it.
    void* out = target;
    EXPECT_EQ(target->QueryInterface(dataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(References(target), 1u);
}

TEST(TMOleDropTarget, LastReleaseDestroysTheObject)
{
    QObject owner;
    TMOleDragDrop modd(&owner);
    // A target apart from the component's own. It is born with one reference: AddRef makes 2, and
    // the releases return 1 and then 0.
    auto* target = new TMOleDropTarget(&modd);
    target->AddRef();
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(target->Release(), 0u);  // freed itself: a sanitizer build would report a leak otherwise
}

// ---------------------------------------------------------------------------------------------
// Finding entries

TEST_F(ComponentTest, FindingTakesTheFirstEntryByFormatAloneAsListed)
{
    data.Add(Entry(CF_TEXT));
    // Device, page and medium would all rule this entry out at DragEnter. Finding looks at the
    // format alone, so it still comes before the DIB listed after it and is returned exactly as
    // offered.
    data.Add(Entry(CF_BITMAP, [](FakeEntry& e) {
        e.format.ptd = SomeDevice();
        e.format.lindex = 3;
        e.format.tymed = TYMED_GDI;
    }));
    data.Add(Entry(CF_DIB));
    FORMATETC fe{};
    ASSERT_TRUE(modd.GetDropData(&data, dtBitmap, &fe));
    EXPECT_EQ(fe.cfFormat, CF_BITMAP);
    EXPECT_EQ(fe.ptd, SomeDevice());
    EXPECT_EQ(fe.lindex, 3);
    EXPECT_EQ(fe.tymed, TYMED_GDI);

    EXPECT_FALSE(modd.GetDropData(&data, dtHTML, &fe));
    // The text entry is still there, but without an enumerator it cannot be found, and the answer
    // is false instead of an error.
    data.enumResult = E_OUTOFMEMORY;
    EXPECT_FALSE(modd.GetDropData(&data, dtText, &fe));
}

TEST_F(ComponentTest, TypeNotOfferedLeavesEveryOutputAsItWas)
{
    // UTF-16 text is on offer, yet asking for dtText does not fall back to it: each type is looked
    // up under its own format.
    data.Add(Entry(CF_UNICODETEXT, std::string("a\0\0\0", 4)));
    AnsiString text = "keep";
    WideString wide = u"keep";
    TStrings list = {"one"};
    TBitmap bitmap(1, 1, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    EXPECT_FALSE(modd.GetDropData(&data, dtText, text));
    EXPECT_FALSE(modd.GetDropData(&data, dtHTML, wide));
    EXPECT_FALSE(modd.GetDropData(&data, dtFiles, &list));
    EXPECT_FALSE(modd.GetDropData(&data, dtBitmap, &bitmap));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(wide, u"keep");
    EXPECT_EQ(list, TStrings{"one"});
    EXPECT_EQ(bitmap.pixel(0, 0), QColor(Qt::green).rgb());
    // The search uses the list of formats only, so a type that is not offered costs no transfer of
    // data.
    EXPECT_EQ(data.getDataCalls, 0);
}

// ---------------------------------------------------------------------------------------------
// 8-bit text

struct TextCase {
    const char* name;
    std::vector<FakeEntry> entries;
    TMDropType type;
    // Matters for HTML, which is converted from UTF-8 to the code page when set and passed on raw
    // when not. Plain text and URLs keep their bytes.
    bool ansicode;
    const char* codePage;
    std::string text;
};

class TextReading : public ComponentTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextReading, ReadsTheBytesThePartsDescribe)
{
    const TextCase& c = GetParam();
    // Replaces the GBK of SetUp for this row; TearDown restores the original page in any case.
    platform::SetSystemCodePage(c.codePage);
    for (const FakeEntry& entry : c.entries)
        data.Add(entry);
    modd.SetAnsicode(c.ansicode);
    // A leftover value shows that the result replaces the string, which the empty block makes
    // plain: it must come back as "".
    AnsiString text = "previous";
    EXPECT_TRUE(modd.GetDropData(&data, c.type, text));
    EXPECT_EQ(text, c.text);
}

// Takes the length explicitly, because building a string from a plain literal would stop at the
// first NUL.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

const std::string kUtf8Html = "Version:1.0\r\n<b>\xE4\xB8\xAD</b>";  // 中 in UTF-8

// Broken HTML is replaced by rule: E4 B8 before "b" is the start of a real character cut short and
// becomes one "?", while C0 AF can start none and becomes one "?" per byte. In the Unicode row 2D
// 4E is 中, then comes "a", and the zero pair ends the text before "z". The five-byte block holds
// two whole units; the odd byte is left out. A file list read as text stops at the NUL after its
// first byte, 14 hex.
INSTANTIATE_TEST_SUITE_P(
    Blocks, TextReading,
    ::testing::Values(
        TextCase{"TextEndsAtItsFirstNul", {Entry(CF_TEXT, Bytes("abc\0more", 8))}, dtText, true, "GBK", "abc"},
        TextCase{"TextWithoutNulIsTheWholeBlock", {Entry(CF_TEXT, "abcdef")}, dtText, true, "GBK", "abcdef"},
        TextCase{"EmptyBlock", {Entry(CF_TEXT, "")}, dtText, true, "GBK", ""},
        TextCase{"FirstListedTextEntryWins",
                 {Entry(CF_TEXT, TYMED_HGLOBAL, "first"), Entry(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM, "second")},
                 dtText, true, "GBK", "first"},
        TextCase{"TextIsNeverConverted", {Entry(CF_TEXT, "\xE4\xB8\xAD")}, dtText, true, "GBK", "\xE4\xB8\xAD"},
        TextCase{"UrlWithAnsicode", {Entry(kUrl, "http://h/\xE4\xB8\xAD")}, dtURL, true, "GBK",
                 "http://h/\xE4\xB8\xAD"},
        TextCase{"UrlWithoutAnsicode", {Entry(kUrl, "http://h/\xE4\xB8\xAD")}, dtURL, false, "GBK",
                 "http://h/\xE4\xB8\xAD"},
        TextCase{"HtmlWithoutAnsicodeIsTheRawBlock", {Entry(kHtml, kUtf8Html)}, dtHTML, false, "GBK", kUtf8Html},
        TextCase{"HtmlWithAnsicodeIsCodePageText", {Entry(kHtml, kUtf8Html)}, dtHTML, true, "GBK",
                 "Version:1.0\r\n<b>\xD6\xD0</b>"},
        TextCase{"HtmlBrokenSequenceBecomesOneDefaultCharacter", {Entry(kHtml, "a\xE4\xB8" "b\xE4\xB8\xAD")},
                 dtHTML, true, "GBK", "a?b\xD6\xD0"},
        TextCase{"HtmlSequenceCutByTheEnd", {Entry(kHtml, "ab\xE4")}, dtHTML, true, "GBK", "ab?"},
        TextCase{"HtmlStrayAndOverlongBytes", {Entry(kHtml, "\x80x\xC0\xAFy")}, dtHTML, true, "GBK", "?x??y"},
        TextCase{"HtmlLeadBytesThatStartNoCharacter", {Entry(kHtml, "\xF5\x80\x80|\xFF\x80\x80|\xC1\xBF")}, dtHTML,
                 true, "UTF-8", "???|???|??"},
        TextCase{"HtmlFourByteSequence", {Entry(kHtml, "<p>\xF0\x9F\x98\x80</p>")}, dtHTML, true, "UTF-8",
                 "<p>\xF0\x9F\x98\x80</p>"},
        TextCase{"UnicodeTextConvertedWithAnsicode", {Entry(CF_UNICODETEXT, Bytes("\x2D\x4E" "a\0\0\0z\0", 8))},
                 dtUnicodeText, true, "GBK", "\xD6\xD0" "a"},
        TextCase{"UnicodeTextBoundedByAnOddBlock", {Entry(CF_UNICODETEXT, Bytes("a\0b\0c", 5))}, dtUnicodeText,
                 true, "GBK", "ab"},
        TextCase{"FileListAsTextIsItsLeadingBytes", {Entry(CF_HDROP, platform::DropFilesBytes({"/tmp/a"}))}, dtFiles, true,
                 "GBK", "\x14"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComponentTest, UnreadableMediumGivesAnEmptyResultButStillAnswersTrue)
{
    // Two ways to fail: here fetching gives no medium at all, while the two entries below deliver
    // one of a kind the reader cannot use.
    data.Add(Entry(CF_TEXT, [](FakeEntry& e) { e.getResult = E_OUTOFMEMORY; }));
    data.Add(Entry(kUrl, [](FakeEntry& e) { e.givenTymed = TYMED_ISTREAM; }));
    data.Add(Entry(CF_HDROP, [](FakeEntry& e) { e.givenTymed = TYMED_ISTREAM; }));
    AnsiString text = "previous";
    EXPECT_TRUE(modd.GetDropData(&data, dtText, text));
    EXPECT_EQ(text, "");
    text = "previous";
    EXPECT_TRUE(modd.GetDropData(&data, dtURL, text));
    EXPECT_EQ(text, "");
    // A string is emptied, but file names are appended to a list, so having none to add leaves the
    // list as it was.
    TStrings list = {"kept"};
    EXPECT_TRUE(modd.GetDropData(&data, dtFiles, &list));
    EXPECT_EQ(list, TStrings{"kept"});
    // The failed fetch handed out nothing, so only the two streams count. TearDown then checks
    // that both were released.
    EXPECT_EQ(data.mediaGiven, 2);
}

// ---------------------------------------------------------------------------------------------
// Bytes read in place

TEST_F(ComponentTest, ReadDropBytesHandsTheRawBytesUpToTheFirstNulWhateverAnsicode)
{
    data.Add(Entry(CF_TEXT, Bytes("\xE4\xB8\xAD\0tail", 8)));
    data.Add(Entry(kHtml, kUtf8Html + std::string(1, '\0') + "tail"));
    for (bool ansicode : {true, false}) {
        modd.SetAnsicode(ansicode);
        // The bytes are copied into strings here, because a view does not own them and the medium
        // is released once the read is over.
        std::vector<std::string> reads;
        const auto read = [&reads](std::string_view bytes) { reads.emplace_back(bytes); };
        // The HTML stays UTF-8 even with Ansicode set, unlike the same entry read through
        // GetDropData.
        EXPECT_TRUE(modd.ReadDropBytes(&data, dtHTML, read));
        EXPECT_TRUE(modd.ReadDropBytes(&data, dtText, read));
        EXPECT_EQ(reads, (std::vector<std::string>{kUtf8Html, "\xE4\xB8\xAD"})) << ansicode;
    }
}

TEST_F(ComponentTest, ReadDropBytesReleasesTheMediumOnEveryWayOut)
{
    data.Add(Entry(CF_TEXT, [](FakeEntry& e) { e.getResult = E_OUTOFMEMORY; }));
    data.Add(Entry(kUrl, [](FakeEntry& e) { e.givenTymed = TYMED_ISTREAM; }));
    data.Add(Entry(kHtml, "html"));
    int reads = 0;
    std::string last = "previous";
    const auto read = [&](std::string_view bytes) {
        ++reads;
        last = bytes;
    };
    // A type that is not offered gives false and the reader is not called. A medium that cannot be
    // read gives true and one call with no bytes.
    EXPECT_FALSE(modd.ReadDropBytes(&data, dtFiles, read));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(modd.ReadDropBytes(&data, dtText, read));
    EXPECT_TRUE(modd.ReadDropBytes(&data, dtURL, read));
    EXPECT_EQ(reads, 2) << "a medium that cannot be had reads as no bytes";
    EXPECT_EQ(last, "");
    // An exception from the reader passes through to the caller, unlike one from an event handler.
    EXPECT_THROW(modd.ReadDropBytes(&data, dtHTML, [](std::string_view) { throw std::runtime_error("reader"); }),
                 std::runtime_error);
    // The URL's stream and the HTML; the text never produced a medium. With TearDown's check this
    // shows that the throwing reader did not keep its medium from being released.
    EXPECT_EQ(data.mediaGiven, 2);
}

// ---------------------------------------------------------------------------------------------
// Wide text

TEST_F(ComponentTest, WideTextIsUnicodeAsGivenOrCodePageTextConverted)
{
    // Thai is not in GBK: the wide read must not pass through the code page.
    data.Add(Entry(CF_UNICODETEXT, Bytes("\x01\x0E" "b\0\0\0c\0", 8)));
    // D6 D0 is 中 in GBK, and the NUL after "x" ends the text before "tail".
    data.Add(Entry(CF_TEXT, Bytes("\xD6\xD0" "x\0tail", 8)));
    // Turning Ansicode off does not affect wide results: 8-bit text is still converted from the
    // code page, and Unicode text is taken unit by unit up to its zero.
    modd.SetAnsicode(false);
    WideString wide;
    EXPECT_TRUE(modd.GetDropData(&data, dtUnicodeText, wide));
    EXPECT_EQ(wide, u"\u0E01b");
    EXPECT_TRUE(modd.GetDropData(&data, dtText, wide));
    EXPECT_EQ(wide, u"\u4E2Dx");
}

// ---------------------------------------------------------------------------------------------
// File names

TEST_F(ComponentTest, FileNamesAreAppendedInDropOrder)
{
    data.Add(Entry(CF_HDROP, platform::DropFilesBytes({"/home/u/a.txt", "/tmp/\xD6\xD0.png", "/b c"})));
    // Lines already in the list stay in front, so a caller wanting only the dropped names has to
    // pass an empty list.
    TStrings list = {"line 1", "line 2"};
    EXPECT_TRUE(modd.GetDropData(&data, dtFiles, &list));
    EXPECT_EQ(list, (TStrings{"line 1", "line 2", "/home/u/a.txt", "/tmp/\xD6\xD0.png", "/b c"}));
}

TEST_F(ComponentTest, FileNamesComeWholeWhateverTheirLength)
{
    const std::string longName = "/" + std::string(400, 'n');
    // One slash and PATH_MAX_BYTES - 2 letters make PATH_MAX_BYTES - 1 bytes, the longest name
    // that fits a buffer of that size with its NUL.
    const std::string longest = "/" + std::string(PATH_MAX_BYTES - 2, 'm');
    const std::string tooLong = "/" + std::string(PATH_MAX_BYTES + 10, 'x');
    // The short name stands between long ones, which shows that nothing of a longer neighbour is
    // left in it.
    data.Add(Entry(CF_HDROP, platform::DropFilesBytes({longName, "/short", longest, tooLong})));
    TStrings list;
    EXPECT_TRUE(modd.GetDropData(&data, dtFiles, &list));
    EXPECT_EQ(list, (TStrings{longName, "/short", longest, tooLong}));
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

struct HeaderCase {
    const char* name;
    int bitCount;
    std::uint32_t compression;
    // Counted from the start of the file, so it includes the 14 bytes of the file header.
    std::uint32_t pixelOffset;
};

class DibHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DibHeader, FileHeaderPointsPastAFullColourTableOrTheMasks)
{
    const HeaderCase& c = GetParam();
    // No colour table is supplied, so the DIB is 48 bytes and the file 62. The 8-bit row still
    // expects 1078: the offset is worked out from the header fields, and this test compares it
    // without loading the image.
    const std::string dib = Dib(1, 1, c.bitCount, c.compression, "", std::string(8, '\x7F'));
    const QByteArray file = BmpFileOfDIB(dib.data(), dib.size());
    ASSERT_EQ(static_cast<std::size_t>(file.size()), dib.size() + 14);
    const std::string bytes(file.constData(), file.size());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // A BMP file header holds the file size at byte 2, a reserved zero at 6 and the pixel offset
    // at 10; the DIB follows unchanged at 14.
    EXPECT_EQ(bytes.substr(2, 4), Le(static_cast<std::uint32_t>(dib.size() + 14), 4));
    EXPECT_EQ(bytes.substr(6, 4), Le(0, 4));
    EXPECT_EQ(bytes.substr(10, 4), Le(c.pixelOffset, 4));
    EXPECT_EQ(bytes.substr(14), dib);
}

// Each offset is 14 + 40 plus what stands between header and pixels. Eight bits add 256 colours of
// 4 bytes, giving 1078; four bits add 64 bytes, giving 118; one bit adds 8, giving 62. Bitfields
// add three 4-byte masks, giving 66, and the plain 24 and 32 bit forms add nothing.
INSTANTIATE_TEST_SUITE_P(Depths, DibHeader,
                         ::testing::Values(HeaderCase{"EightBit", 8, 0, 1078}, HeaderCase{"FourBit", 4, 0, 118},
                                           HeaderCase{"OneBit", 1, 0, 62}, HeaderCase{"TwentyFourBit", 24, 0, 54},
                                           HeaderCase{"ThirtyTwoBitRgb", 32, 0, 54},
                                           HeaderCase{"ThirtyTwoBitBitfields", 32, 3, 66},
                                           HeaderCase{"SixteenBitBitfields", 16, 3, 66}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DibHeaderShortBlock, ReadsNothingPastTheBlock)
{
    // Even the size field is cut off after three bytes, so the bit count lies beyond the block.
    const std::string stub("\x28\0\0", 3);
    const QByteArray file = BmpFileOfDIB(stub.data(), stub.size());
    EXPECT_EQ(file.size(), 17);
    // A bit count of 0 means a table of one colour, 2 to the power 0, which explains the last 4 in
    // the sum.
    EXPECT_EQ(std::string(file.constData() + 10, 4), Le(14 + 40 + 4, 4));  // bit count read as 0
}

TEST_F(ComponentTest, DibsLoadWithTheirPixels)
{
    // 2 x 1, 24 bits: blue then red, rows padded to 4 bytes.
    data.Add(Entry(CF_DIB, Dib(2, 1, 24, 0, "", Bytes("\xFF\0\0\0\0\xFF\0\0", 8))));
    TBitmap bitmap;
    ASSERT_TRUE(modd.GetDropData(&data, dtBitmap, &bitmap));
    ASSERT_EQ(bitmap.size(), QSize(2, 1));
    // A DIB stores blue first, so the bytes FF 00 00 are blue. The two zero bytes at the end fill
    // the row from 6 to 8.
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(255, 0, 0));
}

TEST_F(ComponentTest, EightBitDibTakesItsPixelsAfterAFullColourTable)
{
    // The header says 2 colours, but 256 are there: the pixels start after all of them.
    std::string table(1024, '\0');
    table.replace(0, 4, Bytes("\0\xFF\0\0", 4));  // 0: green
    table.replace(4, 4, Bytes("\0\0\xFF\0", 4));  // 1: red
    // The pixel is index 1, red. Taking the header's 2 at its word would put the pixels 8 bytes
    // into the table, where a zero stands, and the image would come out green.
    data.Add(Entry(CF_DIB, Dib(1, 1, 8, 0, table, Bytes("\x01\0\0\0", 4), 2)));
    TBitmap bitmap;
    ASSERT_TRUE(modd.GetDropData(&data, dtBitmap, &bitmap));
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(ComponentTest, BitmapListedBeforeDibGoesTheBitmapWayWithOrWithoutPalette)
{
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(Qt::red);
    data.Add(Entry(CF_BITMAP, [&](FakeEntry& e) {
        e.format.tymed = TYMED_GDI;
        e.image = red;
    }));
    data.Add(Entry(CF_DIB, Dib(1, 1, 24, 0, "", Bytes("\xFF\0\0\0", 4))));
    TBitmap bitmap;
    ASSERT_TRUE(modd.GetDropData(&data, dtBitmap, &bitmap));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
    // The palette is asked for although none is offered, and its absence does no harm. The blue
    // DIB is not fetched at all.
    EXPECT_EQ(data.fetched, (std::vector<CLIPFORMAT>{CF_BITMAP, CF_PALETTE}));

    QImage indexed(1, 1, QImage::Format_Indexed8);
    // The image's own single colour is black, so a blue pixel in the result can only have come
    // from the palette entry.
    indexed.setColorTable({qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    FakeDataObject withPalette;
    withPalette.Add(Entry(CF_BITMAP, [&](FakeEntry& e) {
        e.format.tymed = TYMED_GDI;
        e.image = indexed;
    }));
    withPalette.Add(Entry(CF_PALETTE, [](FakeEntry& e) {
        e.format.tymed = TYMED_GDI;
        e.palette = {qRgb(0, 0, 255)};
    }));
    ASSERT_TRUE(modd.GetDropData(&withPalette, dtBitmap, &bitmap));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 255));
    // This object is local to the test, so TearDown does not see it and its two media are counted
    // here.
    EXPECT_EQ(withPalette.mediaGiven, 2);
    EXPECT_EQ(withPalette.mediaReleased, 2);
}

TEST_F(ComponentTest, UnloadableBitmapStillAnswersTrue)
{
    data.Add(Entry(CF_DIB, "not a dib"));
    data.Add(Entry(CF_BITMAP, [](FakeEntry& e) { e.format.tymed = TYMED_GDI; }));
    TBitmap bitmap;
    // True means that a bitmap was offered, not that it could be loaded. A caller has to ask
    // isNull() before using the image.
    EXPECT_TRUE(modd.GetDropData(&data, dtBitmap, &bitmap));
    EXPECT_TRUE(bitmap.isNull());
}

// ---------------------------------------------------------------------------------------------
// The drop control

class DropControlTest : public ::testing::Test {
protected:
    // A registration left by a test must not outlive its widgets. The results are ignored, because
    // a test may have left neither widget registered.
    void TearDown() override
    {
        for (QWidget* w : {&a, &b})
            RevokeDragDrop(w);
    }
    QWidget form;
    QWidget a;
    QWidget b;
    MessageBoxRecorder boxes{IDNO};
};

TEST_F(DropControlTest, SettingRegistersAndClearingRevokesOnce)
{
    TMOleDragDrop modd(&form);
    TMOleDropTarget* target = modd.DropTarget();
    modd.SetDropControl(&a);
    EXPECT_EQ(modd.DropControl(), &a);
    // One reference belongs to the component and one to the registration, so the count tells how
    // many controls are registered.
    EXPECT_EQ(References(target), 2u) << "OLE holds the target while the control is registered";
    // Setting the same control again must not register it twice; the count stays at 2.
    modd.SetDropControl(&a);
    EXPECT_EQ(References(target), 2u);

    modd.SetDropControl(nullptr);
    EXPECT_EQ(References(target), 1u);
    modd.SetDropControl(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty()) << "the second clear revokes nothing";
    // Revoking by hand asks the platform itself, independently of what the component believes.
    EXPECT_EQ(RevokeDragDrop(&a), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(DropControlTest, ChangingControlsRegistersTheNewAndLeavesTheOldRegistered)
{
    TMOleDragDrop modd(&form);
    TMOleDropTarget* target = modd.DropTarget();
    modd.SetDropControl(&a);
    modd.SetDropControl(&b);
    // The component's own reference and one for each of the two controls.
    EXPECT_EQ(References(target), 3u);
    // Clearing revokes only the current control, b. The count falls to 2, and a has to be revoked
    // by hand.
    modd.SetDropControl(nullptr);
    EXPECT_EQ(References(target), 2u);
    EXPECT_EQ(RevokeDragDrop(&b), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RevokeDragDrop(&a), S_OK);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DropControlTest, FailedRevokeIsReportedAndTheControlClearedWhateverTheAnswer)
{
    TMOleDragDrop first(&form);
    TMOleDragDrop second(&form);
    first.SetDropControl(&a);
    second.SetDropControl(&a);  // already registered: refused silently
    EXPECT_TRUE(boxes.Boxes().empty());
    // Removes the only registration there was. The second component still stores the control, so
    // its own clear has nothing left to revoke and reports that.
    first.SetDropControl(nullptr);

    boxes.QueueAnswer(IDYES);
    second.SetDropControl(nullptr);
    EXPECT_EQ(second.DropControl(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const RecordedBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.caption, "HRCHECK: ");
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the message and leaves what follows the path open.
    EXPECT_EQ(box.text.rfind("'::RevokeDragDrop( FDropControl->Handle )': Trying to revoke a drop target that has "
                             "not been registered\r\n @ Common/window/MOleDragDropControl.cpp/",
                             0),
              0u)
        << box.text;
}

TEST_F(DropControlTest, AtDesignTimeTheControlIsOnlyStored)
{
    // Has to be set before the component is constructed: the constructor then creates no drop
    // target, and setting a control registers nothing.
    form.setProperty(TMOleDragDrop::DesigningProperty, true);
    TMOleDragDrop modd(&form);
    EXPECT_EQ(modd.DropTarget(), nullptr);
    modd.SetDropControl(&a);
    EXPECT_EQ(modd.DropControl(), &a);
    EXPECT_EQ(RevokeDragDrop(&a), DRAGDROP_E_NOTREGISTERED);
    modd.SetDropControl(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DropControlTest, NotificationClearsOnlyForTheRemovalOfTheControlOrTheOwner)
{
    TMOleDragDrop modd(&form);
    modd.SetDropControl(&a);
    // Neither call may clear the control: the first removes some other widget, the second inserts
    // the control instead of removing it.
    modd.Notification(&b, opRemove);
    modd.Notification(&a, opInsert);
    EXPECT_EQ(modd.DropControl(), &a);
    modd.Notification(&form, opRemove);
    EXPECT_EQ(modd.DropControl(), nullptr);
    // Only the component's own reference is left, so clearing through a notification has revoked
    // the registration too.
    EXPECT_EQ(References(modd.DropTarget()), 1u);
}

TEST(DropControlLifetime, DestroyingTheOwnerFirstRevokesQuietly)
{
    MessageBoxRecorder boxes(IDYES);
    QWidget outside;
    {
        // The panel and the component both belong to the form, so deleting the form destroys all
        // three in one go.
        auto* form = new QWidget;
        auto* panel = new QWidget(form);
        auto* modd = new TMOleDragDrop(form);
        modd->SetDropControl(panel);
        modd->Loaded();
        delete form;
    }
    {
        auto* owner = new QObject;
        auto* modd = new TMOleDragDrop(owner);
        // Here the control outlives the owner, so its registration will not vanish with the
        // widget; the component has to revoke it as it goes.
        modd->SetDropControl(&outside);
        modd->Loaded();
        delete owner;
    }
    EXPECT_EQ(RevokeDragDrop(&outside), DRAGDROP_E_NOTREGISTERED);
    // A second or a failed revoke would have left a box here.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(DropControlLifetime, ControlDestroyedBeforeTheComponentIsForgotten)
{
    MessageBoxRecorder boxes(IDYES);
    QObject owner;
    TMOleDragDrop modd(&owner);
    auto* control = new QWidget;
    modd.SetDropControl(control);
    delete control;
    // The component must not be left with a pointer to the deleted widget. The count of 1 below
    // shows that the registration is gone as well.
    EXPECT_EQ(modd.DropControl(), nullptr);
    EXPECT_EQ(References(modd.DropTarget()), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
