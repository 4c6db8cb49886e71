// The reference document's view commands and options, the source and target
// references, the reference bar, the status report and the settings sheet.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <cstdio>
#include <strings.h>

#include "TzRefDoc.h"
#include "TzRefMgr.h"
#include "TzRefSheet.h"
#include "TzRefViews.h"
#include "tz/gui/Bars.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

// Fields (1-based) that the source and target commands link.
constexpr int kRefKeyField = 2, kRefersTo = 11, kReferencedBy = 12;

constexpr unsigned kHintSummary = 0x200000;

std::string& FieldOf(RefRecord& ref, int n) { return ref.texts[size_t(n - 1)]; }

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// True when one of the field's lines is the key, without regard to case.
bool HasLine(const std::string& field, const std::string& key) {
    const std::string wanted = Trim(key);
    size_t start = 0;
    while (start <= field.size()) {
        size_t end = field.find('\n', start);
        if (end == std::string::npos) end = field.size();
        const std::string line = Trim(field.substr(start, end - start));
        if (!line.empty() && strcasecmp(line.c_str(), wanted.c_str()) == 0) return true;
        start = end + 1;
    }
    return false;
}

void AddLine(std::string& field, const std::string& key) {
    if (!field.empty()) field += "\r\n";
    field += Trim(key);
}

CTzMFrameWnd* MainFrame() { return dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()); }

void TileChildren() {
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->OnWindowTile();
}

// The bar's content (dialog 103) made of the toolkit's own widgets only: its
// buttons are the main frame's command actions, so a click runs the command
// through the frame's routing (active view, then its document).
QWidget* MakeRefBarContent(CMDIFrameWnd* main) {
    auto* content = new QWidget;
    content->setObjectName(TzDlgName(103));
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    const struct {
        unsigned id;
        const char* text;
    } buttons[] = {{CTzRefDocument::kRefBarTable, "Table"},
                   {CTzRefDocument::kRefBarSummary, "Summary"},
                   {CTzRefDocument::kRefBarKWTree, "Keyword Tree"}};
    for (const auto& b : buttons) {
        auto* button = new QToolButton(content);
        button->setObjectName(TzCtrlName(int(b.id)));
        button->setDefaultAction(main->CommandAction(b.id, b.text));
        layout->addWidget(button);
    }
    auto addCombo = [&](unsigned id) {
        auto* combo = new QComboBox(content);
        combo->setObjectName(TzCtrlName(int(id)));
        combo->setEditable(true);
        combo->setMinimumContentsLength(14);
        layout->addWidget(combo);
    };
    layout->addWidget(new QLabel(QStringLiteral("Refers To"), content));
    addCombo(CTzRefDocument::kRefBarTarget);
    addCombo(CTzRefDocument::kRefBarSource);
    layout->addWidget(new QLabel(QStringLiteral("Referenced By"), content));
    layout->addStretch();
    return content;
}

// The reference bar's combo box of that id; null while the bar has no window.
QComboBox* RefBarCombo(unsigned id) {
    CTzMFrameWnd* main = MainFrame();
    if (!main || !main->m_wndRefBar.IsWindow() || !main->m_wndRefBar.GetContent()) return nullptr;
    return main->m_wndRefBar.GetContent()->findChild<QComboBox*>(TzCtrlName(int(id)));
}

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace

// ---- views and options ------------------------------------------------------

CView* CTzRefDocument::OpenViewOfClass(const CRuntimeClass* viewClass) {
    CDocument* doc = TzGetActiveRefDoc();
    bool opened = false;
    CView* view = TzShowRefViewOf(doc, viewClass, &opened);
    if (!view || !opened) return view;
    if (viewClass == TZ_RUNTIME_CLASS(CTzRefView))
        if (auto* refDoc = dynamic_cast<CTzRefDocument*>(doc)) refDoc->SetSummary(1);
    if (viewClass != TZ_RUNTIME_CLASS(CTzFormView)) TileChildren();
    return view;
}

CView* CTzRefDocument::GetRefListView() {
    for (CView* view : GetViews())
        if (view->IsKindOf(TZ_RUNTIME_CLASS(CTzRefLst))) return view;
    return nullptr;
}

void CTzRefDocument::OnViewTable() { OpenViewOfClass(TZ_RUNTIME_CLASS(CTzListView)); }
void CTzRefDocument::OnViewList() { OpenViewOfClass(TZ_RUNTIME_CLASS(CTzRefLst)); }
void CTzRefDocument::OnViewKWTree() { OpenViewOfClass(TZ_RUNTIME_CLASS(CTzTView)); }
void CTzRefDocument::OnViewSummary() { OpenViewOfClass(TZ_RUNTIME_CLASS(CTzRefView)); }

void CTzRefDocument::OnViewForm() {
    SetRefEdView(1);
    OpenViewOfClass(TZ_RUNTIME_CLASS(CTzFormView));
}

// The topic and type sheets record the preference and edit the current
// reference of the active reference document.
void CTzRefDocument::OnViewTopicSheet() {
    SetRefEdView(2);
    TzShowRefSheet(this, false);
}

