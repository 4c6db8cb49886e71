#include "TzSearchDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "TzRefDoc.h"
#include "TzRefMgr.h"
#include "TzRefTable.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {

constexpr unsigned kFindListMode = 8;

const struct {
    int kind;
    int id;
    const char* text;
} kLists[] = {{kListTitle, IDC_SEARCH_TITLES, "Titles"},
              {kListAuthor, IDC_SEARCH_AUTHORS, "Authors"},
              {kListKeyword, IDC_SEARCH_KEYWORDS, "Keywords"},
              {kListTimeline, IDC_SEARCH_YEAR, "Year"},
              {kListPublisher, IDC_SEARCH_PUBLISHER, "Publisher"},
              {kListJournal, IDC_SEARCH_JOURNAL, "Journal/Conference"}};

CTzRList* NameListOf(const TzRefIndexes& indexes, int kind) {
    switch (kind) {
        case kListAuthor: return indexes.Authors();
        case kListKeyword: return indexes.Keywords();
        case kListPublisher: return indexes.Publishers();
        case kListTimeline: return indexes.Timeline();
        case kListJournal: return indexes.Journals();
        default: return nullptr;
    }
}

// The first open reference document, through the reference manager that the
// plug-in hands out; the plug-in's own walk when the loader has none.
CTzRefDocument* FindDocument(CTzApp* app) {
    CTzRefMgr* manager = nullptr;
    if (app) app->CallDll(kTzRefDll, kTzExportGetRefMgr, &manager);
    CDocument* doc = manager ? manager->FindRefDoc() : nullptr;
    if (!doc) doc = TzFindRefDoc();
    return dynamic_cast<CTzRefDocument*>(doc);
}

}  // namespace

