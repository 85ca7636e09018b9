// Runs under its own Xvfb server: the source is an X client of its own in a thread, offering
// direct save on a window of its own and answering the basket's requests as told.
#include "app/gathering/DirectSave.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <numeric>
#include <thread>

#include "app/saving/CopyControl.h"
#include "platform/x11/FileUri.h"
#include "platform/x11/InternAtoms.h"
#include "platform/x11/SelectionNotify.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"
#include "support/XcbEvents.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

enum class Behaviour {
    WriteThenS, AnswerF, WriteThenE, AnswerE, Refuse, Silent, SThenWriteLate, SNeverWrite,
    SThenSecondAfterFirstMoved, SThenFillFolderSlowly, AnswerFInPieces, SThenPauseHoldingFolder,
    SThenPauseHoldingFile, WriteNeverAnswer, WriteSThenSwapStaging, WriteComputeWriteNeverAnswer, AnswerFTooBig,
    AnswerFInEndlessPieces, SThenWriteEndlessly, SThenHoldOpenWithoutWriting, SThenWriteSlowlyForLong
};

// Bytes too many for one property, so that a source hands them over in pieces (INCR); no two
// pieces alike, so a piece lost, doubled or out of order shows.
const std::string& ManyBytes()
{
    // Built once, on first use; the source's thread and the test's thread both read it, and the
    // language makes that first use safe between threads.
    static const std::string bytes = [] {
        std::string made(6 << 20, '\0');
        // The second term shifts the pattern every 65521 bytes. Piece 0 starts with value 0, and
        // piece 1, at byte 131072, with (917504 + 2) % 251 = 101, so swapping them would show.
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<char>((i * 7 + i / 65521) % 251);
        return made;
    }();
    return bytes;
}
// The 6291456 bytes make exactly 48 pieces of 131072, followed by the empty one that ends the
// transfer.
constexpr std::size_t kPiece = 128 << 10;

