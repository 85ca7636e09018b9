#include "app/cli/clipboard/ReadClipboardCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/gathering/ClipboardReader.h"
#include "app/gathering/Paste.h"
#include "platform/posix/DisplayEnvironment.h"
#include "platform/winapi/ClipboardHandover.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"
#include "platform/x11/DraggedPicture.h"
#include "platform/x11/MimeDataObject.h"

namespace {

// Qt's X11 clipboard gives up on an owner after 5 s and answers as if nothing was offered; a
// read that took nearly that long is such a give-up, not an empty clipboard.
constexpr qint64 kGaveUpMs = 4500;

template <typename Read>
auto Timed(Read&& read)
{
    QElapsedTimer timer;
    timer.start();
    auto value = read();
    if (timer.elapsed() >= kGaveUpMs)
        std::_Exit(platform::kOwnerStalledExit);
    return value;
}

// The clipboard's data, each read timed.
class TimedClipboard final : public QMimeData {
public:
    explicit TimedClipboard(const QMimeData& clipboard) : clipboard_(clipboard) {}

    QStringList formats() const override
    {
        return Timed([&] { return clipboard_.formats(); });
    }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        return Timed([&] { return QVariant(clipboard_.data(format)); });
    }

private:
    const QMimeData& clipboard_;
};

// The file list's files for the saver: a picture this reader wrote goes with it, so it travels as
// its bytes; a portal's files are waited for here, within the saver's patience.
std::vector<platform::HandedOverFile> HandedOverFiles(platform::MimeDataObject& data, HDROP list)
{
    std::vector<std::string> paths = platform::DropFilePaths(list);
    if (data.PortalFiles())
        paths = data.PortalFiles()->Wait([] { return false; }).value_or(std::vector<std::string>{});
    std::vector<platform::HandedOverFile> files;
    for (const std::string& path : paths) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        if (!platform::HoldDraggedPicture(name)) {
            files.push_back({QByteArray::fromStdString(path), std::nullopt});
            continue;
        }
        QFile picture(name);
        if (picture.open(QIODevice::ReadOnly))
            files.push_back({QFile::encodeName(QFileInfo(name).fileName()), picture.readAll()});
        platform::RemoveDraggedPicture(name);
    }
    return files;
}

// The blocks of the drag adapter's object in its order. The picture data (CF_DIB) no saving
// step reads is left out, and so never converted.
std::vector<platform::HandedOverBlock> HandedOverBlocks(platform::MimeDataObject& data)
{
    std::vector<platform::HandedOverBlock> blocks;
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data.EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return blocks;
    FORMATETC entry;
    while (formats->Next(1, &entry, nullptr) == S_OK) {
        STGMEDIUM medium{};
        if (entry.cfFormat == CF_DIB || FAILED(data.GetData(&entry, &medium)))
            continue;
        platform::HandedOverBlock block{entry.cfFormat, {}, {}};
        if (const void* bytes = GlobalLock(medium.hGlobal)) {
            if (entry.cfFormat == CF_HDROP)
                block.files = HandedOverFiles(data, medium.hGlobal);
            else
                block.bytes = QByteArray(static_cast<const char*>(bytes), static_cast<qsizetype>(GlobalSize(medium.hGlobal)));
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
        blocks.push_back(std::move(block));
    }
    formats->Release();
    return blocks;
}

bool WriteAll(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
           static_cast<std::size_t>(bytes.size());
}

}  // namespace

int RunReadClipboard(int argc, char** argv)
{
    bool primary = false, blocks = false;
    QString pictureWord;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--primary") == 0)
            primary = true;
        else if (std::strcmp(argv[i], "--blocks") == 0)
            blocks = true;
        else if (std::strcmp(argv[i], "--picture-word") == 0 && i + 1 < argc)
            pictureWord = QString::fromUtf8(argv[++i]);
    }
    platform::ChooseWindowSystem();
    int qtArgc = 1;
    char program[] = "dropbasket";
    char* qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData(primary ? QClipboard::Selection : QClipboard::Clipboard);
    if (!clipboard)
        return blocks && !WriteAll(platform::HandoverBytes({})) ? 1 : 0;
    const std::unique_ptr<QMimeData> drag = ClipboardDrag(TimedClipboard(*clipboard), QDateTime::currentDateTime(),
                                                          pictureWord.isEmpty() ? PastedPictureWord() : pictureWord);
    if (!blocks)
        return WriteAll(DragBytes(*drag)) ? 0 : 1;
    platform::MimeDataObject* data = platform::MimeDataObject::Create(*drag);
    const QByteArray handover = platform::HandoverBytes(HandedOverBlocks(*data));
    data->Release();
    return WriteAll(handover) ? 0 : 1;
}
