#include "TzDBF.h"

#include <fcntl.h>
#include <algorithm>
#include <unistd.h>

#include "TzDbmText.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzDBF, CObject)

using namespace tz::dbm;

namespace {

// The extension of a path in drive or native form; empty without one.
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

CTzDBF::CTzDBF(CTzApp* app) : m_app(app ? app : TzGetApp()), m_specs(m_app), m_indexList(m_app) {}

CTzDBF::~CTzDBF() {
    if (m_bModified) LogTo(m_app, "KHS105 DBF " + m_strFileType + " Closed with unsaved changes.", 1);
    LogTo(m_app,
          "KHS999 DBF " + m_strFileType + " Reads/Writes " + std::to_string(m_nReads) + "/" +
              std::to_string(m_nWrites),
          0);
}

bool CTzDBF::Load(const std::string& dbType, const std::string& fileType, bool management) {
    if (!m_app) return false;
    m_strFileType = fileType;
    if (fileType.empty() || !AcceptFileName(fileType)) return false;
    std::string path;
    if (management) {
        path = m_app->GetDBMFileName(fileType);
        m_strFileType = ExtensionOf(path);
    } else {
        path = m_app->GetFlrFileName(fileType);
    }
    LogTo(m_app,
          "KHS103 DB Type = " + dbType + " File Type = " + m_strFileType + ", bDBM = " +
              std::to_string(management ? 1 : 0),
          71);
    LogTo(m_app, "KHS103 DBF name is '" + path + "'", 71);
    if (path.empty()) return false;
    m_strDBType = dbType;
    if (m_strFileType.empty()) return false;
    if (!ReadDefinitions(dbType, m_strFileType)) return false;
    if (m_bModified || m_file.IsOpen()) return false;
    if (!OpenDataFile(path, !management)) return false;
    LogTo(m_app, "KHS103 The " + m_strFileType + " DBF is Open.", 3);
    LogTo(m_app, "KHS103 DBF opened was " + path + ".", 26);
    LogTo(m_app, "KHS103 DBF loaded " + std::to_string(GetLineCount()) + " records.", 6);
    return true;
}

bool CTzDBF::OpenDataFile(const std::string& path, bool create) {
    const std::string native = tz::NativePath(path);
    // Created when missing, never emptied: O_CREAT without O_TRUNC.
    if (create && !native.empty()) {
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    const std::string failure = "KHE103 Unable to open " + path + ".";
    if (!m_file.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite)) {
        TzMessageBox(failure, MB_OK | MB_ICONINFORMATION);
        LogTo(m_app, failure, 1);
        return false;
    }
    const int64_t size = m_file.Size();
    std::string bytes;
    std::string why;
    if (size < 0 || !m_file.ReadAll(bytes)) {
        why = m_file.ErrorText();
    } else if (static_cast<uint64_t>(size) > kDataLimits.maxBytes) {
        why = "longer than " + std::to_string(kDataLimits.maxBytes) + " bytes";
    } else {
        why = LimitBreach(bytes, kDataLimits);
        if (why.empty()) {
            m_records.SetText(bytes);
            return true;
        }
    }
    m_file.Close();
    const std::string refused = RefusedText("KHE103", path, why);
    TzMessageBox(refused, MB_OK | MB_ICONINFORMATION);
    LogTo(m_app, refused, 1);
    return false;
}

bool CTzDBF::ReadDefinitionFile(const std::string& path, std::string& text) {
    std::string why;
    switch (ReadFileWhole(path, kDictionaryLimits, text, why)) {
    case ReadResult::read:
    case ReadResult::missing:
        return true;
    case ReadResult::overLimit:
        Report(RefusedText("KHE133", path, why));
        return false;
    case ReadResult::failed:
        break;
    }
    Report("KHE133 Unable to open " + path + ".");
    return false;
}

bool CTzDBF::ReadDefinitions(const std::string& dbType, const std::string& fileType) {
    if (!m_app || !AcceptFileName(dbType) || !AcceptFileName(fileType)) return false;
    const std::string defPath = DefinitionPath(*m_app, dbType, fileType, "DBF");
    const std::string elemPath = DefinitionPath(*m_app, dbType, fileType, "DBE");
    std::string text;
    if (!ReadDefinitionFile(defPath, text)) return false;
    if (!ReadDictionary(text)) {
        Report(RefusedText("KHE133", defPath, "a number out of range"));
        return false;
    }
    if (!ReadDefinitionFile(elemPath, text)) return false;
    if (!ReadElements(text)) {
        Report(RefusedText("KHE133", elemPath, "an element out of range"));
        return false;
    }
    return true;
}

bool CTzDBF::ReadDictionary(const std::string& text) {
    tz::dbm::CTzFileDef def;
    std::string why;
    if (!def.Parse(text, why)) return false;
    m_def = std::move(def);
    m_pIndex = nullptr;
    m_strIndexName.clear();
    m_indexList.RemoveAll();
    for (const std::string& name : m_def.indexes) m_indexList.AddIndex(name);
    return true;
}

bool CTzDBF::ReadElements(const std::string& text) {
    tz::dbm::CTzElementDef def;
    std::string why;
    if (!def.Parse(text, why)) return false;
    m_elements = std::move(def.elements);
    m_specs.RemoveAll();
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const CTzElement& e = m_elements[i];
        m_specs.SetSpec(CTzFldSpec(e.alignment, e.width, e.length, e.heading, e.name), static_cast<int>(i) + 1);
    }
    return true;
}

