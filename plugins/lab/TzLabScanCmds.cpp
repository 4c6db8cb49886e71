// The lab view's topic scans: Scan Topic and Scan Subject check topics
// against the form rules; Scan all Topics and Scan all Titles hand the work
// to the structure plug-in; Review Topic only beeps.
#include <QApplication>
#include <string>
#include <vector>

#include "TzLabV.h"
#include "TzTopicOps.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

const char* const kSummaryHeader = "File Name    TextLen #Nodes  #Links  #Pts    Missing non Grp non Sub Bad Ptr";
const char* const kSummaryRuler = "------------ ------- ------- ------- ------- ------- ------- ------- -------";
const char* const kSubjectRuler = "------ ------------------------------------------------------";
const char* const kScanCaption = "Scan TzB Topics";

// Every CR- or LF-ended piece of a text, empty pieces dropped.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

}  // namespace

void CTzLabV::OnScanTopic() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    if (CTzApp* app = TzGetApp())
        SetLabOptions(~LABOPT_INTERNAL,
                      static_cast<uint32_t>(app->GetProfileInt("Options", "LabOpt", static_cast<int>(m_nLabOpt))) &
                          ~LABOPT_INTERNAL);
    doc->SetMode8(false);
    BeginReport();
    WriteLine(kSummaryHeader);
    WriteLine(kSummaryRuler);
    ShowTopicSummary(true, false);
    WriteLine(kSummaryRuler);
    WriteLine(kSummaryHeader);
    WriteLine("");
    ShowTopicSummary(false, true);
    WriteLine("");
    if (TestLabOption(LABOPT_DETAIL)) {
        std::string report;
        if (tz::topicops::ScanTopicNodes(*doc, report)) {
            WriteLine("Topic is valid.");
        } else {
            WriteLine("Topic is NOT valid.");
            for (const std::string& line : Pieces(report)) WriteLine(line);
        }
    }
    m_strNodeName = "*";
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
    doc->SetMode8(true);
}

void CTzLabV::OnScanSubject() {
    CTzSDoc* doc = GetSDoc();
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!doc || !app) return;
    const std::string startFile = doc->GetFileName();
    const std::string* current = doc->GetNodeName();
    const std::string startNode = current ? *current : std::string();
    std::string refusal;
    if (!files || files->GetCount() == 0)
        refusal = "VAS245 File List One is empty.";
    else if (startFile.empty())
        refusal = "VAS245 No FileName to locate.";
    if (!refusal.empty()) {
        TzMessageBox(refusal, MB_OK, kScanCaption);
        app->LogMsg(refusal, 26);
        return;
    }
    if (TzMessageBox("VAS245 Starting to read all files: ENTER to Continue", MB_OKCANCEL, kScanCaption) != IDOK)
        return;
    doc->SetMode8(false);
    const uint16_t dir = files->GetDirId(startFile);
    BeginReport();
    WriteLine("VAS245 Scan Files for correct format");
    WriteLine("");
    int failed = 0;
    {
        CWaitCursor wait;
        // The names first: switching files must not walk the table it reads.
        std::vector<std::string> names;
        CTzF::Position pos = files->GetPositionAt(0);
        while (const CTzFLE* entry = pos ? files->GetNext(pos) : nullptr)
            if (entry->m_nDID == dir) names.push_back(entry->m_strName);
        for (const std::string& name : names) {
            if (!doc->ChangeFile(name, std::string())) continue;
            std::string report;
            if (tz::topicops::ScanTopicNodes(*doc, report)) continue;
            ++failed;
            WriteLine(kSubjectRuler);
            WriteLine("VAS245 '" + name + "' File is non standard.");
            WriteLine("");
            for (const std::string& line : Pieces(report)) WriteLine(line);
        }
        if (failed > 0) WriteLine(kSubjectRuler);
    }
    doc->ChangeFile(startFile, startNode);
    if (!startNode.empty() && doc->LocateNode(startNode) == 0) doc->FindNode(&startNode);
    m_strNodeName = "*";
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
    doc->SetMode8(true);
}

void CTzLabV::OnScanAllTopics() {
    uint32_t type = 0x80624;
    CTzApp* app = TzGetApp();
    if (CTzUser* user = app ? app->GetUser() : nullptr; user && user->TestNDocOpt(0x2000000)) type |= 0x2000000;
    CallPlugin("TzBDLL11", "ScanAllTzBTopics", type);
}

void CTzLabV::OnScanAllTitles() { CallPlugin("TzBDLL11", "ScanAllTzBTopics", 0x40204); }

void CTzLabV::OnReviewTopic() {
    CTzSDoc* doc = GetSDoc();
    if (doc) doc->SetMode8(false);
    QApplication::beep();
    if (doc) doc->SetMode8(true);
}
