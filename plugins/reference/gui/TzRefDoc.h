// The reference documents in the program's window framework.
//
// CFixedLenRecDoc keeps one file of fixed-length records open for its whole
// life (CTzRefFile) and reads and writes single records in place; nothing is
// loaded or saved as a whole. CTzRefDocument is the document of one open .Ref
// file: one reference is current, held decoded; the document moves through
// the file, writes changed references back at once, appends, marks and
// deletes, and tells its views which record to show through update hints:
// hint number (kind << 16) | (index & 0xFFFF), with a CFixedLenRecHint that
// carries the whole index (views take the index from it).
//
// A user without the author right gets the file read-only: every command
// that would write refuses with a message and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "TzIList.h"
#include "TzKWTreeFile.h"
#include "TzRefCore.h"
#include "TzRefIndexes.h"
#include "tz/core/TzRefDll.h"
#include "tz/gui/CmdTarget.h"
#include "tz/ui/nodeview/TzBDoc.h"

// Hint kinds (high 16 bits of the hint number).
inline constexpr int kRefHintSelected = 1;   // another record became current
inline constexpr int kRefHintRewritten = 2;  // a record was rewritten
inline constexpr int kRefHintAppended = 3;   // a record was appended and is current
inline constexpr int kRefHintRemoved = 0x40; // the last record was removed
inline constexpr int kRefHintIndexes = 8;     // the indexes were rebuilt
inline constexpr int kRefHintKWTree = 0x10;   // the keyword tree changed

class CTzAddKW;
class QWidget;
struct CRuntimeClass;
class CTzDLMList;

class CFixedLenRecHint : public CObject {
    TZ_DECLARE_DYNCREATE(CFixedLenRecHint)

public:
    uint32_t m_index = 0;  // the record's whole index
};

// A view that holds edits of the current reference (the reference form)
// decides whether the document may move on: it saves or refuses.
class CTzRefCommitView {
public:
    virtual ~CTzRefCommitView() = default;
    virtual bool SaveIfChanged() = 0;
};

class CFixedLenRecDoc : public CTzBDoc, public CTzRefDoc {
public:
    CFixedLenRecDoc() = default;

    // ---- the record file's operations (CTzRefDoc 1 to 10) -----------------
    int ReadExtraHeader(TzFile& file) override;
    int WriteExtraHeader(TzFile& file, int createFirst) override;
    int WriteHeader(TzFile& file, int createFirst) override;
    int ReadHeader(TzFile& file) override;
    int64_t ReadRecord(uint32_t index, char* buffer) override;
    // Reads count whole records from index first in one read (count * the
    // record length bytes into buffer); the count of whole records read.
    uint32_t ReadRecords(uint32_t first, uint32_t count, char* buffer) { return m_file.ReadRecords(first, count, buffer); }
    int WriteRecord(CView* sender, uint32_t index, const char* buffer) override;
    void UpdateRecordViews(CView* sender, uint32_t index, int kind) override;
    // Appends a new record (written before the header's new count); its
    // index, or UINT32_MAX after a message when it cannot be written.
    uint32_t CreateNewRecord() override;
    int SeekRecord(uint32_t index) override;

    // Lowers the count by one; the bytes stay. Views get kind 0x40.
    void RemoveLastRecord(uint32_t index);

    // The base document's open (file kept, then let go), then the record file
    // for reading and writing with other writers denied. An empty file gets
    // the header, extra header and one new record.
    bool OnOpenDocument(const std::string& path) override;
    // Loading reads nothing; storing checks the header (no record data passes).
    void Serialize(CArchive& ar) override;
    void DeleteContents() override { m_file.Close(); }

    uint32_t GetRecordCount() const { return m_file.Header().count; }
    uint32_t GetRecordLength() const { return m_file.Header().recordLength; }
    const tzref::CTzRefFile& GetRecordFile() const { return m_file; }

protected:
    // Refuses (message, log) when the file is read-only for this user.
    bool CanWrite();
    void Message(const std::string& text, unsigned style, int level = 2);

    tzref::CTzRefFile m_file;
    uint32_t m_nNewRecordLength = tzref::kDefaultRecordLength;
    bool m_bReadOnly = false;
    int m_nQuietUpdates = 0;  // > 0: record updates are not sent
    std::string m_strMessage;
};

class CTzRefDocument : public CFixedLenRecDoc {
    TZ_DECLARE_DYNCREATE(CTzRefDocument)

public:
    CTzRefDocument();
    ~CTzRefDocument() override;

