#include "TzDBDocCore.h"

#include <dlfcn.h>

#include "TzDbDict.h"
#include "TzDbmText.h"
#include "TzMath.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

using namespace tz::dbm;

namespace tz::dbm {

long HintWord(int code, int recNo) {
    return static_cast<long>((static_cast<unsigned long>(code) << 16) | (static_cast<unsigned>(recNo) & 0xFFFFu));
}

}  // namespace tz::dbm

namespace {

// The part of a path after its last separator (either kind).
std::string LastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = LastPart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void Show(const std::string& text, unsigned icon) { TzMessageBox(text, MB_OK | icon); }

}  // namespace

CTzDBDocCore::CTzDBDocCore(bool management, CTzApp* app)
    : m_app(app ? app : TzGetApp()), m_bFuncDBM(management), m_views(m_app), m_tables(m_app) {
    uint32_t options = 0;
    if (m_app) {
        const int stored = m_app->GetProfileInt("Options", "DBDocOpt", 0);
        options = static_cast<uint32_t>(stored);
    }
    m_nOptions = (options & ~0x1u) | 0x10u;
    m_signIns.emplace_back(0, nullptr, "DBSystem");
}

CTzDBDocCore::~CTzDBDocCore() = default;

void* CTzDBDocCore::SetDocTemplate(void* docTemplate) { return m_pTemplate = docTemplate; }

CObject* CTzDBDocCore::OpenView(const std::string& viewName) { return m_views.OpenView(m_DBType, viewName); }

CTzDBFBase* CTzDBDocCore::OpenDBF(const std::string& fileType) {
    CTzDBF* table = m_tables.OpenDBF(m_DBType, fileType, m_bFuncDBM);
    if (!table) return nullptr;
    m_pDBF = table;
    LogTo(m_app,
          "DFS130 DB Type = " + m_DBType + " File Type = " + fileType + ", IsForDBM = " + std::to_string(m_bFuncDBM),
          43);
    return table;
}

CTzDBFBase* CTzDBDocCore::SelectUser(int position) {
    int i = 0;
    for (CDBSysAC& entry : m_signIns) {
        if (i++ != position) continue;
        m_pUser = &entry;
        m_nUserPos = position;
        return m_pDBF;
    }
    m_nUserPos = -1;
    return nullptr;
}

std::string CTzDBDocCore::GetDataFileName() {
    m_strMsg = m_pDBF ? m_pDBF->GetFileName() : std::string();
    return m_strMsg;
}

int CTzDBDocCore::AppendRecord(const std::string* typeText) {
    if (!m_pDBF) return 0;
    const int recNo = m_pDBF->AppendRecord(typeText);
    NotifyViews(nullptr, recNo, kHintNew | kHintChanged | kHintCurrent);
    return recNo;
}

CTzString* CTzDBDocCore::GetEditRecord(int recNo) { return m_pDBF ? m_pDBF->GetRecord(recNo, true) : nullptr; }
CTzString* CTzDBDocCore::GetRecordAt(const int& position, int& recNo) {
    return m_pDBF ? m_pDBF->GetRecordAt(position, recNo) : nullptr;
}
CTzString* CTzDBDocCore::GetRecord(int recNo, bool editMode) {
    return m_pDBF ? m_pDBF->GetRecord(recNo, editMode) : nullptr;
}
int CTzDBDocCore::GetCtrlFldCnt() { return m_pDBF ? m_pDBF->GetCtrlFldCnt() : 0; }
int CTzDBDocCore::GetElementCount() { return m_pDBF ? m_pDBF->GetElementCount() : 0; }
int CTzDBDocCore::GetRecordCount() { return m_pDBF ? m_pDBF->GetRecordCount() : 0; }
int CTzDBDocCore::GetLastRecNo() { return m_pDBF ? m_pDBF->GetLastRecNo() : 0; }
int CTzDBDocCore::GetFirstRecNo() { return m_pDBF ? m_pDBF->GetFirstRecNo() : 0; }
int CTzDBDocCore::GetCurRecNo() { return m_pDBF ? m_pDBF->GetCurRecNo() : 0; }
bool CTzDBDocCore::IsSelected(int recNo) { return m_pDBF && m_pDBF->IsSelected(recNo); }
bool CTzDBDocCore::IsDeleted(int recNo) { return m_pDBF && m_pDBF->IsDeleted(recNo); }

void CTzDBDocCore::SetCurRecNo(int recNo) {
    if (!m_pDBF) return;
    m_pDBF->SetCurRecNo(recNo);
    NotifyViews(nullptr, recNo, kHintCurrent);
}

