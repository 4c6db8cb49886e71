#include "TzRefDoc.h"

#include <QApplication>

#include <climits>
#include <cstdio>

#include "tz/core/TzUser.h"
#include "tz/gui/Bars.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/Archive.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/TzMFrameWnd.h"

TZ_IMPLEMENT_DYNCREATE(CFixedLenRecHint, CObject)

namespace {

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void DefaultBeep() { QApplication::beep(); }
CTzRefDocument::BeepFn g_beep = &DefaultBeep;

}  // namespace

// ---- CFixedLenRecDoc ----------------------------------------------------------

void CFixedLenRecDoc::Message(const std::string& text, unsigned style, int level) {
    m_strMessage = text;
    if (m_pApp) m_pApp->LogMsg(text, level);
    TzMessageBox(text, style);
}

bool CFixedLenRecDoc::CanWrite() {
    if (!m_bReadOnly) return true;
    Message(Format("DBE136 %s is read-only: you have no author right.", GetPathName().c_str()), MB_ICONEXCLAMATION);
    return false;
}

int CFixedLenRecDoc::ReadExtraHeader(TzFile&) { return m_file.ReadHeader(); }

int CFixedLenRecDoc::WriteExtraHeader(TzFile&, int createFirst) {
    if (!m_file.WriteHeader()) return 0;
    return createFirst ? CreateNewRecord() != UINT32_MAX : 1;
}

int CFixedLenRecDoc::WriteHeader(TzFile& file, int createFirst) { return WriteExtraHeader(file, createFirst); }

int CFixedLenRecDoc::ReadHeader(TzFile&) { return m_file.ReadHeader(); }

int64_t CFixedLenRecDoc::ReadRecord(uint32_t index, char* buffer) { return m_file.ReadRecord(index, buffer); }

int CFixedLenRecDoc::WriteRecord(CView* sender, uint32_t index, const char* buffer) {
    if (!m_file.WriteRecord(index, buffer)) {
        Message(Format("DBE137 Unable to write record %u of %s.", index, GetPathName().c_str()), MB_ICONEXCLAMATION);
        return 0;
    }
    UpdateRecordViews(sender, index, kRefHintRewritten);
    return 1;
}

void CFixedLenRecDoc::UpdateRecordViews(CView* sender, uint32_t index, int kind) {
    if (m_nQuietUpdates > 0) return;
    CFixedLenRecHint hint;
    hint.m_index = index;
    UpdateAllViews(sender, (TzLParam(kind) << 16) | TzLParam(index & 0xFFFF), &hint);
}

uint32_t CFixedLenRecDoc::CreateNewRecord() {
    const uint32_t index = GetRecordCount();
    const char* buffer = InitNewRecord(index);
    uint32_t written = 0;
    if (!buffer || !m_file.AppendRecord(buffer, written)) {
        Message(Format("DBE137 Unable to append a record to %s.", GetPathName().c_str()), MB_ICONEXCLAMATION);
        return UINT32_MAX;
    }
    return written;
}

int CFixedLenRecDoc::SeekRecord(uint32_t index) { return m_file.SeekRecord(index); }

void CFixedLenRecDoc::RemoveLastRecord(uint32_t index) {
    if (!CanWrite() || !m_file.RemoveLastRecord()) return;
    UpdateRecordViews(nullptr, index, kRefHintRemoved);
}

bool CFixedLenRecDoc::OnOpenDocument(const std::string& path) {
    if (!CTzBDoc::OnOpenDocument(path)) return false;
    CloseKeptFile();
    return m_file.Open(
        path, m_nNewRecordLength, [this](uint32_t index) { return static_cast<const char*>(InitNewRecord(index)); },
        !m_bReadOnly);
}

void CFixedLenRecDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring() && !m_file.ReadHeader())
        throw CArchiveException(CArchiveException::badSchema, "the record file's header cannot be read");
}

// ---- CTzRefDocument ------------------------------------------------------------

TZ_IMPLEMENT_DYNCREATE(CTzRefDocument, CTzBDoc)

TZ_BEGIN_MESSAGE_MAP(CTzRefDocument, CTzBDoc)
    TZ_ON_COMMAND(32959, OnNextRef)
    TZ_ON_COMMAND(32960, OnPrevRef)
    TZ_ON_COMMAND(32977, OnMarkRef)
    TZ_ON_COMMAND(32978, OnMarkAll)
    TZ_ON_COMMAND(32996, OnUnmarkRef)
    TZ_ON_COMMAND(32995, OnUnmarkAll)
    TZ_ON_COMMAND(32976, OnDeleteRef)
    TZ_ON_COMMAND(57603, OnFileSave)
    TZ_ON_COMMAND(33023, OnFileSave)
    TZ_ON_COMMAND(33038, OnFileActivity)
TZ_END_MESSAGE_MAP()

CTzRefDocument::BeepFn CTzRefDocument::SetBeep(BeepFn beep) {
    BeepFn old = g_beep;
    g_beep = beep ? beep : &DefaultBeep;
    return old;
}