void Append(const fs::path& file, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete and closed
    // before the source goes on. Append mode also creates a missing file.
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// A drag source that offers direct save of "m.txt" (or of name) and behaves as told when asked.
// It takes the path from the URI as its bytes, as archivers do.
class TestSource {
public:
    // swapTo: the folder a swapped staging folder's name is made to point at.
    explicit TestSource(Behaviour behaviour, fs::path swapTo = {}, const std::string& name = "m.txt")
        : behaviour_(behaviour), swapTo_(std::move(swapTo)), c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        directSave_ = platform::InternAtom(c_, "XdndDirectSave0");
        octets_ = platform::InternAtom(c_, "application/octet-stream");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, directSave_, platform::InternAtom(c_, "text/plain"), 8,
                            static_cast<std::uint32_t>(name.size()), name.data());
        static constexpr char kClass[] = "dsource\0DSource";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass,
                            kClass);
        if (behaviour_ == Behaviour::WriteComputeWriteNeverAnswer) {
            const auto pid = static_cast<std::uint32_t>(::getpid());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, platform::InternAtom(c_, "_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        xcb_set_selection_owner(c_, window_, platform::InternAtom(c_, "XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(c_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TestSource()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }

    platform::XdndSource Source() const { return {window_, XCB_CURRENT_TIME}; }

private:
    void Serve()
    {
        ServeSelectionSource(
            c_, stop_, [this](const xcb_selection_request_event_t& request) { Answer(request); },
            [this](const xcb_property_notify_event_t& change) { GiveNextPiece(change); });
    }

    void Answer(const xcb_selection_request_event_t& request)
    {
        if (behaviour_ == Behaviour::Silent)
            return;
        std::string reply;
        fs::path file;
        if (request.target == directSave_) {
            auto* value = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, directSave_, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
            const std::string uri(static_cast<const char*>(xcb_get_property_value(value)),
                                  static_cast<std::size_t>(xcb_get_property_value_length(value)));
            std::free(value);
            file = platform::LocalFilePath(uri).value_or("/nonexistent/not-a-file-uri");
            switch (behaviour_) {
            case Behaviour::WriteThenS: Append(file, "saved by S"); reply = "S"; break;
            case Behaviour::AnswerF:
            case Behaviour::AnswerFInPieces:
            case Behaviour::AnswerFInEndlessPieces:
            case Behaviour::AnswerFTooBig: reply = "F"; break;
            case Behaviour::WriteThenE: Append(file, "written, yet E"); reply = "E"; break;
            case Behaviour::WriteNeverAnswer: Append(file, "written, no answer"); return;
            case Behaviour::WriteComputeWriteNeverAnswer: {
                // As an archiver unpacking in its own process, reading through a big member
                // outside the folder between the folder's two files, and never answering.
                const fs::path folder = file.parent_path() / "dir";
                fs::create_directory(folder);
                Append(folder / "a.txt", "a");
                std::atomic<std::uint64_t> sum{0};
                for (const auto until = std::chrono::steady_clock::now() + 900ms; std::chrono::steady_clock::now() < until;)
                    for (int i = 0; i < 100000; ++i)
                        sum.fetch_add(static_cast<std::uint64_t>(i), std::memory_order_relaxed);
                Append(folder / "b.txt", "b");
                return;
            }
            case Behaviour::WriteSThenSwapStaging: Append(file, "saved by S"); reply = "S"; break;
            case Behaviour::AnswerE: reply = "E"; break;
            default: reply = "S"; break;
            }
        } else if (request.target == octets_ &&
                   (behaviour_ == Behaviour::AnswerFInPieces || behaviour_ == Behaviour::AnswerFInEndlessPieces)) {
            // Each deletion of the property by the requestor asks for the next piece.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<std::uint32_t>(ManyBytes().size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                platform::InternAtom(c_, "INCR"), 32, 1, &size);
            pieces_ = {request.requestor, request.property, 0, true};
            platform::NotifySelection(c_, request, request.property);
            return;
        } else if (request.target == octets_ && behaviour_ == Behaviour::AnswerFTooBig) {
            // One property past the limit, appended in requests the server takes.
            const std::string block(4 << 20, 'b');
            for (std::uint32_t given = 0; given <= platform::kMaxDirectSaveBytes; given += block.size())
                xcb_change_property(c_, given ? XCB_PROP_MODE_APPEND : XCB_PROP_MODE_REPLACE, request.requestor,
                                    request.property, octets_, 8, block.size(), block.data());
            platform::NotifySelection(c_, request, request.property);
            return;
        } else if (request.target == octets_) {
            reply = "fetched bytes";
        }
        xcb_atom_t property = request.property;
        if (behaviour_ == Behaviour::Refuse || reply.empty())
            property = XCB_NONE;
        else
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                reply.size(), reply.data());
        platform::NotifySelection(c_, request, property);
        if (behaviour_ == Behaviour::SThenWriteLate) {
            // As an archiver extracting after the drop: later, and in pieces with the file held
            // open, pausing longer than the settled time but shorter than the quiet time.
            std::this_thread::sleep_for(400ms);
            std::ofstream out(file, std::ios::binary);
            out << "first half, " << std::flush;
            std::this_thread::sleep_for(200ms);
            out << "second half";
        }
        if (behaviour_ == Behaviour::SThenPauseHoldingFile) {
            // A writer that pauses far longer than any quiet time while it holds the file open.
            std::ofstream out(file, std::ios::binary);
            out << "first half, " << std::flush;
            std::this_thread::sleep_for(900ms);
            out << "second half";
        }
        if (behaviour_ == Behaviour::SThenWriteEndlessly) {
            // A writer that never ends (up to a cap, so a drop that never stops it does not fill the disk).
            std::ofstream out(file, std::ios::binary);
            const std::string block(64 << 10, 'w');
            for (int i = 0; i < 4096 && !stop_; ++i) {
                out << block << std::flush;
                std::this_thread::sleep_for(1ms);
            }
        }
        if (behaviour_ == Behaviour::SThenHoldOpenWithoutWriting) {
            std::ofstream out(file, std::ios::binary);
            out << "first half, " << std::flush;
            while (!stop_)
                std::this_thread::sleep_for(5ms);
        }
        if (behaviour_ == Behaviour::SThenWriteSlowlyForLong) {
            // As a big member: written for longer than any bound on time, never pausing long.
            std::ofstream out(file, std::ios::binary);
            for (int i = 0; i < 30; ++i) {
                out << 'x' << std::flush;
                std::this_thread::sleep_for(50ms);
            }
        }
        if (behaviour_ == Behaviour::SThenPauseHoldingFolder) {
            // As tar extracting a folder's members relative to a descriptor of the folder it was
            // told, skipping a big member between them: nothing is open for writing meanwhile.
            const int folderFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::mkdirat(folderFd, "dir", 0755);
            Append(file.parent_path() / "dir" / "a.txt", "a");
            std::this_thread::sleep_for(900ms);
            fs::create_directories(file.parent_path() / "dir");
            Append(file.parent_path() / "dir" / "b.txt", "b");
            ::close(folderFd);
        }
        if (behaviour_ == Behaviour::WriteSThenSwapStaging) {
            // Someone able to write the target folder swaps the staging folder for a link.
            const fs::path staging = file.parent_path();
            fs::rename(staging, staging.parent_path() / "away");
            fs::create_directory_symlink(swapTo_, staging);
        }
        if (behaviour_ == Behaviour::SThenSecondAfterFirstMoved) {
            // A second member, written only once the first has left the staging folder.
            Append(file, "first");
            for (int i = 0; i < 1500 && fs::exists(file); ++i)
                std::this_thread::sleep_for(2ms);
            Append(file.parent_path() / "n.txt", "second");
        }
        if (behaviour_ == Behaviour::SThenFillFolderSlowly) {
            // Each file closed, with a pause between them far longer than a file needs to settle.
            const fs::path folder = file.parent_path() / "dir";
            fs::create_directory(folder);
            Append(folder / "a.txt", "a");
            std::this_thread::sleep_for(150ms);
            Append(folder / "b.txt", "b");
        }
    }

    // The next piece once the last was taken, and a piece of nothing after the last one.
    void GiveNextPiece(const xcb_property_notify_event_t& change)
    {
        if (!pieces_.giving || change.state != XCB_PROPERTY_DELETE || change.window != pieces_.requestor ||
            change.atom != pieces_.property)
            return;
        if (behaviour_ == Behaviour::AnswerFInEndlessPieces) {
            // Pieces as long as they are taken.
            static const std::string piece(4 << 20, 'p');
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pieces_.requestor, pieces_.property, octets_, 8,
                                static_cast<std::uint32_t>(piece.size()), piece.data());
            xcb_flush(c_);
            return;
        }
        const std::size_t size = std::min(kPiece, ManyBytes().size() - pieces_.given);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pieces_.requestor, pieces_.property, octets_, 8,
                            static_cast<std::uint32_t>(size), ManyBytes().data() + pieces_.given);
        xcb_flush(c_);
        pieces_.given += size;
        pieces_.giving = size > 0;
    }

    struct Pieces {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0;
        // Bytes handed over so far, which is also the offset of the next piece in ManyBytes().
        std::size_t given = 0;
        bool giving = false;
    };

    Behaviour behaviour_;
    fs::path swapTo_;
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_atom_t directSave_ = 0, octets_ = 0;
    Pieces pieces_;
    // Set by the test's thread and read by Serve() on the other, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Cancels when told, and keeps what the progress heard (read once the save has ended).
