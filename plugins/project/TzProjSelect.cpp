#include "TzProjSelect.h"

#include <strings.h>

#include <utility>

#include "tz/core/TzProj.h"
#include "tz/platform/Text.h"

namespace {

constexpr const char* kTables[kTzCombos] = {"Prj/Proj.tbl", "Prj/Task.tbl", "Prj/Aptd.tbl"};
constexpr const char* kKinds[kTzCombos] = {"Proj", "Task", "Aptd"};
constexpr const char* kLoadFailed[kTzCombos] = {"CRS120 Unable to Load Proj Table.",
                                                "CRS122 Unable to Load Task Table.",
                                                "CRS124 Unable to Load Aptd Table."};
constexpr const char* kSaveFailed[kTzCombos] = {"CRS121 Unable to Save Proj Table.",
                                                "CRS123 Unable to Save Task Table.",
                                                "CRS125 Unable to Save Aptd Table."};

std::string Part(const std::string& text, std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string();
}

std::string FieldOf(CTzString& table, int line, int field) {
    if (!table.GetLine(line)) return {};
    const std::string* value = table.GetField(field);
    return value ? *value : std::string();
}

}  // namespace

void TzApplyProjChange(CTzProj& proj, const TzProjChange& change) {
    if (change.project) proj.SetProject(*change.project);
    if (change.task) proj.SetTask(*change.task);
    if (change.value) proj.SetValue(*change.value);
    if (change.prevTask) proj.SetPrevTask(*change.prevTask);
    if (change.code1) proj.SetCode1(*change.code1);
    if (change.code2) proj.SetCode2(*change.code2);
}

TzProjSnapshot TzReadProj(CTzProj& proj) {
    TzProjSnapshot s;
    proj.GetCode1(s.code1);
    proj.GetCode2(s.code2);
    proj.GetProjectCode(s.project);
    proj.GetTaskCode(s.task);
    s.prevTask = proj.GetPrevTask();
    return s;
}

TzProjSnapshot TzProjDirectLink::Read() const { return m_proj ? TzReadProj(*m_proj) : TzProjSnapshot{}; }

void TzProjDirectLink::Apply(const TzProjChange& change) {
    if (m_proj) TzApplyProjChange(*m_proj, change);
}

TzProjSelector::TzProjSelector(std::string appFolder, TzProjLink& link, Clock clock)
    : m_folder(std::move(appFolder)), m_link(link), m_clock(std::move(clock)) {}

std::string TzProjSelector::TablePath(const std::string& appFolder, int combo) {
    return appFolder + kTables[combo];
}

const char* TzProjSelector::Kind(int combo) { return kKinds[combo]; }

bool TzProjSelector::Load() {
    bool all = true;
    for (int c = 0; c < kTzCombos; ++c) {
        CTzDBFile loader;
        if (loader.LoadTzStrInto(TablePath(m_folder, c), &m_tables[c], true)) continue;
        m_tables[c].Clear();
        m_messages.emplace_back(kLoadFailed[c]);
        all = false;
    }
    return all;
}

void TzProjSelector::Init() {
    if (m_link.Exists()) {
        const TzProjSnapshot s = m_link.Read();
        m_code1 = s.code1;
        m_code2 = s.code2;
    }
    for (int c = 0; c < kTzCombos; ++c) Fill(c);
    if (m_link.Exists()) {
        const TzProjSnapshot s = m_link.Read();
        SelectStarting(kTzComboProject, s.project);
        SelectStarting(kTzComboTask, s.task);
        SelectStarting(kTzComboRecent, s.prevTask);
    }
    for (int c = 0; c < kTzCombos; ++c) Remember(c);
}

