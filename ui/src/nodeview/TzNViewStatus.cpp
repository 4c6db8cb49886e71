// The node view's four answer boxes: the program's and the view's status,
// the topic document's names, its size with the topic IQ, and the positions
// on the position stack. Without a topic document (or, where it reads the
// node, without a current node) a box is not shown.
#include <filesystem>
#include <string>
#include <system_error>

#include "nodeview/TzReportFormat.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzStore.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNView.h"

namespace tzstatus {
using tzreport::Printf;

// The process's current directory (at most 265 characters); false when it cannot be read.
bool CurrentDirectory(std::string& dir) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    if (error) return false;
    dir = path.string().substr(0, 265);
    return true;
}
}  // namespace tzstatus

void CTzNView::DisplayStatus() {
    using tzstatus::Printf;
    CTzSDoc* sdoc = GetSDoc();
    CTzNode* node = sdoc ? sdoc->GetCNode() : nullptr;
    if (!sdoc || !node) return;
    LogMsg("VBS102 Start CTzNView DisplayStatus.", 16);
    std::string box;
    // Adds a line; `log` also writes it at level 12.
    auto add = [&](const std::string& line, bool log) {
        m_strMsg = line;
        if (log) LogMsg(line, 12);
        if (!box.empty()) box += "\n";
        box += line;
    };
    add("Program Directory \t= " + (m_pApp ? m_pApp->GetProgramDir() : std::string()), false);
    add("Index Directory \t= " + (m_pApp ? m_pApp->GetTzBaseDir() : std::string()), false);
    if (std::string dir; tzstatus::CurrentDirectory(dir)) add("Current Directory \t= " + dir, false);
    add("Document \t= " + sdoc->GetPathName(), true);
    add(Printf("Dir Name \t\t= %s", sdoc->GetDirectory().c_str()), true);
    add(Printf("File Name \t= %s", sdoc->GetFileName().c_str()), true);
    add("File Title \t\t= " + sdoc->GetTitle(), false);
    add(Printf("Line Count \t= %d", sdoc->GetLineCount()), false);
    add(Printf("Topic Name \t= %s", sdoc->GetTitle().c_str()), true);
    add(Printf("Node Name \t= %s", node->GetNodeName().c_str()), true);
    add(Printf("Node Title \t= %s", node->GetTitle().c_str()), false);
    add(Printf("Node Level \t= %d", GetNodeLevel()), true);
    add("Link Name \t= " + m_screen.LinkText(), true);
    add("Font Name \t= " + m_strFontName, true);
    if (CTzStore* store = m_pApp ? m_pApp->GetStore() : nullptr)
        add(store->IsStoreActive() ? "Application Properties are in the TzStore"
                                   : "Application Properties are in the Regisrty",
            false);
    if (CTzParm* parm = m_pApp ? m_pApp->GetParm() : nullptr)
        add(Printf("Application Started %s at %s", parm->GetStartDate().c_str(), parm->GetStartTime().c_str()), false);
    TzMessageBox(box, MB_OK, "WinTzB Status Display");
    LogMsg("VBS102 ------------------------------------", 16);
}

void CTzNView::OnDisplayDocName() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    std::string text = "VBP103 File Title \t = " + sdoc->GetTitle();
    if (sdoc->IsRemote()) {
        const std::string* site = sdoc->GetRemoteSite();
        text += "\nVBP103 System\t = " + (site ? *site : std::string());
    }
    text += "\nVBP103 Path Name\t = " + sdoc->GetPathName();
    TzMessageBox(text, MB_OK, "Document name");
}

void CTzNView::OnCountDocLines() {
    using tzstatus::Printf;
    CTzSDoc* sdoc = GetSDoc();
    CTzNode* node = sdoc ? sdoc->GetCNode() : nullptr;
    if (!sdoc || !node) return;
    const int lines = sdoc->GetLineCount();
    const int bytes = sdoc->GetTextLength();
    const std::string& file = sdoc->GetFileName();
    LogMsg(Printf("VBS133 For document = %s, %s %d", file.c_str(), " Line count = ", lines), 12);
    LogMsg(Printf("VBS133 For document = %s, %s %d", file.c_str(), " Byte count = ", bytes), 12);
    const int nodes = sdoc->CountNodes();
    const int pointers = sdoc->CountPointers();
    std::string statistics;
    node->GetStatistics(statistics);
    m_strReport = Printf("VBS133 For document %s Line count = %d", file.c_str(), lines) + Printf(" Byte count = %d", bytes) +
                  Printf("\nVBS133 Nodes = %d, Pointers = %d,", nodes, pointers) +
                  Printf(" Topic IQ = %.1f", TopicIQ(nodes, pointers)) + "\n" + statistics;
    TzMessageBox(m_strReport, MB_OK, "Document size");
    m_strReport.clear();
}

void CTzNView::OnShowViewPosition() {
    using tzstatus::Printf;
    m_strReport.clear();
    const int level = GetNodeLevel();
    for (int i = 0; i < level && i < static_cast<int>(GetPosList().size()); ++i)
        m_strReport += Printf("TzL %.2d  %s\n", i, GetPosList()[static_cast<size_t>(i)]->m_strNodeName.c_str());
    m_strReport += Printf("TzL %.2d  %s\n", level, m_strNodeName.c_str());
    TzMessageBox(m_strReport, MB_OK, "Active Node list");
    m_strReport.clear();
}
