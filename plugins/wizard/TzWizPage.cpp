#include "TzWizPage.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

namespace {
const std::vector<std::string> kNone;


// The whole text as a number; false for anything else.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}
}  // namespace

TzWizPage::TzWizPage(int number, std::string caption, int next, int back)
    : m_number(number), m_caption(std::move(caption)), m_next(next), m_back(back) {}

void TzWizPage::Show(TzWizRun& run) {
    if (!m_initialised) {
        m_initialised = true;
        OnFirstShow(run);
    }
    OnEveryShow(run);
}

bool TzWizPage::OnNext(TzWizRun&) { return CheckLengths(); }

const TzWizControl* TzWizPage::Find(int id) const {
    for (const TzWizControl& c : m_controls)
        if (c.id == id && id != 0) return &c;
    return nullptr;
}

TzWizControl* TzWizPage::Get(int id) { return const_cast<TzWizControl*>(Find(id)); }

std::string TzWizPage::Text(int id) const {
    const TzWizControl* c = Find(id);
    return c ? c->text : std::string();
}

bool TzWizPage::Checked(int id) const {
    const TzWizControl* c = Find(id);
    return c && c->checked;
}

bool TzWizPage::Enabled(int id) const {
    const TzWizControl* c = Find(id);
    return c && c->enabled;
}

const std::vector<std::string>& TzWizPage::Items(int id) const {
    const TzWizControl* c = Find(id);
    return c ? c->items : kNone;
}

const std::vector<std::string>& TzWizPage::Selected(int id) const {
    const TzWizControl* c = Find(id);
    return c ? c->selected : kNone;
}

void TzWizPage::SetText(int id, const std::string& text) {
    TzWizControl* c = Get(id);
    if (!c || !c->enabled) return;
    if (c->kind != TzWizKind::Edit && !(c->kind == TzWizKind::Combo && c->editable)) return;
    c->text = text;
    OnEdit(id);
}

void TzWizPage::Choose(int id, const std::string& item) {
    TzWizControl* c = Get(id);
    if (!c || !c->enabled || c->kind != TzWizKind::Combo) return;
    if (std::find(c->items.begin(), c->items.end(), item) == c->items.end()) return;
    c->text = item;
    OnChoose(id);
}

void TzWizPage::Select(int id, const std::vector<std::string>& items) {
    TzWizControl* c = Get(id);
    if (!c || !c->enabled || c->kind != TzWizKind::List) return;
    SetSelected(id, items);
    OnSelect(id);
}

void TzWizPage::Leave(int id) {
    const TzWizControl* c = Find(id);
    if (c && c->enabled) OnLeave(id);
}

void TzWizPage::Click(int id) {
    TzWizControl* c = Get(id);
    if (!c || !c->enabled) return;
    if (c->kind == TzWizKind::Check) {
        c->checked = !c->checked;
    } else if (c->kind == TzWizKind::Radio) {
        for (TzWizControl& other : m_controls)
            if (other.kind == TzWizKind::Radio && other.group == c->group) other.checked = false;
        c->checked = true;
    } else if (c->kind != TzWizKind::Button) {
        return;
    }
    OnClick(id);
}

TzWizControl& TzWizPage::Add(int id, TzWizKind kind, std::string label, int maxLength) {
    TzWizControl c;
    c.id = id;
    c.kind = kind;
    c.label = std::move(label);
    c.maxLength = maxLength;
    c.enabled = kind != TzWizKind::Status;
    m_controls.push_back(std::move(c));
    return m_controls.back();
}

TzWizControl& TzWizPage::AddNumber(int id, std::string label, long long minValue, long long maxValue) {
    TzWizControl& c = Add(id, TzWizKind::Edit, std::move(label));
    c.number = true;
    c.minValue = minValue;
    c.maxValue = maxValue;
    return c;
}

TzWizControl& TzWizPage::AddRadio(int id, std::string label, int group) {
    TzWizControl& c = Add(id, TzWizKind::Radio, std::move(label));
    c.group = group;
    return c;
}

void TzWizPage::SetVisible(int id, bool on) {
    if (TzWizControl* c = Get(id)) c->visible = on;
}

void TzWizPage::SetItems(int id, std::vector<std::string> items) {
    TzWizControl* c = Get(id);
    if (!c) return;
    if (c->kind == TzWizKind::List) std::stable_sort(items.begin(), items.end(), tz::LessNoCase);
    c->items = std::move(items);
    SetSelected(id, c->selected);
}

void TzWizPage::AddItem(int id, const std::string& item) {
    TzWizControl* c = Get(id);
    if (!c) return;
    std::vector<std::string> items = c->items;
    items.push_back(item);
    SetItems(id, std::move(items));
}

void TzWizPage::SetSelected(int id, std::vector<std::string> items) {
    TzWizControl* c = Get(id);
    if (!c) return;
    std::vector<std::string> kept;
    for (const std::string& item : c->items)
        if (std::find(items.begin(), items.end(), item) != items.end()) kept.push_back(item);
    c->selected = std::move(kept);
}

bool TzWizPage::HasItem(int id, const std::string& text) const {
    for (const std::string& item : Items(id))
        if (tz::EqualNoCase(item, text)) return true;
    return false;
}

long long TzWizPage::Number(int id) const {
    long long value = 0;
    return ParseNumber(Text(id), value) ? value : 0;
}

void TzWizPage::Put(int id, const std::string& text) {
    if (TzWizControl* c = Get(id)) c->text = text;
}

void TzWizPage::Tick(int id, bool on) {
    if (TzWizControl* c = Get(id)) c->checked = on;
}

void TzWizPage::Enable(int id, bool on) {
    if (TzWizControl* c = Get(id)) c->enabled = on;
}

bool TzWizPage::CheckLengths() const {
    for (const TzWizControl& c : m_controls) {
        if (c.kind != TzWizKind::Edit && c.kind != TzWizKind::Combo) continue;
        if (c.maxLength > 0 && static_cast<int>(c.text.size()) > c.maxLength) {
            TzMessageBox("Please enter no more than " + std::to_string(c.maxLength) + " characters.",
                         MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (!c.number) continue;
        long long value = 0;
        if (!ParseNumber(c.text, value)) {
            TzMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (c.minValue < c.maxValue && (value < c.minValue || value > c.maxValue)) {
            TzMessageBox("Please enter an integer between " + std::to_string(c.minValue) + " and " +
                             std::to_string(c.maxValue) + ".",
                         MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}