class TestControl final : public CopyControl {
public:
    bool Cancelled() const override { return cancelled; }
    void Copied(std::uint64_t bytes) override { copied.push_back(bytes); }
    void FileEnded() override { ++filesEnded; }
    // Atomic because a test may set it from another thread while the save is reading it; the two
    // records below are left to the saving thread until it ends.
    std::atomic<bool> cancelled{false};
    std::vector<std::uint64_t> copied;
    int filesEnded = 0;
};

struct Result {
    bool saved = false;
    std::vector<std::string> written;
    std::map<std::string, std::string> bytesWhenSaved;  // of the files written, as they were told
    std::vector<std::string> notSaved;
    std::vector<std::string> why;  // beside each of notSaved
};

// A source that answers is never waited for as long as this: a drop of it that ends has ended
// on the answer and the folder, not on the answer time.
const DirectSaveTimes kShort{.answer = 2000ms, .firstEntry = 1000ms, .quiet = 300ms, .settled = 50ms};
const DirectSaveTimes kAnswerNeverTimesOut{.answer = 600s, .firstEntry = 1000ms, .quiet = 300ms, .settled = 50ms};

// Far more than any drop here needs; one still running then has hung.
constexpr auto kHung = 30s;

// Saves a drop begun here, as in the drop event, on a thread of its own while this thread
// answers the X and D-Bus events; then the drop is let go of. A drop that does not end on its
// own (the test did not cancel it) fails the test and is cancelled.
Result Save(std::unique_ptr<SourceWrittenDrop> drop, TestControl* control = nullptr, std::string* staging = nullptr,
            const std::function<void(SourceWrittenDrop&)>& meanwhile = {})
{
    if (staging)
        *staging = drop->StagingPath();
    Result result;
    TestControl none;
    TestControl& used = control ? *control : none;
    auto saving = std::async(std::launch::async, [&] {
        ScopedCopyControl installed(used);
        return drop->Save(
            [&](const std::string& p) {
                result.written.push_back(p);
                if (fs::is_regular_file(p))
                    result.bytesWhenSaved[p] = ReadFileBytes(p);
            },
                          [&](const std::string& p, const std::string& why) {
                              result.notSaved.push_back(p);
                              result.why.push_back(why);
                          });
    });
    std::thread other;
    if (meanwhile)
        other = std::thread([&] { meanwhile(*drop); });
    const auto hung = std::chrono::steady_clock::now() + kHung;
    while (saving.wait_for(10ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (!used.cancelled && std::chrono::steady_clock::now() > hung) {
            ADD_FAILURE() << "the drop did not end on its own";
            used.cancelled = true;
        }
    }
    result.saved = saving.get();
    if (other.joinable())
        other.join();
    drop.reset();
    return result;
}

Result Drop(const TestSource& source, bool offersBytes, const fs::path& target, TestControl* control = nullptr,
            std::string* staging = nullptr, DirectSaveTimes times = kShort)
{
    return Save(std::make_unique<SourceWrittenDrop>(source.Source(), offersBytes, target.string(), times), control,
                staging);
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. Sorting is by byte value, which puts "m(1).txt"
    // before "m.txt".
    std::sort(names.begin(), names.end());
    return names;
}

struct AnswerCase {
    const char* name;
    Behaviour behaviour;
    bool offersBytes;
    const char* bytes;  // what m.txt holds in the target; nullptr: nothing saved
    DirectSaveTimes times = kAnswerNeverTimesOut;
};

class DirectSaveAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DirectSaveAnswers, TheFolderDecidesNotTheAnswer)
{
    TempFolder target;
    TestSource source(GetParam().behaviour);
    const Result result = Drop(source, GetParam().offersBytes, target.Path(), nullptr, nullptr, GetParam().times);
    if (GetParam().bytes) {
        EXPECT_TRUE(result.saved);
        EXPECT_EQ(result.written, std::vector<std::string>{(target.Path() / "m.txt").string()});
        EXPECT_TRUE(result.notSaved.empty());
        EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"m.txt"});
        EXPECT_EQ(ReadFileBytes(target.Path() / "m.txt"), GetParam().bytes);
        EXPECT_EQ(result.bytesWhenSaved.at((target.Path() / "m.txt").string()), GetParam().bytes) << "moved out unfinished";
    } else {
        EXPECT_FALSE(result.saved);
        EXPECT_TRUE(result.written.empty());
        EXPECT_EQ(result.notSaved, std::vector<std::string>{"m.txt"});  // told in the box
        EXPECT_TRUE(Names(target.Path()).empty());  // no staging folder left
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DirectSaveAnswers,
    ::testing::Values(AnswerCase{"WritesThenS", Behaviour::WriteThenS, false, "saved by S"},
                      AnswerCase{"F", Behaviour::AnswerF, true, "fetched bytes"},
                      AnswerCase{"FWithoutBytes", Behaviour::AnswerF, false, nullptr},
                      // What the source wrote before its error is not known to be whole.
                      AnswerCase{"EYetWrote", Behaviour::WriteThenE, false, nullptr},
                      AnswerCase{"E", Behaviour::AnswerE, false, nullptr},
                      AnswerCase{"Refused", Behaviour::Refuse, false, nullptr},
                      AnswerCase{"NoAnswer", Behaviour::Silent, false, nullptr, kShort},
                      // Ends on the quiet after its last write, however long an answer may take.
                      AnswerCase{"WritesButNeverAnswers", Behaviour::WriteNeverAnswer, false, "written, no answer"},
                      AnswerCase{"SThenWritesLateInPieces", Behaviour::SThenWriteLate, false, "first half, second half"},
                      AnswerCase{"SThenPausesHoldingTheFileOpen", Behaviour::SThenPauseHoldingFile, false,
                                 "first half, second half"},
                      AnswerCase{"SButNeverWrites", Behaviour::SNeverWrite, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectSave, ANameTakenInTheTargetIsKeptAndTheDropTakesTheNextName)
{
    TempFolder target;
    WriteFileBytes(target.Path() / "m.txt", "mine");
    TestSource source(Behaviour::WriteThenS);
    const Result result = Drop(source, false, target.Path());
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(ReadFileBytes(target.Path() / "m.txt"), "mine");
    EXPECT_EQ(ReadFileBytes(target.Path() / "m(1).txt"), "saved by S");
    EXPECT_EQ(Names(target.Path()), (std::vector<std::string>{"m(1).txt", "m.txt"}));
}

// Times that leave a slow test machine room: the folder settles well after a file does.
const DirectSaveTimes kRoomy{.answer = 5000ms, .firstEntry = 1000ms, .quiet = 1000ms, .settled = 400ms};

TEST(DirectSave, AMemberThatComesAfterTheFirstWasMovedOutStillLands)
{
    TempFolder target;
    TestSource source(Behaviour::SThenSecondAfterFirstMoved);
    // The source looks for the move every 2 ms, so with 400 ms to settle the second file has good
    // time to appear before the folder counts as finished.
    const Result result = Drop(source, false, target.Path(), nullptr, nullptr, kRoomy);
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.notSaved.empty());
    EXPECT_EQ(Names(target.Path()), (std::vector<std::string>{"m.txt", "n.txt"}));
    EXPECT_EQ(ReadFileBytes(target.Path() / "m.txt"), "first");
    EXPECT_EQ(ReadFileBytes(target.Path() / "n.txt"), "second");
}

TEST(DirectSave, AFolderBeingFilledIsMovedOutOnlyWhenWhole)
{
    TempFolder target;
    TestSource source(Behaviour::SThenFillFolderSlowly);
    const Result result = Drop(source, false, target.Path(), nullptr, nullptr, kRoomy);
    EXPECT_TRUE(result.saved);
    // The folder is told as one entry; the files in it are not listed separately.
    EXPECT_EQ(result.written, std::vector<std::string>{(target.Path() / "dir").string()});
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"dir"});
    EXPECT_EQ(Names(target.Path() / "dir"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(DirectSave, TheProgressHearsOfTheBytesAsTheyAppearAndOfEachFileMovedOut)
{
    TempFolder target;
    TestSource source(Behaviour::SThenWriteLate);
    TestControl control;
    const Result result = Drop(source, false, target.Path(), &control);
    EXPECT_TRUE(result.saved);
    // Told while the source still held the file open, half written: before the whole was in.
    ASSERT_FALSE(control.copied.empty());
    EXPECT_LT(control.copied.front(), 23u);
    EXPECT_EQ(std::accumulate(control.copied.begin(), control.copied.end(), std::uint64_t{0}), 23u);
    EXPECT_EQ(control.filesEnded, 1);
}

TEST(DirectSave, AFolderWhoseMembersComeWithPausesArrivesWhole)
{
    TempFolder target;
    TestSource source(Behaviour::SThenPauseHoldingFolder);
    const Result result = Drop(source, false, target.Path(), nullptr, nullptr, kAnswerNeverTimesOut);
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.notSaved.empty());
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"dir"});
    EXPECT_EQ(Names(target.Path() / "dir"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(DirectSave, AFolderFromASourceThatNeverAnswersArrivesWholeThoughItPausesToCompute)
{
    TempFolder target;
    TestSource source(Behaviour::WriteComputeWriteNeverAnswer);
    const Result result = Drop(source, false, target.Path(), nullptr, nullptr, kAnswerNeverTimesOut);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"dir"});
    EXPECT_EQ(Names(target.Path() / "dir"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(DirectSave, AFileHeldOpenInATargetReachedThroughALinkIsMovedOutWhole)
{
    TempFolder place;
    fs::create_directory(place.Path() / "real");
    fs::create_directory_symlink(place.Path() / "real", place.Path() / "link");
    TestSource source(Behaviour::SThenWriteLate);
    const Result result = Drop(source, false, place.Path() / "link", nullptr, nullptr, kAnswerNeverTimesOut);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(Names(place.Path() / "real"), std::vector<std::string>{"m.txt"});
    EXPECT_EQ(result.bytesWhenSaved.at((place.Path() / "link" / "m.txt").string()), "first half, second half")
        << "moved out unfinished";
}

TEST(DirectSave, AStagingFolderSwappedForALinkMovesNothingOfTheLinkedFolder)
{
    TempFolder target, other;
    WriteFileBytes(other.Path() / "notes.txt", "notes");
    WriteFileBytes(other.Path() / "secret.txt", "secret");
    TestSource source(Behaviour::WriteSThenSwapStaging, other.Path());
    std::string staging;
    Drop(source, false, target.Path(), nullptr, &staging, kAnswerNeverTimesOut);
    EXPECT_EQ(Names(other.Path()), (std::vector<std::string>{"notes.txt", "secret.txt"}));
    EXPECT_FALSE(fs::exists(target.Path() / "notes.txt"));
    EXPECT_FALSE(fs::exists(target.Path() / "secret.txt"));
    // What the source wrote went with the folder it wrote into, and came from there.
    EXPECT_EQ(ReadFileBytes(target.Path() / "m.txt"), "saved by S");
    EXPECT_TRUE(fs::is_symlink(staging));
}

TEST(DirectSave, AnFAnswerGivenInPiecesIsSavedWhole)
{
    TempFolder target;
    TestSource source(Behaviour::AnswerFInPieces);
    const Result result = Drop(source, true, target.Path(), nullptr, nullptr, kRoomy);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"m.txt"});
    // Compared inside EXPECT_TRUE so that a failure does not print both 6 MiB strings.
    EXPECT_TRUE(ReadFileBytes(target.Path() / "m.txt") == ManyBytes()) << "the bytes differ";
}

TEST(DirectSave, CancelEndsTheWaitAtOnceTellingNothingAndLeavingNothing)
{
    TempFolder target;
    TestSource source(Behaviour::Silent);
    TestControl control;
    std::atomic<bool> ended{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(300ms);
        control.cancelled = true;
        // Far less than the answer time: the wait ended on the cancel.
        for (auto until = std::chrono::steady_clock::now() + kHung; !ended && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(ended) << "the cancel did not end the wait";
    });
    std::string staging;
    const Result result = Drop(source, false, target.Path(), &control, &staging, kAnswerNeverTimesOut);
    ended = true;
    canceller.join();
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.notSaved.empty());
    EXPECT_FALSE(staging.empty());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(Names(target.Path()).empty());
}