    // ---- CTzRefDoc ----------------------------------------------------------
    char* InitNewRecord(uint32_t index) override;
    RefRecord* GoToRef(int refNo) override;
    void StepRef(int forward) override;
    void SelectRef(int refNo) override;
    int GetCurRefNo() override { return GetFirstRefNo() + int(m_nCurIndex); }
    int GetFirstRefNo() override { return m_file.Extra().firstRefNo; }
    int GetLastRefNo() override { return GetFirstRefNo() + int(GetRecordCount()) - 1; }
    int IsKWTreeModified() override { return m_bKWTreeModified; }
    int ReplaceRef(int refNo) override;
    int BuildIndexes(int report) override;
    int IsSummaryOn() override { return (m_nOptions & 0x8) != 0; }
    void SetBrowseView(int browse) override { SetOption(0x4, browse); }
    void SetEditKWTree(int edit) override { SetOption(0x2, edit); }
    void SetRefEdView(int view) override;
    int IsBrowseView() override { return (m_nOptions & 0x4) != 0; }
    int IsEditKWTree() override { return (m_nOptions & 0x2) != 0; }
    int GetRefEdView() override { return m_nRefEdView; }
    uint32_t GetExportField1() override { return m_nExportField1; }
    uint32_t GetExportField2() override { return m_nExportField2; }
    int FindReplace(TzWParam wParam, TzLParam lParam) override;
    void SetSummary(int on) override;
    void SetKWTreeModified() override { m_bKWTreeModified = true; }
    int SaveKeywordTree() override;
    CView* GetRefListView() override;
    // Asks "Enter word(s) to locate" for the list of that kind (a
    // TzRefListKind) and searches it; the number found, 0 for no match, a
    // missing list or a cancelled prompt (which changes nothing).
    int PromptActiveList(int list) override;
    // Makes the list of that kind the active list and searches it for text;
    // the number found or 0.
    int SetActiveList(int list, const std::string& search) override;
    void AppendRef() override;
    void GetSubStringStrict(const std::string& text, int n) override { tzref::GetSubStringStrict(text, n, m_strField); }
    void GetSubString(const std::string& text, int n) override { tzref::GetSubString(text, n, m_strField); }

    // ---- used by the plug-in's views, forms and sheets --------------------
    // Saves an edited reference over the one with its number.
    bool StoreRef(const RefRecord& record, int refNo);
    bool SetRefKeywords(int refNo, const std::string& keywords);
    bool ToggleMark(int refNo);
    // FALSE when a form view with pending edits keeps the document here.
    bool CommitFormView();
    // First, current and last number in the main frame's status panes 1 to 3.
    void ShowRefNumbers();

    const RefRecord& GetCurrentRef() const { return m_cur; }
    uint32_t GetCurIndex() const { return m_nCurIndex; }
    int GetReadCount() const { return m_nReads; }
    int GetWriteCount() const { return m_nWrites; }
    bool IsIndexesBuilt() const { return m_bIndexesBuilt; }
    bool IsReadOnly() const { return m_bReadOnly; }

    // The sound of a refused step; tests count it.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);

    bool OnOpenDocument(const std::string& path) override;
    // Every place of typed text on the document asks (the form, the notes
    // editor), then any other view that holds edits; false on Cancel.
    bool SaveModified() override;
    void OnCloseDocument() override;

    // ---- indexes, reference keys and the keyword tree ---------------------
    // Files the current reference under refNo in the indexes, unless it is
    // deleted or there are no indexes yet.
    void IndexRef(int refNo);
    // A new reference key for the current reference; false when the letters
    // "a" to "zz" are all in use (key then ends in "a").
    bool GenerateRefKey(std::string& key);
    // Opens the keyword-tree file once and keeps it, other writers denied.
    bool OpenKeywordTreeFile();
    // Reads the file into the (empty) keyword tree; 0 for an empty, missing
    // or damaged file (a damaged one leaves the tree empty, with a message).
    int LoadKeywordTree();

    const TzRefIndexes& GetIndexes() const { return m_indexes; }
    const TzRefStatistics& GetStatistics() const { return m_indexes.Statistics(); }
    CTzRList* GetKeywordTree() const { return m_pKWTree.get(); }
    CTzRList* GetKeywordIndex() const { return m_indexes.Keywords(); }
    CTzRList* GetFindList() const { return m_pFindList.get(); }
    // The list of that kind (a TzRefListKind: the keyword tree, the find
    // list or an index's name list; the title list is GetIndexes().Titles());
    // null when there is none.
    CTzRList* GetNameList(int kind) const {
        return kind == kListKeywordTree ? m_pKWTree.get() : NameList(kind);
    }
    // The find list, made (empty) when there is none yet.
    CTzRList& MakeFindList() {
        if (!m_pFindList) m_pFindList = std::make_unique<CTzRList>(kListFind);
        return *m_pFindList;
    }
    // The keyword tree's current identifier: the keyword whose references
    // the keyword link list shows (the keyword tree view sets it).
    uint32_t GetKWCurrentId() const { return m_nKWCurrentId; }
    void SetKWCurrentId(uint32_t id) { m_nKWCurrentId = id; }
    bool IsKeywordsChanged() const { return m_bKeywordsChanged; }
    bool IsAddAllKeywords() const { return m_bAddAllKW; }
    bool IsAddNewKeywords() const { return m_bAddNewKW; }
    void SetKeywordsChanged(bool changed) { m_bKeywordsChanged = changed; }
    // Clears the keywords-changed flag and both requests of the keyword dialog.
    void ClearKeywordRequests() { m_bKeywordsChanged = m_bAddAllKW = m_bAddNewKW = false; }
    // The keyword dialog, created on the document's first view and shown
    // modally. Tests run it through their own runner (null: DoModal).
    using KWDialogRunner = std::function<int(CTzAddKW&)>;
    static KWDialogRunner SetKWDialogRunner(KWDialogRunner runner);
    // Runs a prepared keyword dialog the same way; its result.
    static int RunKeywordDialog(CTzAddKW& dialog);
    void ShowKeywordDialog();
    static void Beep();