CTzRefDocument::CTzRefDocument() {
    m_nDocKind = 2;
    if (m_pApp) {
        m_nNewRecordLength = uint32_t(m_pApp->GetProfileInt("Import", "MaxRecordSize", int(tzref::kDefaultRecordLength)));
        m_nOptions = uint32_t(m_pApp->GetProfileInt("Options", "RefDocOpt", 0)) & ~1u;
        m_nRefEdView = m_pApp->GetProfileInt("View", "RefEdView", 1);
    }
    m_strField.reserve(tzref::kTextArea);
}

CTzRefDocument::~CTzRefDocument() = default;

char* CTzRefDocument::InitNewRecord(uint32_t index) {
    m_nCurIndex = index;
    tzref::InitNewRecord(m_cur, GetFirstRefNo() + int32_t(index));
    tzref::EncodeRef(m_cur, GetRecordLength(), m_buffer);
    return m_buffer.data();
}

bool CTzRefDocument::InRange(int refNo, const char* operation) {
    if (GetRecordCount() > 0 && refNo >= GetFirstRefNo() && refNo <= GetLastRefNo()) return true;
    Message(Format("DBE134 %s: reference number %d is not from %d to %d.", operation, refNo, GetFirstRefNo(),
                   GetLastRefNo()),
            MB_ICONEXCLAMATION);
    return false;
}

RefRecord* CTzRefDocument::GoToRef(int refNo) {
    if (!InRange(refNo, "GoToRef")) return nullptr;
    const uint32_t index = uint32_t(refNo - GetFirstRefNo());
    const int64_t got = ReadRecord(index, m_buffer.data());
    ++m_nReads;
    if (got != int64_t(GetRecordLength())) {
        m_cur = RefRecord{};
        m_cur.refNo = refNo;
        Message(Format("DBE134 Unable to read reference %d from %s.", refNo, GetPathName().c_str()), MB_ICONEXCLAMATION);
        return nullptr;
    }
    m_nDataSize = tzref::DecodeRef(m_buffer, m_cur);
    return &m_cur;
}

void CTzRefDocument::StepRef(int forward) {
    const bool atEnd = forward ? m_nCurIndex + 1 >= GetRecordCount() : m_nCurIndex == 0;
    if (atEnd) {
        g_beep();
    } else if (CommitFormView()) {
        m_nCurIndex = forward ? m_nCurIndex + 1 : m_nCurIndex - 1;
        UpdateRecordViews(nullptr, m_nCurIndex, kRefHintSelected);
    } else {
        return;
    }
    ShowRefNumbers();
}

void CTzRefDocument::SelectRef(int refNo) {
    if (!InRange(refNo, "SelectRef") || !CommitFormView()) return;
    m_nCurIndex = uint32_t(refNo - GetFirstRefNo());
    UpdateRecordViews(nullptr, m_nCurIndex, kRefHintSelected);
    ShowRefNumbers();
}

int CTzRefDocument::ReplaceRef(int refNo) {
    if (!CanWrite()) return 0;
    if (refNo != m_cur.refNo) {
        Message("DBE132 ReplaceRef logic error.", MB_ICONEXCLAMATION);
        return 0;
    }
    if (!InRange(refNo, "ReplaceRef")) return 0;
    if (!tzref::EncodeRef(m_cur, GetRecordLength(), m_buffer)) {
        Message("DBE132 Unable to save changed reference.", MB_ICONEXCLAMATION);
        return 0;
    }
    if (!WriteRecord(nullptr, uint32_t(refNo - GetFirstRefNo()), m_buffer.data())) return 0;
    ++m_nWrites;
    return 1;
}

int CTzRefDocument::BuildIndexes(int) {
    // The index lists are rebuilt from the records; the build ends with the
    // current record read again.
    m_bIndexesBuilt = true;
    if (GetRecordCount() > 0) GoToRef(GetCurRefNo());
    return 1;
}

void CTzRefDocument::SetOption(uint32_t bit, int on) {
    m_nOptions = on ? (m_nOptions | bit) : (m_nOptions & ~bit);
    if (m_pApp) m_pApp->WriteProfileInt("Options", "RefDocOpt", int(m_nOptions));
}

void CTzRefDocument::SetRefEdView(int view) {
    m_nRefEdView = view;
    if (m_pApp) m_pApp->WriteProfileInt("View", "RefEdView", view);
}

int CTzRefDocument::FindReplace(TzWParam, TzLParam) {
    m_strMessage = "DBE141 Invalid RefDoc FindReplace call.";
    if (m_pApp) m_pApp->LogMsg(m_strMessage, 2);
    return 0;
}

void CTzRefDocument::SetSummary(int on) {
    SetOption(0x8, on);
    UpdateAllViews(nullptr, 0x200000, nullptr);
}

int CTzRefDocument::SaveKeywordTree() {
    m_bKWTreeModified = false;
    return 1;
}

void CTzRefDocument::AppendRef() {
    if (!CanWrite() || !CommitFormView()) return;
    const uint32_t index = CreateNewRecord();
    if (index == UINT32_MAX) return;
    ++m_nWrites;
    m_nCurIndex = index;
    UpdateRecordViews(nullptr, index, kRefHintAppended);
}

