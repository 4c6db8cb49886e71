// What the application's commands use of the reference-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used; and the reference manager that GetRefMgr hands out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tz/platform/MessageTarget.h"

inline constexpr const char* kTzRefDll = "TzBDLL40";

// Opens the reference manager's view on the current reference file.
inline constexpr const char* kTzExportRunRef = "RunRef";
// Lets the user choose a new reference file.
inline constexpr const char* kTzExportNewRef = "NewRef";

// The reference manager; argument: the address of a CTzRefMgr pointer to fill
// in (a pointer does not fit the int result), result 1 or more when done.
inline constexpr const char* kTzExportGetRefMgr = "GetRefMgr";

class CDocument;  // the window layer's document
class CView;      // the window layer's view
class TzFile;
class CTzRList;  // the keyword tree (tz/kb/TzRList.h)

// One reference in memory: its number (the file's first reference number plus
// the record index), the deleted and selected flags (1 or 0) and its 31 texts
// in the order of kRefFieldNames. Texts are bytes as they were stored.
inline constexpr int kRefFieldCount = 31;
struct RefRecord {
    int32_t refNo = 0;
    int32_t deleted = 0;
    int32_t selected = 0;
    std::array<std::string, kRefFieldCount> texts;
};

// The names under which import and export read and write the fields; field n
// (1-based) is texts[n - 1].
inline constexpr std::array<const char*, kRefFieldCount> kRefFieldNames = {
    "type",      "RefKey",    "title",        "author",   "year",        "month",        "language",
    "keywords",  "abstract",  "notes",        "refersto", "referencedby", "address",     "publisher",
    "editor",    "journal",   "booktitle",    "reporttype", "pages",     "volume",       "series",
    "number",    "edition",   "chapter",      "organization", "institution", "school",   "location",
    "callnumber", "email",    "url"};

// The reference document as other deliverables see it: its operations after
// those of the base document, in this fixed order (the import and export
// plug-in and the settings pages call them by position). Numbers are
// reference numbers unless an operation says index.
class CTzRefDoc {
public:
    virtual ~CTzRefDoc() = default;
    // ---- the fixed-length record file -------------------------------------
    // Fills the current reference with the defaults of a new record at index,
    // encodes it and returns the record buffer.
    virtual char* InitNewRecord(uint32_t index) = 0;
    // Reads and checks the extra header at the file's position.
    virtual int ReadExtraHeader(TzFile& file) = 0;
    // Writes the extra header; with createFirst also appends the first record.
    virtual int WriteExtraHeader(TzFile& file, int createFirst) = 0;
    // Header and extra header.
    virtual int WriteHeader(TzFile& file, int createFirst) = 0;
    virtual int ReadHeader(TzFile& file) = 0;
    // Reads record index into buffer; the bytes read.
    virtual int64_t ReadRecord(uint32_t index, char* buffer) = 0;
    // Writes record index and updates the views (kind 2).
    virtual int WriteRecord(CView* sender, uint32_t index, const char* buffer) = 0;
    virtual void UpdateRecordViews(CView* sender, uint32_t index, int kind) = 0;
    // Appends one new record; its index.
    virtual uint32_t CreateNewRecord() = 0;
    virtual int SeekRecord(uint32_t index) = 0;
    // ---- the reference document -------------------------------------------
    // Reads and decodes a reference; the current reference, null when the
    // number is out of range or the record cannot be read.
    virtual RefRecord* GoToRef(int refNo) = 0;
    virtual void StepRef(int forward) = 0;
    virtual void SelectRef(int refNo) = 0;
    virtual int GetCurRefNo() = 0;
    virtual int GetFirstRefNo() = 0;
    virtual int GetLastRefNo() = 0;
    virtual int IsKWTreeModified() = 0;
    // Writes the current reference over its record; TRUE when written.
    virtual int ReplaceRef(int refNo) = 0;
    virtual int BuildIndexes(int report) = 0;
    virtual int IsSummaryOn() = 0;
    // The default view: TRUE the browse view, FALSE the edit view.
    virtual void SetBrowseView(int browse) = 0;
    // "Edit KWTree when Reference Keyword changes".
    virtual void SetEditKWTree(int edit) = 0;
    // The edit view to open (1 form view, 2 topic view, 3 type view), stored
    // as "View"/"RefEdView".
    virtual void SetRefEdView(int view) = 0;
    virtual int IsBrowseView() = 0;
    virtual int IsEditKWTree() = 0;
    virtual int GetRefEdView() = 0;
    virtual uint32_t GetExportField1() = 0;
    virtual uint32_t GetExportField2() = 0;
    virtual int FindReplace(TzWParam wParam, TzLParam lParam) = 0;
    virtual void SetSummary(int on) = 0;
    virtual void SetKWTreeModified() = 0;
    virtual int SaveKeywordTree() = 0;
    virtual CView* GetRefListView() = 0;
    virtual int PromptActiveList(int list) = 0;
    virtual int SetActiveList(int list, const std::string& search) = 0;
    // Appends a blank reference and makes it current.
    virtual void AppendRef() = 0;
    // Field n of a "<>"-joined text into the field buffer (GetFieldBuffer):
    // the strict form for n 1 to 29, every field ending with the separator.
    virtual void GetSubStringStrict(const std::string& text, int n) = 0;
    virtual void GetSubString(const std::string& text, int n) = 0;

