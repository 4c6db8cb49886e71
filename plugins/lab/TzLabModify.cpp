// The lab view's pointer rewrite after a topic file got a new name, and its
// command Modify All Pointers.
#include <QApplication>

#include <strings.h>

#include <string>

#include "TzLabV.h"
#include "TzTopicEdits.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {

const char* const kRule = "--- -- -------------------------------------------------------------------";
const char* const kCaption = "Modify Pointers";


// A file name without its extension.
std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool CTzLabV::ModifyPointers(const std::string& oldName, const std::string& newName, uint32_t mask) {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return true;
    CWaitCursor wait;
    BeginReport();
    WriteLine(kRule);
    const auto report = [this](const std::string& line) { WriteLine(line); };
    const auto [found, rewritten] = tz::topicops::RewriteFilePointers(*doc, oldName, newName, mask, report);
    WriteLine(kRule);
    if (found != rewritten) {
        const std::string text = TzFormat("VAE237 %d Pointers have been updated of %d in List.", rewritten, found);
        TzLog(text, 2);
        TzMessageBox(text, MB_OK, kCaption);
    }
    const std::string done = TzFormat("VAS237 %d Pointers have been updated.", rewritten);
    TzLog(done, 3);
    TzMessageBox(done, MB_OK, kCaption);
    return true;
}

// Only the letter case of the file's name changes here; a real rename is
// planned as an action.
bool CTzLabV::AskFileName(const std::string& current, std::string& chosen) {
    CTzFNameDlg dialog;
    dialog.m_strFileName = current;
    if (dialog.DoModal() != IDOK) return false;
    chosen = dialog.m_strFileName;
    return true;
}

void CTzLabV::OnModifyAllPointers() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const std::string oldName = doc->GetFileName();
    std::string newName;
    if (!AskFileName(oldName, newName)) return;
    if (!tz::EqualNoCase(oldName, newName)) {
        QApplication::beep();
        return;
    }
    doc->SetMode8(false);
    ModifyPointers(oldName, newName, tz::TZPTR_KINDS);
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files || !files->RenameFile(oldName, newName)) {
        if (app) app->SetTzBaseValid(false);
    }
    if (doc->ChangeFile(newName, {})) tz::topicops::ChangeFileRefs(*doc, TitleOf(oldName), TitleOf(newName));
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
    doc->SetMode8(true);
}
