// The lab view's reorganisation commands: moving a topic file between
// subjects, moving a node and copying a pointer into another topic, planning
// file moves, file renames and node relocations as action-list records,
// choosing the relocation target, standardising and normalising a topic.
//
// Targets are picked in the shared Knowledge Item dialog, new names in the
// "File Name" dialog; questions and results are message boxes.
#include <QApplication>

#include <strings.h>

#include <memory>
#include <string>

#include "TzLabV.h"
#include "TzTopicEdits.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

// The sleep-mode topic scan, asked interactively, with the repair of
// pointers to pointers.
constexpr uint32_t kStandardizeType = 0x1001000;
// Text nodes, pointers of every kind and the node statements they carry.
constexpr unsigned kTitleScanMask = 0x5F;
constexpr int kTextNodeKind = 0x40;

void Beep() { QApplication::beep(); }

CTzApp* App() { return TzGetApp(); }

CTzAList* MainActionList() {
    CTzApp* app = App();
    return app ? dynamic_cast<CTzAList*>(app->GetComponent("TzAList")) : nullptr;
}

// The pointer-list problem a move or a target choice cannot go on with,
// prefixed with the command's code; empty when the list is there and not
// empty.
std::string PointerListProblem(const char* code) {
    CTzApp* app = App();
    auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr;
    if (!plist) return std::string(code) + " There is no Pointer List active.";
    if (plist->GetCount() == 0) return std::string(code) + " Pointer List is empty.";
    return {};
}

std::string CurrentNodeName(const CTzSDoc& doc) {
    const std::string* node = doc.GetNodeName();
    return node ? *node : std::string();
}

// The Knowledge Item dialog preset on the document's group and subject.
std::unique_ptr<CTzItemDlg> ItemDialog(CTzSDoc& doc, const char* title, const std::string& thisItem,
                                       const std::string& focusItem, bool setFocus) {
    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(&doc);
    dlg->m_strFirstCaption = title;
    dlg->m_strThisItem = thisItem;
    dlg->m_strFocusItem = focusItem;
    dlg->m_strGroup = doc.GetGroup();
    dlg->m_strSubject = doc.GetSubject();
    dlg->m_bNew = false;
    dlg->m_bFocusMode = setFocus;
    dlg->m_bSetFocus = setFocus;
    return dlg;
}

// Move File's target: the directory of the subject chosen in the dialog;
// false for anything but OK or a subject the path table does not know.
bool ChooseTargetDirectory(CTzSDoc& doc, std::string& directory) {
    auto dlg = ItemDialog(doc, "VAS236 Select Target Subject for Move File", doc.GetTitle(), doc.GetTitle(), false);
    if (dlg->DoModal() != IDOK) return false;
    CTzApp* app = App();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzPath path;
    if (!paths || !paths->FindDirOfPath(&path, dlg->m_strSubject)) return false;
    directory = path.GetPath();
    return true;
}

// The directory the file table gives the file, or the document's own.
std::string DirectoryOf(CTzSDoc& doc, const std::string& file) {
    CTzApp* app = App();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = files && paths ? paths->GetDirAt(files->GetDirId(file)) : nullptr;
    return dir ? *dir : doc.GetDirectory();
}

}  // namespace

// ---------------------------------------------------------------- files

void CTzLabV::OnMoveFile() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    if (doc->IsModified()) {
        Beep();
        return;
    }
    std::string file, node;
    doc->GetFileAndNode(file, node);
    const std::string fromDir = DirectoryOf(*doc, file);
    std::string toDir;
    if (!ChooseTargetDirectory(*doc, toDir)) return;

    doc->SetMode8(false);
    doc->DeleteContents();
    doc->CloseFile();
    CTzApp* app = App();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (files && files->MoveTopicFile(file, fromDir, toDir))
        TzMessageBox(TzFormat("VAS256 File Move for '%s' complete.", file.c_str()), MB_OK, "MoveFile");
    else
        Beep();
    doc->ChangeFileNode(file, node);
    doc->SetMode8(true);
    UpdateLabViews();
}

