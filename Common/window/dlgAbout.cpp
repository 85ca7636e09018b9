#include "Common/window/dlgAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "BuildSettings.h"
#include "Common/window/About.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/x11/Shell.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    return label;
}

}  // namespace

TAboutDlg::TAboutDlg(TAboutDialog* AOwner) : QDialog(nullptr), FOwner(AOwner)
{
    setObjectName("AboutDlg");
    setWindowTitle("About...");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(338, 323);
    QFont formFont(QString::fromUtf8("宋体"));
    formFont.setPixelSize(12);
    setFont(formFont);

    imgIcon = MakeLabel(this, "imgIcon", 16, 16);
    imgIcon->resize(41, 41);
    imgIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgIcon->installEventFilter(this);

    labProduct = MakeLabel(this, "labProduct", 88, 16);
    QFont productFont = formFont;
    productFont.setBold(true);
    productFont.setPixelSize(16);
    labProduct->setFont(productFont);
    labVersion = MakeLabel(this, "labVersion", 88, 40);
    labCopyright = MakeLabel(this, "labCopyright", 88, 80);
    labCompany = MakeLabel(this, "labCompany", 88, 96);
    labAuthor = MakeLabel(this, "labAuthor", 88, 120);
    labCompany->installEventFilter(this);
    labAuthor->installEventFilter(this);

    listLicence = new QPlainTextEdit(this);
    listLicence->setObjectName("listLicence");
    listLicence->setGeometry(16, 192, 305, 89);
    listLicence->setReadOnly(true);
    listLicence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(248, 288, 75, 25);
    btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TAboutDlg::VersionText(unsigned versionMS, unsigned versionLS)
{
    return QString::asprintf("%u.%02u(%u.%02u)", versionMS >> 16, versionMS & 0xFFFF, versionLS >> 16,
                             versionLS & 0xFFFF);
}

void TAboutDlg::showEvent(QShowEvent* event)
{
    FormShow(this);
    QDialog::showEvent(event);
}

void TAboutDlg::FormShow(QObject*)
{
    if (!FOwner->Caption().empty())
        setWindowTitle(platform::QStringFromAnsi(FOwner->Caption()));
    labProduct->setText(platform::QStringFromAnsi(FOwner->ProductName));
    labProduct->adjustSize();

    const QString version = VersionText(FOwner->VersionMS, FOwner->VersionLS);
    // In the interface language the program installed, like the basket's other windows.
    labVersion->setText(tr("版本：") + version);
    labVersion->adjustSize();
    btnOk->setText(tr("确定(&O)"));
    labCopyright->setText(QStringLiteral("Copyright (C) ") + platform::QStringFromAnsi(FOwner->ReleaseDate()));
    labCopyright->adjustSize();

    FOwner->WebLink(labCompany, FOwner->CompanyName);
    FOwner->WebLink(labAuthor, FOwner->Author);

    QStringList lines;
    for (const std::string& line : FOwner->Licence())
        lines << platform::QStringFromAnsi(line);
    listLicence->setPlainText(lines.join('\n'));

    imgIcon->setPixmap(FOwner->Icon.pixmap(32, 32));
}

void TAboutDlg::WebLinkClick(QObject* Sender)
{
    auto* label = qobject_cast<QLabel*>(Sender);
    if (!label || !label->property(ShowHintProperty).toBool())
        return;
    const std::string target = platform::AnsiFromQString(label->toolTip());
    ShellExecuteA(this, "open", target.c_str(), nullptr, "", SW_SHOWNORMAL);
}

void TAboutDlg::imgIconMouseDown(QObject*, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, bool Double)
{
    const Qt::KeyboardModifiers keys = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool secret = Buttons == Qt::RightButton && !Double &&
                        keys == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    FOwner->WebLink(labAuthor, secret ? platform::Ansi(DROPBASKET_CREDIT_TEXT) : FOwner->Author);
}

bool TAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched == imgIcon && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        imgIconMouseDown(watched, mouse->buttons(), mouse->modifiers(), type == QEvent::MouseButtonDblClick);
    } else if ((watched == labCompany || watched == labAuthor) && type == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        WebLinkClick(watched);
    }
    return QDialog::eventFilter(watched, event);
}
