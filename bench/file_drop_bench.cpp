// Dropped files against `cp` of the same files: 1,000 and 10,000 small files dragged from a file
// manager (URI list and its text rendering, read through the drop component, then saved), the
// saving function alone on 1,000 files, on the same as one folder (against `cp -r`), on a 1 GiB
// file and on a 2 GiB sparse file (time and allocated blocks), and `dropbasket drop` on 10,000.
// Prints times and ratios.
//
// file_drop_bench [--binary PATH] [--dir FOLDER]
//   --binary  the dropbasket executable for the command-line row (default $DROPBASKET_BINARY;
//             without one that row is skipped)
//   --dir     where the test files go (default the system's temporary folder)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Timing.h"
#include "Common/MOleDragDrop.h"
#include "app/saving/DropSaver.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/x11/MimeDataObject.h"
#include "platform/winapi/ShellDrop.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SmallFiles(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const fs::path f = folder / ("small file " + std::to_string(i) + ".dat");
        std::ofstream(f, std::ios::binary) << std::string(2048 + i % 1024, static_cast<char>('a' + i % 26));
        files.push_back(f.string());
    }
    return files;
}

// A 2 GiB file that is mostly holes: a MiB of data at its start, at each quarter and at its end.
std::string SparseFile(const fs::path& file)
{
    constexpr off_t kSize = off_t{2} << 30, kMiB = off_t{1} << 20;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string data(kMiB, 's');
    for (const off_t at : {off_t{0}, kSize / 4, kSize / 2, 3 * kSize / 4, kSize - kMiB})
        if (::pwrite(fd, data.data(), data.size(), at) != kMiB)
            std::perror("pwrite");
    ::close(fd);
    return file.string();
}

// A 1 GiB file of bytes that no file system compresses away or keeps as holes.
std::string BigFile(const fs::path& file)
{
    std::ofstream stream(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int mib = 0; mib < 1024; ++mib) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u + static_cast<unsigned>(mib) * 40503u) >> 13);
        stream.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return file.string();
}

double AllocatedMiB(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return static_cast<double>(st.st_blocks) * 512 / (1 << 20);
}

// A drag as pcmanfm offers it: the URI list, and the same list as text.
void FileManagerDrag(QMimeData& drag, const std::vector<std::string>& files)
{
    QByteArray list;
    for (const std::string& file : files)
        list += QUrl::fromLocalFile(QString::fromStdString(file)).toEncoded() + "\r\n";
    drag.setData(QStringLiteral("text/uri-list"), list);
    drag.setData(QStringLiteral("text/plain"), list);
}

