// WinVLO: the knowledge system's desktop program.
#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <system_error>

#include "TzProgramWindows.h"
#include "TzWindowSteps.h"
#include "tz/ui/discussion/TzChatSetupDlg.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/frame/TzQuitSignals.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzMainApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/FontWarmUp.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Wnd.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

int main(int argc, char** argv) {
    TzFontWarmUp fonts;  // first: the font configuration is read while the application starts
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kTzAppTitle));
    TzQtUiLoop loop;
    TzQtMessageBoxHandler boxes;
    TzCoreDialogs dialogs;
    TzChatSetupDialog chatSetup;  // discussion windows ask through the dialog

    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);

    int code = 1;
    {
        // Drive letters other than C: come from the profile's "Drives" section.
        tz::LoadDriveMappings(TzProfile());
        CTzMainApp app;
        TzAppCommandTarget commands(app);
        app.LoadFolders(TzProgramFileOf(exe.string()));
        TzInstallSampleBase((exe.parent_path() / "samples" / "KB1").string(), app.GetTzBaseDir());
        TzInstallSampleDatabases((exe.parent_path() / "samples" / "DBD").string(), app);
        TzCommandLine cmdLine = TzParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        TzProgramWindows windows;
        // SIGTERM, SIGINT, SIGHUP and the session's end close the window the
        // orderly way; one during the start ends the box open then and
        // closes the window once the start is done.
        TzQuitSignals quitSignals;
        quitSignals.Hold(true);
        if (app.InitInstance(&windows, cmdLine, SW_SHOWNORMAL)) {
            quitSignals.Hold(false);
            // The first idle moment, once the window shows.
            QTimer::singleShot(0, [&app] {
                for (long count = 0; app.OnIdle(count); ++count) {
                }
            });
            code = QApplication::exec();
        }
        QCoreApplication::sendPostedEvents();  // frames and views that closed delete themselves
        app.ExitInstance();
        // Work posted while the program stopped may hold code of plug-ins
        // that go with the application object: it is dropped while they
        // are still loaded.
        QCoreApplication::removePostedEvents(nullptr);
    }
    return code;
}
