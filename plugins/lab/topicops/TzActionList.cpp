#include "TzActionList.h"

#include <strings.h>

#include <memory>

#include "TzTopicEdits.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace tz::topicops {

namespace {

constexpr int kFieldState = 1;
constexpr int kFieldAction = 6;
constexpr const char* kDone = "1";
constexpr const char* kFailed = "3";
constexpr uint32_t kAllPointerKinds = 0x1F;


std::string Field(CTzDBFile& table, int n) { return table.GetField(n) ? table.GetCurrentField() : std::string(); }

// The name without its extension.
std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A name that can only name one topic file of one folder, as it stands.
bool IsPlainTopicName(const std::string& name) {
    return tz::IsPlainName(name) && CTzF::IsListableName(name) && name.front() != ' ' && name.back() != ' ';
}

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

// The file and node a document shows, to return to.
struct Place {
    explicit Place(CTzSDoc& doc) : file(doc.GetFileName()) {
        if (const std::string* current = doc.GetNodeName()) node = *current;
    }
    std::string file, node;
};

// Runs one record's action; `counted` false for a record that stays pending.
bool RunAction(CTzSDoc& doc, TzActionLab* lab, const std::string& action, const std::string& a1,
               const std::string& a2, const std::string& a3, bool& counted) {
    counted = true;
    if (tz::EqualNoCase(action, "MoveFile")) return MoveFileAction(a1, a2, a3);
    if (tz::EqualNoCase(action, "MoveNode") || tz::EqualNoCase(action, "CopyPointer")) {
        doc.SetMode8(false);
        const bool done = tz::EqualNoCase(action, "MoveNode") ? MoveNode(doc, a1, a2, a3, true) : CopyPointer(doc, a1, a2, a3);
        doc.SetMode8(true);
        return done;
    }
    if (tz::EqualNoCase(action, "RemovePointer")) {
        auto other = std::make_unique<CTzSDoc>();
        other->SetMode8(false);
        return RemovePointerAction(*other, a1, a2);
    }
    if (tz::EqualNoCase(action, "ChangeFileName")) return ChangeFileNameAction(lab, a2, a3);
    if (tz::EqualNoCase(action, "NormalizeTopic")) return NormalizeTopicAction(lab, a1);
    counted = false;
    return false;
}

}  // namespace

const std::string* GetNextEntry(CTzAList& list, std::size_t& offset) { return list.GetTable().GetNextLine(offset); }

bool ClearEntries(CTzAList& list) {
    list.GetTable().Clear();
    return true;
}

CTzSDoc* WorkingTopicDoc() {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    CTzNDocLink* nodeDoc = frame ? frame->GetActiveNodeDoc() : nullptr;
    return nodeDoc ? nodeDoc->GetSDoc() : nullptr;
}

void ProcessActionList(CTzAList& list, TzActionLab* lab) {
    CTzSDoc* doc = WorkingTopicDoc();
    if (!doc) return;
    CTzDBFile& table = list.GetTable();
    const int lines = table.CountLines();
    if (lines == 0) {
        TzMessageBox("KTS120 Action List is empty.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    CTzApp* app = TzGetApp();
    if (app) app->LogTiming("S", "ProcessActionList", 3);
    int processed = 0;
    for (int n = 1; n <= lines; ++n) {
        if (!table.GetLine(n) || !tz::EqualNoCase(Field(table, kFieldState), "0")) continue;
        const std::string action = Field(table, kFieldAction);
        const std::string a1 = Field(table, kFieldAction + 1);
        const std::string a2 = Field(table, kFieldAction + 2);
        const std::string a3 = Field(table, kFieldAction + 3);
        bool counted = false;
        const bool done = RunAction(*doc, lab, action, a1, a2, a3, counted);
        if (!counted) continue;
        ++processed;
        list.SetState(n, done ? kDone : kFailed);
    }
    if (list.IsModified()) list.SaveModified();
    if (app) app->LogTiming("E", "ProcessActionList", 3);
    TzMessageBox(TzFormat("KTS120 %d entries processed.", processed), MB_OK | MB_ICONINFORMATION);
}

bool MoveFileAction(const std::string& file, const std::string& fromDir, const std::string& toDir) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!files || !paths) return false;
    // The record may have been edited by hand: only the file the table knows
    // in that directory is moved, never one of the same name elsewhere.
    const std::string* dir = paths->GetDirAt(files->GetDirId(file));
    if (!dir || !tz::EqualNoCase(*dir, fromDir)) {
        Log(TzFormat("KTW125 MoveFile of '%s' refused: it is not listed in '%s'.", file.c_str(), fromDir.c_str()), 3);
        return false;
    }
    return files->MoveTopicFile(file, *dir, toDir);
}