std::size_t Entries(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

void Print(const char* name, double ours, double anchor, const char* anchorName)
{
    std::printf("%-44s %9.4f s   %-10s %9.4f s   ratio %6.2f\n", name, ours, anchorName, anchor, ours / anchor);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string binary = std::getenv("DROPBASKET_BINARY") ? std::getenv("DROPBASKET_BINARY") : "";
    fs::path dir = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--binary")
            binary = argv[i + 1];
        else if (arg == "--dir")
            dir = argv[i + 1];
    }
    const fs::path root = dir / ("file_drop_bench." + std::to_string(getpid()));
    const fs::path out = root / "out";
    const std::vector<std::string> thousand = SmallFiles(root / "in1000", 1000);
    const std::vector<std::string> tenThousand = SmallFiles(root / "in10000", 10000);

    TMOleDragDrop modd(nullptr);
    const TargetItem target{"", out.string(), 0, "TU"};
    bool complete = true;

    // The whole drop: the drag read as a data object, its types found, the files saved.
    auto dragDrop = [&](const std::vector<std::string>& files) {
        QMimeData drag;
        FileManagerDrag(drag, files);
        return BestSeconds(
            out,
            [&] {
                platform::MimeDataObject* data = platform::MimeDataObject::Create(drag);
                DWORD effect = DROPEFFECT_COPY;
                modd.DropTarget()->DragEnter(data, 0, POINTL{0, 0}, &effect);
                modd.DropTarget()->DragLeave();
                SaveDrop(data, modd.DropTypes(), modd, target);
                data->Release();
            },
            {{}, [&] { complete = complete && Entries(out) == files.size(); }});
    };
    const double drop1000 = dragDrop(thousand);
    const double drop10000 = dragDrop(tenThousand);
    Print("drag of 10,000 files against 1,000", drop10000, drop1000, "1,000");

    auto cp = [&](const std::vector<std::string>& files) {
        const std::vector<std::string> args = CpCommand(files, out);
        return BestSeconds(out, [&] { RunToEnd(args); });
    };
    const std::string hdrop = platform::DropFilesBytes(thousand);
    const double save1000 = BestSeconds(
        out,
        [&] {
            auto* data = new platform::BlockDataObject;
            data->Add(CF_HDROP, hdrop);
            SaveDrop(data, {dtFiles}, modd, target);
            data->Release();
        },
        {{}, [&] { complete = complete && Entries(out) == thousand.size(); }});
    const double cp1000 = cp(thousand);
    Print("saving function, 1,000 files", save1000, cp1000, "cp");

    // The same files as one dropped folder, which is looked at once it has its name.
    const std::string folderBlock = platform::DropFilesBytes({(root / "in1000").string()});
    const double saveFolder = BestSeconds(
        out,
        [&] {
            auto* data = new platform::BlockDataObject;
            data->Add(CF_HDROP, folderBlock);
            SaveDrop(data, {dtFiles}, modd, target);
            data->Release();
        },
        {{}, [&] { complete = complete && Entries(out / "in1000") == thousand.size(); }});
    const double cpFolder = BestSeconds(out, [&] { RunToEnd({"cp", "-r", (root / "in1000").string(), out.string()}); });
    Print("saving function, a folder of 1,000 files", saveFolder, cpFolder, "cp -r");

    // One big file, then one sparse file, each saved by the saving function and copied by cp.
    auto saveOne = [&](const std::string& file) {
        const std::string block = platform::DropFilesBytes({file});
        return BestSeconds(
            out,
            [&] {
                auto* data = new platform::BlockDataObject;
                data->Add(CF_HDROP, block);
                SaveDrop(data, {dtFiles}, modd, target);
                data->Release();
            },
            {{}, [&] { complete = complete && fs::file_size(out / fs::path(file).filename()) == fs::file_size(file); }});
    };
    const std::string big = BigFile(root / "big.dat");
    const double saveBig = saveOne(big);
    const double cpBig = cp({big});
    Print("saving function, 1 GiB file", saveBig, cpBig, "cp");
    fs::remove(big);

    const std::string sparse = SparseFile(root / "sparse.dat");
    const double saveSparse = saveOne(sparse);
    const double oursMiB = AllocatedMiB(out / "sparse.dat");
    const double cpSparse = cp({sparse});
    const double cpMiB = AllocatedMiB(out / "sparse.dat");
    Print("saving function, 2 GiB sparse file", saveSparse, cpSparse, "cp");
    std::printf("%-44s %9.1f MiB %-10s %9.1f MiB\n", "  allocated", oursMiB, "cp", cpMiB);

    double command10000 = 0, cp10000 = 1;
    if (!binary.empty()) {
        std::vector<std::string> args{binary, "drop", "--to", out.string()};
        args.insert(args.end(), tenThousand.begin(), tenThousand.end());
        int status = 0;
        command10000 = BestSeconds(
            out, [&] { status = RunToEnd(args); },
            {{}, [&] { complete = complete && status == 0 && Entries(out) == tenThousand.size(); }});
        cp10000 = cp(tenThousand);
        Print("command line, 10,000 files", command10000, cp10000, "cp");
        Print("cp itself, 10,000 files against 1,000", cp10000, cp1000, "1,000");
    }

    const double growth = drop10000 / drop1000;
    const double saveSpeed = cp1000 / save1000;
    const double commandSpeed = binary.empty() ? 1 : cp10000 / command10000;
    const double bigSpeed = cpBig / saveBig;
    const double sparseTime = saveSparse / cpSparse;
    const double sparseExtraMiB = oursMiB - cpMiB;
    std::printf("10,000 / 1,000 files: %.2f (target at most 12)\n", growth);
    std::printf("saving function speed against cp: %.2f (target at least 0.95)\n", saveSpeed);
    if (!binary.empty())
        std::printf("command line speed against cp: %.2f (target at least 0.90)\n", commandSpeed);
    std::printf("folder of 1,000 files speed against cp -r: %.2f\n", cpFolder / saveFolder);
    std::printf("1 GiB file speed against cp: %.2f (target at least 0.95)\n", bigSpeed);
    std::printf("2 GiB sparse file time against cp: %.2f (target at most 2), allocated beyond cp's copy: %.1f MiB "
                "(target at most 1)\n",
                sparseTime, sparseExtraMiB);
    std::printf("every file copied: %s\n", complete ? "yes" : "NO");
    fs::remove_all(root);
    return growth <= 12 && saveSpeed >= 0.95 && commandSpeed >= 0.9 && bigSpeed >= 0.95 && sparseTime <= 2 &&
                   sparseExtraMiB <= 1 && complete
               ? 0
               : 1;
}