bool CTzDBDocCore::ReplaceRecord(int recNo) {
    if (!m_pDBF || recNo != m_pDBF->GetCurRecNo()) {
        const std::string text = "DFE123 ReplaceRecord logic error.";
        LogTo(m_app, text, 2);
        Show(text, MB_ICONEXCLAMATION);
        return false;
    }
    ReplaceRecordText(nullptr, recNo, *m_pDBF->GetEditRecord());
    return true;
}

// ---------------------------------------------------------------- opening

bool CTzDBDocCore::OpenTables(const std::string& path) {
    LogTo(m_app, "DFS104 File name is = " + path, 43);
    if (!m_app) return false;
    m_DBType = LastPart(FolderOf(path));
    std::string dataName;
    std::string dictionary;
    if (tz::EqualNoCase(ExtensionOf(path), "DBD")) {
        m_bFuncDBM = true;
        dataName = m_app->GetDBMFileName(m_DBType);
        m_DBFType = ExtensionOf(dataName);
        dictionary = path;
    } else {
        m_bFuncDBM = false;
        m_DBFType = m_DBType;
        dataName = m_app->GetFlrFileName(m_DBType);
        dictionary = m_DBType.empty() || !AcceptFileName(m_DBType) ? std::string() : TypeDictionaryPath(*m_app, m_DBType);
    }
    LogTo(m_app, "DFS104 m_DBType is '" + m_DBType + "'", 43);
    if (!dictionary.empty()) {
        std::string text;
        std::string why;
        switch (ReadFileWhole(dictionary, kDictionaryLimits, text, why)) {
        case ReadResult::read:
        case ReadResult::missing:
            LoadDictionary(text);
            break;
        case ReadResult::overLimit:
            Report(RefusedText("MAW101", dictionary, why));
            break;
        case ReadResult::failed:
            Report("MAW101 Unable to open " + dictionary + ".");
            break;
        }
    }
    LogTo(m_app,
          "DFS104 DBF cnt = " + std::to_string(m_tables.GetCount()) + " DBV cnt = " + std::to_string(m_views.GetCount()),
          71);
    if (dataName.empty()) return false;
    LogTo(m_app,
          "DFS104 m_DBType = " + m_DBType + " mDBFType = " + m_DBFType + ", m_bFuncDBM = " + std::to_string(m_bFuncDBM),
          71);
    LogTo(m_app, "DFS104 DBF name is '" + dataName + "'", 43);
    if (!OpenDBF(m_DBFType)) {
        const std::string text = "DFS104 No definition for DBF " + m_DBFType;
        Show(text, MB_ICONEXCLAMATION);
        LogTo(m_app, text, 3);
        return false;
    }
    return true;
}

bool CTzDBDocCore::LoadDictionary(const std::string& text) {
    const CTzCtrlRecords records(text);
    for (const CtrlRecord& r : records.Records()) {
        if (tz::EqualNoCase(r.section, "DBF")) m_tables.AddTable(r.value);
        else if (tz::EqualNoCase(r.section, "DBV")) m_views.AddView(r.value);
    }
    return true;
}

// ---------------------------------------------------------------- views

void CTzDBDocCore::NotifyViews(void* sender, int recNo, int hint) {
    CDBRecHint object(recNo, m_pDBF);
    UpdateViews(sender, HintWord(hint, recNo), object);
}

void CTzDBDocCore::UpdateViews(void*, long, CDBRecHint&) {}

void CTzDBDocCore::ReplaceRecordText(void* sender, int recNo, CTzString& record) {
    if (!m_pDBF) return;
    m_pDBF->WriteRecord(recNo, record);
    NotifyViews(sender, recNo, kHintChanged);
}

bool CTzDBDocCore::RemoveRecord(int recNo) {
    if (!m_pDBF || !m_pDBF->RemoveRecord(recNo)) return false;
    NotifyViews(nullptr, recNo, kHintRemoved);
    return true;
}

int CTzDBDocCore::SignIn(const std::string& name, int id) {
    m_signIns.emplace_back(id, m_pDBF, name);
    LogTo(m_app, "DFS127 User " + name + " SignIn.", 3);
    return static_cast<int>(m_signIns.size()) - 1;
}

void CTzDBDocCore::RequestView(const std::string& fileType, const std::string& viewName) {
    m_strRequestedFileType = fileType;
    m_strRequestedView = viewName;
    m_bViewRequested = true;
}

std::string CTzDBDocCore::TakeRequestedView() {
    m_bViewRequested = false;
    return m_strRequestedView;
}