TEST(DirectSave, BytesPastTheLimitAreRefusedWithAMessage)
{
    for (const Behaviour behaviour : {Behaviour::AnswerFTooBig, Behaviour::AnswerFInEndlessPieces}) {
        SCOPED_TRACE(behaviour == Behaviour::AnswerFTooBig ? "at once" : "in pieces");
        TempFolder target;
        TestSource source(behaviour);
        const Result result = Drop(source, true, target.Path());
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.notSaved, std::vector<std::string>{"m.txt"});
        EXPECT_EQ(result.why, std::vector<std::string>{"the program handed over more than 64 MiB"});
        EXPECT_TRUE(Names(target.Path()).empty());
    }
}

struct BoundCase {
    const char* name;
    Behaviour behaviour;
    SourceWriteLimits limits;
    const char* why;  // how the message goes on after the program's name
};

class DirectSaveBounds : public ::testing::TestWithParam<BoundCase> {};

// Cancelled with one message naming the program (its window's class) and the bound; nothing of
// the drop lands, and its staging folder goes.
TEST_P(DirectSaveBounds, ASourcePastItsBoundIsCancelledWithAMessageNamingIt)
{
    TempFolder target;
    TestSource source(GetParam().behaviour);
    std::string staging;
    const Result result = Save(std::make_unique<SourceWrittenDrop>(source.Source(), false, target.Path().string(),
                                                                   kAnswerNeverTimesOut, GetParam().limits),
                               nullptr, &staging);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.written.empty());
    EXPECT_EQ(result.notSaved, std::vector<std::string>{"m.txt"});
    ASSERT_EQ(result.why.size(), 1u);
    EXPECT_EQ(result.why[0].rfind(std::string("DSource ") + GetParam().why, 0), 0u) << result.why[0];
    EXPECT_FALSE(staging.empty());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(Names(target.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DirectSaveBounds,
    ::testing::Values(BoundCase{"WritesPastTheSizeLimit", Behaviour::SThenWriteEndlessly,
                                SourceWriteLimits{.maxBytes = 1 << 20}, "wrote more than 1.0 MB"},
                      // More than any disk here has free: the first bytes already pass it.
                      BoundCase{"LeavesLessThanTheReserveFree", Behaviour::SThenWriteEndlessly,
                                SourceWriteLimits{.freeReserve = 1ull << 62}, "would leave less than"},
                      BoundCase{"HoldsAFileOpenWithoutWriting", Behaviour::SThenHoldOpenWithoutWriting,
                                SourceWriteLimits{.stalled = 700ms}, "kept the drop waiting for 0.7 s without writing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The time counts from the last write, not from the drop: a member written for longer lands whole.
TEST(DirectSave, ASourceWritingForLongerThanTheStallTimeIsNotCancelled)
{
    TempFolder target;
    TestSource source(Behaviour::SThenWriteSlowlyForLong);
    const Result result = Save(std::make_unique<SourceWrittenDrop>(source.Source(), false, target.Path().string(),
                                                                   kAnswerNeverTimesOut, SourceWriteLimits{.stalled = 700ms}));
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.notSaved.empty());
    EXPECT_EQ(ReadFileBytes(target.Path() / "m.txt"), std::string(30, 'x'));
}

// A source that never replies leaves no request behind once its drop has gone.
TEST(DirectSave, RequestsNeverAnsweredAreForgottenWithTheirDrop)
{
    TempFolder target;
    {
        TestSource silent(Behaviour::Silent);
        Drop(silent, true, target.Path());
    }
    TestSource answering(Behaviour::WriteThenS);
    EXPECT_TRUE(Drop(answering, false, target.Path()).saved);
    EXPECT_EQ(platform::PendingDirectSaveRequests(), 0u);
}

// Named as a copy would be: the extension kept, cut only where the file system needs it.
TEST(DirectSave, TheSourcesNameIsKeptAsAFileName)
{
    const std::string longBase(300, 'x');
    const struct {
        std::string suggested, saved;
    } cases[] = {
        {"Quarterly report for the board, final version.pdf", "Quarterly report for the board, final version.pdf"},
        {longBase + ".pdf", std::string(251, 'x') + ".pdf"},
        {"sub/inner.txt", "inner.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested.substr(0, 60));
        TempFolder target;
        TestSource source(Behaviour::WriteThenS, {}, c.suggested);
        const Result result = Drop(source, false, target.Path());
        EXPECT_TRUE(result.saved);
        EXPECT_EQ(Names(target.Path()), std::vector<std::string>{c.saved});
    }
}

// The source is told the folder's own bytes, so it writes where the basket watches.
TEST(DirectSave, ATargetFolderNamedInNoCharacterSetIsReachedByItsBytes)
{
    TempFolder root;
    const fs::path target = root.Path() / "caf\xe9";
    fs::create_directory(target);
    TestSource source(Behaviour::WriteThenS);
    const Result result = Drop(source, false, target);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(Names(target), std::vector<std::string>{"m.txt"});
    EXPECT_EQ(ReadFileBytes(target / "m.txt"), "saved by S");
}

TEST(DirectSave, TheSourceToldDoneFromAnotherThreadEndsTheWaitWithItsError)
{
    TempFolder target;
    TestSource source(Behaviour::Silent);
    const Result result = Save(
        std::make_unique<SourceWrittenDrop>(source.Source(), false, target.Path().string(), kAnswerNeverTimesOut), nullptr,
        nullptr, [](SourceWrittenDrop& drop) {
            std::this_thread::sleep_for(200ms);
            drop.SourceDone("the job failed");
        });
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.notSaved, std::vector<std::string>{"m.txt"});
    EXPECT_EQ(result.why, std::vector<std::string>{"the job failed"});
    EXPECT_TRUE(Names(target.Path()).empty());
}

TEST(DirectSave, AnUnwritableTargetIsToldNotWaitedFor)
{
    TempFolder target;
    const fs::path missing = target.Path() / "gone";
    TestSource source(Behaviour::Silent);
    const Result result = Drop(source, false, missing, nullptr, nullptr, kAnswerNeverTimesOut);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.notSaved.size(), 1u);
}

// KDE's Ark, standing in on a private session bus: extracts a file and a folder when called.
class ArkStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    using QObject::QObject;

public slots:
    void extractSelectedFilesTo(const QString& path)
    {
        const fs::path folder = path.toStdString();
        fs::create_directories(folder);  // as Ark makes a destination it is told
        WriteFileBytes(folder / "member.txt", "member bytes");
        fs::create_directory(folder / "dir");
        WriteFileBytes(folder / "dir" / "in.txt", "inner");
    }
};

// An Ark that takes the call and never answers it.
class SilentArkStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    using QObject::QObject;
    std::atomic<bool> called{false};

public slots:
    void extractSelectedFilesTo(const QString&)
    {
        setDelayedReply(true);
        called = true;
    }
};

