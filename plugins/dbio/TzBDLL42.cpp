// The database import and export library TzBDLL42. The database manager's
// document loads it from the plug-in folder and calls its exports with the
// document (CTzDBDocBase*) as the one argument; each answers 1 when done,
// else 0. The library works only through the document's shared operations
// and the table's (tz/core/TzDbmDll.h).
//
// "RecExport" / "RecImport" write and read record files (TzCsv.h). The file
// is the one the user chose, which the document's command leaves in the
// profile as "DBF"/"RecordFile" before it calls the export.
//
// "OpenExport", "BuildHdr", "BuildNode" (once per meal), "BuildTlr" and
// "CloseExport" gather one node from a food log and write it into the work
// area of the knowledge base.
#include <string>
#include <vector>

#include "TzCsv.h"
#include "TzDbmText.h"
#include "TzFldSpec.h"
#include "tz/core/TzDbmDll.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PluginExport.h"
#include "tz/platform/Text.h"

using namespace tz::dbio;

namespace {

// The most refusals a closing box lists; the log has them all.
constexpr std::size_t kBoxReasons = 20;

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

void Tell(const std::string& text) {
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
    Log(text, 2);
}

CTzDBDocBase* DocOf(void* arg) { return static_cast<CTzDBDocBase*>(arg); }

std::string ChosenFile() {
    CTzApp* app = TzGetApp();
    return app ? app->GetProfileString("DBF", "RecordFile", "") : std::string();
}

// The element names of the current table, element 1 first.
std::vector<std::string> ElementNames(CTzDBDocBase& doc) {
    std::vector<std::string> names;
    const CTzFldSpecList* specs = doc.GetFldSpecList();
    const int count = doc.GetElementCount();
    for (int i = 1; i <= count; ++i) {
        const CTzFldSpec* spec = specs ? specs->GetSpec(i) : nullptr;
        names.push_back(spec ? spec->m_strName : std::string());
    }
    return names;
}

// The record line at a list position, and its number.
std::string LineAt(CTzDBDocBase& doc, int position, int& recNo) {
    CTzString* record = doc.GetRecordAt(position, recNo);
    return record ? record->GetCurrentLine() : std::string();
}

bool ReadChosenFile(const std::string& path, std::string& bytes, std::string& why) {
    TzFile file;
    if (!file.Open(path, TzFile::modeRead)) {
        why = file.ErrorText();
        return false;
    }
    const int64_t size = file.Size();
    if (size < 0) {
        why = file.ErrorText();
        return false;
    }
    if (static_cast<uint64_t>(size) > kCsvLimits.maxBytes) {
        why = "longer than " + std::to_string(kCsvLimits.maxBytes) + " bytes";
        return false;
    }
    if (!file.ReadAll(bytes)) {
        why = file.ErrorText();
        return false;
    }
    return true;
}

// Why a row cannot become a record; empty when it can.
std::string RowFault(const CsvRow& row, std::size_t columns) {
    if (!row.refused.empty()) return row.refused;
    if (row.fields.size() != columns)
        return std::to_string(row.fields.size()) + " fields where the heading has " + std::to_string(columns);
    for (const std::string& f : row.fields) {
        if (f.find_first_of("\r\n") != std::string::npos) return "a line break inside a field";
        if (f.find("<>") != std::string::npos) return "the field separator <> inside a field";
        if (!IsUtf8(f)) return "a field that is not UTF-8";
    }
    return {};
}

// ---------------------------------------------------------------- extract

// The node an extract gathers between OpenExport and CloseExport.
struct Extract {
    CTzDBDocBase* doc = nullptr;
    std::string text;
    int records = 0;
    int sections = 0;
};
Extract g_extract;

std::string ExtractNodeName(CTzDBDocBase& doc) { return doc.GetFileTypeName() + "Extract"; }

// The words of a record after its control fields, through the table's output
// map when it names one.
std::string RecordText(CTzDBDocBase& doc, CTzRecMap* map, const std::string& line) {
    std::string out = line;
    if (map && map->IsLoaded()) {
        CTzString input;
        input.SetCurrentLine(line);
        CTzString mapped;
        map->Apply(input, mapped, doc.GetFldSpecList());
        out = mapped.GetCurrentLine();
    }
    std::string words;
    const int first = doc.GetCtrlFldCnt() + 1;
    const std::vector<std::string> fields = RecordFields(out);
    for (int i = first; i <= static_cast<int>(fields.size()); ++i) {
        const std::string field = tz::dbm::FieldOf(out, i);
        if (field.empty()) continue;
        if (!words.empty()) words += ", ";
        words += field;
    }
    return words;
}

}  // namespace

TZ_PLUGIN_EXPORT int RecExport(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || !doc->GetDBF()) return 0;
    const std::string path = ChosenFile();
    if (path.empty()) {
        Tell("DFE150 No record file chosen for the export.");
        return 0;
    }
    std::vector<std::string> heading = ElementNames(*doc);
    std::string bytes = CsvLine(heading);
    int written = 0;
    const int count = doc->GetRecordCount();
    for (int p = 1; p <= count; ++p) {
        int r = 0;
        const std::string line = LineAt(*doc, p, r);
        if (r < 1 || doc->IsDeleted(r)) continue;
        std::vector<std::string> fields = RecordFields(line);
        fields.resize(heading.size());
        for (std::string& f : fields) f = ToUtf8(f);
        bytes += CsvLine(fields);
        ++written;
    }
    std::string error;
    if (!tz::SaveFileAtomic(path, bytes, &error)) {
        Tell("DFE151 Unable to write " + path + ": " + error + ".");
        return 0;
    }
    Tell("DFS151 " + std::to_string(written) + " " + doc->GetFileTypeName() + " Records exported to " + path + ".");
    return 1;
}