std::string CTzDBDocCore::TakeRequestedFileType() {
    m_bViewRequested = false;
    return m_strRequestedFileType;
}

bool CTzDBDocCore::StampEditRecord() { return m_pDBF && m_pDBF->StampEditRecord(); }

bool CTzDBDocCore::QuerySaveTables() {
    if (!IsTableModified()) return true;
    switch (TzAskSaveChanges("DFS147 Save changes to " + m_pDBF->GetFileType() + " Data Base?",
                         MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return m_pDBF->Save();
    case IDNO:
        m_pDBF->SetModified(false);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- commands

bool CTzDBDocCore::Ask(const std::string& text) {
    return TzMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

CTzString* CTzDBDocCore::Step(int recNo) {
    SetCurRecNo(recNo);
    return GetEditRecord(recNo);
}

template <class Fn>
void CTzDBDocCore::ForEachPosition(Fn fn) {
    BeginWait();
    const int count = GetRecordCount();
    for (int p = 1; p <= count; ++p) {
        int r = 0;
        m_pDBF->GetRecNoAt(p, r);
        if (r > 0) fn(p, r);
    }
    EndWait();
}

void CTzDBDocCore::OnNewRecord() {
    if (!m_pDBF || AppendRecord(nullptr) == 0) Beep();
}

void CTzDBDocCore::OnMarkRecord() {
    if (!m_pDBF) return;
    const int r = GetCurRecNo();
    Step(r);
    if (!IsDeleted(r) && m_pDBF->SetSelect(r, true)) ReplaceRecord(r);
}

void CTzDBDocCore::OnUnmarkRecord() {
    if (!m_pDBF) return;
    const int r = GetCurRecNo();
    Step(r);
    if (m_pDBF->SetSelect(r, false)) ReplaceRecord(r);
}

bool CTzDBDocCore::ToggleMark(int recNo) {
    if (!m_pDBF) return false;
    Step(recNo);
    if (IsDeleted(recNo) || !m_pDBF->ToggleSelect(recNo)) return false;
    return ReplaceRecord(recNo);
}

void CTzDBDocCore::OnMarkAll() {
    if (!m_pDBF) return;
    const int current = GetCurRecNo();
    ForEachPosition([&](int, int r) {
        Step(r);
        if (!IsDeleted(r) && m_pDBF->SetSelect(r, true)) ReplaceRecord(r);
    });
    SetCurRecNo(current);
}

void CTzDBDocCore::OnUnmarkAll() {
    if (!m_pDBF) return;
    const int current = GetCurRecNo();
    ForEachPosition([&](int, int r) {
        Step(r);
        if (!IsDeleted(r) && IsSelected(r) && m_pDBF->SetSelect(r, false)) ReplaceRecord(r);
    });
    SetCurRecNo(current);
}

void CTzDBDocCore::OnDeleteRecord() {
    if (!m_pDBF) return;
    const int r = GetCurRecNo();
    const int first = GetFirstRecNo();
    Step(r);
    m_pDBF->ToggleDelete(r);
    ReplaceRecord(r);
    if (!IsDeleted(r) || r == first || !m_pDBF->CanRemoveRecord(r)) return;
    if (!Ask("DFS141 Remove Rec Number " + std::to_string(r) + " from " + m_pDBF->GetFileType() + " Data Base?"))
        return;
    if (!RemoveRecord(r)) {
        Beep();
        return;
    }
    Step(r - 1);
}

void CTzDBDocCore::OnSequence() {
    if (!m_pDBF || !Ask("DFS139 Ready to Re-Sequence " + m_pDBF->GetFileType() + " Data Base File?")) return;
    const int current = GetCurRecNo();
    ForEachPosition([&](int p, int r) {
        Step(r);
        if (m_pDBF->SetSeqNo(r, p)) ReplaceRecord(r);
    });
    SetCurRecNo(current);
}

bool CTzDBDocCore::OnSortDB() {
    if (!m_pDBF || !Ask("DFS142 Ready to Sort and Close " + m_pDBF->GetFileType() + " Data Base?")) return false;
    // Pending edits go into the sorted file only when the user wants them
    // saved; otherwise nothing is written and the document stays open.
    if (m_pDBF->IsModified() &&
        TzMessageBox("DFS142 Save changes to " + m_pDBF->GetFileType() + " Data Base before sorting?",
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const std::string before = m_pDBF->GetIndexName();
    if (!m_pDBF->OpenIndex("I00")) {
        if (!before.empty()) m_pDBF->SelectIndex(before);
        return false;
    }
    m_pDBF->BuildIndex();
    if (!m_pDBF->SaveInIndexOrder()) return false;
    CloseDocument();
    return true;
}

void CTzDBDocCore::ModifyField(int field, const std::string& find, const std::string& value) {
    if (!m_pDBF || field == 0) return;
    if (!Ask("DFS144 Ready to Modify all records in " + m_pDBF->GetFileType() + " Data Base File?")) return;
    const int current = GetCurRecNo();
    ForEachPosition([&](int, int r) {
        CTzString* edit = Step(r);
        if (!edit || FieldOf(edit->GetCurrentLine(), field) != find) return;
        edit->SetField(value, field);
        ReplaceRecord(r);
    });
    SetCurRecNo(current);
}

std::string CTzDBDocCore::StatusText() {
    std::string text = std::string("DFS145 Data Base Status:\nFunction is DB ") + (m_bFuncDBM ? "Management" : "Access");
    text += "\nData Base Type is \t\t" + m_DBType;
    if (m_pDBF) {
        char count[32];
        std::snprintf(count, sizeof count, "%4d", GetRecordCount());
        text += "\nData Base File Type is \t" + m_pDBF->GetFileType();
        text += "\nData Base File Name is \t" + GetDataFileName();
        text += "\nData Base View Name is \t" + m_pDBF->GetViewName();
        text += "\nData Base Index Name is \t" + m_pDBF->GetIndexName();
        text += "\nData Base Record count \t" + std::string(count);
        text += "\nDBF cnt = " + std::to_string(m_tables.GetCount()) + " DBV cnt = " + std::to_string(m_views.GetCount());
    }
    return text;
}

void CTzDBDocCore::OnDBStatus() {
    const std::string text = StatusText();
    Show(text, MB_ICONINFORMATION);
    LogTo(m_app, text, 15);
}

void CTzDBDocCore::OnOpenDBDictionary() {
    if (!m_bFuncDBM || !m_app) return;
    LogTo(m_app, "DFS146 OnOpenDBDictionary was called. ", 43);
    const std::string name = ElementsFilePath(*m_app);
    m_app->WriteProfileString("DBF", "DBMFile", name);
    LogTo(m_app, "DFS146 DBD name is = " + name, 43);
    m_bElementIdsRequested = true;
    OpenDictionaryView();
}

bool CTzDBDocCore::ClearRecordClipboard() {
    m_clipboard.clear();
    return true;
}

bool CTzDBDocCore::CopyMarked() {
    if (!m_pDBF || GetRecordCount() == 0) {
        Beep();
        return false;
    }
    m_strClipSource = m_pDBF->GetFileType();
    const int current = GetCurRecNo();
    ForEachPosition([&](int, int r) {
        if (!IsSelected(r)) return;
        if (CTzString* record = GetRecord(r, false)) m_clipboard.push_back(record->GetCurrentLine());
        if (m_nOptions & 0x10u) {
            Step(r);
            if (m_pDBF->SetSelect(r, false)) ReplaceRecord(r);
        }
    });
    SetCurRecNo(current);
    Show("DFS133 " + std::to_string(m_clipboard.size()) + " " + m_strClipSource + " Records copied to clipboard.",
         MB_ICONINFORMATION);
    return true;
}

bool CTzDBDocCore::AppendFromClipboard() {
    if (!m_pDBF) return false;
    CTzRecMap map(m_app);
    if (!m_pDBF->GetMapInputName().empty()) map.Load(m_DBType, m_pDBF->GetMapInputName());
    const CTzFldSpecList& specs = m_pDBF->GetFldSpecList();
    const std::vector<std::string> lines = m_clipboard;
    for (const std::string& line : lines) {
        const int r = AppendRecord(nullptr);
        if (r == 0 || r != GetCurRecNo()) {
            Beep();
            LogTo(m_app, r == 0 ? "DFE134 AppendSelRecords failed." : "DFE134 AppendSelRecords logic error.", 2);
            return false;
        }
        CTzString record;
        if (tz::EqualNoCase(m_strClipSource, m_pDBF->GetFileType())) {
            record.SetCurrentLine(line);
            ReplaceRecordText(nullptr, r, record);
        } else if (map.IsLoaded() && tz::EqualNoCase(map.GetInputName(), m_strClipSource)) {
            CTzString input;
            input.SetCurrentLine(line);
            map.Apply(input, record, &specs);
            ReplaceRecordText(nullptr, r, record);
        }
    }
    return true;
}

bool CTzDBDocCore::SumField(const std::string& type, int field, std::string& out) {
    if (!m_pDBF) return false;
    double sum = 0.0;
    bool ok = true;
    const int typeField = m_pDBF->GetTypeField();
    BeginWait();
    const int count = GetRecordCount();
    for (int p = 1; p <= count && ok; ++p) {
        int r = 0;
        m_pDBF->GetRecNoAt(p, r);
        if (IsDeleted(r)) continue;
        CTzString* record = GetRecord(r, false);
        if (!record) {
            ok = false;
            break;
        }
        const std::string line = record->GetCurrentLine();
        if (typeField > 0 && !tz::EqualNoCase(FieldOf(line, typeField), type)) continue;
        sum += LeadingNumber(FieldOf(line, field));
    }
    EndWait();
    if (!ok) return false;
    out = FormatSum(sum);
    return true;
}

bool CTzDBDocCore::RunMath(const std::string& scriptName) {
    if (!m_pDBF) return false;
    CTzMath math(m_app);
    if (!math.Load(m_DBType, scriptName)) return false;
    CTzString start;
    if (CTzString* edit = m_pDBF->GetRecord(GetCurRecNo(), true)) start.SetCurrentLine(edit->GetCurrentLine());
    math.MathBegin(start);
    BeginWait();
    const int count = GetRecordCount();
    for (int p = 1; p <= count; ++p) {
        int r = 0;
        m_pDBF->GetRecNoAt(p, r);
        if (IsDeleted(r)) continue;
        CTzString* record = GetRecord(r, false);
        if (!record) {
            EndWait();
            return false;
        }
        CTzString copy;
        copy.SetCurrentLine(record->GetCurrentLine());
        math.ForRecord(copy);
    }
    EndWait();
    int result = GetCurRecNo();
    if (math.IsAppend()) {
        // An empty type text gives the new record the table's file type.
        const std::string type = math.GetBuildText();
        result = AppendRecord(type.empty() ? nullptr : &type);
    }
    SetCurRecNo(result);
    if (CTzString* edit = GetEditRecord(result)) {
        math.MathEnd(*edit);
        ReplaceRecord(result);
    }
    return true;
}

// ---------------------------------------------------------------- TzBDLL42

int CTzDBDocCore::CallDll42(const std::string& exportName) {
    if (!m_dbio) m_dbio = std::make_unique<CTzDLMList>();
    void* module = m_dbio->OpenModule(kDbioDll);
    if (!module) {
        const std::string text = "DFE138 Unable to load TzBDLL42.DLL";
        Show(text, MB_ICONINFORMATION);
        LogTo(m_app, text, 2);
        return 0;
    }
    dlerror();
    void* fn = exportName.empty() ? nullptr : dlsym(module, exportName.c_str());
    if (!fn) {
        const std::string text = "DFE138 Unable to locate " + exportName;
        Show(text, MB_ICONINFORMATION);
        LogTo(m_app, text, 2);
        return 0;
    }
    const int result = reinterpret_cast<int (*)(void*)>(fn)(static_cast<CTzDBDocBase*>(this));
    if (result == 0) LogTo(m_app, "DFS138 " + exportName + " return code = " + std::to_string(result), 3);
    return result;
}

int CTzDBDocCore::ExtractToTzB() {
    if (!m_pDBF) return 0;
    const std::string fileType = m_pDBF->GetFileType();
    if (!Ask("DFS140 Extract TzB from " + fileType + " Data Base?")) return 0;
    const std::string viewName = m_pDBF->GetViewName();
    const std::string indexName = m_pDBF->GetIndexName();
    CallDll42("OpenExport");
    CallDll42("BuildHdr");
    auto node = [&](const char* view, const char* index) {
        m_pDBF->SetViewName(view);
        m_pDBF->SelectIndex(index);
        CallDll42("BuildNode");
    };
    if (fileType == "Food") {
        static constexpr const char* kMeals[][2] = {{"Brkfast", "I01"}, {"Lunch", "I02"},    {"Dinner", "I03"},
                                                    {"Snack", "I04"},   {"Beverage", "I05"}, {"Dessert", "I06"}};
        for (const auto& meal : kMeals) node(meal[0], meal[1]);
    } else if (fileType == "Meals") {
        node("ShDaily", "I20");
    }
    CallDll42("BuildTlr");
    CallDll42("CloseExport");
    m_pDBF->SetViewName(viewName);
    if (indexName.empty()) m_pDBF->SelectNoIndex();
    else m_pDBF->SelectIndex(indexName);
    return 0;
}