bool CTzDBF::Save() {
    if (!m_bModified) return true;
    if (!m_file.IsOpen()) return false;
    if (!m_file.Rewrite(m_records.GetText())) {
        const std::string text = "KHE106 Unable to save " + GetFilePath() + ": " + m_file.ErrorText() + ".";
        TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
        LogTo(m_app, text, 1);
        return false;
    }
    m_bModified = false;
    return true;
}

std::string CTzDBF::GetFileName() const {
    const std::string path = GetFilePath();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CTzDBF::GetRecordCount() { return m_pIndex ? m_pIndex->GetCount() : m_records.CountLines(); }
int CTzDBF::GetLineCount() { return m_records.CountLines(); }
int CTzDBF::GetFirstRecNo() { return m_pIndex ? static_cast<int>(m_pIndex->GetFirst()) : m_nFirstRecNo; }
int CTzDBF::GetLastRecNo() { return m_pIndex ? static_cast<int>(m_pIndex->GetLast()) : GetLineCount(); }

int CTzDBF::GetRecNoAt(const int& position, int& recNo) {
    recNo = m_pIndex ? static_cast<int>(m_pIndex->GetAt(position)) : position;
    return recNo;
}

CTzString* CTzDBF::GetRecordAt(const int& position, int& recNo) {
    GetRecNoAt(position, recNo);
    ++m_nReads;
    m_records.GetLine(recNo);
    return &m_records;
}

CTzString* CTzDBF::GetRecord(int recNo, bool editMode) {
    ++m_nReads;
    if (recNo == m_nCurRecNo) {
        m_editRecord.SetCurrentLine(m_records.GetLineText(recNo));
        ++m_nReads;
        m_bEditLoaded = true;
        return &m_editRecord;
    }
    if (editMode) return nullptr;
    return m_records.GetLine(recNo) ? &m_records : nullptr;
}

CTzString* CTzDBF::GetRecordText(int recNo) {
    if (recNo == m_nCurRecNo && m_bEditLoaded) return &m_editRecord;
    m_records.GetLineText(recNo);
    return &m_records;
}

void CTzDBF::SetCurRecNo(int recNo) {
    m_nCurRecNo = recNo;
    m_bEditLoaded = false;
}

void CTzDBF::SetFieldOf(CTzString& record, int field, const std::string& value) {
    if (field > 0) record.SetField(value, field);
}

CTzString* CTzDBF::BuildNewRecord(int recNo, const std::string* typeText) {
    m_nCurRecNo = recNo;
    std::string line;
    for (std::size_t i = 0; i < m_elements.size(); ++i) line += "<>";
    m_records.SetCurrentLine(line);
    SetFieldOf(m_records, m_def.selectField, "0");
    SetFieldOf(m_records, m_def.deleteField, "0");
    SetFieldOf(m_records, m_def.seqNoField, std::to_string(recNo));
    if (m_def.dateField > 0) SetFieldOf(m_records, m_def.dateField, m_app->GetDateText());
    if (m_def.timeField > 0) SetFieldOf(m_records, m_def.timeField, m_app->GetTimeText());
    SetFieldOf(m_records, m_def.typeField, typeText ? *typeText : m_strFileType);
    return &m_records;
}

int CTzDBF::AppendRecord(const std::string* typeText) {
    const int recNo = GetLineCount() + 1;
    BuildNewRecord(recNo, typeText);
    WriteRecord(recNo, m_records);
    if (m_pIndex) m_pIndex->AddRecord(static_cast<uint32_t>(recNo));
    return recNo;
}

bool CTzDBF::WriteRecord(int recNo, CTzString& record) {
    if (recNo < 1) return false;
    const std::string line = record.GetCurrentLine();
    if (recNo > GetLineCount())
        m_records.InsertLine(line, recNo);  // past the end: appended
    else
        m_records.ReplaceLine(line, recNo);
    m_bModified = true;
    ++m_nWrites;
    return true;
}

bool CTzDBF::StampEditRecord() {
    bool written = false;
    if (m_def.dateField > 0) {
        m_editRecord.SetField(m_app->GetDateText(), m_def.dateField);
        written = true;
    }
    if (m_def.timeField > 0) {
        m_editRecord.SetField(m_app->GetTimeText(), m_def.timeField);
        written = true;
    }
    m_bModified = true;
    return written;
}

bool CTzDBF::SetSeqNo(int recNo, int seqNo) {
    if (recNo != m_nCurRecNo) return false;
    SetFieldOf(m_editRecord, m_def.seqNoField, std::to_string(seqNo));
    return true;
}

bool CTzDBF::ToggleSelect(int recNo) {
    if (m_def.selectField < 1) return false;
    CTzString* record = GetRecordText(recNo);
    const std::string* value = record->GetField(m_def.selectField);
    record->SetField(value && *value == "0" ? "1" : "0", m_def.selectField);
    m_bModified = true;
    return true;
}

bool CTzDBF::ToggleDelete(int recNo) {
    if (m_def.deleteField < 1 || recNo != m_nCurRecNo) return false;
    CTzString* record = GetRecordText(recNo);
    const std::string* value = record->GetField(m_def.deleteField);
    record->SetField(value && *value == "0" ? "1" : "0", m_def.deleteField);
    m_bModified = true;
    return true;
}

bool CTzDBF::SetSelect(int recNo, bool select) {
    if (m_def.selectField < 1) return false;
    GetRecordText(recNo)->SetField(select ? "1" : "0", m_def.selectField);
    m_bModified = true;
    return true;
}

bool CTzDBF::FlagOf(int field, int recNo) {
    if (field < 1) return false;
    const std::string* value = GetRecordText(recNo)->GetField(field);
    return !value || *value != "0";
}

bool CTzDBF::IsSelected(int recNo) { return FlagOf(m_def.selectField, recNo); }
bool CTzDBF::IsDeleted(int recNo) { return FlagOf(m_def.deleteField, recNo); }

bool CTzDBF::CanRemoveRecord(int recNo) { return m_def.deleteField < 1 || recNo == GetLineCount(); }

bool CTzDBF::RemoveRecord(int recNo) {
    if (recNo != m_nCurRecNo || !CanRemoveRecord(recNo)) return false;
    if (!m_records.DeleteLine(recNo)) return false;
    m_bModified = true;
    if (m_pIndex) {
        m_pIndex->RemoveRecord(static_cast<uint32_t>(recNo));
        m_pIndex->RecordRemoved(static_cast<uint32_t>(recNo));
    }
    m_nCurRecNo = GetLineCount();
    if (!GetRecord(m_nCurRecNo, true)) LogTo(m_app, "KHE130 Logic error.", 2);
    ++m_nWrites;
    return true;
}

CTzDBI* CTzDBF::OpenIndex(const std::string& indexName) {
    m_pIndex = m_indexList.OpenIndex(m_strDBType, GetFilePath(), m_strFileType, indexName);
    return m_pIndex;
}

bool CTzDBF::SelectIndex(const std::string& indexName) {
    if (!OpenIndex(indexName)) {
        m_strIndexName.clear();
        return false;
    }
    m_strIndexName = indexName;
    if (m_pIndex->GetCount() == 0) BuildIndex();
    LogTo(m_app, "KHS136 DBI loaded " + std::to_string(m_pIndex->GetCount()) + " records.", 6);
    return true;
}

bool CTzDBF::BuildIndex() {
    if (!m_pIndex) return false;
    const int flag = IndexFlagPosition(m_pIndex->GetName());
    const int selectField = m_pIndex->GetSelectionField();
    const std::string& selectValue = m_pIndex->GetSelectionValue();
    const int sortField = m_pIndex->GetSortField();
    struct Entry {
        std::string key;
        uint32_t recNo;
    };
    std::vector<Entry> entries;
    const int lines = GetLineCount();
    for (int r = 1; r <= lines; ++r) {
        ++m_nReads;
        const std::string& line = m_records.GetLineText(r);
        if (flag >= 0) {
            const std::string flags = m_def.indexSelect > 0 ? FieldOf(line, m_def.indexSelect) : std::string();
            if (static_cast<std::size_t>(flag) >= flags.size() || flags[static_cast<std::size_t>(flag)] != '1')
                continue;
        }
        if (selectField > 0 && !tz::EqualNoCase(FieldOf(line, selectField), selectValue)) continue;
        entries.push_back({sortField > 0 ? FieldOf(line, sortField) : std::string(), static_cast<uint32_t>(r)});
    }
    if (sortField > 0)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return IndexKeyLess(a.key, b.key); });
    std::vector<uint32_t> recNos;
    recNos.reserve(entries.size());
    for (const Entry& e : entries) recNos.push_back(e.recNo);
    m_pIndex->Assign(recNos);
    return true;
}