TZ_PLUGIN_EXPORT int RecImport(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || !doc->GetDBF()) return 0;
    const std::string path = ChosenFile();
    if (path.empty()) {
        Tell("DFE152 No record file chosen for the import.");
        return 0;
    }
    std::string bytes;
    std::string why;
    if (!ReadChosenFile(path, bytes, why)) {
        Tell("DFE152 Unable to read " + path + ": " + why + ".");
        return 0;
    }
    CsvReader reader(bytes);
    CsvRow heading;
    if (!reader.FileRefused().empty() || !reader.Next(heading) || !heading.refused.empty()) {
        const std::string reason = !reader.FileRefused().empty() ? reader.FileRefused()
                                   : heading.refused.empty()      ? std::string("no heading row")
                                                                  : heading.refused;
        Tell("DFE152 " + path + " refused: " + reason + ".");
        return 0;
    }
    // Columns to element numbers (0: not an element).
    const std::vector<std::string> names = ElementNames(*doc);
    std::vector<int> element(heading.fields.size(), 0);
    std::vector<std::string> notes;
    bool any = false;
    for (std::size_t c = 0; c < heading.fields.size(); ++c) {
        for (std::size_t e = 0; e < names.size(); ++e)
            if (!names[e].empty() && tz::EqualNoCase(names[e], heading.fields[c])) element[c] = static_cast<int>(e) + 1;
        if (element[c]) any = true;
        else notes.push_back("Column '" + heading.fields[c] + "' is not an element of " + doc->GetFileTypeName() + ": ignored.");
    }
    int imported = 0;
    int refused = 0;
    if (any) {
        CsvRow row;
        while (reader.Next(row)) {
            const std::string fault = RowFault(row, heading.fields.size());
            if (!fault.empty()) {
                ++refused;
                notes.push_back("Line " + std::to_string(row.line) + ": " + fault + ".");
                continue;
            }
            const int r = doc->AppendRecord(nullptr);
            CTzString* edit = r > 0 ? doc->GetEditRecord(r) : nullptr;
            if (!edit) {
                ++refused;
                notes.push_back("Line " + std::to_string(row.line) + ": the table took no new record.");
                break;
            }
            for (std::size_t c = 0; c < row.fields.size(); ++c)
                if (element[c]) edit->SetField(row.fields[c], element[c]);
            doc->ReplaceRecord(r);
            ++imported;
        }
        if (!reader.FileRefused().empty()) notes.push_back("The rest of the file refused: " + reader.FileRefused() + ".");
    } else {
        notes.push_back("No column names an element: nothing imported.");
    }
    std::string text = "DFS152 " + std::to_string(imported) + " " + doc->GetFileTypeName() + " Records imported from " +
                       path + ", " + std::to_string(refused) + " rows refused.";
    for (const std::string& note : notes) Log("DFS152 " + note, 2);
    for (std::size_t i = 0; i < notes.size() && i < kBoxReasons; ++i) text += "\n" + notes[i];
    if (notes.size() > kBoxReasons) text += "\n(" + std::to_string(notes.size() - kBoxReasons) + " more in the log)";
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
    Log(text.substr(0, text.find('\n')), 3);
    return any ? 1 : 0;
}

TZ_PLUGIN_EXPORT int OpenExport(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || !doc->GetDBF()) return 0;
    g_extract = Extract{};
    g_extract.doc = doc;
    return 1;
}

TZ_PLUGIN_EXPORT int BuildHdr(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || doc != g_extract.doc) return 0;
    CTzApp* app = TzGetApp();
    g_extract.text += "Extract of the " + doc->GetFileTypeName() + " table (" + doc->GetDBType() + "), " +
                      (app ? app->GetDateText() : std::string()) + "\r\n";
    return 1;
}

TZ_PLUGIN_EXPORT int BuildNode(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || doc != g_extract.doc) return 0;
    CTzDBFBase* table = doc->GetDBF();
    CTzRecMap map;
    const std::string mapName = table->GetMapOutput();
    if (!mapName.empty()) map.Load(doc->GetDBType(), mapName);
    std::string section;
    int records = 0;
    const int count = doc->GetRecordCount();
    for (int p = 1; p <= count; ++p) {
        int r = 0;
        const std::string line = LineAt(*doc, p, r);
        if (r < 1 || doc->IsDeleted(r)) continue;
        section += "  " + RecordText(*doc, &map, line) + "\r\n";
        ++records;
    }
    g_extract.text += "\r\n" + table->GetViewName() + " (" + std::to_string(records) + ")\r\n" + section;
    g_extract.records += records;
    ++g_extract.sections;
    return 1;
}

TZ_PLUGIN_EXPORT int BuildTlr(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || doc != g_extract.doc) return 0;
    g_extract.text += "\r\n" + std::to_string(g_extract.records) + " records in " +
                      std::to_string(g_extract.sections) + " sections.\r\n";
    return 1;
}

TZ_PLUGIN_EXPORT int CloseExport(void* arg) {
    CTzDBDocBase* doc = DocOf(arg);
    if (!doc || doc != g_extract.doc) return 0;
    CTzSDoc workArea;
    const bool written = workArea.WriteToWorkArea(ExtractNodeName(*doc), g_extract.text, "WorkArea.htx");
    g_extract = Extract{};
    return written ? 1 : 0;
}