    // ---- commands ------------------------------------------------------------
    void OnBuildIndexes();
    void OnGenerateRefKeys();
    void OnEditKWTree();
    void OnAddAllKeywords();
    void OnAddNewKeywords();
    void OnAutoPopulateKWTree();
    void OnRemoveAllKWTreeRefs();
    void OnNextRef() { StepRef(1); }
    void OnPrevRef() { StepRef(0); }
    void OnMarkRef();
    void OnMarkAll();
    void OnUnmarkRef();
    void OnUnmarkAll();
    void OnDeleteRef();
    void OnFileSave() { SaveKeywordTree(); }
    void OnFileActivity();
    // Analysis over the references that are not deleted: two reports (shown
    // and logged) and three commands that mark the references lacking
    // keywords, lacking a reference key, or with a key not of the standard
    // form (a ":" followed by exactly five characters).
    void OnAnalyzeFieldContents();
    void OnValidateFields();
    void OnMarkWithoutKeywords();
    void OnMarkWithoutRefKey();
    void OnMarkNonStandardRefKey();
    static bool IsNonStandardRefKey(const std::string& key);
    // ---- options, views, searches, source and target (command handlers) ----
    // Opens the view of viewClass on the active reference document, or
    // activates the one it has: a new summary view switches the summary on,
    // and every new view but the form tiles the MDI children. The view, or
    // null.
    CView* OpenViewOfClass(const CRuntimeClass* viewClass);
    // The browse option posts the summary request to the main frame;
    // otherwise the preferred edit view opens.
    void OpenPreferredView();
    void OpenPreferredEditView();
    void OnViewTable();
    void OnViewList();
    void OnViewKWTree();
    void OnViewSummary();
    void OnViewForm();
    void OnViewTopicSheet();
    void OnViewTypeSheet();
    void OnNewReference();
    void OnEditReference() { OpenPreferredEditView(); }
    void OnBrowseReference();
    void OnToggleSummary() { SetSummary(IsSummaryOn() ? 0 : 1); }
    void OnSearchAuthor() { SearchList(kListAuthor); }
    void OnSearchKeyword() { SearchList(kListKeyword); }
    void OnSearchPublisher() { SearchList(kListPublisher); }
    void OnSearchTitle();
    void OnRepeatSearch();
    void OnClearFindList();
    void OnSelectSource() { ChooseEnd(m_source, kRefBarSource); }
    void OnSelectTarget() { ChooseEnd(m_target, kRefBarTarget); }
    void OnAddSourceToReferencedBy();
    void OnAddTargetToRefersTo();
    void OnReferenceBar();
    void OnStatusReport();
    void OnSettings();
    void OnNothing() {}
    void OnUpdateViewForm(CCmdUI* ui) { ui->SetCheck(m_nRefEdView == 1); }
    void OnUpdateViewTopicSheet(CCmdUI* ui);
    void OnUpdateViewTypeSheet(CCmdUI* ui);
    void OnUpdateEditReference(CCmdUI* ui);
    void OnUpdateToggleSummary(CCmdUI* ui) { ui->SetCheck(IsSummaryOn()); }
    void OnUpdateSearchAuthor(CCmdUI* ui) { UpdateSearch(ui, kListAuthor); }
    void OnUpdateSearchKeyword(CCmdUI* ui) { UpdateSearch(ui, kListKeyword); }
    void OnUpdateSearchPublisher(CCmdUI* ui) { UpdateSearch(ui, kListPublisher); }
    void OnUpdateSearchTitle(CCmdUI* ui) { UpdateSearch(ui, kListTitle); }
    void OnUpdateRepeatSearch(CCmdUI* ui) { ui->Enable(m_nActiveKind != 0 && m_bLastSearchFound); }
    void OnUpdateAddSource(CCmdUI* ui) { ui->Enable(!m_source.key.empty()); }
    void OnUpdateAddTarget(CCmdUI* ui) { ui->Enable(!m_target.key.empty()); }
    void OnUpdateReferenceBar(CCmdUI* ui);
    void OnUpdateFileSave(CCmdUI* ui) { ui->Enable(m_bKWTreeModified); }
    void OnUpdateNextRef(CCmdUI* ui) { ui->Enable(m_nCurIndex + 1 < GetRecordCount()); }
    void OnUpdatePrevRef(CCmdUI* ui) { ui->Enable(m_nCurIndex > 0); }