void TzProjSelector::Fill(int combo) {
    Combo& box = m_combos[combo];
    CTzString& table = m_tables[combo];
    box.entries.clear();
    box.selected = -1;
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        if (FieldOf(table, n, 6) != kKinds[combo]) continue;
        std::string entry = FieldOf(table, n, 7);
        if (!entry.empty()) box.entries.push_back(std::move(entry));
    }
    if (box.entries.empty()) return;
    int pick = 0;
    if (!box.rememberedText.empty()) {
        pick = -1;
        for (std::size_t i = 0; i < box.entries.size(); ++i)
            if (box.entries[i] == box.rememberedText) pick = static_cast<int>(i);
    }
    box.selected = pick;
    if (pick >= 0) box.text = box.entries[pick];
    if (box.rememberedText.empty()) box.rememberedText = box.text;
}

void TzProjSelector::SelectStarting(int combo, const std::string& prefix) {
    Combo& box = m_combos[combo];
    for (std::size_t i = 0; i < box.entries.size(); ++i) {
        if (box.entries[i].compare(0, prefix.size(), prefix) != 0) continue;
        box.selected = static_cast<int>(i);
        box.text = box.entries[i];
        return;
    }
}

void TzProjSelector::Remember(int combo) {
    Combo& box = m_combos[combo];
    box.rememberedIndex = box.selected;
    box.rememberedText = SelectedText(combo);
}

std::string TzProjSelector::SelectedText(int combo) const {
    const Combo& box = m_combos[combo];
    if (box.selected < 0 || box.selected >= static_cast<int>(box.entries.size())) return {};
    return box.entries[box.selected];
}

void TzProjSelector::Choose(int combo, int index) {
    Combo& box = m_combos[combo];
    if (index < 0 || index >= static_cast<int>(box.entries.size())) return;
    box.selected = index;
    box.text = box.entries[index];
    if (combo != kTzComboRecent) {
        m_ticks[kTzTickResumeRecent] = false;
        m_selChanged = true;
    }
    m_changed = true;
    box.rememberedIndex = index;
    if (combo == kTzComboRecent) box.rememberedText = box.text;
    Ok();
}

void TzProjSelector::Type(int combo, const std::string& text) {
    Combo& box = m_combos[combo];
    box.text = text;
    box.edited = true;
}

void TzProjSelector::Leave(int combo) {
    Combo& box = m_combos[combo];
    if (!box.edited) return;
    box.edited = false;
    const std::size_t least = combo == kTzComboRecent ? 5 : 2;
    if (box.text.empty()) {
        ClearEntry(combo);
    } else if (box.text.size() >= least) {
        StoreEntry(combo, box.text);
    } else {
        ++m_beeps;
        box.selected = box.rememberedIndex;
        box.text = SelectedText(combo);
    }
}

void TzProjSelector::ClearEntry(int combo) {
    Combo& box = m_combos[combo];
    const int at = box.rememberedIndex;
    if (at < 0 || at >= static_cast<int>(box.entries.size())) return;
    const std::string gone = box.entries[at];
    box.entries.erase(box.entries.begin() + at);
    box.selected = -1;
    CTzString& table = m_tables[combo];
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        if (!tz::EqualNoCase(FieldOf(table, n, 7), gone)) continue;
        table.DeleteLine(n);
        m_modified[combo] = true;
        break;
    }
    if (at > 0) {
        box.selected = at - 1;
        box.text = box.entries[at - 1];
        box.rememberedIndex = at - 1;
    }
}