void CTzRefDocument::OnViewTypeSheet() {
    SetRefEdView(3);
    TzShowRefSheet(this, true);
}

void CTzRefDocument::OnUpdateViewTopicSheet(CCmdUI* ui) { ui->SetCheck(m_nRefEdView == 2); }

void CTzRefDocument::OnUpdateViewTypeSheet(CCmdUI* ui) { ui->SetCheck(m_nRefEdView == 3); }

void CTzRefDocument::OnUpdateEditReference(CCmdUI*) {}

void CTzRefDocument::OpenPreferredEditView() {
    switch (m_nRefEdView) {
        case 1:
            OnViewForm();
            break;
        case 2:
            OnViewTopicSheet();
            break;
        case 3:
            OnViewTypeSheet();
            break;
        default:
            break;
    }
}

void CTzRefDocument::OpenPreferredView() {
    if (IsBrowseView())
        OnBrowseReference();
    else
        OpenPreferredEditView();
}

void CTzRefDocument::OnNewReference() {
    AppendRef();
    OpenPreferredEditView();
}

void CTzRefDocument::OnBrowseReference() {
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->PostMessage(WM_TZ_SHOW_REF_SUMMARY, 0, 0);
}

// ---- source and target ---------------------------------------------------------

void CTzRefDocument::ChooseEnd(RefEnd& end, unsigned barControl) {
    end.refNo = GetCurRefNo();
    const RefRecord* ref = GoToRef(end.refNo);
    end.key = ref ? ref->texts[kRefKeyField - 1] : std::string();
    if (QComboBox* combo = RefBarCombo(barControl)) combo->setEditText(TzToQString(end.key));
    UpdateAllViews(nullptr, kHintSummary, nullptr);
}

void CTzRefDocument::LinkCurrentWith(const RefEnd& other, int ownField, int otherField) {
    const int current = GetCurRefNo();
    if (current == other.refNo || other.key.empty()) {
        Beep();
        return;
    }
    RefRecord* ref = GoToRef(current);
    if (!ref || HasLine(FieldOf(*ref, ownField), other.key)) return;
    const std::string currentKey = FieldOf(*ref, kRefKeyField);
    if (currentKey.empty()) {
        Beep();
        return;
    }
    AddLine(FieldOf(*ref, ownField), other.key);
    if (ReplaceRef(current)) {
        RefRecord* otherRef = GoToRef(other.refNo);
        if (otherRef && !HasLine(FieldOf(*otherRef, otherField), currentKey)) {
            AddLine(FieldOf(*otherRef, otherField), currentKey);
            ReplaceRef(other.refNo);
        }
    }
    // The reference held is the one at the current index again.
    GoToRef(current);
}

void CTzRefDocument::OnAddSourceToReferencedBy() { LinkCurrentWith(m_source, kReferencedBy, kRefersTo); }
void CTzRefDocument::OnAddTargetToRefersTo() { LinkCurrentWith(m_target, kRefersTo, kReferencedBy); }

// ---- the reference bar, the status report, the settings --------------------------

void CTzRefDocument::OnReferenceBar() {
    CTzMFrameWnd* main = MainFrame();
    if (!main) return;
    CDialogBar& bar = main->m_wndRefBar;
    if (!bar.IsWindow()) {
        if (!bar.Create(main, MakeRefBarContent(main), CBRS_TOP, TZ_ID_REFBAR)) return;
        if (QComboBox* combo = RefBarCombo(kRefBarTarget)) combo->setEditText(TzToQString(m_target.key));
        if (QComboBox* combo = RefBarCombo(kRefBarSource)) combo->setEditText(TzToQString(m_source.key));
        bar.ShowWindow(SW_SHOW);
    } else {
        bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    }
    main->RecalcLayout();
    TileChildren();
}

void CTzRefDocument::OnUpdateReferenceBar(CCmdUI* ui) {
    CTzMFrameWnd* main = MainFrame();
    ui->SetCheck(main && main->m_wndRefBar.IsWindow() && main->m_wndRefBar.IsWindowVisible());
}

void CTzRefDocument::OnStatusReport() {
    std::string report;
    {
        CWaitCursor wait;
        const TzRefStatistics& stats = GetStatistics();
        report = Format("DBS112 Reference Status\nIndexes are %s", m_bIndexesBuilt ? "Valid" : "Invalid") +
                 Format("\nAverage Reference Record length \t%4d", stats.average) +
                 Format("\nMaximum Reference Record length \t%4d", stats.largest) +
                 Format("\nMinimum Reference Record length \t%4d", stats.smallest) +
                 Format("\nReference Record count \t\t%4d", stats.count);
    }
    TzMessageBox(report, MB_ICONINFORMATION);
    if (m_pApp) m_pApp->LogMsg(report, 15);
}

void CTzRefDocument::OnSettings() {
    if (m_pApp) m_pApp->CallAdminDll("RefSettings");
}
