#include "TzWizPage.h"

#include "tz/platform/MessageBox.h"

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

void TzWizPage::SetText(int id, const std::string& text) {
    TzWizControl* c = Get(id);
    if (!c || c->kind != TzWizKind::Edit || !c->enabled) return;
    c->text = text;
    OnEdit(id);
}

void TzWizPage::Click(int id) {
    TzWizControl* c = Get(id);
    if (!c || !c->enabled) return;
    if (c->kind == TzWizKind::Check) {
        c->checked = !c->checked;
    } else if (c->kind == TzWizKind::Radio) {
        for (TzWizControl& other : m_controls)
            if (other.kind == TzWizKind::Radio) other.checked = false;
        c->checked = true;
    } else {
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
        if (c.kind != TzWizKind::Edit || c.maxLength <= 0 || static_cast<int>(c.text.size()) <= c.maxLength) continue;
        TzMessageBox("Please enter no more than " + std::to_string(c.maxLength) + " characters.",
                     MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}
