#include "TzSettingsPage.h"

#include "TzSettingsPS.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The whole text as a decimal number; false for anything else.
bool ParseNumber(const std::string& text, long long& value) {
    std::size_t start = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (start == std::string::npos) return false;
    const std::string digits = text.substr(start, end - start + 1);
    char* stop = nullptr;
    errno = 0;
    value = std::strtoll(digits.c_str(), &stop, 10);
    return errno == 0 && stop && *stop == '\0';
}

}  // namespace

CTzSettingsPage::CTzSettingsPage(std::string caption) : m_strCaption(std::move(caption)) {}

CTzSettingsPage::Field* CTzSettingsPage::FindField(int id) {
    for (Field& field : m_fields)
        if (field.id == id) return &field;
    return nullptr;
}

CTzSettingsPage::Field& CTzSettingsPage::Push(int id, Kind kind, std::string label) {
    Field field{};
    field.id = id;
    field.kind = kind;
    field.label = std::move(label);
    m_fields.push_back(std::move(field));
    return m_fields.back();
}

CTzSettingsPage::Field& CTzSettingsPage::AddText(int id, std::string label) {
    return Push(id, Kind::Text, std::move(label));
}

CTzSettingsPage::Field& CTzSettingsPage::AddCheck(int id, std::string label) {
    return Push(id, Kind::Check, std::move(label));
}

CTzSettingsPage::Field& CTzSettingsPage::AddChoice(int id, std::string label) {
    return Push(id, Kind::Choice, std::move(label));
}

CTzSettingsPage::Field& CTzSettingsPage::AddNumber(int id, std::string label, long long min, long long max) {
    Field& field = Push(id, Kind::Text, std::move(label));
    field.number = true;
    field.min = min;
    field.max = max;
    return field;
}

long long CTzSettingsPage::Number(int id) {
    long long value = 0;
    return ParseNumber(F(id).text, value) ? value : 0;
}

void CTzSettingsPage::SetNumber(int id, long long value) { F(id).text = std::to_string(value); }

void CTzSettingsPage::Pick(std::initializer_list<int> group, int id) {
    for (int member : group) F(member).checked = member == id;
}

bool CTzSettingsPage::Validate(int* badField, std::string* message) const {
    for (const Field& field : m_fields) {
        if (!field.number || !field.enabled || !field.visible || field.readOnly) continue;
        long long value = 0;
        if (ParseNumber(field.text, value) && value >= field.min && value <= field.max) continue;
        if (badField) *badField = field.id;
        if (message)
            *message = "Please enter an integer between " + std::to_string(field.min) + " and " +
                       std::to_string(field.max) + ".";
        return false;
    }
    return true;
}

void CTzSettingsPage::Beep() {
    ++m_nBeeps;
    if (m_onBeep) m_onBeep();
}

CTzApp* CTzSettingsPage::App() const { return m_pSheet ? m_pSheet->App() : nullptr; }

void CTzSettingsPage::RequestRestart() {
    if (m_pSheet) m_pSheet->m_bRestart = 1;
}

void CTzSettingsPage::Load(CTzSettingsPS* sheet) {
    if (m_bLoaded) return;
    m_pSheet = sheet;
    m_bLoaded = true;
    OnLoad();
}

bool CTzSettingsPage::Store() {
    if (!m_bLoaded || !m_bModified) return true;
    if (!Validate()) return false;
    OnStore();
    m_bModified = false;
    if (m_bKeepApplyMark) m_bApplyMark = true;
    return true;
}

void CTzSettingsPage::EditText(int id, const std::string& text) {
    if (Field* field = FindField(id)) {
        field->text = text;
        if (OnEdited(id)) m_bModified = true;
    }
}

void CTzSettingsPage::EditCheck(int id, bool checked) {
    if (Field* field = FindField(id)) {
        field->checked = checked;
        if (OnEdited(id)) m_bModified = true;
    }
}

void CTzSettingsPage::MasksOf(uint32_t shown, uint32_t on, uint32_t& clear, uint32_t& set) {
    set = shown & on;
    clear = shown & ~on;
}
