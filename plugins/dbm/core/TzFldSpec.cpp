#include "TzFldSpec.h"

#include "TzDbDict.h"
#include "TzDbmText.h"
#include "tz/core/TzParm.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzRecMap, CObject)

namespace {

// The growth rule of both lists: a warning past kWarnSpecs entries, then a
// copy at the position, appending empty entries while the list holds at
// most kMaxSpecs.
template <class T>
void SetAt(std::vector<T>& list, const T& entry, int position, CTzApp* app, const char* warning) {
    if (position < 0) return;
    if (static_cast<int>(list.size()) > tz::dbm::kWarnSpecs) tz::dbm::LogTo(app ? app : TzGetApp(), warning, 3);
    while (static_cast<int>(list.size()) <= position) {
        if (static_cast<int>(list.size()) > tz::dbm::kMaxSpecs) return;
        list.emplace_back();
    }
    list[static_cast<std::size_t>(position)] = entry;
}

template <class T>
const T* GetAt(const std::vector<T>& list, int position) {
    if (position < 0 || position >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(position)];
}

const std::string kSep = "<>";

// Appends a value as the next field of a line.
void AppendField(std::string& line, const std::string& value) {
    if (!line.empty() && !CTzString::EndsWith(line, kSep)) line += kSep;
    line += value;
    if (!CTzString::EndsWith(value, kSep)) line += kSep;
}

// Operation 4: a label of exactly `length` characters ending in ':'.
std::string Label(std::string value, int length) {
    if (length <= 0) return {};
    while (!value.empty() && value.back() == ' ') value.pop_back();
    value += ' ';
    const std::size_t body = static_cast<std::size_t>(length - 1);
    if (value.size() > body)
        value.resize(body);
    else
        value.append(body - value.size(), '.');
    return value + ":";
}

}  // namespace

void CTzFldSpecList::SetSpec(const CTzFldSpec& spec, int position) {
    SetAt(m_specs, spec, position, m_app, "MDW110 Number fields greater than 100.");
}

const CTzFldSpec* CTzFldSpecList::GetSpec(int position) const { return GetAt(m_specs, position); }

void CTzMapSpecList::SetItem(const CTzMapItem& item, int position) {
    SetAt(m_items, item, position, m_app, "MEW112 Number fields greater than 100.");
}

const CTzMapItem* CTzMapSpecList::GetItem(int position) const { return GetAt(m_items, position); }

unsigned CTzFldMap::GetField(int column) const {
    if (column < 0 || column >= static_cast<int>(m_fields.size())) return 0;
    return m_fields[static_cast<std::size_t>(column)];
}

void CTzFldMap::SetAtGrow(int column, unsigned field) {
    if (column < 0) return;
    if (column >= static_cast<int>(m_fields.size())) m_fields.resize(static_cast<std::size_t>(column) + 1, 0);
    m_fields[static_cast<std::size_t>(column)] = field;
}

bool PadToWidth(std::string& text, int width, int alignment) {
    if (width < 0) return false;
    const std::size_t w = static_cast<std::size_t>(width);
    if (text.size() >= w) {
        text.resize(w);
        return true;
    }
    const std::size_t fill = w - text.size();
    switch (alignment) {
    case 0:
        text.append(fill, ' ');
        return true;
    case 1:
        text.insert(0, fill, ' ');
        return true;
    case 2:
        text = std::string(fill / 2, ' ') + text + std::string(fill - fill / 2, ' ');
        return true;
    default:
        return false;
    }
}

CTzRecMap::CTzRecMap(CTzApp* app) : m_map(app ? app : TzGetApp()), m_app(app ? app : TzGetApp()) {}

bool CTzRecMap::Load(const std::string& dbType, const std::string& mapName) {
    if (mapName.empty() || !m_app) return false;
    if (!tz::dbm::AcceptFileName(dbType) || !tz::dbm::AcceptFileName(mapName)) return false;
    const std::string path = tz::dbm::TypeFolder(*m_app, dbType) + mapName + ".map";
    return tz::dbm::LoadDefinitionFile(path, [this](const std::string& bytes, std::string& why) { return Parse(bytes, why); });
}