// An Ark that takes the call, never answers it, and writes a member that never ends.
class RunawayArkStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    using QObject::QObject;
    void Stop()
    {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
    }

public slots:
    void extractSelectedFilesTo(const QString& path)
    {
        setDelayedReply(true);
        writer_ = std::thread([this, file = fs::path(path.toStdString()) / "big.bin"] {
            std::ofstream out(file, std::ios::binary);
            const std::string block(64 << 10, 'a');
            for (int i = 0; i < 4096 && !stop_; ++i) {
                out << block << std::flush;
                std::this_thread::sleep_for(1ms);
            }
        });
    }

private:
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

class ArkDrop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new PrivateSessionBus;
        const QByteArray address = bus_->Address();
        ASSERT_FALSE(address.isEmpty());
        QDBusConnection ark = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("ark"));
        ASSERT_TRUE(ark.registerService(QStringLiteral("org.kde.ark-4242")));
        ASSERT_TRUE(ark.registerObject(QStringLiteral("/DndExtract/1"), new ArkStandIn, QDBusConnection::ExportAllSlots));
        silent_ = new SilentArkStandIn;
        ASSERT_TRUE(ark.registerObject(QStringLiteral("/DndExtract/silent"), silent_, QDBusConnection::ExportAllSlots));
        runaway_ = new RunawayArkStandIn;
        ASSERT_TRUE(ark.registerObject(QStringLiteral("/DndExtract/runaway"), runaway_, QDBusConnection::ExportAllSlots));
    }
    static void TearDownTestSuite()
    {
        delete bus_;
    }

    static platform::SourceWrittenOffer Offer(const char* service, const char* path = "/DndExtract/1")
    {
        platform::SourceWrittenOffer offer;
        offer.kind = platform::SourceWrittenOffer::Kind::ArkExtract;
        offer.arkService = QString::fromLatin1(service);
        offer.arkPath = QString::fromLatin1(path);
        return offer;
    }

    static PrivateSessionBus* bus_;
    static SilentArkStandIn* silent_;
    static RunawayArkStandIn* runaway_;
};

