// Shows one of the settings dialogs on a real display, filled with a few sample targets,
// until it is closed; then prints "accepted" or "rejected" and the opacity text, and exits.
// stdout gets "ready" once the dialog is up.
//
// dialogshow options|targetitem SETTINGS_FILE
#include "settings/dialogs/OptionsU.h"
#include "settings/dialogs/RadioGroup.h"
#include "settings/SettingsPath.h"
#include "settings/dialogs/TargetItemU.h"

#include "platform/winapi/QtAnsi.h"
#include "platform/x11/ScreenMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::UseScreenMessageBoxes();
    if (argc != 3 || (std::strcmp(argv[1], "options") != 0 && std::strcmp(argv[1], "targetitem") != 0)) {
        std::fprintf(stderr, "usage: dialogshow options|targetitem SETTINGS_FILE\n");
        return 2;
    }
    SetSettingsFile(argv[2]);
    TOptionsDlg options;
    TTargetItemDlg targetItem;
    options.LoadSettings();

    QDialog* shown = &options;
    if (std::strcmp(argv[1], "targetitem") == 0) {
        targetItem.editName->setText(QStringLiteral("网页摘录"));
        targetItem.editPath->setText(QStringLiteral("/home/user/收集/网页"));
        targetItem.rgType->SetItemIndex(1);
        targetItem.chkText->setChecked(true);
        targetItem.chkURL->setChecked(true);
        shown = &targetItem;
    } else if (options.lvTargets->topLevelItemCount() > 1) {
        options.lvTargets->topLevelItem(1)->setSelected(true);
    }

    QObject::connect(shown, &QDialog::finished, &app, [&](int result) {
        std::printf("%s %s\n", result == QDialog::Accepted ? "accepted" : "rejected",
                    platform::AnsiFromQString(options.editBasOpacity->text()).c_str());
        std::fflush(stdout);
        app.quit();
    });
    shown->show();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
