// A window whose panel takes drops through the drop target component, as the basket's does.
// Each drop that reaches OnSimpleDrop is written to OUT/<n>/: "types" (the drop types whose data
// the drag handed over), and for each of them the bytes GetDropData pulls out: text, unicode (UTF-16), url,
// html (read as the basket reads it, Ansicode off), files (one path a line), bitmap (W x H);
// "done" is written last. stdout gets "ready" once the window is up and a line per drop.
//
// dropprobe OUT [X Y W H]
#include "Common/MOleDragDrop.h"
#include "platform/x11/DraggedPicture.h"
#include "platform/winapi/GlobalMemory.h"
#include "platform/x11/ScreenMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

const char* const typeNames[] = {"dtText", "dtUnicodeText", "dtURL", "dtHTML", "dtFiles", "dtBitmap"};

void Write(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class Probe : public QWidget {
public:
    explicit Probe(const QString& out) : out_(out), panel_(new QFrame(this)), dragDrop_(new TMOleDragDrop(this))
    {
        setWindowTitle(QStringLiteral("dropprobe"));
        panel_->setFrameShape(QFrame::Box);
        panel_->setStyleSheet(QStringLiteral("background: #8ac"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel_);
        dragDrop_->SetDropControl(panel_);
        dragDrop_->Loaded();
        dragDrop_->SetOnSimpleDrop([this](TObject*, IDataObject* data, DWORD, POINTL, DWORD*, TMDropTypes types) {
            Record(data, types);
        });
    }

private:
    void Record(IDataObject* data, TMDropTypes types)
    {
        const QString dir = out_ + u'/' + QString::number(++drops_);
        QDir().mkpath(dir);
        // The types are judged from what the drag offers; a drop reads each one it needs, and
        // only these hold data.
        TMDropTypes held;
        for (int type = dtText; type <= dtBitmap; ++type)
            if (types.Contains(static_cast<TMDropType>(type)) && Gives(data, static_cast<TMDropType>(type)))
                held << static_cast<TMDropType>(type);
        types = held;
        const auto keep = [&](const QString& name, const std::string& bytes) {
            Write(dir + u'/' + name, bytes);
        };
        AnsiString text;
        if (types.Contains(dtText) && dragDrop_->GetDropData(data, dtText, text))
            keep(QStringLiteral("text"), text);
        WideString wide;
        if (types.Contains(dtUnicodeText) && dragDrop_->GetDropData(data, dtUnicodeText, wide))
            keep(QStringLiteral("unicode"),
                 std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
        AnsiString url;
        if (types.Contains(dtURL) && dragDrop_->GetDropData(data, dtURL, url))
            keep(QStringLiteral("url"), url);
        AnsiString html;
        dragDrop_->SetAnsicode(false);
        const bool haveHtml = types.Contains(dtHTML) && dragDrop_->GetDropData(data, dtHTML, html);
        dragDrop_->SetAnsicode(true);
        if (haveHtml)
            keep(QStringLiteral("html"), html);
        TStrings files;
        if (types.Contains(dtFiles) && dragDrop_->GetDropData(data, dtFiles, &files)) {
            std::string lines;
            for (const std::string& file : files) {
                // A dragged picture's private file goes with the drop unless held, as the basket
                // holds it until saved; the probe keeps it for the checks to read.
                platform::HoldDraggedPicture(QFile::decodeName(QByteArray::fromStdString(file)));
                lines += file + "\n";
            }
            keep(QStringLiteral("files"), lines);
        }
        TBitmap bitmap;
        if (types.Contains(dtBitmap) && dragDrop_->GetDropData(data, dtBitmap, &bitmap))
            keep(QStringLiteral("bitmap"),
                 std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height()) + "\n");
        std::string names;
        for (int type = dtText; type <= dtBitmap; ++type)
            if (held.Contains(static_cast<TMDropType>(type)))
                names += (names.empty() ? "" : " ") + std::string(typeNames[type]);
        Write(dir + QStringLiteral("/types"), names + "\n");
        Write(dir + QStringLiteral("/done"), "");
        std::printf("drop %d: %s\n", drops_, names.c_str());
        std::fflush(stdout);
    }

    bool Gives(IDataObject* data, TMDropType type)
    {
        FORMATETC fe;
        STGMEDIUM medium{};
        if (!dragDrop_->GetDropData(data, type, &fe) || FAILED(data->GetData(&fe, &medium)))
            return false;
        ReleaseStgMedium(&medium);
        return true;
    }

    QString out_;
    QFrame* panel_;
    TMOleDragDrop* dragDrop_;
    int drops_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::UseScreenMessageBoxes();
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fprintf(stderr, "usage: dropprobe OUT [X Y W H]\n");
        return 2;
    }
    QDir().mkpath(args[1]);
    Probe probe(args[1]);
    probe.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (args.size() == 6)
        probe.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
    else
        probe.setGeometry(600, 100, 200, 200);
    probe.show();
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