PrivateSessionBus* ArkDrop::bus_ = nullptr;
SilentArkStandIn* ArkDrop::silent_ = nullptr;
RunawayArkStandIn* ArkDrop::runaway_ = nullptr;

// The bus would give up on it after 30 s; a cancel must not wait for that.
TEST_F(ArkDrop, ACancelEndsTheWaitForAnArkThatNeverAnswers)
{
    TempFolder target;
    TestControl control;
    std::thread canceller([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!silent_->called && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        control.cancelled = true;
    });
    std::string staging;
    const auto start = std::chrono::steady_clock::now();
    const Result result = Save(std::make_unique<SourceWrittenDrop>(Offer("org.kde.ark-4242", "/DndExtract/silent"),
                                                                   target.Path().string(), kShort),
                               &control, &staging);
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_TRUE(silent_->called);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.notSaved.empty());
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(Names(target.Path()).empty());
}

// Its call is let go of unanswered, long before the bus would give up on it.
TEST_F(ArkDrop, AnArkWritingPastTheSizeLimitIsCancelledWithAMessageNamingIt)
{
    TempFolder target;
    std::string staging;
    const auto start = std::chrono::steady_clock::now();
    const Result result =
        Save(std::make_unique<SourceWrittenDrop>(Offer("org.kde.ark-4242", "/DndExtract/runaway"), target.Path().string(),
                                                 kShort, SourceWriteLimits{.maxBytes = 1 << 20}),
             nullptr, &staging);
    const auto took = std::chrono::steady_clock::now() - start;
    runaway_->Stop();
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.notSaved, std::vector<std::string>{"org.kde.ark-4242"});
    EXPECT_EQ(result.why, std::vector<std::string>{"Ark wrote more than 1.0 MB, the limit for this drop; it was cancelled"});
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(Names(target.Path()).empty());
}

