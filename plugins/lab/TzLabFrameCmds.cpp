// The lab view's own small frame commands: context menu, test and
// diagnostic commands, screen colour, test screen and the status box.
#include <QApplication>
#include <QColorDialog>

#include <cstdio>

#include "TzLabDlgs.h"
#include "TzLabScreenCmds.h"
#include "TzLabV.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzL.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
template <class... Args>
std::string Fmt(const char* format, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

constexpr unsigned kContextMenuId = 195;
constexpr int kLabPopup = 3;
}  // namespace

bool CTzLabV::AskYes(const std::string& text) { return TzMessageBox(text, MB_YESNO) == IDYES; }

void CTzLabV::OnNoAction() {}

intptr_t CTzLabV::OnLabContextMenu(TzWParam, TzLParam point) {
    tz::lab::RunContextMenu(*this, kContextMenuId, kLabPopup, point);
    return 0;
}

void CTzLabV::OnTestFunction() {
    if (!AskYes("VAS272 Run function TzCalIQ?")) return;
    CTzCalIQ dlg(nullptr);
    dlg.DoModal();
}

void CTzLabV::OnNetFunctionOne() {
    if (AskYes("VAS271 Run function to Sound the beeper?")) QApplication::beep();
}

void CTzLabV::OnNetFunctionTwo() {
    if (!AskYes("VAS270 Run function TzBDLL11::ScanAllTzBTopics?")) return;
    CallPlugin("TzBDLL11", "ScanAllTzBTopics", 0x80404);
}

void CTzLabV::OnLabFontSize() { tz::lab::ShowFontSize(*this); }

void CTzLabV::OnScreenMetrics() { tz::lab::ShowScreenMetrics(*this); }

void CTzLabV::OnSelectScreenColor() {
    CWnd* parent = GetParent();
    if (!parent) {
        Log("VAE105 pParentWnd invalid.", 2);
        return;
    }
    const tz::screen::ColorRef back = m_screen.Colors().back;
    const QColor initial(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, parent->GetWidget());
    if (!chosen.isValid()) return;
    const auto color = static_cast<tz::screen::ColorRef>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    m_screen.SetBackColors(color, m_screen.Colors().linkBack);
    Log(Fmt("VAP512 Browser Background Color = %4X", unsigned(color)), 29);
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzLabV::OnTestScreen() {
    BeginReport();
    m_strPrintTitle = "Display Test Screen";
    AddTextString(tz::lab::TestScreenText(m_strFontName));
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzLabV::OnLabStatus() {
    CTzApp* app = TzGetApp();
    if (!app) return;
    std::string status, part;
    if (CTzL* links = app->GetLinkTable(); links && links->GetStatusText(part)) status += part;
    if (auto* list = dynamic_cast<CTzAList*>(app->GetComponent("TzAList"))) {
        part.clear();
        if (list->GetStatusText(part)) status += part;
    }
    if (auto* plist = dynamic_cast<CTzPList*>(app->GetComponent("TzPList"))) {
        part.clear();
        if (plist->GetListStatus(part)) status += part + "\n";
    }
    TzMessageBox(status, MB_OK, "Status display");
}
