#include "TzRefEntry.h"

#include <QFileDialog>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TzRefDoc.h"
#include "TzRefViews.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

constexpr const char* kCannotCreate = "TZE136 Can not create DBF.";

// Views opened by the bits of "View"/"RefViews", in the order they open,
// through the document's view commands (each activates the view it has or
// opens one).
struct RefViewBit {
    int bit;
    void (CTzRefDocument::*command)();
};

void OpenRefViews(CTzApp* app, CTzRefDocument* doc) {
    const int views = app->GetProfileInt("View", "RefViews", 17);
    const RefViewBit order[] = {{2, &CTzRefDocument::OnViewList},
                                {4, &CTzRefDocument::OnViewKWTree},
                                {8, &CTzRefDocument::OnViewSummary},
                                {1, &CTzRefDocument::OnViewTable}};
    for (const RefViewBit& entry : order)
        if (views & entry.bit) (doc->*entry.command)();
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!(views & 16))
        if (auto* frame = dynamic_cast<CTzMFrame*>(main))
            if (auto* nodeDoc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc())) nodeDoc->CloseNodeViews();
    if (main) main->OnWindowTile();
}

int CannotCreate(CTzApp*) {
    TzMessageBox(kCannotCreate, MB_ICONEXCLAMATION);
    return -12;
}

}  // namespace

std::optional<TzRefFileNames> TzDeriveRefFileNames(const std::string& chosen) {
    const size_t name = chosen.find_last_of("\\/");
    const size_t nameStart = name == std::string::npos ? 0 : name + 1;
    const size_t dot = chosen.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return std::nullopt;
    const std::string base = chosen.substr(0, dot);
    return TzRefFileNames{base + ".Ref", base + ".flk", base + ".fli"};
}

int TzRunRef(CTzApp* app, CTzRefMgr* manager) {
    if (!app) return -10;
    app->LogMsg("LQS150 RunRef was called. ", 25);
    if (!AfxGetMainWnd()) return -10;
    const std::string file = app->GetRefFileName();
    if (file.empty()) return -10;
    app->LogMsg("LQS150 Ref File Name = " + file, 43);
    TzRegisterRefTemplates();
    CDocument* doc = manager ? manager->FindRefDoc() : nullptr;
    if (!doc) {
        // The table template opens the file whatever its extension: the
        // default name ends in ".flr", which another template would claim.
        CDocTemplate* table = TzRefTableTemplate();
        doc = table ? table->OpenDocumentFile(file) : nullptr;
        if (!doc) return -10;
    }
    auto* refDoc = dynamic_cast<CTzRefDocument*>(doc);
    if (!refDoc) return -10;
    OpenRefViews(app, refDoc);
    return 10;
}

std::optional<std::string> TzAskRefFileName(const std::string& current) {
    const QString initial = QFile::decodeName(tz::NativePath(current).c_str());
    CMDIFrameWnd* main = AfxGetMainWnd();
    QFileDialog dlg(main ? main->GetWidget() : nullptr, "Reference File Name", initial,
                    "Ref files (*.Ref);;All files (*.*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix("flr");
    dlg.selectFile(initial);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

int TzNewRef(CTzApp* app, CTzRefMgr* manager) {
    if (!app) return -12;
    app->LogMsg("LQS151 NewRef was called. ", 25);
    TzRegisterRefTemplates();
    const std::string current = app->GetRefFileName();
    if (current.empty()) return CannotCreate(app);
    const std::optional<std::string> chosen = TzAskRefFileName(current);
    if (!chosen) return CannotCreate(app);
    const std::string path = tz::DrivePath(*chosen);
    const std::optional<TzRefFileNames> names = TzDeriveRefFileNames(path);
    if (!names) {
        const std::string text = "TZE136 File extension must be Ref for " + path + ".";
        app->LogMsg(text, 4);
        TzMessageBox(text, MB_ICONEXCLAMATION);
        return CannotCreate(app);
    }
    const std::filesystem::path native = tz::MappedPath(names->refFile);
    std::error_code ec;
    if (!std::filesystem::exists(native, ec)) {
        std::ofstream created(native, std::ios::binary);
        if (!created) return CannotCreate(app);
    }
    app->WriteProfileString("DBF", "RefFile", names->refFile);
    app->WriteProfileString("DBF", "KWTree", names->kwTree);
    app->WriteProfileString("DBF", "DBFIndex", names->index);
    TzRunRef(app, manager);
    return 12;
}