void CTzLabV::OnPlanFileMove() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const std::string file = doc->GetFileName();
    const std::string fromDir = DirectoryOf(*doc, file);
    std::string toDir;
    if (!ChooseTargetDirectory(*doc, toDir)) return;
    CTzAList* list = MainActionList();
    if (!list) return;
    if (list->AddAction("MoveFile", file, fromDir, toDir))
        TzMessageBox(TzFormat("VAS236 File Move for '%s' scheduled by user.", file.c_str()), MB_OK, "MoveFile");
    else
        Beep();
}

void CTzLabV::OnPlanFileNameChange() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const std::string oldName = doc->GetFileName();
    std::string newName;
    if (!AskFileName(oldName, newName)) return;
    CTzAList* list = MainActionList();
    if (!list) return;
    if (list->AddAction("ChangeFileName", oldName, oldName, newName))
        TzMessageBox(TzFormat("VAS238 File Name Change for '%s' scheduled by user.", oldName.c_str()), MB_OK,
                     "ChangeFileName");
    else
        Beep();
}

// ---------------------------------------------------------------- nodes and pointers

void CTzLabV::OnMoveNode() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const char* const caption = "Move Node";
    const std::string node = CurrentNodeName(*doc);
    const std::string file = doc->GetFileName();
    auto dlg = ItemDialog(*doc, "VAS234 Select Target Topic for Move Node", node, doc->GetTitle(), true);
    std::string message = "VAS234 Node Move cancelled by user!";
    if (dlg->DoModal() == IDOK) message = PointerListProblem("VAS234");
    if (!message.empty()) {
        TzMessageBox(message, MB_OK, caption);
        return;
    }
    const std::string target = dlg->m_strTopicFile;
    const std::string question =
        TzFormat("VAS234 Move Node '%s' from File '%s' to File '%s'.", node.c_str(), file.c_str(), target.c_str());
    if (TzMessageBox(question, MB_OKCANCEL, caption) != IDOK) return;
    doc->SetMode8(false);
    if (!tz::topicops::MoveNode(*doc, node, file, target, true))
        TzMessageBox(TzFormat("VAS234 Node '%s' was NOT moved due too following\n", node.c_str()) + doc->GetMessages(),
                     MB_OK, caption);
    doc->SetMode8(true);
    UpdateLabViews();
}

void CTzLabV::OnCopyPointer() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const char* const caption = "Copy Pointer";
    std::string file, node;
    doc->GetFileAndNode(file, node);
    const char* extra = m_pLabDoc ? m_pLabDoc->GetExtraText() : nullptr;
    const std::string pointer = extra ? extra : "";
    const auto giveUp = [&](const std::string& text) {
        if (!text.empty()) TzMessageBox(text, MB_OK, caption);
        doc->ChangeFileNode(file, node);
    };
    if (pointer.empty() || doc->FindPointer(pointer, true) == 0) return giveUp("VAS235 Pointer was not selected.");
    auto dlg = ItemDialog(*doc, "VAS235 Select Target Topic for Copy Pointer", pointer, node, true);
    if (dlg->DoModal() != IDOK) return giveUp("VAS235 Pointer Move cancelled by user!");
    const std::string target = dlg->m_strTopicFile;
    const std::string question =
        TzFormat("VAS235 Copy Pointer '%s' from File '%s' to File '%s'.", pointer.c_str(), file.c_str(), target.c_str());
    if (TzMessageBox(question, MB_OKCANCEL, caption) != IDOK) return giveUp({});
    if (tz::topicops::CopyPointer(*doc, pointer, file, target))
        TzMessageBox(TzFormat("VAS235 Pointer '%s' was added to Target '%s'.", pointer.c_str(), target.c_str()), MB_OK,
                     caption);
    else
        TzMessageBox(TzFormat("VAS235 Pointer '%s' was NOT copied due too following\n", pointer.c_str()) +
                         doc->GetMessages(),
                     MB_OK, caption);
}

// ---------------------------------------------------------------- relocation planning