bool CTzRecMap::Parse(const std::string& text, std::string& why) {
    using tz::EqualNoCase;
    using tz::dbm::FieldOf;
    const std::vector<std::string> lines = tz::SplitTextLines(text);
    // Counted first, so that a map past the limit changes nothing.
    int items = 0;
    for (const std::string& line : lines)
        if (FieldOf(line, 1) == "0" && tz::EqualNoCase(FieldOf(line, 6), "MI")) ++items;
    if (items > tz::dbm::kMaxSpecs) {
        why = "more than " + std::to_string(tz::dbm::kMaxSpecs) + " map items";
        return false;
    }
    std::vector<CTzMapItem> read;
    for (const std::string& line : lines) {
        if (FieldOf(line, 1) != "0") continue;
        const std::string section = FieldOf(line, 6);
        const std::string key = FieldOf(line, 7);
        if (tz::EqualNoCase(section, "MI")) {
            bool over = false;
            const int field = tz::dbm::LeadingDecimal(key, &over);
            bool overOp = false;
            const int operation = tz::dbm::LeadingDecimal(FieldOf(line, 8), &overOp);
            if (over || overOp || field < 0 || field > tz::dbm::kMaxFieldsPerRecord) {
                why = "map item " + std::to_string(read.size() + 1) + " out of range";
                return false;
            }
            read.emplace_back(field, operation, FieldOf(line, 9));
        }
    }
    // Every number is good: now the records take effect.
    int number = 0;
    for (const std::string& line : lines) {
        if (FieldOf(line, 1) != "0") continue;
        const std::string section = FieldOf(line, 6);
        const std::string key = FieldOf(line, 7);
        if (tz::EqualNoCase(section, "DBMap")) {
            if (tz::EqualNoCase(key, "Format")) m_map.m_nFormat = tz::dbm::LeadingDecimal(FieldOf(line, 8));
            if (tz::EqualNoCase(key, "Title")) m_map.m_strTitle = FieldOf(line, 8);
        } else if (tz::EqualNoCase(section, "DBR")) {
            if (tz::EqualNoCase(key, "Input")) m_map.m_strInputName = FieldOf(line, 8);
            if (tz::EqualNoCase(key, "Output")) m_map.m_strOutputName = FieldOf(line, 8);
        } else if (tz::EqualNoCase(section, "MI")) {
            const CTzMapItem& item = read[static_cast<std::size_t>(number)];
            m_map.m_items.SetItem(item, ++number);
        }
    }
    if (number > 0) m_bLoaded = true;
    return true;
}

bool CTzRecMap::ApplyOperation(const CTzMapItem& item, const CTzFldSpec* spec, std::string& value) {
    CTzParm* parm = m_app ? m_app->GetParm() : nullptr;
    switch (item.m_nOperation) {
    case 0:
        return true;
    case 1:
        value = item.m_strArgument;
        return true;
    case 2:
        if (m_app) value = m_app->GetDateText();
        return true;
    case 3:
        if (m_app) value = m_app->GetTimeText();
        return true;
    case 4:
        if (!spec) return false;
        value = Label(value, spec->m_nLength);
        return true;
    case 5:
        if (!spec) return false;
        return PadToWidth(value, spec->m_nLength, spec->m_nAlign);
    case 6:
        if (parm) value = parm->GetDateText();
        return true;
    case 7:
        if (parm) value = parm->GetTimeText();
        return true;
    default:
        return false;
    }
}

bool CTzRecMap::Apply(CTzString& input, CTzString& output, const CTzFldSpecList* specs) {
    const int count = m_map.m_items.GetCount() - 1;
    if (count < 1) return true;
    const std::string inputLine = input.GetCurrentLine();
    std::string line;
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        const CTzMapItem* item = m_map.m_items.GetItem(i);
        std::string value = tz::dbm::FieldOf(inputLine, item->m_nField);
        const CTzFldSpec* spec = specs ? specs->GetSpec(item->m_nField) : nullptr;
        if (!ApplyOperation(*item, spec, value)) ok = false;
        AppendField(line, value);
    }
    output.SetCurrentLine(line);
    return ok;
}
