#pragma once
// A non-visual component that shows the program's About box: product, version, copyright year,
// company and author links from the executable's own version block, and the agreement text.
#include "Common/ClassLibrary.h"

#include <QIcon>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;

class TAboutDialog : public QObject {
    Q_OBJECT
public:
    explicit TAboutDialog(TComponent* AOwner);
    ~TAboutDialog() override;

    // Title of the box; empty keeps the form's own title.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    // Year of the copyright line; the current year unless set.
    const std::string& ReleaseDate() const { return FReleaseDate; }
    void SetReleaseDate(const std::string& Value) { FReleaseDate = Value; }
    const TStrings& Licence() const { return FLicence; }
    void SetLicence(const TStrings& Value);

    // Refreshes the version data, shows the box modally; true unless it was closed with OK.
    bool Execute();
    // Reads the executable's version block into the members below.
    void GetVerInfo();

    // Shows text in the label, as a link when it is a name followed by an address in angle brackets.
    void WebLink(QLabel* label, const std::string& text);
    // The same parse, as an HTML anchor; plain text comes back unchanged.
    std::string HyperLink(const std::string& text);

    std::string FileName;
    std::string ProductName;
    std::string CompanyName;
    std::string Author;
    std::uint32_t VersionMS = 0;
    std::uint32_t VersionLS = 0;
    QIcon Icon;

private:
    std::string FCaption;
    std::string FReleaseDate;
    TStrings FLicence;
};

// A label shows a link when this property is true; its target is the label's tool tip.
inline constexpr const char* ShowHintProperty = "ShowHint";
