#include "Common/window/About.h"

#include <QApplication>
#include <QDate>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "Common/window/dlgAbout.h"
#include "platform/winapi/Module.h"
#include "platform/winapi/QtAnsi.h"
#include "platform/winapi/VersionInfo.h"

namespace {

struct LinkParts {
    std::string caption;
    std::string target;
};

// Link form: a "<" that no ">" precedes. The target is lowered and given "http://" or "mailto:".
std::optional<LinkParts> ParseLink(const std::string& text)
{
    const std::size_t open = text.find('<');
    const std::size_t close = text.find('>');
    if (open == std::string::npos || (close != std::string::npos && close < open))
        return std::nullopt;
    LinkParts link{text.substr(0, open), text.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                                         : close - open - 1)};
    for (char& c : link.target)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // https is taken as given too, or a secure address would become "http://https://...".
    if (!link.target.starts_with("http://") && !link.target.starts_with("https://") &&
        !link.target.starts_with("mailto:"))
        link.target = (link.target.find('@') != std::string::npos ? "mailto:" : "http://") + link.target;
    return link;
}


}  // namespace

TAboutDialog::TAboutDialog(TComponent* AOwner)
    : QObject(AOwner), Icon(QApplication::windowIcon()),
      FReleaseDate(std::to_string(QDate::currentDate().year()))
{
}

TAboutDialog::~TAboutDialog() = default;

void TAboutDialog::SetLicence(const TStrings& Value) { FLicence = Value; }

bool TAboutDialog::Execute()
{
    GetVerInfo();
    auto dlg = std::make_unique<TAboutDlg>(this);
    return dlg->exec() != QDialog::Accepted;
}

void TAboutDialog::GetVerInfo()
{
    char moduleName[256];
    const DWORD length = GetModuleFileNameA(nullptr, moduleName, sizeof moduleName);
    FileName.assign(moduleName, std::min<DWORD>(length, sizeof moduleName - 1));

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
    if (size == 0)
        return;
    auto buffer = std::make_unique<unsigned char[]>(size);
    if (!GetFileVersionInfoA(FileName.c_str(), handle, size, buffer.get())) {
        VersionMS = VersionLS = 0;
        return;
    }
    void* value = nullptr;
    UINT valueLength = 0;
    VS_FIXEDFILEINFO fixed{};
    if (VerQueryValueA(buffer.get(), "\\", &value, &valueLength) && valueLength >= sizeof fixed)
        std::memcpy(&fixed, value, sizeof fixed);
    VersionMS = fixed.dwFileVersionMS;
    VersionLS = fixed.dwFileVersionLS;

    if (!VerQueryValueA(buffer.get(), "\\VarFileInfo\\Translation", &value, &valueLength) || valueLength < 4)
        return;
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%.04X%.04X\\", translation[0], translation[1]);
    const std::pair<const char*, std::string*> keys[] = {
        {"ProductName", &ProductName}, {"CompanyName", &CompanyName}, {"Author", &Author}};
    for (const auto& [key, member] : keys)
        if (VerQueryValueA(buffer.get(), (std::string(prefix) + key).c_str(), &value, &valueLength))
            *member = static_cast<const char*>(value);
}

void TAboutDialog::WebLink(QLabel* label, const std::string& text)
{
    QFont font = label->font();
    QPalette palette = label->palette();
    const std::optional<LinkParts> link = ParseLink(text);
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(link.has_value());
    palette.setColor(QPalette::WindowText, link ? Qt::blue : Qt::black);
    label->setFont(font);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    label->setText(platform::QStringFromAnsi(link ? link->caption : text));
    label->setToolTip(link ? platform::QStringFromAnsi(link->target) : QString());
    label->setProperty(ShowHintProperty, link.has_value());
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    label->adjustSize();
}

std::string TAboutDialog::HyperLink(const std::string& text)
{
    const std::optional<LinkParts> link = ParseLink(text);
    if (!link)
        return text;
    return "<a href=\"" + link->target + "\">" + link->caption + "</a>";
}
