// The reference document's searches over its index lists: the prompt
// "Enter word(s) to locate", the active list and its find text, Repeat
// Search and the find list.
#include "TzRefDoc.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFindDlg.h"

namespace {

constexpr const char* kNotFound = "DBS142 Match not found.";
constexpr unsigned kHintFindListEmptied = 0x80000;

}  // namespace

CTzRList* CTzRefDocument::NameList(int kind) const {
    switch (kind) {
        case kListAuthor:
            return m_indexes.Authors();
        case kListKeyword:
            return m_indexes.Keywords();
        case kListPublisher:
            return m_indexes.Publishers();
        case kListTimeline:
            return m_indexes.Timeline();
        case kListRefKey:
            return m_indexes.RefKeys();
        case kListJournal:
            return m_indexes.Journals();
        case kListFind:
            return m_pFindList.get();
        default:
            return nullptr;
    }
}

bool CTzRefDocument::ListExists(int kind) const {
    return kind == kListTitle ? m_indexes.Titles() != nullptr : NameList(kind) != nullptr;
}

QWidget* CTzRefDocument::DialogParent() const {
    const auto& views = GetViews();
    if (views.empty()) return nullptr;
    CFrameWnd* frame = views.front()->GetParentFrame();
    CView* active = frame ? frame->GetActiveView() : nullptr;
    return active ? active->GetWidget() : views.front()->GetWidget();
}

void CTzRefDocument::OfferIndexBuild() {
    if (m_bIndexesBuilt) return;
    if (TzMessageBox("DBS119 The Index Lists are incomplete. Would like to rebuild?", MB_YESNO | MB_ICONINFORMATION) ==
        IDYES)
        BuildIndexes(1);
}

void CTzRefDocument::ShowFound(int refNo) {
    m_bLastSearchFound = refNo != 0;
    if (refNo != 0)
        SelectRef(refNo);
    else
        TzMessageBox(kNotFound, MB_ICONINFORMATION);
}

int CTzRefDocument::PromptActiveList(int list) {
    CTzRList* names = NameList(list);
    if (!names) return 0;
    CTzFindDlg dialog(DialogParent());
    dialog.m_strFind = names->GetSearchText();
    if (dialog.DoModal() != IDOK) return 0;
    m_nActiveKind = list;
    const uint32_t number = names->FindNextNumber(dialog.m_strFind);
    m_strFind = names->GetSearchText();
    return int(number);
}

int CTzRefDocument::SetActiveList(int list, const std::string& search) {
    CTzRList* names = NameList(list);
    if (!names) return 0;
    m_nActiveKind = list;
    const uint32_t number = names->FindNextNumber(search);
    m_strFind = names->GetSearchText();
    return int(number);
}

void CTzRefDocument::SearchList(int kind) {
    OfferIndexBuild();
    if (!ListExists(kind)) return;
    ShowFound(PromptActiveList(kind));
}

// A cancelled title prompt only beeps.
void CTzRefDocument::OnSearchTitle() {
    OfferIndexBuild();
    CTzIList* titles = m_indexes.Titles();
    if (!titles) return;
    CTzFindDlg dialog(DialogParent());
    dialog.m_strFind = titles->GetSearchText();
    if (dialog.DoModal() != IDOK) {
        Beep();
        return;
    }
    m_nActiveKind = kListTitle;
    const uint32_t number = titles->FindNextNumber(dialog.m_strFind);
    m_strFind = titles->GetSearchText();
    ShowFound(int(number));
}

void CTzRefDocument::OnRepeatSearch() {
    uint32_t number = 0;
    if (m_nActiveKind == kListTitle) {
        if (CTzIList* titles = m_indexes.Titles()) {
            number = titles->FindNextNumber(m_strFind);
            m_strFind = titles->GetSearchText();
        }
    } else if (CTzRList* names = NameList(m_nActiveKind)) {
        number = names->FindNextNumber(m_strFind);
        m_strFind = names->GetSearchText();
    }
    ShowFound(int(number));
}

void CTzRefDocument::UpdateSearch(CCmdUI* ui, int kind) {
    ui->Enable(ListExists(kind));
    ui->SetCheck(m_nActiveKind == kind);
}

void CTzRefDocument::OnClearFindList() {
    if (m_pFindList) m_pFindList = std::make_unique<CTzRList>(kListFind);
    UpdateAllViews(nullptr, kHintFindListEmptied, nullptr);
}
