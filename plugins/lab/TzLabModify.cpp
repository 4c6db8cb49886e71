// The lab view's pointer rewrite after a topic file got a new name, and its
// command Modify All Pointers.
#include <QApplication>

#include <strings.h>

#include <string>
#include <vector>

#include "TzLabV.h"
#include "TzTopicEdits.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/TzFNameDlg.h"
#include "tz/ui/TzNDoc.h"

namespace {

const char* const kRule = "--- -- -------------------------------------------------------------------";
const char* const kCaption = "Modify Pointers";

bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A file name without its extension.
std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string PointerLine(const char* tag, const std::string& file, const std::string& item, const std::string& first,
                        const std::string& second) {
    return TzFormat("%s: in %s SN[%s] TF[%-12s] LN[%s]", tag, file.c_str(), item.c_str(), first.c_str(),
                    second.c_str());
}

// Does the document's topic hold a pointer of the mask's kinds to `file`.
bool HoldsPointerTo(CTzSDoc& doc, const std::string& file, uint32_t mask) {
    TzLinePos position = 0;
    while (const std::string* name = doc.GetNextStatement(position, mask)) {
        if (name->empty()) break;
        if (EqualNoCase(doc.GetCurrentNode()->GetPointerFile(), file)) return true;
        if (position == 0) break;
    }
    return false;
}

// One pointer to rewrite: its pointer line and the new line.
struct Rewrite {
    TzLinePos line;
    std::string item;
    std::string text;
};

}  // namespace

// Every topic is read once; its rewritten pointer lines are replaced in
// place under one file lock and the topic is saved once.
bool CTzLabV::ModifyPointers(const std::string& oldName, const std::string& newName, uint32_t mask) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzSDoc* doc = GetSDoc();
    if (!files || !doc) return true;
    CWaitCursor wait;
    BeginReport();
    WriteLine(kRule);
    const std::string oldTitle = TitleOf(oldName);
    const std::string newTitle = TitleOf(newName);
    const bool caseOnly = EqualNoCase(oldName, newName);
    int found = 0;
    int rewritten = 0;
    std::vector<std::string> names;
    CTzF::Position pos{};
    for (int n = files->GetCount(); n > 0; --n)
        if (const CTzFLE* entry = files->GetNext(pos)) names.push_back(entry->m_strName);

    for (const std::string& file : names) {
        // A topic that cannot be read is passed over (not the previous one
        // read again).
        if (!doc->ChangeFile(file, {}) || !EqualNoCase(doc->GetFileName(), file)) continue;
        if (doc->LocateNode({}) == 0 || !HoldsPointerTo(*doc, oldName, mask)) continue;
        const bool locked = doc->LockThisFile();
        std::vector<Rewrite> changes;
        TzLinePos position = 0;
        while (const std::string* name = doc->GetNextStatement(position, mask)) {
            if (name->empty()) break;
            const CTzNode* node = doc->GetCurrentNode();
            const std::string item = *name;
            const std::string first = node->GetPointerFile();
            std::string second = node->GetPointerNode();
            const uint8_t kind = node->GetPointerType() & tz::TZPTR_KINDS;
            const TzLinePos line = node->GetLinePos(TzNodeLine::Pointer);
            if (EqualNoCase(first, oldName)) {
                ++found;
                if (rewritten + static_cast<int>(changes.size()) > 0) WriteLine("");
                WriteLine(PointerLine("BC", file, item, first, second));
                if (kind == tz::TZPTR_FILE) {
                    if (EqualNoCase(second, oldTitle))
                        second = newTitle;
                    else if (EqualNoCase(item, oldTitle) && !caseOnly && second.empty())
                        second = newTitle;
                }
                // A node part equal to the pointer's own name is not written.
                if (EqualNoCase(second, item)) second.clear();
                if (locked && line != 0) {
                    changes.push_back({line, item, tz::RenderPointer(kind, newName, second)});
                    WriteLine(PointerLine("AC", file, item, newName, second));
                }
            }
            if (position == 0) break;
        }
        if (!locked) continue;
        for (const Rewrite& change : changes) doc->Lines().Replace(change.line, change.text);
        if (!changes.empty()) doc->SetModified(true);
        if (changes.empty() || doc->SaveFile(true)) {
            rewritten += static_cast<int>(changes.size());
            for (const Rewrite& change : changes)
                TzLog("DIS213 Pointer '" + change.item + "' Modified in '" + file + "'.", 3);
        } else {
            doc->UnLockThisFile();
            doc->ReloadFile();  // the lines as the file still holds them
        }
        if (doc->IsFileLocked()) doc->UnLockThisFile();
    }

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
void CTzLabV::OnModifyAllPointers() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const std::string oldName = doc->GetFileName();
    CTzFNameDlg dialog;
    dialog.m_strFileName = oldName;
    if (dialog.DoModal() != IDOK) return;
    const std::string newName = dialog.m_strFileName;
    if (!EqualNoCase(oldName, newName)) {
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
