#include "TzDbDict.h"

#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace tz::dbm {

namespace {

// A number of a record, within [low, high]; false with `why` naming it.
bool BoundedNumber(const std::string& text, int low, int high, const std::string& what, int& value,
                   std::string& why) {
    bool over = false;
    const int n = LeadingDecimal(text, &over);
    if (over || n < low || n > high) {
        why = what + " '" + text + "' out of range";
        return false;
    }
    value = n;
    return true;
}

// The value of a section and key as a bounded number; 0 when the key is not there.
bool KeyNumber(const CTzCtrlRecords& records, std::string_view section, std::string_view key, int low, int high,
               int& value, std::string& why) {
    const std::string* text = records.Find(section, key);
    if (!text) return true;
    return BoundedNumber(*text, low, high, std::string(section) + " " + std::string(key), value, why);
}

int AlignmentOf(const std::string& text, int previous) {
    if (tz::EqualNoCase(text, "Left")) return kAlignLeft;
    if (tz::EqualNoCase(text, "Right")) return kAlignRight;
    if (tz::EqualNoCase(text, "Center")) return kAlignCenter;
    return previous;
}

}  // namespace

bool LoadDefinitionFile(const std::string& path, const std::function<bool(const std::string&, std::string&)>& parse) {
    std::string bytes;
    if (!ReadDictionaryText(path, "MAW101", bytes)) return false;
    std::string why;
    if (parse(bytes, why)) return true;
    Report(RefusedText("MAW101", path, why));
    return false;
}

bool ReadDictionaryText(const std::string& path, const char* code, std::string& bytes) {
    std::string why;
    switch (ReadFileWhole(path, kDictionaryLimits, bytes, why)) {
    case ReadResult::read:
    case ReadResult::missing:
        return true;
    case ReadResult::overLimit:
        Report(RefusedText(code, path, why));
        return false;
    case ReadResult::failed:
        break;
    }
    Report(std::string(code) + " Unable to open " + path + ".");
    return false;
}

std::string TypeFolder(CTzApp& app, const std::string& dbType) { return app.GetDbdDir() + dbType + "\\"; }

std::string TypeDictionaryPath(CTzApp& app, const std::string& dbType) {
    return TypeFolder(app, dbType) + dbType + ".DBD";
}

std::string DefinitionPath(CTzApp& app, const std::string& dbType, const std::string& fileType,
                           const std::string& extension) {
    return TypeFolder(app, dbType) + fileType + "." + extension;
}

std::string ElementsFilePath(CTzApp& app) { return TypeFolder(app, kDbmType) + kElementsFile; }

void CTzTypeDict::Parse(std::string_view text) {
    const CTzCtrlRecords records(text);
    tables = records.Values("DBF");
    views = records.Values("DBV");
}

bool ReadTypeDictionary(CTzApp& app, const std::string& dbType, CTzTypeDict& dict) {
    dict = {};
    if (!AcceptFileName(dbType)) return false;
    std::string bytes;
    if (!ReadDictionaryText(TypeDictionaryPath(app, dbType), "DFE104", bytes)) return false;
    dict.Parse(bytes);
    return true;
}

bool CTzFileDef::Parse(std::string_view text, std::string& why) {
    *this = {};
    const CTzCtrlRecords records(text);
    const int maxField = kMaxFieldsPerRecord;
    const struct {
        const char* key;
        int* member;
        int low;
        int high;
    } numbers[] = {
        {"Format", &format, -999999999, 999999999},
        {"CtrlFldCnt", &ctrlFldCnt, 0, maxField},
        {"DeleteField", &deleteField, 0, maxField},
        {"SelectField", &selectField, 0, maxField},
        {"SeqNoField", &seqNoField, 0, maxField},
        {"DateField", &dateField, 0, maxField},
        {"TimeField", &timeField, 0, maxField},
        {"IndexSelect", &indexSelect, 0, maxField},
        {"TypeField", &typeField, 0, maxField},
    };
    for (const auto& n : numbers)
        if (!KeyNumber(records, "DBFH", n.key, n.low, n.high, *n.member, why)) return false;
    if (const std::string* v = records.Find("Map", "Input")) mapInput = *v;
    if (const std::string* v = records.Find("Map", "Output")) mapOutput = *v;
    for (const std::string& value : records.Values("DBI")) indexes.push_back("I" + value);
    return true;
}

bool CTzElementDef::Parse(std::string_view text, std::string& why) {
    elements.clear();
    int alignment = kAlignLeft;
    for (const std::string& line : SplitTextLines(text)) {
        if (!tz::EqualNoCase(FieldOf(line, 6), "DBE")) continue;
        if (static_cast<int>(elements.size()) >= kMaxSpecs) {
            why = "more than " + std::to_string(kMaxSpecs) + " elements";
            elements.clear();
            return false;
        }
        CTzElement e;
        e.name = FieldOf(line, 7);
        e.heading = FieldOf(line, 9);
        const std::string what = "element " + std::to_string(elements.size() + 1);
        if (!BoundedNumber(FieldOf(line, 8), 0, static_cast<int>(kDataLimits.maxLineBytes), what + " length",
                           e.length, why) ||
            !BoundedNumber(FieldOf(line, 10), 0, 999999999, what + " width", e.width, why)) {
            elements.clear();
            return false;
        }
        alignment = AlignmentOf(FieldOf(line, 11), alignment);
        e.alignment = alignment;
        elements.push_back(std::move(e));
    }
    return true;
}

bool CTzIndexDef::Parse(std::string_view text, const std::string& today, std::string& why) {
    *this = {};
    const CTzCtrlRecords records(text);
    if (!KeyNumber(records, "DBIH", "Format", -999999999, 999999999, format, why) ||
        !KeyNumber(records, "DBIH", "SortField", 0, kMaxFieldsPerRecord, sortField, why))
        return false;
    // The two selections share one setting: the later line decides.
    for (const CtrlRecord& r : records.Records()) {
        if (!tz::EqualNoCase(r.section, "DBII")) continue;
        if (tz::EqualNoCase(r.key, "Record Type")) {
            selection = kRecordType;
            selectValue = r.value;
        } else if (tz::EqualNoCase(r.key, "Action Date")) {
            selection = kActionDate;
            selectValue = today;
        }
    }
    return true;
}

bool AcceptIndexName(const std::string& name) {
    if (name.size() <= kMaxIndexNameLength && tz::IsPlainName(name)) return true;
    Report("KHE137 Index name '" + name + "' refused.");
    return false;
}

bool ReadIndexDefinition(CTzApp& app, const std::string& dbType, const std::string& fileType,
                         const std::string& indexName, const std::string& today, CTzIndexDef& def) {
    def = {};
    if (!AcceptFileName(dbType) || !AcceptFileName(fileType) || !AcceptIndexName(indexName)) return false;
    const std::string path = DefinitionPath(app, dbType, fileType, indexName);
    std::string bytes;
    if (!ReadDictionaryText(path, "KHE131", bytes)) return false;
    std::string why;
    if (!def.Parse(bytes, today, why)) {
        Report(RefusedText("KHE131", path, why));
        return false;
    }
    return true;
}

}  // namespace tz::dbm
