// Feeds arbitrary bytes as each kind of database-manager file: the type
// dictionary, a file, element and index definition, a view definition, a
// record map, an arithmetic script and a data table, whose indexes are
// built. Every reader either takes the file or refuses
// it whole; a table that loads keeps every byte, and a save writes exactly
// its records back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextTableFuzz.h"
#include "TzDBF.h"
#include "TzDBV.h"
#include "TzDbDict.h"
#include "TzFldSpec.h"
#include "TzMath.h"
#include "tz/platform/MessageBox.h"

namespace {

// Boxes are answered with their default button, silently.
class QuietBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

const char* const kDbd = "C:\\KB1\\DBD\\Fz\\";

// A table with sane definitions whose data file is the input.
void SetUpFixedTable() {
    static const bool done = [] {
        std::filesystem::create_directories(fuzztext::Root() / "KB1" / "DBD" / "Fz");
        fuzztext::WriteFile(std::string(kDbd) + "Fixed.DBF",
                            "0<>0<>1<>d<>t<>DBFH<>DeleteField<>1<>\r\n0<>0<>2<>d<>t<>DBFH<>SelectField<>2<>\r\n"
                            "0<>0<>3<>d<>t<>DBFH<>SeqNoField<>3<>\r\n0<>0<>4<>d<>t<>DBFH<>TypeField<>6<>\r\n");
        fuzztext::WriteFile(std::string(kDbd) + "Fixed.DBE",
                            "0<>0<>1<>d<>t<>DBE<>A<>4<>A<>10<>Right<>\r\n0<>0<>2<>d<>t<>DBE<>B<>6<>B<>10<>Center<>\r\n");
        return true;
    }();
    (void)done;
}

void ExerciseTable(CTzDBF& table, const std::string& bytes) {
    fuzztext::Require(table.GetRecordsText() == bytes, "a loaded table keeps every byte");
    const int lines = table.GetLineCount();
    for (int n = 1; n <= lines && n <= 4; ++n) {
        table.SetCurRecNo(n);
        CTzString* edit = table.GetRecord(n, true);
        fuzztext::Require(edit != nullptr, "the current record reads");
        table.ToggleSelect(n);
        table.ToggleDelete(n);
        table.StampEditRecord();
        table.WriteRecord(n, *edit);
    }
    table.AppendRecord(nullptr);
    if (table.CanRemoveRecord(table.GetCurRecNo())) table.RemoveRecord(table.GetCurRecNo());
    fuzztext::Require(table.Save(), "a held table saves");
    TzFile file;
    std::string saved;
    fuzztext::Require(file.Open(table.GetFilePath(), TzFile::modeRead) && file.ReadAll(saved), "read back");
    fuzztext::Require(saved == table.GetRecordsText(), "a save writes exactly the records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes boxes;
    static const auto* installed = TzSetMessageBoxHandler(&boxes);
    (void)installed;
    CTzTestApp& app = fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SetUpFixedTable();

    // The readers on the text alone.
    std::string why;
    tz::dbm::CTzFileDef def;
    def.Parse(bytes, why);
    tz::dbm::CTzElementDef elements;
    if (elements.Parse(bytes, why))
        fuzztext::Require(elements.elements.size() <= static_cast<std::size_t>(tz::dbm::kMaxSpecs), "150 elements");
    tz::dbm::CTzIndexDef index;
    index.Parse(bytes, "12/14/26", why);
    CTzDBV view(&app);
    if (view.Parse(bytes, why)) fuzztext::Require(view.GetFieldMap().GetColumnCount() <= tz::dbm::kMaxSpecs, "columns");
    CTzRecMap map(&app);
    map.Parse(bytes, why);
    fuzztext::Require(map.GetMap().m_items.GetCount() <= tz::dbm::kMaxSpecs + 1, "150 map items");
    CTzMath script(&app);
    if (script.Parse(bytes, why)) {
        CTzString record;
        record.SetCurrentLine(bytes.substr(0, bytes.find('\n')));
        script.MathBegin(record);
        script.ForRecord(record);
        script.MathEnd(record);
    }

    // The same bytes as every file of one type.
    for (const char* name : {"Fz.DBD", "T.DBF", "T.DBE", "T.I01", "V.DBV", "M.map", "S.mat"})
        fuzztext::WriteFile(std::string(kDbd) + name, bytes);
    fuzztext::WriteFile("C:\\KB1\\T.flr", bytes);
    fuzztext::WriteFile("C:\\KB1\\Fixed.flr", bytes);

    tz::dbm::CTzTypeDict dict;
    tz::dbm::ReadTypeDictionary(app, "Fz", dict);
    tz::dbm::ReadIndexDefinition(app, "Fz", "T", "I01", "12/14/26", index);
    CTzDBVList views(&app);
    views.AddView("V");
    views.OpenView("Fz", "V");
    CTzRecMap fileMap(&app);
    fileMap.Load("Fz", "M");
    CTzMath fileScript(&app);
    fileScript.Load("Fz", "S");

    CTzDBF table(&app);
    if (table.Load("Fz", "T", false)) {
        CTzString out;
        table.GetRecord(1, false);
        CTzString input;
        input.SetCurrentLine(table.GetRecordText(1)->GetCurrentLine());
        fileMap.Apply(input, out, &table.GetFldSpecList());
        for (const std::string& name : table.GetIndexNames()) {
            if (!table.SelectIndex(name)) continue;
            fuzztext::Require(table.GetRecordCount() <= table.GetLineCount(), "an index holds no more than the lines");
            for (int p = 1; p <= table.GetRecordCount(); ++p) {
                int r = 0;
                table.GetRecNoAt(p, r);
                fuzztext::Require(r >= 1 && r <= table.GetLineCount(), "an index holds line numbers");
            }
        }
        table.SelectNoIndex();
        ExerciseTable(table, bytes);
    }
    CTzDBF fixed(&app);
    if (fixed.Load("Fz", "Fixed", false)) ExerciseTable(fixed, bytes);
    return 0;
}