TEST_F(ArkDrop, ArkExtractsIntoTheStagingFolderAndTheMembersMoveOut)
{
    TempFolder target;
    WriteFileBytes(target.Path() / "member.txt", "mine");
    TestControl control;
    const Result result =
        Save(std::make_unique<SourceWrittenDrop>(Offer("org.kde.ark-4242"), target.Path().string(), kShort), &control);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.written.size(), 2u);
    // One for member.txt and one for dir/in.txt. The 2 in written is a different count: the
    // renamed file and the folder.
    EXPECT_EQ(control.filesEnded, 2) << "a file inside a folder moved out counts too";
    // The 12 bytes of "member bytes" and the 5 of "inner" make 17. Only the sum is checked, as the
    // reports may be split differently from run to run.
    EXPECT_EQ(std::accumulate(control.copied.begin(), control.copied.end(), std::uint64_t{0}), 17u);
    EXPECT_EQ(ReadFileBytes(target.Path() / "member.txt"), "mine");
    EXPECT_EQ(ReadFileBytes(target.Path() / "member(1).txt"), "member bytes");
    EXPECT_EQ(ReadFileBytes(target.Path() / "dir" / "in.txt"), "inner");
    EXPECT_EQ(Names(target.Path()), (std::vector<std::string>{"dir", "member(1).txt", "member.txt"}));
}

TEST_F(ArkDrop, ATargetNamedInNoCharacterSetIsRefusedNotSentMangled)
{
    TempFolder root;
    const fs::path target = root.Path() / "caf\xe9";
    fs::create_directory(target);
    const Result result = Save(std::make_unique<SourceWrittenDrop>(Offer("org.kde.ark-4242"), target.string(), kShort));
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.notSaved, std::vector<std::string>{"org.kde.ark-4242"});
    EXPECT_TRUE(Names(target).empty());
    EXPECT_EQ(Names(root.Path()).size(), 1u) << "Ark wrote nowhere else";
}

TEST_F(ArkDrop, AnArkThatIsGoneIsToldInTheBox)
{
    TempFolder target;
    const Result result = Save(std::make_unique<SourceWrittenDrop>(Offer("org.kde.ark-gone"), target.Path().string(), kShort));
    EXPECT_FALSE(result.saved);
    // The service name is reported where a direct save would give the file name, as no member was
    // extracted that could be named.
    EXPECT_EQ(result.notSaved, std::vector<std::string>{"org.kde.ark-gone"});
    EXPECT_TRUE(Names(target.Path()).empty());
}

}  // namespace

#include "DirectSave_test.moc"
