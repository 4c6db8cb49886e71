#include "TzDbmEntry.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "TzDBDoc.h"
#include "TzDBView.h"
#include "TzDbmText.h"
#include "TzPnDB.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzCFrame.h"

namespace {

// The database documents', then the food logs' template; empty until
// registered.
TzPluginTemplates g_templates;

constexpr const char* kDbmDocString = "\nWinTzB\n\nWinTzB Data Base (*.DBD\n.DBD\nWinTzB.DBD\nWinTzB DBD";
constexpr const char* kFoodLogDocString = "\nWinTzB\n\nWinTzB Data Base (*.Flr)\n.Flr\nWinTzB.Flr\nWinTzB Flr";

void Log(CTzApp* app, const std::string& text, int level) {
    if (app) app->LogMsg(text, level);
}

// A document of the file, by the template of its extension; null when none.
CTzDBDoc* OpenThroughApp(const std::string& path) {
    CDocManager* manager = AfxGetDocManager();
    return manager ? dynamic_cast<CTzDBDoc*>(manager->OpenDocumentFile(path)) : nullptr;
}

}  // namespace

bool TzRegisterDbmTemplates() {
    if (!g_templates.IsEmpty() || !AfxGetDocManager()) return false;
    g_templates.Add(std::make_unique<CDocTemplate>(kDbmTemplateId, kDbmDocString, TZ_RUNTIME_CLASS(CTzDBDoc),
                                                   TZ_RUNTIME_CLASS(CTzCFrame), TZ_RUNTIME_CLASS(CTzDBView)));
    g_templates.Add(std::make_unique<CDocTemplate>(kFoodLogTemplateId, kFoodLogDocString, TZ_RUNTIME_CLASS(CTzPnDB),
                                                   TZ_RUNTIME_CLASS(CTzCFrame), TZ_RUNTIME_CLASS(CTzPnView)));
    return true;
}

void TzRemoveDbmTemplates() { g_templates.RemoveAll(); }

CDocTemplate* TzDbmTemplate() { return g_templates.IsEmpty() ? nullptr : g_templates.Get()[0]; }
CDocTemplate* TzFoodLogTemplate() { return g_templates.IsEmpty() ? nullptr : g_templates.Get()[1]; }

std::optional<std::string> TzAskDbmFile(const std::string& title, const std::string& defaultExt,
                                        const std::string& offered, const std::vector<std::string>& filters,
                                        int selected) {
    const QString initial = QFile::decodeName(tz::MappedPath(offered).c_str());
    CMDIFrameWnd* main = AfxGetMainWnd();
    QStringList filterList;
    for (const std::string& f : filters) filterList << QString::fromLatin1(f.c_str());
    QFileDialog dialog(main ? main->GetWidget() : nullptr, QString::fromLatin1(title.c_str()), initial);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filterList);
    if (selected >= 0 && selected < filterList.size()) dialog.selectNameFilter(filterList[selected]);
    dialog.setDefaultSuffix(QString::fromLatin1(defaultExt.c_str()));
    dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const std::string native = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    const std::string chosen = tz::DrivePath(native);
    // A file that is not there yet is created only when the user says so.
    std::error_code ec;
    if (!std::filesystem::exists(native, ec) &&
        TzMessageBox(chosen + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONEXCLAMATION,
                     title) != IDYES)
        return std::nullopt;
    return chosen;
}

int TzRunDBM(CTzApp* app) {
    Log(app, "LCS150 RunDBM was called. ", 25);
    if (!app || !AfxGetMainWnd()) return -10;
    const std::string offered = app->GetDBMFileName("DBD");
    Log(app, "LCS150 DBD name[1] = " + offered, 43);
    const std::optional<std::string> chosen =
        TzAskDbmFile("Data Base Manager File Name", "dbe", offered,
                     {"DBD files (*.dbd)", "DBF files (*.dbf)", "DBE files (*.dbe)", "DBV files (*.dbv)",
                      "DBI files (*.dbi)", "All files (*.*)"},
                     3);
    if (!chosen) return -10;
    app->WriteProfileString("DBF", "DBMFile", *chosen);
    Log(app, "LCS150 DBD name[2] = " + *chosen, 43);
    const std::string dictionary = app->GetDbdDir() + "DBD\\DBD.DBD";
    Log(app, "LCS150 DBD name[3] = " + dictionary, 43);
    TzRegisterDbmTemplates();
    CTzDBDoc* doc = OpenThroughApp(dictionary);
    if (!doc) return -10;
    doc->SetDBType("DBD");
    return 10;
}

int TzOpenDBF(CTzApp* app) {
    Log(app, "LCS151 OpenDBF was called. ", 25);
    if (!app || !AfxGetMainWnd()) return -11;
    TzRegisterDbmTemplates();
    const std::string dictionary = app->GetProfileString("DBF", "DBDFile", app->GetDbdDir() + "Food\\Food.DBD");
    const std::string type = tz::dbm::PathTitle(dictionary);
    Log(app, "LCS151 DBD name[3] = " + dictionary, 43);
    Log(app, "LCS151 m_DBType is '" + type + "'", 43);
    const std::string foodLog = app->GetProfileString("DBF", type, type);
    Log(app, "LCS151 Flr name[4] = " + foodLog, 43);
    CTzDBDoc* doc = OpenThroughApp(foodLog);
    if (!doc) return -11;
    doc->SetDBType(type);
    return 11;
}

int TzNewDBF(CTzApp* app) {
    Log(app, "LCS152 NewDBF was called. ", 25);
    // The dialogs need the program's window.
    if (!app || !AfxGetMainWnd()) return -12;
    const std::string offered = app->GetProfileString("DBF", "DBDFile", app->GetDbdDir() + "Food\\Food.DBD");
    Log(app, "LCS152 DBD name[1] = " + offered, 43);
    const std::optional<std::string> dictionaryChosen =
        TzAskDbmFile("Select Data Base Type", "dbd", offered, {"DBD files (*.dbd)", "All files (*.*)"}, 0);
    if (!dictionaryChosen) return -12;
    app->WriteProfileString("DBF", "DBDFile", *dictionaryChosen);
    Log(app, "LCS152 DBD name[2] = " + *dictionaryChosen, 43);
    const std::string type = tz::dbm::PathTitle(*dictionaryChosen);
    const std::string flrOffered = app->GetFlrFileName(type);
    Log(app, "LCS152 Flr name[3] = " + flrOffered, 43);
    const std::optional<std::string> flrChosen =
        TzAskDbmFile("Select Data Base File Name", "Flr", flrOffered, {"Flr files (*.Flr)", "All files (*.*)"}, 0);
    if (!flrChosen) return -12;
    app->WriteProfileString("DBF", type, *flrChosen);
    Log(app, "LCS152 Flr name[4] = " + *flrChosen, 43);
    const std::string folder = app->GetDbdDir() + type + "\\";
    std::error_code ec;
    std::filesystem::create_directories(tz::MappedPath(folder), ec);
    const std::string dictionary = folder + type + ".DBD";
    if (!std::filesystem::exists(tz::NativePath(dictionary), ec)) {
        std::ofstream created(tz::MappedPath(dictionary), std::ios::binary);
        if (!created) {
            const std::string text = "LCS152 Can not create DBD: " + dictionary + ".";
            Log(app, text, 2);
            TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return -12;
        }
    }
    TzOpenDBF(app);
    return 12;
}
