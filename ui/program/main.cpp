// WinVLO: the knowledge system's desktop program.
#include <QApplication>

#include <filesystem>
#include <system_error>

#include "TzWindowSteps.h"
#include "tz/TzMainApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Wnd.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kTzAppTitle));
    TzQtUiLoop loop;
    TzQtMessageBoxHandler boxes;

    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);

    int code = 1;
    {
        CTzMainApp app;
        app.LoadFolders(TzProgramFileOf(exe.string()));
        TzInstallSampleBase((exe.parent_path() / "samples" / "KB1").string(), app.GetTzBaseDir());
        if (app.StartPgm()) {
            TzAddDocTemplates(*AfxGetDocManager());
            if (TzStartWindows(app, SW_SHOWNORMAL)) code = QApplication::exec();
        }
        QCoreApplication::sendPostedEvents();  // frames and views that closed delete themselves
        app.EndPgm();
    }
    return code;
}
