/*
 * Reads the clipboard so that a silent owner cannot block the caller on X11. There the program
 * starts itself as a child, lets the child's end race a timer, and turns exit status and output
 * into a ClipboardRead; elsewhere it reads directly and answers before returning. DragBytes in the
 * child and DragFromBytes in the parent are two ends of one stream format and must change
 * together.
 */
#include "app/gathering/ClipboardReader.h"

#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "app/gathering/Paste.h"
#include "platform/winapi/ClipboardHandover.h"

namespace {

bool ReadsInChild() { return QGuiApplication::platformName() == u"xcb"; }

QProcess* StartChild(QClipboard::Mode mode, QObject* parent)
{
    auto* child = new QProcess(parent);
    QStringList arguments{QStringLiteral("read-clipboard")};
    if (mode == QClipboard::Selection)
        arguments << QStringLiteral("--primary");
    // The child speaks no language of its own: a picture's name takes the word of this one.
    arguments << QStringLiteral("--picture-word") << PastedPictureWord();
    // Standard error passes through to this process's own, which leaves standard output to carry
    // the answer alone.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs between fork and exec, where only async-signal-safe calls such as setpgid are allowed.
    child->setChildProcessModifier([] { ::setpgid(0, 0); });
    // This is the running program itself, so both ends agree on the stream format, wherever the
    // program is installed.
    child->start(QStringLiteral("/proc/self/exe"), arguments);
    return child;
}

// No bytes at all mean an empty clipboard and give nullptr; a stream with a count of 0 gives a
// drag without formats instead.
std::unique_ptr<QMimeData> DragFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    auto drag = std::make_unique<QMimeData>();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString format;
        QByteArray data;
        in >> format >> data;
        drag->setData(format, data);
    }
    return drag;
}

// A crash or any other exit code leaves the default state, Failed.
ClipboardRead Finished(QProcess& child)
{
    ClipboardRead read;
    if (child.exitStatus() != QProcess::NormalExit)
        return read;
    if (child.exitCode() == platform::kOwnerStalledExit) {
        read.state = ClipboardReadState::Stalled;
    } else if (child.exitCode() == 0) {
        read.state = ClipboardReadState::Read;
        read.drag = DragFromBytes(child.readAllStandardOutput());
    }
    return read;
}

// The state is Read even when there is no data, so an empty clipboard is not taken for a failure.
ClipboardRead ReadInPlace(QClipboard::Mode mode)
{
    ClipboardRead read;
    read.state = ClipboardReadState::Read;
    if (const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData(mode))
        read.drag = ClipboardDrag(*clipboard, QDateTime::currentDateTime());
    return read;
}

ClipboardRead Stalled()
{
    ClipboardRead read;
    read.state = ClipboardReadState::Stalled;
    return read;
}

}  // namespace

QByteArray DragBytes(const QMimeData& drag)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QStringList formats = drag.formats();
    // Must stay a quint32, the type DragFromBytes reads first; another width would shift
    // everything after it.
    out << static_cast<quint32>(formats.size());
    for (const QString& format : formats)
        out << format << drag.data(format);
    return bytes;
}

// The child belongs to context: if context is destroyed before the answer, the child and its timer
// go too, and done does not run.
void ReadClipboard(QClipboard::Mode mode, QObject* context, std::function<void(ClipboardRead)> done)
{
    if (!ReadsInChild()) {
        done(ReadInPlace(mode));
        return;
    }
    QProcess* child = StartChild(mode, context);
    auto* patience = new QTimer(child);
    patience->setSingleShot(true);
    // Shared because finish is copied into three connections, and emptying the function in one
    // must be seen by the others.
    auto answer = std::make_shared<std::function<void(ClipboardRead)>>(std::move(done));
    // Whichever comes first answers; the other finds nothing left to do.
    const auto finish = [child, answer](ClipboardRead read) {
        if (!*answer)
            return;
        // Taken out and cleared before it is called, so an event arriving meanwhile finds it
        // empty.
        const auto told = std::move(*answer);
        *answer = nullptr;
        child->disconnect();
        // Deleted later, since this runs inside a signal of the child or of the timer it owns.
        child->deleteLater();
        told(std::move(read));
    };
    // finish disconnects the child, so the end of the killed process is not reported as a second
    // answer.
    QObject::connect(patience, &QTimer::timeout, child, [child, finish] {
        child->kill();
        finish(Stalled());
    });
    QObject::connect(child, &QProcess::finished, child, [child, finish] { finish(Finished(*child)); });
    // QProcess sends no finished signal when the start fails, so that case is answered here. After
    // a crash finished does come, and it answers.
    QObject::connect(child, &QProcess::errorOccurred, child, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(ClipboardRead{});
    });
    patience->start(platform::kClipboardPatience);
}
