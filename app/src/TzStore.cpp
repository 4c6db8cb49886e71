#include "tz/core/TzStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <strings.h>
#include <thread>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzStore, CObject)
TZ_IMPLEMENT_COMPONENT(CTzStore)

namespace {

constexpr const char* kExeName = "WinVLO";  // the program's file name without extension
constexpr const char* kKind = "RDF";
constexpr int kPropertyRecords = 200;
constexpr unsigned kLockWaitMs = 2000;
constexpr auto kIgnoredTimeoutPause = std::chrono::minutes(10);

// Field numbers of an entry record.
enum Field { kState = 1, kId = 3, kKindField = 6, kSection = 7, kEntry = 8, kType = 9, kValue = 10 };

std::string FieldOf(CTzString& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}

std::string IdText(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", id);
    return text;
}

// One record of the ten fields, each followed by "<>".
std::string Record(const std::string& state, const std::string& id, const std::string& date, const std::string& time,
                   const std::string& section, const std::string& entry, const std::string& type,
                   const std::string& value) {
    std::string line;
    for (const std::string& field : {state, std::string("0"), id, date, time, std::string(kKind), section, entry, type,
                                     value})
        line += field + "<>";
    return line;
}

// A text that the table can hold as one field: no line break, no separator.
bool Storable(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos && text.find("<>") == std::string::npos;
}

// Walks the entry records of a table from line 1: lines whose state is not
// "0" are passed over; the first record in use of another kind than "RDF"
// ends the walk. visit(line) sees each entry record as the table's current
// line and returns false to stop there. Returns the line where the walk
// stopped, or one past the last line.
template <class Visit>
int WalkEntries(CTzString& table, Visit visit) {
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        if (!table.GetLine(n) || FieldOf(table, kState) != "0") continue;
        if (FieldOf(table, kKindField) != kKind || !visit(n)) return n;
    }
    return lines + 1;
}

int CountEntries(CTzString& table) {
    int count = 0;
    WalkEntries(table, [&](int) {
        ++count;
        return true;
    });
    return count;
}

std::string StatusLine(CTzString& table, const char* what) {
    if (table.CountLines() == 0) return std::string("SRS129 Property ") + what + " is empty.\n";
    return std::string("SRS129 Property ") + what + " has " + std::to_string(CountEntries(table)) + " entries.\n";
}

}  // namespace

// The outcome of a lookup: the first record of the section and entry, or
// where the search stopped.
struct CTzStore::Found {
    int line = 0;            // the matching record, or where the lookup stopped
    bool match = false;      // a record of the section and entry
    std::string type;        // its type and value
    std::string value;
};

CTzStore::CTzStore() : m_pApp(TzGetApp()) {
    if (m_pApp) m_appFolder = m_pApp->GetAppFolder();
    ReadControlFile();
    m_storeFolder = m_appFolder + "Prp\\" + kExeName + "\\";
    if (m_controlMode == 2 && m_appFolder.size() >= 2 && m_appFolder[1] == ':') {
        m_subFolder = m_appFolder.substr(0, 1);
        m_storeFolder += m_subFolder + "\\";
    }
    ReadActiveFile();
    LoadPropertyTable();
    if (m_active) LoadStoreTable();
}

CTzStore::~CTzStore() { Log("SRS990 TzStore Lock Count " + std::to_string(m_lockCount) + ".", 20); }

void CTzStore::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

// ---------------------------------------------------------------- start

void CTzStore::ReadControlFile() {
    CTzDBFile control;
    const std::string name = m_appFolder + "Prp\\" + kExeName + "\\Store.Ctl";
    if (control.LoadTzStr(name, false) && !control.GetText().empty() && control.GetText()[0] == '2')
        m_controlMode = 2;
}

void CTzStore::ReadActiveFile() {
    CTzDBFile act;
    m_active = act.LoadTzStr(m_storeFolder + "Store.act", false) && !act.GetText().empty() && act.GetText()[0] == '1';
}

bool CTzStore::WriteActiveFile(const char* flag) {
    const std::string name = m_storeFolder + "Store.act";
    CTzPath().MakeDirectories(name);
    CTzDBFile act;
    act.SetText(flag);
    return act.SaveTzStr(name);
}