bool CTzDBF::SaveInIndexOrder() {
    if (!m_pIndex) return false;
    const int lines = GetLineCount();
    std::vector<bool> placed(static_cast<std::size_t>(lines) + 1, false);
    const char* ending = m_records.GetText().find("\r\n") != std::string::npos || lines == 0 ? "\r\n" : "\n";
    std::string text;
    auto take = [&](int r) {
        placed[static_cast<std::size_t>(r)] = true;
        text += m_records.GetLineText(r);
        text += ending;
    };
    for (int p = 1; p <= m_pIndex->GetCount(); ++p) {
        const int r = static_cast<int>(m_pIndex->GetAt(p));
        if (r >= 1 && r <= lines && !placed[static_cast<std::size_t>(r)]) take(r);
    }
    for (int r = 1; r <= lines; ++r)
        if (!placed[static_cast<std::size_t>(r)]) take(r);
    const std::string before = m_records.GetText();
    m_records.SetText(text);
    m_bModified = true;
    if (!Save()) {
        m_records.SetText(before);
        BuildIndex();
        return false;
    }
    SetCurRecNo(1);
    BuildIndex();
    return true;
}

CTzDBF* CTzDBFItem::OpenDBF(CTzApp* app, const std::string& dbType, bool management) {
    if (!m_pDBF) {
        auto dbf = std::make_unique<CTzDBF>(app);
        if (!dbf->Load(dbType, m_strName, management)) return nullptr;
        m_pDBF = std::move(dbf);
    }
    return m_pDBF.get();
}

CTzDBFList::CTzDBFList(CTzApp* app) : m_app(app ? app : TzGetApp()) {}

void CTzDBFList::AddTable(const std::string& fileType) { m_items.push_back(std::make_unique<CTzDBFItem>(fileType)); }

CTzDBF* CTzDBFList::OpenDBF(const std::string& dbType, const std::string& fileType, bool management) {
    LogTo(m_app,
          "KHS140 DB Type = " + dbType + " File Type = " + fileType + ", IsForDBM = " +
              std::to_string(management ? 1 : 0),
          71);
    LogTo(m_app, "KHS140 TzDBFList record cnt = " + std::to_string(GetCount()), 71);
    for (auto& item : m_items) {
        if (!tz::EqualNoCase(item->m_strName, fileType)) continue;
        CTzDBF* dbf = item->OpenDBF(m_app, dbType, management);
        LogTo(m_app, "KHS140 pFItem->Name = " + item->m_strName, 71);
        LogTo(m_app, "KHS140 pFItem->pDBF = " + std::to_string(dbf ? 1 : 0), 71);
        return dbf;
    }
    return nullptr;
}