    // Control ids of the reference bar (dialog 103, bar id 1043).
    static constexpr unsigned kRefBarTable = 1304, kRefBarSummary = 1305, kRefBarKWTree = 1307,
                              kRefBarTarget = 1308, kRefBarSource = 1309;
    // The source and target references chosen (0 and empty until then).
    int GetSourceRef() const { return m_source.refNo; }
    const std::string& GetSourceKey() const { return m_source.key; }
    int GetTargetRef() const { return m_target.refNo; }
    const std::string& GetTargetKey() const { return m_target.key; }
    // The last search: its list kind (0: none), lower-case text and outcome.
    int GetActiveListKind() const { return m_nActiveKind; }
    const std::string& GetFindText() const { return m_strFind; }
    bool IsLastSearchFound() const { return m_bLastSearchFound; }

    // ---- the search dialog ------------------------------------------------------
    // "&Search/&Find": the modal search dialog; its text becomes the find text
    // on OK.
    void OnFind();
    void SetActiveListKind(int kind) { m_nActiveKind = kind; }
    void SetLastSearchFound(bool found) { m_bLastSearchFound = found; }

    void OnExportRefs() { CallRefPlugin("RefExport"); }
    void OnImportRefs() { CallRefPlugin("RefImport"); }

    // ---- the import and export plug-in ----------------------------------------
    // Calls the export of TzBDLL41 (loaded from the plug-in folder on first
    // use and kept for the document's life) with the document (CTzRefDoc*);
    // its result. 0 after a DBE143 message when the library or the export
    // is missing; a missing library is looked for again on the next call.
    int CallRefPlugin(const std::string& exportName);
    const std::string& GetMessageText() const { return m_strMessage; }

private:
    struct RefEnd {
        int refNo = 0;
        std::string key;
    };
    // The title list or the name list of that kind; null when not built.
    CTzRList* NameList(int kind) const;
    bool ListExists(int kind) const;
    // Offers to rebuild incomplete indexes (the search goes on either way).
    void OfferIndexBuild();
    // Shows the number found (or "DBS142 Match not found.") and notes it.
    void ShowFound(int refNo);
    void SearchList(int kind);
    void UpdateSearch(CCmdUI* ui, int kind);
    // The parent of the document's dialogs: the active view of the frame of
    // its first view.
    QWidget* DialogParent() const;
    void ChooseEnd(RefEnd& end, unsigned barControl);
    // Adds other's key as a line of field `ownField` of the current
    // reference and the current key as a line of `otherField` of other.
    void LinkCurrentWith(const RefEnd& other, int ownField, int otherField);

    bool InRange(int refNo, const char* operation);
    void SetOption(uint32_t bit, int on);
    void SetAllMarks(bool mark);
    void MarkRefs(bool (*test)(const RefRecord&), const char* message);

    RefRecord m_cur;
    uint32_t m_nCurIndex = 0;
    tzref::RecordBuffer m_buffer{};
    int m_nDataSize = 0;
    int m_nReads = 0;
    int m_nWrites = 0;
    uint32_t m_nOptions = 0;
    int m_nRefEdView = 1;
    uint32_t m_nExportField1 = 0;
    uint32_t m_nExportField2 = 0;
    bool m_bKWTreeModified = false;
    bool m_bIndexesBuilt = false;
    bool m_bKeywordsChanged = false;
    bool m_bAddAllKW = false;
    bool m_bAddNewKW = false;

    // The lookup lists: seven indexes rebuilt by every build, the keyword
    // tree (loaded once, stored in its file) and the search's find list.
    TzRefIndexes m_indexes;
    std::unique_ptr<CTzRList> m_pKWTree;
    std::unique_ptr<CTzRList> m_pFindList;
    uint32_t m_nKWCurrentId = 0;
    CTzKWTreeFile m_kwFile;
    int m_nActiveKind = 0;
    std::string m_strFind;
    bool m_bLastSearchFound = false;
    RefEnd m_source, m_target;
    std::unique_ptr<CTzDLMList> m_pRefIO;  // TzBDLL41, once loaded

    TZ_DECLARE_MESSAGE_MAP()
};
