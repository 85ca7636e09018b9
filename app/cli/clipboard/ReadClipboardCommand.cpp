/*
 * Reads the clipboard once in a process of its own and writes what it holds on standard output, as
 * one byte stream or as blocks. Format lists and data are asked for through a wrapper that times
 * each request, and a request that takes too long ends the process at once with a status of its
 * own. The parent can thus tell a silent owner from an empty clipboard.
 */
#include "app/cli/clipboard/ReadClipboardCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include "app/gathering/ClipboardReader.h"
#include "app/gathering/Paste.h"
#include "app/gathering/PasteHandover.h"
#include "platform/posix/DisplayEnvironment.h"
#include "platform/winapi/ClipboardHandover.h"
#include "platform/x11/MimeDataObject.h"

namespace {

// Qt's X11 clipboard gives up on an owner after 5 s and answers as if nothing was offered; a
// read that took nearly that long is such a give-up, not an empty clipboard.
constexpr qint64 kGaveUpMs = 4500;

// The time is checked once the read has returned, and each read has its own limit: two reads of
// 3000 ms both pass, one of 4500 ms ends the process. std::_Exit runs no destructors and flushes
// no streams.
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
    // QMimeData's own accessors, such as data() and text(), fetch through this virtual method, so
    // they are timed without being overridden. The wanted type is ignored and the raw bytes are
    // given.
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        return Timed([&] { return QVariant(clipboard_.data(format)); });
    }

private:
    // Only a reference, so the clipboard's data must outlive this object.
    const QMimeData& clipboard_;
};

bool WriteAll(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
           static_cast<std::size_t>(bytes.size());
}

// Written straight to standard output, so a big clipboard is not held once more as the stream.
bool HandOver(const std::vector<platform::HandedOverBlock>& blocks)
{
    QFile out;
    // The flush is part of the answer, since a write error may show only when buffered bytes go
    // out.
    return out.open(stdout, QIODevice::WriteOnly) && platform::WriteHandover(out, blocks) && out.flush();
}

}  // namespace

int RunReadClipboard(int argc, char** argv)
{
    bool primary = false, blocks = false;
    QString pictureWord;
    // Unknown words are passed over without a message, and so is --picture-word without a value.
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
    // Without data the plain form writes nothing, while the block form still hands over an empty
    // list of blocks.
    if (!clipboard)
        return blocks && !HandOver({}) ? 1 : 0;
    const std::unique_ptr<QMimeData> drag = ClipboardDrag(TimedClipboard(*clipboard), QDateTime::currentDateTime(),
                                                          pictureWord.isEmpty() ? PastedPictureWord() : pictureWord);
    if (!blocks)
        return WriteAll(DragBytes(*drag)) ? 0 : 1;
    // The object is reference counted, so it is released and not deleted. Declared after drag, it
    // is let go of first, while the drag it was made from still exists.
    const std::unique_ptr<platform::MimeDataObject, void (*)(platform::MimeDataObject*)> data(
        platform::MimeDataObject::Create(*drag), [](platform::MimeDataObject* object) { object->Release(); });
    return HandOver(BlocksToHandOver(*data)) ? 0 : 1;
}