void CTzStore::LoadPropertyTable() {
    const std::string name = m_appFolder + "Prp\\Property.dbf";
    if (!m_property.LoadTzStr(name, false)) {
        CTzDBFile blank;
        for (int id = 1; id <= kPropertyRecords; ++id) blank.AppendLine(NewEntry(id, "", "", "", ""));
        Log("SRS123 Empty Property Table was created.", 3);
        CTzPath().MakeDirectories(name);
        if (!blank.SaveTzStr(name)) return;
        Log("SRS121 Property Table was saved.", 3);
        if (!m_property.LoadTzStr(name, false)) return;
    }
    Log("SRS121 Property Table was loaded.", 3);
}

void CTzStore::LoadStoreTable() {
    if (m_store.LoadTzStr(m_storeFolder + "Store.dbf", false)) {
        Log("SRS120 Registery was loaded.", 3);
        return;
    }
    if (m_store.CountLines() != 0) return;
    const std::string date = m_pApp ? m_pApp->GetDateText() : std::string();
    const std::string time = m_pApp ? m_pApp->GetTimeText() : std::string();
    m_store.AppendLine(Record("1", "001", date, time, "Section name", "Entry name", "Type", "Entry Value"));
    SaveStoreTable();
}

bool CTzStore::SaveStoreTable() {
    const std::string name = m_storeFolder + "Store.dbf";
    CTzPath().MakeDirectories(name);
    if (!m_store.SaveTzStr(name)) return false;
    Log("SRS125 TzStore was Saved.", 25);
    return true;
}

// ---------------------------------------------------------------- lock

void CTzStore::TzLock() {
    while (!m_mutex.Lock(kLockWaitMs)) {
        if (m_pApp) m_pApp->FlushTrace(0);
        while (TzMessageBox("SRS130 TzStore::TzLock Ignore Timeout.", MB_YESNO | MB_ICONQUESTION) == IDYES)
            std::this_thread::sleep_for(kIgnoredTimeoutPause);
    }
    ++m_lockCount;
}

void CTzStore::TzUnLock() { m_mutex.Unlock(); }

namespace {
// Holds the store's lock for one scope.
class StoreLock {
public:
    explicit StoreLock(CTzStore& store) : m_store(store) { m_store.TzLock(); }
    ~StoreLock() { m_store.TzUnLock(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    CTzStore& m_store;
};
}  // namespace

// ---------------------------------------------------------------- lookup

CTzStore::Found CTzStore::Lookup(const std::string& section, const std::string& entry) {
    Found found;
    const int end = WalkEntries(m_store, [&](int line) {
        if (!tz::EqualNoCase(FieldOf(m_store, kSection), section) || !tz::EqualNoCase(FieldOf(m_store, kEntry), entry))
            return true;
        found.match = true;
        found.type = FieldOf(m_store, kType);
        found.value = FieldOf(m_store, kValue);
        found.line = line;
        return false;
    });
    if (!found.match) found.line = end;
    return found;
}

std::optional<std::string> CTzStore::Read(const std::string& section, const std::string& entry, const char* type) {
    Found found = Lookup(section, entry);
    if (!found.match || found.type != type) return std::nullopt;
    return found.value;
}

std::string CTzStore::NewEntry(int id, const std::string& section, const std::string& entry, const std::string& type,
                               const std::string& value) {
    const std::string date = m_pApp ? m_pApp->GetDateText() : std::string();
    const std::string time = m_pApp ? m_pApp->GetTimeText() : std::string();
    return Record("0", IdText(id), date, time, section, entry, type, value);
}

bool CTzStore::Write(const std::string& section, const std::string& entry, const char* type,
                     const std::string& value) {
    if (!Storable(section) || !Storable(entry) || !Storable(value)) {
        Log("SRE131 TzStore cannot hold " + section + "/" + entry + ": line break or field separator.", 2);
        return false;
    }
    if (*type == 'I' && m_store.CountLines() == 0) return false;
    Found found = Lookup(section, entry);
    if (found.match && found.type == type) {
        if (found.value == value) return false;
        m_store.GetLine(found.line);
        const std::string id = FieldOf(m_store, kId);
        const std::string date = m_pApp ? m_pApp->GetDateText() : std::string();
        const std::string time = m_pApp ? m_pApp->GetTimeText() : std::string();
        m_store.ReplaceLine(Record("0", id, date, time, section, entry, type, value), found.line);
    } else if (found.match) {
        // The entry changes its type in place.
        m_store.ReplaceLine(NewEntry(found.line, section, entry, type, value), found.line);
    } else {
        // Appended, or put in front of the record of another kind that ended
        // the lookup, which stays as it was.
        m_store.InsertLine(NewEntry(found.line, section, entry, type, value), found.line);
    }
    return SaveStoreTable();
}

// ---------------------------------------------------------------- profile

int CTzStore::GetProfileInt(const std::string& section, const std::string& entry, int def) {
    StoreLock lock(*this);
    if (!m_active) return m_pApp ? m_pApp->GetRegistryInt(section, entry, def) : def;
    const std::optional<std::string> value = Read(section, entry, "I");
    return value && !value->empty() ? std::atoi(value->c_str()) : def;
}

bool CTzStore::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    StoreLock lock(*this);
    if (!m_active) return m_pApp && m_pApp->WriteRegistryInt(section, entry, value);
    return Write(section, entry, "I", std::to_string(value));
}

std::string CTzStore::GetProfileString(const std::string& section, const std::string& entry, const std::string& def) {
    StoreLock lock(*this);
    if (!m_active) return m_pApp ? m_pApp->GetRegistryString(section, entry, def) : def;
    const std::optional<std::string> value = Read(section, entry, "S");
    return value ? *value : def;
}

bool CTzStore::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    StoreLock lock(*this);
    if (!m_active) return m_pApp && m_pApp->WriteRegistryString(section, entry, value);
    return Write(section, entry, "S", value);
}

