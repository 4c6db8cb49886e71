#include "TzRefDoc.h"

#include "TzAddKW.h"
#include "TzReadInParts.h"

#include <QApplication>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <vector>

#include "tz/core/TzDLM.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Bars.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/gui/TypedText.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/Archive.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"

TZ_IMPLEMENT_DYNCREATE(CFixedLenRecHint, CObject)

namespace {

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// The bytes of records the index build reads at a time.
constexpr uint32_t kBuildRunBytes = 1u << 20;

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
    TZ_ON_COMMAND(32979, OnBuildIndexes)
    TZ_ON_COMMAND(33029, OnGenerateRefKeys)
    TZ_ON_COMMAND(33010, OnEditKWTree)
    TZ_ON_COMMAND(33024, OnAddAllKeywords)
    TZ_ON_COMMAND(33033, OnAddNewKeywords)
    TZ_ON_COMMAND(33026, OnAutoPopulateKWTree)
    TZ_ON_COMMAND(33034, OnRemoveAllKWTreeRefs)
    TZ_ON_COMMAND(33005, OnAnalyzeFieldContents)
    TZ_ON_COMMAND(33035, OnValidateFields)
    TZ_ON_COMMAND(33037, OnMarkWithoutKeywords)
    TZ_ON_COMMAND(33039, OnMarkWithoutRefKey)
    TZ_ON_COMMAND(33040, OnMarkNonStandardRefKey)
    TZ_ON_COMMAND(33002, OnExportRefs)
    TZ_ON_COMMAND(33003, OnImportRefs)
    TZ_ON_COMMAND(33055, OnViewTable)
    TZ_ON_COMMAND(kRefBarTable, OnViewTable)
    TZ_ON_COMMAND(32961, OnViewList)
    TZ_ON_COMMAND(33009, OnViewKWTree)
    TZ_ON_COMMAND(kRefBarKWTree, OnViewKWTree)
    TZ_ON_COMMAND(32992, OnViewSummary)
    TZ_ON_COMMAND(kRefBarSummary, OnViewSummary)
    TZ_ON_COMMAND(33006, OnViewForm)
    TZ_ON_UPDATE_COMMAND_UI(33006, OnUpdateViewForm)
    TZ_ON_COMMAND(33004, OnViewTopicSheet)
    TZ_ON_UPDATE_COMMAND_UI(33004, OnUpdateViewTopicSheet)
    TZ_ON_COMMAND(33008, OnViewTypeSheet)
    TZ_ON_UPDATE_COMMAND_UI(33008, OnUpdateViewTypeSheet)
    TZ_ON_COMMAND(32993, OnNewReference)
    TZ_ON_COMMAND(32975, OnEditReference)
    TZ_ON_UPDATE_COMMAND_UI(32975, OnUpdateEditReference)
    TZ_ON_COMMAND(33027, OnBrowseReference)
    TZ_ON_COMMAND(32966, OnToggleSummary)
    TZ_ON_UPDATE_COMMAND_UI(32966, OnUpdateToggleSummary)
    TZ_ON_COMMAND(32981, OnSearchAuthor)
    TZ_ON_UPDATE_COMMAND_UI(32981, OnUpdateSearchAuthor)
    TZ_ON_COMMAND(32980, OnSearchKeyword)
    TZ_ON_UPDATE_COMMAND_UI(32980, OnUpdateSearchKeyword)
    TZ_ON_COMMAND(32983, OnSearchPublisher)
    TZ_ON_UPDATE_COMMAND_UI(32983, OnUpdateSearchPublisher)
    TZ_ON_COMMAND(32982, OnSearchTitle)
    TZ_ON_UPDATE_COMMAND_UI(32982, OnUpdateSearchTitle)
    TZ_ON_COMMAND(32999, OnRepeatSearch)
    TZ_ON_UPDATE_COMMAND_UI(32999, OnUpdateRepeatSearch)
    TZ_ON_COMMAND(33052, OnFind)
    TZ_ON_COMMAND(33054, OnClearFindList)
    TZ_ON_COMMAND(33011, OnSelectSource)
    TZ_ON_COMMAND(33012, OnSelectTarget)
    TZ_ON_COMMAND(33032, OnAddSourceToReferencedBy)
    TZ_ON_UPDATE_COMMAND_UI(33032, OnUpdateAddSource)
    TZ_ON_COMMAND(33031, OnAddTargetToRefersTo)
    TZ_ON_UPDATE_COMMAND_UI(33031, OnUpdateAddTarget)
    TZ_ON_COMMAND(33066, OnReferenceBar)
    TZ_ON_UPDATE_COMMAND_UI(33066, OnUpdateReferenceBar)
    TZ_ON_COMMAND(33000, OnStatusReport)
    TZ_ON_COMMAND(32957, OnSettings)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
    TZ_ON_UPDATE_COMMAND_UI(32959, OnUpdateNextRef)
    TZ_ON_UPDATE_COMMAND_UI(32960, OnUpdatePrevRef)
    TZ_ON_COMMAND(32926, OnNothing)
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

// Every record is read once; each name goes into its list by a sorted insert.
int CTzRefDocument::BuildIndexes(int report) {
    const int first = GetFirstRefNo();
    const int current = GetCurRefNo();
    const int last = GetLastRefNo();
    if (!m_pKWTree) {
        m_pKWTree = std::make_unique<CTzRList>(kListKeywordTree);
        m_pKWTreeShared = m_pKWTree.get();
        LoadKeywordTree();
    }
    if (last < first || GetRecordCount() == 0) return 1;
    CWaitCursor wait;
    m_nActiveKind = 0;
    // The records are read straight from the file in parts of a run of
    // them, a few parts at once on threads of their own, each part filed as
    // it is read: the build leaves the current reference and the activity
    // counts as they were. A record past the whole ones of a run is read on
    // its own; those that cannot be read are reported in file order once
    // every part is read.
    const uint32_t count = uint32_t(last - first + 1);
    const uint32_t length = GetRecordLength();
    const uint32_t perRun = std::max<uint32_t>(1, kBuildRunBytes / std::max<uint32_t>(length, 1));
    const std::size_t parts = tzref::PartCount(0, count, perRun);
    m_indexes.Start(int(count), parts);
    std::vector<std::vector<uint32_t>> unreadable(parts);
    tzref::ReadRecordsInParts(
        0, count, length, perRun, tzref::PartThreads(),
        [&](uint32_t at, uint32_t want, char* bytes) {
            const uint32_t whole = ReadRecords(at, want, bytes);
            if (whole == want) return tzref::RecordRun{whole, at + whole};
            const bool read = ReadRecord(at + whole, bytes + size_t(whole) * length) == int64_t(length);
            return tzref::RecordRun{whole + (read ? 1u : 0u), at + whole + 1};
        },
        [&](std::size_t part, uint32_t at, const char* bytes, tzref::RecordRun run) {
            for (uint32_t i = 0; i < run.records; ++i)
                m_indexes.AddRecord(bytes + size_t(i) * length, length, uint32_t(first) + at + i, part);
            if (run.next > at + run.records) unreadable[part].push_back(at + run.records);
        });
    for (const std::vector<uint32_t>& indices : unreadable)
        for (const uint32_t index : indices)
            if (m_pApp)
                m_pApp->LogMsg(Format("DBE134 Unable to read reference %d from %s.", first + int(index),
                                      GetPathName().c_str()), 2);
    m_indexes.Finish();
    SelectRef(current);
    GoToRef(current);
    m_bIndexesBuilt = true;
    if (report) TzMessageBox(m_indexes.Report(), MB_ICONINFORMATION);
    return 1;
}

void CTzRefDocument::IndexRef(int refNo) {
    if (m_indexes.Titles()) m_indexes.File(m_cur, uint32_t(refNo));
}

bool CTzRefDocument::GenerateRefKey(std::string& key) { return ::GenerateRefKey(m_cur, m_indexes.RefKeys(), key); }

bool CTzRefDocument::OpenKeywordTreeFile() {
    if (m_kwFile.IsOpen()) return true;
    const std::string path = m_pApp ? m_pApp->GetRefTreeFileName() : std::string();
    if (m_kwFile.Open(path)) return true;
    if (m_pApp) m_pApp->LogMsg(Format("DBE145 Unable to open the keyword tree file %s: %s", path.c_str(),
                                      m_kwFile.ErrorText().c_str()), 3);
    return false;
}

int CTzRefDocument::LoadKeywordTree() {
    if (!m_pKWTree) m_pKWTree = std::make_unique<CTzRList>(kListKeywordTree);
    m_pKWTreeShared = m_pKWTree.get();
    if (!OpenKeywordTreeFile()) return 0;
    switch (m_kwFile.LoadTree(*m_pKWTree)) {
        case CTzKWTreeFile::Load::loaded:
            return 1;
        case CTzKWTreeFile::Load::empty:
            return 0;
        case CTzKWTreeFile::Load::failed:
            if (m_pApp) m_pApp->LogMsg("DBE145 Unable to read the keyword tree file: " + m_kwFile.ErrorText(), 3);
            return 0;
        case CTzKWTreeFile::Load::damaged:
            break;
    }
    Message(Format("DBE146 The keyword tree file %s is damaged (%s); the keyword tree starts empty.",
                   m_pApp ? m_pApp->GetRefTreeFileName().c_str() : "", m_kwFile.ErrorText().c_str()),
            MB_ICONEXCLAMATION);
    return 0;
}

void CTzRefDocument::SetOption(uint32_t bit, int on) {
    m_nOptions = on ? (m_nOptions | bit) : (m_nOptions & ~bit);
    if (!m_pApp) return;
    // The stored word is shared with the user's own bits: only the bits the
    // document owns are written (0x1 always cleared), over the word as it
    // is stored now.
    constexpr uint32_t kOwned = 0x1 | 0x2 | 0x4 | 0x8;
    const uint32_t stored = uint32_t(m_pApp->GetProfileInt("Options", "RefDocOpt", 0));
    const uint32_t word = (stored & ~kOwned) | (m_nOptions & kOwned & ~0x1u);
    m_pApp->WriteProfileInt("Options", "RefDocOpt", int(word));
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

// An emptied tree is saved too: its file then holds an empty tree.
int CTzRefDocument::SaveKeywordTree() {
    if (!m_bKWTreeModified) return 1;
    if (!m_pKWTree || !OpenKeywordTreeFile()) return 0;
    if (!m_kwFile.SaveTree(*m_pKWTree)) {
        Message(Format("DBE147 Unable to save the keyword tree: %s", m_kwFile.ErrorText().c_str()),
                MB_ICONEXCLAMATION);
        return 0;
    }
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
    const RefRecord old = m_cur;
    m_cur = record;
    if (!ReplaceRef(refNo)) return false;
    // The indexes file the new texts only: the old ones would still be found.
    m_indexes.Unfile(old, uint32_t(refNo));
    IndexRef(refNo);
    return true;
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

bool CTzRefDocument::SaveModified() {
    if (!TzSettleTypedText(this, MB_YESNOCANCEL)) return false;
    // A view that holds edits and is no place of typed text decides too.
    for (CView* view : GetViews())
        if (auto* form = dynamic_cast<CTzRefCommitView*>(view); form && !dynamic_cast<TzTypedTextView*>(view))
            return form->SaveIfChanged();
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
    m_strRefPath = path;
    m_nCurIndex = 0;
    m_bIndexesBuilt = false;
    BuildIndexes(0);
    return true;
}

void CTzRefDocument::OnCloseDocument() {
    if (m_bKWTreeModified &&
        TzAskSaveChanges("DBS128 Save changes to Keyword Tree?", MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveKeywordTree();
    m_kwFile.Close();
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

// ---- indexes, reference keys and the keyword tree: commands ---------------------

void CTzRefDocument::Beep() { g_beep(); }

namespace {
CTzRefDocument::KWDialogRunner g_kwRunner;
}  // namespace

CTzRefDocument::KWDialogRunner CTzRefDocument::SetKWDialogRunner(KWDialogRunner runner) {
    KWDialogRunner old = std::move(g_kwRunner);
    g_kwRunner = std::move(runner);
    return old;
}

void CTzRefDocument::ShowKeywordDialog() {
    const auto& views = GetViews();
    CView* view = views.empty() ? nullptr : views.front();
    CTzAddKW dialog(view, view ? view->GetWidget() : nullptr);
    if (!dialog.IsValid()) return;
    dialog.OnInitDialog();
    RunKeywordDialog(dialog);
}

int CTzRefDocument::RunKeywordDialog(CTzAddKW& dialog) { return g_kwRunner ? g_kwRunner(dialog) : dialog.DoModal(); }

void CTzRefDocument::OnBuildIndexes() {
    BuildIndexes(1);
    UpdateAllViews(nullptr, TzLParam(kRefHintIndexes) << 16, nullptr);
}

void CTzRefDocument::OnGenerateRefKeys() {
    CWaitCursor wait;
    const int first = GetFirstRefNo();
    const int current = GetCurRefNo();
    const int last = GetLastRefNo();
    int marked = 0;
    const bool prompt = TzMessageBox("DBS131 Prompt when building new RefKey?", MB_YESNO | MB_ICONQUESTION) != IDNO;
    for (int n = first; n <= last; ++n) {
        SelectRef(n);
        if (!GoToRef(n)) continue;
        RefRecord copy = m_cur;
        if (copy.deleted || !copy.selected) continue;
        ++marked;
        std::string key;
        const std::string& old = copy.texts[1];
        if (!GenerateRefKey(key)) {
            // Every letter is in use: the key stays as it is.
            const std::string stem = key.substr(0, key.size() - 1);
            if (TzMessageBox(Format("DBS131 Compare RefKeys:\nCurrent RefKey = %s\nNo new RefKey: %sa to %szz are "
                                    "all in use.\n\nThe current RefKey stays.",
                                    old.c_str(), stem.c_str(), stem.c_str()),
                             MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL)
                break;
            continue;
        }
        if (!old.empty() || prompt) {
            const int answer = TzMessageBox(Format("DBS131 Compare RefKeys:\nCurrent RefKey = %s\nNew     RefKey = "
                                                   "%s\n\nReplace Current with New RefKey?",
                                                   old.c_str(), key.c_str()),
                                            MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL) break;
            if (answer != IDYES) continue;
        }
        RemoveSingleEntry(m_indexes.RefKeys(), old);
        copy.texts[1] = key;
        if (!StoreRef(copy, n)) break;
    }
    if (marked == 0) TzMessageBox("DBS131 No references were marked.", MB_ICONINFORMATION);
    SelectRef(current);
}

void CTzRefDocument::OnEditKWTree() {
    m_bKeywordsChanged = false;
    ShowKeywordDialog();
}

void CTzRefDocument::OnAddAllKeywords() {
    m_bKeywordsChanged = false;
    m_bAddAllKW = true;
    ShowKeywordDialog();
}

void CTzRefDocument::OnAddNewKeywords() {
    m_bKeywordsChanged = false;
    m_bAddNewKW = true;
    ShowKeywordDialog();
}

// Both keep the tree in memory only: the keyword-tree save stores it.
void CTzRefDocument::OnAutoPopulateKWTree() {
    if (!m_bIndexesBuilt || !GetKeywordIndex() || !m_pKWTree) {
        g_beep();
        return;
    }
    {
        CWaitCursor wait;
        AutoPopulateTree(*m_pKWTree, *GetKeywordIndex());
    }
    UpdateAllViews(nullptr, TzLParam(kRefHintKWTree) << 16, nullptr);
}

void CTzRefDocument::OnRemoveAllKWTreeRefs() {
    if (!m_bIndexesBuilt || !m_pKWTree) {
        g_beep();
        return;
    }
    if (TzMessageBox("DBS134 Remove all references from the Keyword Tree?", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    {
        CWaitCursor wait;
        RemoveAllTreeRefs(*m_pKWTree);
    }
    UpdateAllViews(nullptr, TzLParam(kRefHintKWTree) << 16, nullptr);
}
