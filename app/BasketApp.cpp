/*
 * Reads the two command-line options, prepares the process, and runs the basket window until it
 * closes. RunBasket first does what has to precede the application object, then claims the
 * settings file, and builds the window only when that claim makes it the first. The window's
 * Closed signal ends the event loop, because quitting on the last closed window is switched off.
 */
#include "app/BasketApp.h"

#include "app/BasketU.h"
#include "app/InterfaceLanguage.h"
#include "app/SessionBusAside.h"
#include "app/SingleInstance.h"
#include "app/pictures/Pictures.h"
#include "Common/UpdatePage.h"
#include "platform/posix/DisplayEnvironment.h"
#include "platform/winapi/MessageBox.h"
#include "platform/posix/TerminationSignals.h"
#include "settings/dialogs/OptionsU.h"
#include "settings/SettingsPath.h"
#include "settings/dialogs/TargetItemU.h"
#include "platform/x11/ScreenMessageBox.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <memory>

namespace {

// The application object: what escapes an event handler is shown in the standard error box.
class BasketApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Qt does not support exceptions that pass through its event loop, so they stop here; false
    // reports the event as not handled.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            platform::ShowCurrentException();
            return false;
        }
    }
};

}  // namespace

bool ParseBasketCommandLine(int argc, char** argv, BasketCommandLine& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Each option needs a value, so a last word with nothing after it is refused whatever it
        // says. With "--settings a", i takes the value at 2 and the loop ends at 3.
        if (i + 1 >= argc)
            return false;
        if (word == "--settings")
            options.SettingsFile = argv[++i];
        else if (word == "--update-url")
            options.UpdateUrl = argv[++i];
        else
            return false;
    }
    return true;
}

int RunBasket(int& argc, char** argv, const BasketCommandLine& options)
{
    // Qt chooses its platform plugin while the application object is constructed, so this comes
    // before it.
    platform::ChooseWindowSystem();
    SetSettingsFile(options.SettingsFile);
    SetUpdatePageUrl(options.UpdateUrl);

    BasketApplication app(argc, argv);
    const SessionBusAside bus;
    platform::UseScreenMessageBoxes();
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QPixmap::fromImage(ProgramPicture())));
    InstallInterfaceLanguage();
    // A logout or kill keeps what Exit keeps.
    QuitOnTerminationSignals([] {
        if (BasketDlg)
            BasketDlg->StoreAtLogout();
    });
    try {
        SingleInstance instance;
        switch (instance.ClaimOrTell(SettingsFileName(), PrivateRuntimeFolder(), [] {
            if (BasketDlg)
                BasketDlg->NoticeFromAnotherStart();
        })) {
        case SingleInstance::Claim::First:
            break;
        case SingleInstance::Claim::Told:
            return 0;
        case SingleInstance::Claim::Unanswered:
            std::fputs("dropbasket: a basket runs on this settings file already, but does not answer\n", stderr);
            return 1;
        }
        // The first form is the main form: closing it ends the program.
        auto basket = std::make_unique<TBasketDlg>();
        // The dialogs are made when first opened.
        struct DialogOwner {
            // Locals are destroyed in reverse order, so both dialogs go before the basket, also
            // after an exception.
            ~DialogOwner()
            {
                delete TargetItemDlg;
                delete OptionsDlg;
            }
        } dialogs;
        QObject::connect(basket.get(), &TBasketDlg::Closed, &app, &QCoreApplication::quit);
        basket->show();
        app.exec();
    } catch (...) {
        platform::ShowCurrentException();
    }
    return 0;
}