int CTzStore::DisplayStatus(std::string& text) {
    StoreLock lock(*this);
    text = StatusLine(m_property, "List") + StatusLine(m_store, "Store");
    return 1;
}

// ---------------------------------------------------------------- moves

int CTzStore::ExtractFromRegistry() {
    if (m_active || !m_pApp || m_property.CountLines() == 0) return 0;
    m_store.Clear();
    int examined = 0, ints = 0, strings = 0;
    WalkEntries(m_property, [&](int) {
        ++examined;
        const std::string section = FieldOf(m_property, kSection);
        const std::string entry = FieldOf(m_property, kEntry);
        std::string type = FieldOf(m_property, kType);
        std::string value;
        if (type == "I") {
            value = std::to_string(m_pApp->GetRegistryInt(section, entry, 0));
        } else {
            value = m_pApp->GetRegistryString(section, entry, "");
            if (value.empty()) return true;
            if (type.empty()) type = "S";
        }
        if (!Storable(section) || !Storable(entry) || !Storable(value)) return true;
        m_store.AppendLine(NewEntry(ints + strings + 1, section, entry, type, value));
        ++(type == "I" ? ints : strings);
        return true;
    });
    const int written = ints + strings;
    Log("SRS132 ExtractFromRegistry: Read:Store Count P=" + std::to_string(examined) + " I=" + std::to_string(ints) +
            " S=" + std::to_string(strings) + " :" + std::to_string(written + 1) + ".",
        3);
    return written;
}

bool CTzStore::MoveToStore() {
    StoreLock lock(*this);
    // "Store.act" says "1" only once the store holds the values on disk, so
    // that a failed move leaves the program on the registry.
    if (ExtractFromRegistry() == 0 || !SaveStoreTable() || !WriteActiveFile("1")) return false;
    m_active = true;
    return true;
}

int CTzStore::StoreToRegistry() {
    int examined = 0, ints = 0, strings = 0;
    WalkEntries(m_store, [&](int) {
        ++examined;
        const std::string section = FieldOf(m_store, kSection);
        const std::string entry = FieldOf(m_store, kEntry);
        const std::string type = FieldOf(m_store, kType);
        const std::string value = FieldOf(m_store, kValue);
        if (type == "I") {
            m_pApp->WriteRegistryInt(section, entry, std::atoi(value.c_str()));
            ++ints;
        } else if (type == "S") {
            m_pApp->WriteRegistryString(section, entry, value);
            ++strings;
        }
        return true;
    });
    Log("SRS133 StoreToRegistry: Read:Store Count " + std::to_string(examined) + ": I=" + std::to_string(ints) +
            " S=" + std::to_string(strings) + ".",
        3);
    return examined;
}

bool CTzStore::MoveToRegistry() {
    StoreLock lock(*this);
    if (!m_pApp || m_store.CountLines() == 0) return false;
    const bool wasActive = m_active;
    m_active = false;  // so that the registry operations write
    // "Store.act" says "0" only once the registry holds the values.
    if (StoreToRegistry() == 0 || !WriteActiveFile("0")) {
        m_active = wasActive;
        return false;
    }
    return true;
}
