#include "tz/gui/CmdTarget.h"

TZ_IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const TzMessageMap* CCmdTarget::GetThisMessageMap() {
    static const TzMessageEntry entries[] = {{TzMessageEntry::Command, 0, nullptr, nullptr, nullptr}};
    static const TzMessageMap map{nullptr, entries};
    return &map;
}

const TzMessageEntry* CCmdTarget::Find(TzMessageEntry::Kind kind, unsigned id) const {
    for (const TzMessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const TzMessageEntry* e = map->entries; e->command || e->update || e->message; ++e) {
            if (e->kind == kind && e->id == id) return e;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnOwnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    switch (call) {
    case TzCmdCall::Run:
        if (const TzMessageEntry* e = Find(TzMessageEntry::Command, id)) {
            e->command(this);
            return true;
        }
        return false;
    case TzCmdCall::Update:
        if (const TzMessageEntry* e = Find(TzMessageEntry::Update, id)) {
            e->update(this, ui);
            return true;
        }
        return false;
    case TzCmdCall::Probe:
        return Find(TzMessageEntry::Command, id) != nullptr;
    }
    return false;
}

bool CCmdTarget::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) { return OnOwnCmdMsg(id, call, ui); }

CCmdUI CCmdTarget::QueryCommand(unsigned id) {
    CCmdUI ui(id);
    if (!OnCmdMsg(id, TzCmdCall::Update, &ui) || !ui.m_bEnableChanged) {
        ui.m_bEnabled = OnCmdMsg(id, TzCmdCall::Probe, nullptr);
    }
    return ui;
}

bool CCmdTarget::RunCommand(unsigned id) {
    if (!QueryCommand(id).m_bEnabled) return false;
    return OnCmdMsg(id, TzCmdCall::Run, nullptr);
}

bool CCmdTarget::DispatchMessage(unsigned message, TzWParam wParam, TzLParam lParam, intptr_t* result) {
    const TzMessageEntry* e = Find(TzMessageEntry::Message, message);
    if (!e) return false;
    intptr_t r = e->message(this, wParam, lParam);
    if (result) *result = r;
    return true;
}