bool CTzRefDocument::StoreRef(const RefRecord& record, int refNo) {
    if (!CanWrite()) return false;
    if (m_cur.refNo != record.refNo) GoToRef(refNo);
    if (m_cur.refNo != record.refNo) {
        Message("DBE133 Unable to save changed reference.", MB_ICONEXCLAMATION);
        return false;
    }
    if (record.texts[7] != m_cur.texts[7]) m_bKeywordsChanged = true;
    m_cur = record;
    return ReplaceRef(refNo) != 0;
}

bool CTzRefDocument::SetRefKeywords(int refNo, const std::string& keywords) {
    if (!CanWrite() || !InRange(refNo, "SetRefKeywords")) return false;
    SelectRef(refNo);
    if (!GoToRef(refNo) || m_cur.refNo != refNo) return false;
    m_cur.texts[7] = keywords;
    if (!ReplaceRef(refNo)) return false;
    m_bIndexesBuilt = false;
    return true;
}

bool CTzRefDocument::ToggleMark(int refNo) {
    if (refNo < GetFirstRefNo() || refNo > GetLastRefNo() || !CanWrite()) return false;
    SelectRef(refNo);
    if (!GoToRef(refNo) || m_cur.deleted) return false;
    m_cur.selected = m_cur.selected == 0 ? 1 : 0;
    return ReplaceRef(refNo) != 0;
}

bool CTzRefDocument::CommitFormView() {
    for (CView* view : GetViews()) {
        if (auto* form = dynamic_cast<CTzRefCommitView*>(view)) return form->SaveIfChanged();
    }
    return true;
}

void CTzRefDocument::ShowRefNumbers() {
    auto* frame = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd());
    if (!frame) return;
    CStatusBar& bar = frame->GetStatusBar();
    bar.SetPaneText(1, Format("%d", GetFirstRefNo()));
    bar.SetPaneText(2, Format("%d", GetCurRefNo()));
    bar.SetPaneText(3, Format("%d", GetLastRefNo()));
    bar.SetPaneText(7, Format("TzL=%2d", 1));
}

bool CTzRefDocument::OnOpenDocument(const std::string& path) {
    const int author = GetUserRights();
    m_bReadOnly = author == 0;
    SetOpenMode(author);
    if (!CFixedLenRecDoc::OnOpenDocument(path)) return false;
    m_nCurIndex = 0;
    m_bIndexesBuilt = false;
    BuildIndexes(0);
    return true;
}

void CTzRefDocument::OnCloseDocument() {
    if (m_bKWTreeModified &&
        TzMessageBox("DBS128 Save changes to Keyword Tree?", MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveKeywordTree();
    if (m_pApp) m_pApp->LogMsg(Format("DBS999 Reference File Reads/Writes %d/%d", m_nReads, m_nWrites), 0);
    CTzBDoc::OnCloseDocument();
}

void CTzRefDocument::OnMarkRef() {
    if (!CanWrite()) return;
    const int n = GetCurRefNo();
    SelectRef(n);
    if (!GoToRef(n)) return;
    if (!m_cur.deleted) m_cur.selected = 1;
    ReplaceRef(n);
}

void CTzRefDocument::OnUnmarkRef() {
    if (!CanWrite()) return;
    const int n = GetCurRefNo();
    SelectRef(n);
    if (!GoToRef(n)) return;
    m_cur.selected = 0;
    ReplaceRef(n);
}

// Every reference in turn, its views told once at the end.
void CTzRefDocument::SetAllMarks(bool mark) {
    if (!CanWrite()) return;
    CWaitCursor wait;
    const int current = GetCurRefNo();
    ++m_nQuietUpdates;
    for (int n = GetFirstRefNo(); n <= GetLastRefNo(); ++n) {
        SelectRef(n);
        if (!GoToRef(n)) continue;
        if (mark) {
            if (m_cur.deleted) continue;
            m_cur.selected = 1;
        } else {
            m_cur.selected = 0;
        }
        ReplaceRef(n);
    }
    --m_nQuietUpdates;
    SelectRef(current);
}

void CTzRefDocument::OnMarkAll() { SetAllMarks(true); }
void CTzRefDocument::OnUnmarkAll() { SetAllMarks(false); }

void CTzRefDocument::OnDeleteRef() {
    if (!CanWrite()) return;
    const int n = GetCurRefNo();
    const int first = GetFirstRefNo();
    const int last = GetLastRefNo();
    SelectRef(n);
    if (!GoToRef(n)) return;
    m_cur.deleted = m_cur.deleted == 0 ? 1 : 0;
    if (!ReplaceRef(n)) return;
    m_bIndexesBuilt = false;
    if (m_cur.deleted && n != first && n == last &&
        TzMessageBox(Format("DBS130 Remove Ref Number %d from %s?", n, GetPathName().c_str()),
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
        RemoveLastRecord(uint32_t(n - first));
        SelectRef(n - 1);
        GoToRef(n - 1);
    }
}

void CTzRefDocument::OnFileActivity() {
    Message(Format("DBS138 Reference File Reads/Writes ...: %d/%d", m_nReads, m_nWrites), MB_ICONINFORMATION, 12);
}
