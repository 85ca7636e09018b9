/*
 * Moves clipboard blocks between two processes as a QDataStream. WriteHandover filters the blocks
 * and writes a count, then for each block a format key and its payload. HandedOverBlocks reads
 * that layout back and refuses a stream that is short, names an unknown format or has bytes left
 * over. DataOfHandover builds a data object from the result and writes the reader's files to disk.
 * The stream has no version or field tags, so the writing and reading halves must change together.
 */
#include "platform/winapi/ClipboardHandover.h"

#include <algorithm>

#include <QDataStream>
#include <QFile>
#include <QStringList>

#include "platform/posix/DraggedPictureFiles.h"
#include "platform/winapi/BlockDataObject.h"
#include "platform/winapi/Clipboard.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/winapi/ShellDrop.h"

namespace platform {
namespace {

// Registered formats are numbered in each process by the order they are first named, so they
// travel by name; the standard ones by number.
constexpr const char* kRegisteredNames[] = {"UniformResourceLocator", "HTML Format"};

bool IsStandard(CLIPFORMAT format) { return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_HDROP; }

// Registering a name again gives the number it already has in this process, so comparing with a
// fresh registration turns a number back into its name.
std::optional<QByteArray> RegisteredName(CLIPFORMAT format)
{
    for (const char* name : kRegisteredNames)
        if (format == RegisterClipboardFormatA(name))
            return QByteArray(name);
    return std::nullopt;
}

// The name from the stream is compared before anything is registered, so an unknown one adds no
// format to this process.
std::optional<CLIPFORMAT> RegisteredFormat(const QByteArray& name)
{
    for (const char* known : kRegisteredNames)
        if (name == known)
            return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(known));
    return std::nullopt;
}

// A file the reader made is written again under its name alone, inside the saver's own folder.
bool IsPlainName(const QByteArray& name)
{
    // "." and ".." hold no slash yet name directories, and a NUL would end the name early wherever
    // it is taken as a C string.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The CF_UNICODETEXT block of a CF_TEXT block (the text and one NUL).
std::string UnicodeTextOf(std::string_view ansi)
{
    // The last byte is dropped unread as the terminator; an empty block has none. "ab" and its NUL
    // become 61 00 62 00, then two zero bytes.
    if (!ansi.empty())
        ansi.remove_suffix(1);
    return Utf16LeBytes(AnsiToWide(ansi)) + std::string(2, '\0');
}

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// The saving reads CF_UNICODETEXT only where no CF_TEXT came.
bool LeftToTheSaver(const HandedOverBlock& block, const std::vector<HandedOverBlock>& blocks)
{
    return block.format == CF_UNICODETEXT &&
           std::any_of(blocks.begin(), blocks.end(), [](const HandedOverBlock& b) { return b.format == CF_TEXT; });
}

// The handed-over blocks, with CF_UNICODETEXT made from CF_TEXT when it did not come.
class HandedOverObject final : public BlockDataObject {
public:
    // When a CF_UNICODETEXT block did come, DataOfHandover adds it at its own place in the list,
    // and a promise here would list the format twice.
    void AddText(std::string_view ansi, bool withUnicode)
    {
        Add(CF_TEXT, ansi);
        if (!withUnicode)
            Promise(CF_UNICODETEXT);
    }

private:
    ~HandedOverObject() override = default;
    // CF_UNICODETEXT is promised only after CF_TEXT was added, so the block it is made from is
    // there.
    HGLOBAL Render(CLIPFORMAT format) override
    {
        return format == CF_UNICODETEXT ? GlobalFromBytes(UnicodeTextOf(Block(CF_TEXT))) : nullptr;
    }
};

}  // namespace

bool WriteHandover(QIODevice& device, const std::vector<HandedOverBlock>& blocks)
{
    QDataStream out(&device);
    std::vector<const HandedOverBlock*> carried;
    // A block that passes this test and is not standard has a registered name, which the
    // dereference of RegisteredName below relies on.
    for (const HandedOverBlock& block : blocks)
        if ((IsStandard(block.format) || RegisteredName(block.format)) && !LeftToTheSaver(block, blocks))
            carried.push_back(&block);
    out << static_cast<quint32>(carried.size());
    for (const HandedOverBlock* block : carried) {
        // No standard format is numbered 0, so 0 can announce a name: CF_TEXT travels as 1, "HTML
        // Format" as 0 followed by the name.
        if (IsStandard(block->format))
            out << static_cast<quint32>(block->format);
        else
            out << quint32(0) << *RegisteredName(block->format);
        if (block->format != CF_HDROP) {
            out << block->bytes;
            continue;
        }
        out << static_cast<quint32>(block->files.size());
        for (const HandedOverFile& file : block->files) {
            // The flag tells the reader whether a byte array follows the path.
            out << file.path << file.bytes.has_value();
            if (file.bytes)
                out << *file.bytes;
        }
    }
    return out.status() == QDataStream::Ok;
}

std::optional<std::vector<HandedOverBlock>> HandedOverBlocks(const QByteArray& bytes)
{
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    std::vector<HandedOverBlock> blocks;
    // The count is taken from the stream, so nothing is reserved by it, and the status check ends
    // the loop at the first failed read.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 number = 0;
        in >> number;
        HandedOverBlock block;
        if (number != 0) {
            block.format = static_cast<CLIPFORMAT>(number);
            if (!IsStandard(block.format))
                return std::nullopt;
        } else {
            QByteArray name;
            in >> name;
            const std::optional<CLIPFORMAT> format = RegisteredFormat(name);
            if (!format)
                return std::nullopt;
            block.format = *format;
        }
        if (block.format != CF_HDROP) {
            in >> block.bytes;
        } else {
            quint32 files = 0;
            in >> files;
            for (quint32 f = 0; f < files && in.status() == QDataStream::Ok; ++f) {
                HandedOverFile file;
                bool made = false;
                in >> file.path >> made;
                // emplace sets the optional even for a file of no bytes, which keeps it apart from
                // a plain path.
                if (made)
                    in >> file.bytes.emplace();
                block.files.push_back(std::move(file));
            }
        }
        blocks.push_back(std::move(block));
    }
    // Empty input fails at the count and gives nothing, while a count of 0 and no more bytes gives
    // an empty list.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return blocks;
}