void CTzLabV::OnSelectRelocationTarget() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const char* const caption = "Select Target File";
    auto dlg = ItemDialog(*doc, "VAS242 Select Target Topic for TzB reorg", CurrentNodeName(*doc), doc->GetTitle(),
                          true);
    dlg->m_strTopic = doc->GetTitle();
    std::string message = "VAS242 Node Move cancelled by user!";
    if (dlg->DoModal() == IDOK) message = PointerListProblem("VAS242");
    if (!message.empty()) {
        TzMessageBox(message, MB_OK, caption);
        return;
    }
    m_strRelocTarget = dlg->m_strTopicFile;
    const std::string text = TzFormat("VAS242 Target File for reorganization is set to '%s'.", m_strRelocTarget.c_str());
    TzMessageBox(text, MB_OK, caption);
    BeginReport();
    WriteLine(text);
    UpdateLabViews();
}

void CTzLabV::OnSelectNodeForRelocation() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    CTzApp* app = App();
    if (app) app->LogTiming("S", "SelectNodeForRelocation", 3);
    if (!m_strRelocTarget.empty()) {
        m_bRelocate = true;
        if (!m_pActionList) RelocationList();
    }
    doc->SetMode8(false);
    MapNodeLinks(false, true);
    UpdateLabViews();
    doc->SetMode8(true);
    m_bRelocate = false;
    if (app) app->LogTiming("E", "SelectNodeForRelocation", 3);
}

// ---------------------------------------------------------------- topic repair

void CTzLabV::OnStandardizeTopic() {
    CWaitCursor wait;
    CallPlugin("TzBDLL15", "ScanOneTopic", kStandardizeType);
}

void CTzLabV::OnNormalizeTopic() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    if (CTzApp* app = App()) {
        // The stored word, with the bits that live in the view kept.
        const auto stored = static_cast<uint32_t>(app->GetProfileInt("Options", "LabOpt", 0));
        m_nLabOpt = (m_nLabOpt & LABOPT_INTERNAL) | (stored & ~LABOPT_INTERNAL);
        m_nStoredOpt = stored & ~LABOPT_INTERNAL;
    }
    const std::string node = CurrentNodeName(*doc);
    doc->SetMode8(false);
    BeginReport();
    WriteLine(TzFormat("VAS264 Begin NormalizeTopic for %s", node.c_str()));
    {
        // Set for the one call, cleared on every way out of it.
        struct ApplyForOneCall {
            CTzLabV& view;
            explicit ApplyForOneCall(CTzLabV& v) : view(v) { view.SetLabOptions(0, LABOPT_APPLY); }
            ~ApplyForOneCall() { view.SetLabOptions(LABOPT_APPLY, 0); }
        } apply(*this);
        DisplayTopicContents(false, false, nullptr);
    }
    std::string line;
    if (RemoveRedundantTitles(line)) WriteLine(line);
    WriteLine(TzFormat("VAS264 End   NormalizeTopic for %s", node.c_str()));
    UpdateLabViews();
    doc->SetMode8(true);
}

bool CTzLabV::RemoveRedundantTitles(std::string& line) {
    line.clear();
    CTzSDoc* doc = GetSDoc();
    if (!doc) return false;
    doc->SetMode8(false);
    std::string file, node;
    doc->GetFileAndNode(file, node);
    CWaitCursor wait;
    const bool lockedOnEntry = doc->IsFileLocked();
    if (!lockedOnEntry) doc->LockThisFile(file);
    int removed = 0;
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* scanned = doc->ScanStatements(position, kind, kTitleScanMask);
        if (!scanned || scanned->empty()) break;
        if (kind != kTextNodeKind || !doc->IsScanBalanced()) continue;
        const std::string name = *scanned;
        CTzNode* parsed = doc->GetCurrentNode();
        if (!parsed || strcasecmp(parsed->GetTitle().c_str(), name.c_str()) != 0) continue;
        if (!parsed->SetTitle(name, std::string())) continue;
        ++removed;
        doc->SaveFile(false);
    } while (position != 0);
    if (removed > 0) {
        doc->SaveFile(false);
        line = TzFormat("VAS246 %d Redundant Title(s) removed from '%s'", removed, file.c_str());
    }
    if (!lockedOnEntry) doc->UnLockThisFile(file);
    doc->ChangeFileNode(file, node);
    doc->SetMode8(true);
    return removed > 0;
}