CTzSearchDlg::CTzSearchDlg(QWidget* parent, CTzRefDocument* doc) : QDialog(parent), m_pApp(TzGetApp()) {
    m_pDoc = doc ? doc : FindDocument(m_pApp);
    setObjectName(TzDlgName(IDD_TZ_REF_SEARCH));
    setWindowTitle(QStringLiteral("Find"));
    auto* where = new QGroupBox(QStringLiteral("Where"), this);
    auto* radios = new QVBoxLayout(where);
    for (const auto& list : kLists) {
        auto* radio = TzNamed(new QRadioButton(QString::fromLatin1(list.text), where), list.id);
        const int kind = list.kind;
        connect(radio, &QRadioButton::clicked, this, [this, kind] { SelectList(kind); });
        radios->addWidget(radio);
    }
    m_edSearch = TzNamed(new QLineEdit(this), IDC_SEARCH_TEXT);
    auto* next = TzNamed(new QPushButton(QStringLiteral("Find Next"), this), IDC_SEARCH_NEXT);
    auto* all = TzNamed(new QPushButton(QStringLiteral("Find All"), this), IDC_SEARCH_ALL);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(all, &QPushButton::clicked, this, [this] { OnFindAll(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(all);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_edSearch);
    left->addWidget(where);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

QRadioButton* CTzSearchDlg::Radio(int kind) const {
    for (const auto& list : kLists)
        if (list.kind == kind) return findChild<QRadioButton*>(TzCtrlName(list.id));
    return nullptr;
}

void CTzSearchDlg::DoDataExchange(bool save) {
    if (save)
        m_strSearch = TzText(m_edSearch);
    else
        m_edSearch->setText(TzToQString(m_strSearch));
}

bool CTzSearchDlg::OnInitDialog() {
    const int active = m_pDoc ? m_pDoc->GetActiveListKind() : 0;
    CTzIList* titles = m_pDoc ? m_pDoc->GetIndexes().Titles() : nullptr;
    CTzRList* names = m_pDoc ? NameListOf(m_pDoc->GetIndexes(), active) : nullptr;
    if (active == kListTitle && titles) {
        m_pTitles = titles;
        m_nKind = active;
        m_strSearch = titles->GetSearchText();
    } else if (names) {
        m_pNames = names;
        m_nKind = active;
        m_strSearch = names->GetSearchText();
    } else {
        SelectList(kListTitle);
    }
    DoDataExchange(false);
    QRadioButton* checked = Radio(m_nKind == kListAuthor || m_nKind == kListKeyword ? m_nKind : kListTitle);
    if (checked) checked->setChecked(true);
    return true;
}

int CTzSearchDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

void CTzSearchDlg::SelectList(int kind) {
    if (!m_pDoc) {
        m_nKind = 0;
        return;
    }
    if (!m_pDoc->IsIndexesBuilt() &&
        TzMessageBox("DBS119 The Index Lists are incomplete. Would like to rebuild?", MB_YESNO | MB_ICONINFORMATION) ==
            IDYES)
        m_pDoc->BuildIndexes(1);
    const TzRefIndexes& indexes = m_pDoc->GetIndexes();
    bool exists = false;
    if (kind == kListTitle) {
        m_pTitles = indexes.Titles();
        if (m_pTitles) {
            exists = true;
            m_strSearch = m_pTitles->GetSearchText();
            m_nKind = m_pTitles->GetKind();
        }
    } else {
        m_pNames = NameListOf(indexes, kind);
        if (m_pNames) {
            exists = true;
            m_strSearch = m_pNames->GetSearchText();
            m_nKind = int(m_pNames->GetType());
        }
    }
    if (!exists) {
        m_nKind = 0;
        return;
    }
    m_pDoc->SetActiveListKind(m_nKind);
    DoDataExchange(false);
}

uint32_t CTzSearchDlg::FindNextMatch() {
    if (m_nKind == 0) {
        CTzRefDocument::Beep();
        return 0;
    }
    uint32_t number = 0;
    if (m_nKind == kListTitle && m_pTitles) {
        number = m_pTitles->FindNextNumber(m_strSearch);
        m_strSearch = m_pTitles->GetSearchText();
    } else if (m_nKind != kListTitle && m_pNames) {
        number = m_pNames->FindNextNumber(m_strSearch);
        m_strSearch = m_pNames->GetSearchText();
    }
    return number;
}

void CTzSearchDlg::OnFindNext() {
    DoDataExchange(true);
    const uint32_t number = FindNextMatch();
    if (m_nKind == 0 || !m_pDoc) return;
    if (number != 0) {
        m_pDoc->SelectRef(int(number));
        m_pDoc->SetLastSearchFound(true);
    } else {
        TzMessageBox("DBS142 Match not found.", MB_ICONINFORMATION);
        m_pDoc->SetLastSearchFound(false);
    }
}

void CTzSearchDlg::OnFindAll() {
    DoDataExchange(true);
    if (m_nKind == 0 || !m_pDoc) {
        CTzRefDocument::Beep();
        return;
    }
    CTzRList& found = m_pDoc->MakeFindList();
    const char* what = m_nKind == kListTitle ? "Title" : m_nKind == kListAuthor ? "Author" : m_nKind == kListKeyword ? "Keyword" : "";
    m_strHeading = std::string(what) + " contains " + m_strSearch;
    std::vector<uint32_t> numbers;
    if (m_nKind == kListTitle && m_pTitles)
        numbers = tzref::FindAllNumbers(*m_pTitles, m_strSearch);
    else if (m_nKind != kListTitle && m_pNames)
        numbers = tzref::FindAllNumbers(*m_pNames, m_strSearch);
    for (uint32_t number : numbers) found.AddNames(m_strHeading, number, false);
    if (!numbers.empty()) {
        if (auto* main = dynamic_cast<CTzMFrame*>(AfxGetMainWnd())) main->ShowRefView(kFindListMode, 0);
        m_pDoc->UpdateAllViews(nullptr, 0, nullptr);
    } else {
        TzMessageBox("CPS101 No matches found.", MB_ICONINFORMATION);
    }
    accept();
}

// ---- the document's Find command ---------------------------------------------------

void CTzRefDocument::OnFind() {
    CTzSearchDlg dialog(DialogParent(), this);
    if (dialog.DoModal() == IDOK) m_strFind = dialog.m_strSearch;
}