HandedOverData DataOfHandover(std::vector<HandedOverBlock> blocks)
{
    auto* object = new HandedOverObject;
    // The object starts with a count of 1; the shared_ptr takes that count over and gives it back
    // through Release.
    HandedOverData handed{std::shared_ptr<IDataObject>(object, [](IDataObject* data) { data->Release(); }), nullptr};
    // Shared with the deleter below, which is made while the list is still empty and must see the
    // names added later.
    auto written = std::make_shared<QStringList>();
    // A shared_ptr to null still runs its deleter when the last copy goes. It is set up before any
    // file is written, so an exception midway also removes those already written.
    handed.heldFiles = std::shared_ptr<void>(nullptr, [written](void*) {
        for (const QString& file : *written)
            RemoveDraggedPicture(file);
    });
    // Worked out before the loop because CF_UNICODETEXT may be listed after CF_TEXT.
    const bool withUnicode = std::any_of(blocks.begin(), blocks.end(), [](const HandedOverBlock& b) {
        return b.format == CF_UNICODETEXT;
    });
    for (HandedOverBlock& block : blocks) {
        if (block.format == CF_TEXT) {
            object->AddText(View(block.bytes), withUnicode);
            block.bytes = QByteArray();
            continue;
        }
        if (block.format != CF_HDROP) {
            object->Add(block.format, View(block.bytes));
            block.bytes = QByteArray();
            continue;
        }
        std::vector<std::string> paths;
        for (const HandedOverFile& file : block.files) {
            QByteArray path = file.path;
            if (path.isEmpty() || path.contains('\0'))
                continue;
            if (file.bytes) {
                if (!IsPlainName(file.path))
                    continue;
                // The list takes the path that was really written, not the name from the stream.
                const QString rewritten = WriteDraggedPicture(QFile::decodeName(file.path), *file.bytes);
                if (rewritten.isEmpty())
                    continue;
                written->append(rewritten);
                path = QFile::encodeName(rewritten);
            }
            paths.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
        }
        if (!paths.empty())
            object->Add(CF_HDROP, DropFilesBytes(paths));
    }
    // Paths that came without bytes are not recorded in written, so those files are left alone.
    if (written->isEmpty())
        handed.heldFiles = nullptr;
    return handed;
}

}  // namespace platform