// The flag of the file's link entry of the name; 0 when it has none.
static char LinkFlagOf(CTzL& links, CTzF& files, const std::string& name, const std::string& file) {
    uint16_t id = 0;
    if (!files.GetFileId(id, file)) return 0;
    CTzL::Position pos;
    for (CTzLLE* link = links.FindByName(name, pos); link && tz::EqualNoCase(link->m_strName, name); link = links.GetNext(pos))
        if (link->m_nFID == id) return link->m_cFlag;
    return 0;
}

bool ChangeFileNameAction(TzActionLab* lab, const std::string& oldName, const std::string& newName) {
    CTzSDoc* doc = WorkingTopicDoc();
    if (!doc || !lab) return false;
    if (!IsPlainTopicName(newName)) {
        Log(TzFormat("KTW126 ChangeFileName to '%s' refused: not a plain topic name.", newName.c_str()), 3);
        return false;
    }
    if (!lab->AskOk("KTS122 Starting to read all files: ENTER to Continue", "ChangeFileName")) return false;
    Place back(*doc);
    CTzApp* app = TzGetApp();
    CTzL* links = app->GetLinkTable();
    CTzF* files = app->GetFileTable();
    const std::string oldTitle = TitleOf(oldName);
    const std::string newTitle = TitleOf(newName);

    doc->SetMode8(false);
    if (doc->ChangeFile(oldName, std::string()) && ChangeFileRefs(*doc, oldTitle, newTitle) && links &&
        files) {
        // The title node's link entry, when it has one, takes the new title.
        const char flag = LinkFlagOf(*links, *files, oldTitle, oldName);
        links->RemoveLinkOfFile(oldTitle, oldName);
        if (flag != 0) doc->AddLLE(flag);
    }
    if (!RenameTopicFile(*doc, oldName, newName)) {
        Log(doc->GetMessages(), 10);
        doc->ChangeFile(back.file, back.node);
        doc->SetMode8(true);
        return false;
    }
    if (auto* state = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr"))) state->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    if (files) {
        if (!tz::EqualNoCase(oldName, newName)) files->RemoveFile(newName);
        if (!files->RenameFile(oldName, newName)) app->SetTzBaseValid(false);
    }
    lab->ModifyPointers(oldName, newName, kAllPointerKinds);
    if (tz::EqualNoCase(back.file, oldName)) back.file = newName;
    if (tz::EqualNoCase(back.node, oldTitle)) back.node = newTitle;
    doc->SetMode8(true);
    doc->ChangeFile(back.file, back.node);
    lab->UpdateViews();
    return true;
}

bool NormalizeTopicAction(TzActionLab* lab, const std::string& file) {
    CTzSDoc* doc = WorkingTopicDoc();
    if (!doc || !lab) return false;
    const Place back(*doc);
    doc->SetMode8(false);
    if (!doc->ChangeFile(file, std::string())) {
        doc->ChangeFile(back.file, back.node);
        doc->SetMode8(true);
        return false;
    }
    lab->DeleteUnusedPointers();
    doc->ChangeFile(back.file, back.node);
    doc->SetMode8(true);
    lab->UpdateViews();
    return true;
}

}  // namespace tz::topicops
