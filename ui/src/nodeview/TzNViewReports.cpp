// The node view's screen-report frame and the listings of its topic file:
// node names, node change dates, all pointers and the pointers of one kind.
#include <QApplication>

#include <string>

#include "nodeview/TzReportFormat.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace tzreports {
using tzreport::Number;
using tzreport::Printf;
constexpr uint32_t kShowExtension = 0x1;
constexpr uint32_t kKeepReport = 0x100;
constexpr unsigned kAllPointers = 0x1F;
const std::string kShortRule = tzreport::Rule({3, 53});

// " with extension X" for a name with a ';' (X after the last one), else nothing.
std::string ExtensionText(const std::string& name) {
    const auto semi = name.rfind(';');
    return semi == std::string::npos ? std::string() : " with extension " + name.substr(semi + 1);
}

std::string DateOrBlanks(const std::string& date) { return date.empty() ? std::string(8, ' ') : date; }
}  // namespace tzreports

// ---- the report frame --------------------------------------------------------------

void CTzNView::BeginScreenReport() {
    PushPosition();
    m_strNodeName = "*";
    m_bReportPage = true;
}

void CTzNView::WriteReportEnd() {
    WriteLine("");
    WriteLine("Press ESC to continue");
}

void CTzNView::RefreshReportViews() {
    if (CDocument* doc = GetDocument()) {
        doc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    UpdateSizes();
    Invalidate();
}

std::string CTzNView::ReportScreenText() {
    auto& buf = m_screen.ScreenBuffer();
    std::string text;
    buf.SetSel(0, -1);
    buf.GetSelText(text);
    buf.SetSel(0, 0);
    return text;
}

bool CTzNView::SaveReportNode(const std::string& node, const std::string& topic) {
    CTzSDoc store;
    return store.WriteToWorkArea(node, ReportScreenText(), topic);
}

std::string CTzNView::ReportNow() {
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    return now;
}

// ---- nodes and change dates -----------------------------------------------------------

void CTzNView::OnShowNodesInTopic() { ShowNodeListing(false); }
void CTzNView::OnShowNodeChangeDates() { ShowNodeListing(true); }

void CTzNView::ShowNodeListing(bool dates) {
    using namespace tzreports;
    CTzSDoc* sdoc = GetSDoc();
    if (!m_screen.m_bLinkNav || !sdoc) return;
    const uint32_t options = UserNDocOpt();
    const bool keep = (options & kKeepReport) != 0;
    const bool fromSaved = m_strNodeName == "&";
    BeginScreenReport();
    // Kept as the saved screen, the next link followed pushes that screen.
    if (keep && !fromSaved) m_bReportPage = false;

    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    TzLinePos pos = 0;
    do {
        const std::string* name = sdoc->GetNextNodeName(pos);
        if (!name) break;
        if (dates) {
            // The scan has passed the node's statements: the working node holds its dates.
            const CTzNode* node = sdoc->GetCNode();
            const std::string bdate = node ? node->GetBDate() : std::string();
            const std::string cdate = node ? node->GetCDate() : std::string();
            list.push_back(DateOrBlanks(bdate) + " " + DateOrBlanks(cdate) + " " + *name);
        } else {
            list.push_back(*name);
        }
    } while (pos != 0);
    if (dates) SortLinesByDate(9, 8);
    else SortLines(0, 0);

    ClearReportScreen();
    WriteLine(Printf("    Nodes in file: %s at %s", m_strFileName.c_str(), ReportNow().c_str()));
    const std::string rule = dates ? tzreport::Rule({3, 8, 8, 53}) : kShortRule;
    if (dates) WriteLine(tzreport::Pad("Cnt Build    Change   Node name", 76));
    WriteLine(rule);
    int n = 0;
    for (const std::string& text : list) {
        std::string line;
        if (dates) line = Number(++n) + " " + text.substr(0, 18) + "~" + (text.size() > 18 ? text.substr(18) : "") + "~";
        else line = Number(++n) + " ~" + text + "~";
        if (options & kShowExtension) line += ExtensionText(text);
        WriteLine(line);
    }
    m_screen.m_bLinkNav = true;
    WriteLine(rule);
    WriteReportEnd();
    if (keep) {
        SaveScreenBuffer();
        m_strNodeName = "&";
    }
    ScanLinks();
    RefreshReportViews();
}

// ---- pointers ----------------------------------------------------------------------------

void CTzNView::OnShowPointersInTopic() {
    using namespace tzreports;
    CTzSDoc* sdoc = GetSDoc();
    if (!m_screen.m_bLinkNav || !sdoc) return;
    const bool extensions = (UserNDocOpt() & kShowExtension) != 0;
    BeginScreenReport();

    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    TzLinePos pos = 0;
    do {
        const std::string* text = sdoc->GetNextStatement(pos, kAllPointers);
        if (!text || text->empty()) break;
        list.push_back(*text);
    } while (pos != 0);
    SortLines(0, 0);

    ClearReportScreen();
    WriteLine(Printf("No. Pointers in file: %s", m_strFileName.c_str()));
    WriteLine(kShortRule);
    int n = 0;
    for (const std::string& text : list) {
        std::string line = Number(++n) + "  ~" + text + "~";
        if (extensions && sdoc->FindPointer(text, true) != 0) {
            std::string file, node;
            uint8_t type = 0;
            if (const CTzNode* cnode = sdoc->GetCNode(); cnode && cnode->GetPointer(file, node, type) && type == 1)
                line += node.empty() ? " in " + file : " in " + file + " as " + node;
        }
        WriteLine(line);
    }
    m_screen.m_bLinkNav = true;
    WriteLine(kShortRule);
    WriteReportEnd();
    ScanLinks();
    RefreshReportViews();
}

void CTzNView::ShowPointersOfKind(PointerKind kind) {
    using namespace tzreports;
    struct KindText {
        const char* label;
        unsigned bit;
    };
    static const KindText kinds[] = {{"TzB", 1}, {"DBF", 2}, {"HTML", 4}, {"Run", 8}};
    const KindText& what = kinds[static_cast<int>(kind)];
    CTzSDoc* sdoc = GetSDoc();
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!m_screen.m_bLinkNav || !sdoc || !paths || !files || !m_pUser) return;
    CWaitCursor wait;
    BeginScreenReport();

    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    TzLinePos pos = 0;
    do {
        const std::string* text = sdoc->GetNextStatement(pos, what.bit);
        if (!text || text->empty()) break;
        const CTzNode* node = sdoc->GetCNode();
        const std::string file = node ? node->GetPointerFile() : std::string();
        std::string subject, group;
        if (const uint16_t dir = file.empty() ? 0 : files->GetDirId(file); dir != 0) paths->GetDirParts(dir, subject, group);
        list.push_back(Printf("%-12s %-8s %-8s^%s^", file.c_str(), subject.c_str(), group.c_str(), text->c_str()));
    } while (pos != 0);
    SortLines(31, 91);

    ClearReportScreen();
    const std::string header = tzreport::Pad("No. FileName     Subject  Group    Pointer Value", 79);
    const std::string rule = tzreport::Rule({3, 12, 8, 8, 43}, true);
    WriteLine(Printf("    %s Pointers in file: %s at %s", what.label, m_strFileName.c_str(), ReportNow().c_str()));
    WriteLine("");
    WriteLine(header);
    WriteLine(rule);
    int n = 0;
    for (const std::string& line : list) WriteLine(Number(++n) + " " + line);
    m_screen.m_bLinkNav = true;
    WriteLine(rule);
    WriteLine(header);
    WriteReportEnd();
    ScanLinks();
    RefreshReportViews();
}