void TzProjSelector::StoreEntry(int combo, const std::string& text) {
    Combo& box = m_combos[combo];
    const std::string key = combo == kTzComboRecent ? text : text.substr(0, 2);
    for (auto it = box.entries.begin(); it != box.entries.end(); ++it) {
        if (!tz::StartsWithNoCase(*it, key)) continue;
        box.entries.erase(it);
        break;
    }
    box.entries.push_back(text);
    box.selected = static_cast<int>(box.entries.size()) - 1;

    CTzString& table = m_tables[combo];
    const std::string date = m_clock.date ? m_clock.date() : std::string();
    const std::string time = m_clock.time ? m_clock.time() : std::string();
    const int lines = table.CountLines();
    int line = 0;
    for (int n = 1; n <= lines && !line; ++n)
        if (tz::StartsWithNoCase(FieldOf(table, n, 7), key)) line = n;
    const std::string number = std::to_string(line ? line : lines + 1);
    if (line) {
        table.GetLine(line);
        table.SetField(number, 3);
        table.SetField(date, 4);
        table.SetField(time, 5);
        table.SetField(text, 7);
        table.StoreCurrentLine(line);
    } else {
        table.AppendLine("0<>0<>" + number + "<>" + date + "<>" + time + "<>" + kKinds[combo] + "<>" + text + "<>");
    }
    m_modified[combo] = true;
}

void TzProjSelector::Ok() {
    if (!m_changed) {
        ShowProjCodes();
        return;
    }
    if (m_link.Exists()) {
        const std::string project = SelectedText(kTzComboProject);
        const std::string task = SelectedText(kTzComboTask);
        const std::string recent = SelectedText(kTzComboRecent);
        TzProjChange change;
        change.project = project.substr(0, 2);
        change.task = task.substr(0, 2);
        change.value = m_ticks[kTzTickResumeRecent] ? 1 : 0;
        change.prevTask = recent;
        SaveTables();
        std::optional<std::pair<std::string, std::string>> codes;
        if (m_ticks[kTzTickResumeRecent]) codes.emplace(Part(recent, 0, 2), Part(recent, 3, 2));
        if (m_selChanged) codes.emplace(*change.project, *change.task);
        if (m_codesEdited) codes.emplace(m_code1, m_code2);
        if (codes) {
            change.code1 = codes->first;
            change.code2 = codes->second;
        }
        m_link.Apply(change);
    }
    m_changed = false;
}

void TzProjSelector::SaveTables() {
    for (int c = 0; c < kTzCombos; ++c) {
        if (!m_modified[c]) continue;
        CTzDBFile saver;
        if (saver.SaveTzStrFrom(TablePath(m_folder, c), &m_tables[c]))
            m_modified[c] = false;
        else
            m_messages.emplace_back(kSaveFailed[c]);
    }
}

void TzProjSelector::ShowProjCodes() {
    if (!m_link.Exists()) return;
    const TzProjSnapshot s = m_link.Read();
    m_code1 = s.code1;
    m_code2 = s.code2;
}

void TzProjSelector::GiveCodes(const std::string& c1, const std::string& c2) {
    m_code1 = c1;
    m_code2 = c2;
    TzProjChange change;
    change.code1 = c1;
    change.code2 = c2;
    m_link.Apply(change);
}

void TzProjSelector::SetTick(int tick, bool on) {
    m_ticks[tick] = on;
    if (tick == kTzTickResumeRecent) m_changed = true;
    if (!m_link.Exists()) return;
    if (!on) {
        ShowProjCodes();
        return;
    }
    m_codesEdited = false;
    for (int other = 0; other < 3; ++other)
        if (other != tick) m_ticks[other] = false;
    if (tick == kTzTickOnBreak) {
        GiveCodes("00", "00");
    } else if (tick == kTzTickResumeActive) {
        GiveCodes(m_combos[kTzComboProject].rememberedText.substr(0, 2),
                  m_combos[kTzComboTask].rememberedText.substr(0, 2));
    } else {
        const std::string& recent = m_combos[kTzComboRecent].text;
        GiveCodes(Part(recent, 0, 2), Part(recent, 3, 2));
    }
}

void TzProjSelector::EditCode(int which, const std::string& text) {
    (which == 1 ? m_code1 : m_code2) = text;
    m_codesEdited = true;
    m_changed = true;
}

std::vector<std::string> TzProjSelector::TakeMessages() { return std::exchange(m_messages, {}); }

int TzProjSelector::TakeBeeps() { return std::exchange(m_beeps, 0); }