    // Not part of the fixed order: the result of the last extraction.
    const std::string& GetFieldBuffer() const { return m_strField; }
    // Not part of the fixed order: what the import and export plug-in reads
    // of the document directly, its keyword tree (null until loaded) and the
    // path name of its reference file.
    CTzRList* GetKWTree() const { return m_pKWTreeShared; }
    const std::string& GetRefPathName() const { return m_strRefPath; }

protected:
    std::string m_strField;
    CTzRList* m_pKWTreeShared = nullptr;
    std::string m_strRefPath;
};

// The reference manager of the plug-in: one object that lives as long as the
// plug-in is loaded. Other deliverables use it only through these operations,
// in this order. Operations from GetStatusText on have answers here so that
// stand-in managers need only the ones their callers use.
class CTzRefMgr {
public:
    virtual ~CTzRefMgr() = default;
    // The first open reference document of the first template that has one,
    // or null; a closed document is no longer returned.
    virtual CDocument* FindRefDoc() = 0;
    // The active MDI child's reference document; with a child of another
    // document the first open one; null without an active child.
    virtual CDocument* GetActiveRefDoc() { return FindRefDoc(); }
    // A find-and-replace notification for the open reference document; 0
    // without one.
    virtual int FindReplace(TzWParam wParam, TzLParam lParam) = 0;
    // Activates or opens the field editor of the active reference document;
    // 1 when a view is shown, 0 without a document.
    virtual int OpenEditView() = 0;
    // Activates or opens the reference view with its summary on; always 0.
    virtual int ShowRefSummary(TzWParam wParam, TzLParam lParam) = 0;
    // Activates or opens the reference view in mode wParam; 1 when shown.
    virtual int ShowRefView(TzWParam wParam, TzLParam lParam) = 0;
    // text = "MJS112 Obj has 0 entries.\n"; 1.
    virtual int GetStatusText(std::string& text) {
        text = "MJS112 Obj has 0 entries.\n";
        return 1;
    }
    // Flag bits without clear, with set; 1.
    virtual int SetFlags(uint32_t /*clear*/, uint32_t /*set*/) { return 1; }
    // 1 when any bit of mask is set.
    virtual int TestFlags(uint32_t /*mask*/) { return 0; }
    virtual int TestState(uint32_t /*mask*/) { return 0; }
    // State bits without clear, with set; a change is written to
    // "Configuration"/"ObjState" (that write's result), no change gives 1.
    virtual int SetState(uint32_t /*clear*/, uint32_t /*set*/, int /*unused*/) { return 1; }
    virtual int TzUnLock() { return 0; }
    // Waits for the manager's lock; 0 when taken.
    virtual int TzLock() { return 0; }
    virtual int SetModified(int modified) { return modified; }
    virtual int IsModified() { return 0; }
    // Asks whether to store a modified manager; 1.
    virtual int SaveModified() { return 1; }
    // Writes the stored word to "Obj.OB1" in the knowledge-base folder; 1
    // when written.
    virtual int Store() { return 0; }
    // The options of the first open reference document (the one FindRefDoc
    // gives), or null.
    virtual CTzRefDoc* FindRefDocOptions() { return nullptr; }
};
