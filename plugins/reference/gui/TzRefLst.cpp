#include "TzRefLst.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QPainter>

#include "TzListView.h"
#include "TzRefDoc.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzRefLst, CRowView)

TZ_BEGIN_MESSAGE_MAP(CTzRefLst, CRowView)
    TZ_ON_COMMAND(32964, OnTitleList)
    TZ_ON_UPDATE_COMMAND_UI(32964, OnUpdateTitleList)
    TZ_ON_COMMAND(32963, OnAuthorList)
    TZ_ON_UPDATE_COMMAND_UI(32963, OnUpdateAuthorList)
    TZ_ON_COMMAND(32962, OnKeywordList)
    TZ_ON_UPDATE_COMMAND_UI(32962, OnUpdateKeywordList)
    TZ_ON_COMMAND(32965, OnPublisherList)
    TZ_ON_UPDATE_COMMAND_UI(32965, OnUpdatePublisherList)
    TZ_ON_COMMAND(33007, OnTimeline)
    TZ_ON_UPDATE_COMMAND_UI(33007, OnUpdateTimeline)
    TZ_ON_COMMAND(33030, OnRefKeyList)
    TZ_ON_UPDATE_COMMAND_UI(33030, OnUpdateRefKeyList)
    TZ_ON_COMMAND(33021, OnEditNotes)
    TZ_ON_COMMAND(33022, OnEditAbstract)
TZ_END_MESSAGE_MAP()

CTzRefLst::CTzRefLst() : m_pApp(TzGetApp()) {}

CTzRefDocument* CTzRefLst::GetRefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

void CTzRefLst::MeasureRow(CDC* dc, int& width, int& height) {
    const QFontMetrics metrics(dc && dc->painter ? dc->painter->font() : ViewFont());
    width = 76 * metrics.averageCharWidth();
    height = metrics.height();
}

int CTzRefLst::CurrentRow() {
    CTzRefDocument* doc = GetRefDoc();
    return doc ? doc->GetCurRefNo() - doc->GetFirstRefNo() : 0;
}

int CTzRefLst::RowTotal() {
    CTzRefDocument* doc = GetRefDoc();
    return doc ? doc->GetLastRefNo() + 1 - doc->GetFirstRefNo() : 0;
}

void CTzRefLst::StepSelection(bool toNext) {
    if (CTzRefDocument* doc = GetRefDoc()) doc->StepRef(toNext ? 1 : 0);
}

void CTzRefLst::SelectRow(int row) {
    if (CTzRefDocument* doc = GetRefDoc()) doc->SelectRef(doc->GetFirstRefNo() + row);
}

void CTzRefLst::SetListKind(int kind) {
    m_nListKind = kind;
    if (QWidget* widget = GetWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->update();
}

CTzRefLst::RowTexts CTzRefLst::GetRowTexts(int row) {
    RowTexts texts;
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || row < 0 || row >= RowTotal()) return texts;
    const int n = doc->GetFirstRefNo() + row;
    texts.number = std::to_string(unsigned(n));
    // Read apart from the document's current reference, which drawing must
    // not move.
    tzref::RecordBuffer buffer{};
    RefRecord ref;
    if (doc->ReadRecord(uint32_t(row), buffer.data()) != int64_t(doc->GetRecordLength())) return texts;
    tzref::DecodeRef(buffer, ref);
    texts.mark = ref.deleted == 1 ? "D" : ref.selected == 1 ? "X" : " ";
    texts.type = ref.texts[0];
    int field = 0;
    switch (m_nListKind) {
        case 1: field = 3; break;
        case 2: field = 4; break;
        case 3: field = 8; break;
        case 4: field = 14; break;
        case 6: field = 5; break;
        case 7: field = 2; break;
        default: break;
    }
    if (field > 0) texts.field = ref.texts[size_t(field - 1)];
    return texts;
}

void CTzRefLst::PaintRow(CDC* dc, int row, int y, bool isCurrent) {
    QPainter* painter = dc->painter;
    if (!painter) return;
    const QPalette palette = GetWidget() ? GetWidget()->palette() : QPalette();
    painter->save();
    if (!dc->IsPrinting()) {
        const QRect band(dc->clip.left, y, dc->clip.Width(), m_nRowHeight);
        painter->fillRect(band, palette.color(isCurrent ? QPalette::Highlight : QPalette::Base));
        painter->setPen(palette.color(isCurrent ? QPalette::HighlightedText : QPalette::Text));
    }
    const RowTexts texts = GetRowTexts(row);
    const QFontMetrics metrics(painter->font());
    const int w = metrics.averageCharWidth();
    const int base = y + metrics.ascent();
    painter->drawText(0, base, TzToQString(texts.mark));
    painter->drawText(2 * w, base, TzToQString(texts.number));
    painter->drawText(7 * w, base, TzToQString(texts.type));
    if (!texts.field.empty()) painter->drawText(16 * w, base, TzToQString(texts.field));
    painter->restore();
}

void CTzRefLst::OnInitialUpdate() {
    CRowView::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetWindowText("Reference List");
        frame->MoveWindow(0, 0, 640, 100);
    }
}

void CTzRefLst::OnUpdate(CView*, TzLParam hint, CObject* hintObject) {
    if (hint & 0x100000) return;
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || doc->GetRecordCount() == 0) return;
    if (dynamic_cast<CFixedLenRecHint*>(hintObject)) {
        RepaintRow(int(hint & 0xFFFF));
        return;
    }
    if (RowTotal() != m_nPrevRowCount) {
        ResizeScrollArea();
        m_nPrevRowCount = RowTotal();
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget())) area->viewport()->update();
}

void CTzRefLst::OnLButtonDblClk(TzPoint) {
    if (CTzRefDocument* doc = GetRefDoc()) doc->OpenPreferredView();
}

void CTzRefLst::EditField(const char* field) {
    m_request[3] = field;
    TzOpenRefFieldEditor(m_request[0], m_request[1], m_request[2], m_request[3]);
}
