#include "TzSettingsPage.h"

#include "TzSettingsPS.h"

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

void CTzSettingsPage::Store() {
    if (!m_bLoaded || !m_bModified) return;
    OnStore();
    m_bModified = false;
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
