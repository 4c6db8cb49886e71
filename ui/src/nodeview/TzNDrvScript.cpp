#include "tz/ui/nodeview/TzNDrvScript.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Text.h"
#include "tz/kb/TzTableSupport.h"

namespace tzndrvscript {

constexpr uint32_t kSupEntryTrace = 0x40;  // support switch: the script's entry lines

}  // namespace tzndrvscript

using tzndrvscript::kSupEntryTrace;

uint32_t TzNDrvScript::ParseNumber(const std::string& text) {
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<uint32_t>(static_cast<int>(value));
}

bool TzNDrvScript::Load(const std::string& path) {
    if (!m_table.LoadTzStr(path, true)) return false;
    TzLog("IBS120 Driver Script was loaded.", 44);
    return true;
}

bool TzNDrvScript::Start() {
    CancelPause();
    m_nCycle = 1;
    m_nEntries = 0;
    m_nEntry = 0;
    return InitScript();
}

bool TzNDrvScript::InitScript() {
    m_nEntries = static_cast<uint32_t>(m_table.CountLines());
    uint32_t active = 0;
    for (uint32_t n = 1; n <= m_nEntries; ++n) {
        if (!m_table.GetLine(static_cast<int>(n))) continue;
        const std::string* state = m_table.GetField(1);
        if (state && tz::EqualNoCase(*state, "0")) ++active;
    }
    Report(tztable::Format("IBS121 Driver Script has %d entries: with %d active.", static_cast<int>(m_nEntries),
                  static_cast<int>(active)),
           3);
    m_nEntry = 0;
    m_session.StopClient();
    if (m_nEntries > 0) m_bRunning = true;
    return m_nEntries > 0;
}

void TzNDrvScript::Step(intptr_t wParam, intptr_t lParam) {
    if (IsPaused()) return;  // a step never runs inside another operation's pause
    const bool support = TzIsOpt(TZOPT_SUPPORT);
    if (support) {
        TzLog("IBS128 =========================.", 44);
        TzLog("IBS128 TzNDrv GetNextScriptEntry.", 44);
    }
    auto body = [this, support, wParam, lParam] {
        if (!m_bRunning) return;
        switch (m_session.StepReadiness()) {
        case TzNDrvSession::Readiness::NoTopicDocument: TzLog("IBS128 Missing SDoc [Logic error].", 2); return;
        case TzNDrvSession::Readiness::NoHeaderNode: TzLog("IBS128 Missing pNode [Wait for File].", 44); return;
        case TzNDrvSession::Readiness::WaitingForServer:
            if (support) {
                TzLog("IBS128 TzNDrv GetNextScriptEntry [Wait for File].", 44);
                TzLog(tztable::Format("IBS128 WPARAM = %d LPARAM = %d .", static_cast<int>(wParam), static_cast<int>(lParam)),
                      44);
            }
            return;
        case TzNDrvSession::Readiness::Ready: break;
        }
        GetNextMessage();
    };
    if (m_bDelay) Pause(kDelayPauseMs, body);
    else body();
}

void TzNDrvScript::GetNextMessage() {
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("IBS123 TzNDrv GetNextMessage.", 44);
    for (++m_nEntry; m_nEntry <= m_nEntries; ++m_nEntry)
        if (RunRecord()) return;
    // The script ran out.
    CloseSession([this] { FinishCycle(); });
}

bool TzNDrvScript::RunRecord() {
    const int entry = static_cast<int>(m_nEntry);
    if (!m_table.GetLine(entry)) return false;
    const std::string* state = m_table.GetField(1);
    if (!state || !tz::EqualNoCase(*state, "0")) return false;
    const std::string* kind = m_table.GetField(6);
    if (!kind || !tz::EqualNoCase(*kind, "RSO")) return false;
    auto field = [this](int n) {
        const std::string* f = m_table.GetField(n);
        return f ? *f : std::string();
    };
    m_strAction = field(7);
    m_strFile = field(8);
    m_strNode = field(9);
    if (TzIsSupOpt(kSupEntryTrace)) {
        TzLog(tztable::Format("IBS123 [%2d] TzNDrv ScriptEntry", entry), 44);
        TzLog(tztable::Format("IBS123 [%2d] %s: '%s'/'%s'", entry, m_strAction.c_str(), m_strFile.c_str(), m_strNode.c_str()),
              44);
    }
    if (tz::EqualNoCase(m_strAction, "Next")) {
        TzLog(tztable::Format("IBS123 Next Topic/Node = '%s'/'%s'", m_strFile.c_str(), m_strNode.c_str()), 4);
        m_session.NextNode(*this);
        ++m_nActions;
        return true;
    }
    if (tz::EqualNoCase(m_strAction, "OpenTopic")) {
        TzLog(tztable::Format("IBS124 New  Topic/Node = '%s'/'%s'", m_strFile.c_str(), m_strNode.c_str()), 4);
        m_session.ChangeTopic(*this);
        ++m_nActions;
        return true;
    }
    if (tz::EqualNoCase(m_strAction, "Open Session")) {
        m_strSystem = field(8);
        m_strFile = field(9);
        m_strNode = field(10);
        m_session.OpenSession(*this);
        ++m_nActions;
        return true;
    }
    if (tz::EqualNoCase(m_strAction, "Close Session")) {
        ++m_nActions;
        if (m_nEntry == m_nEntries) CloseSession([this] { FinishCycle(); });
        else CloseSession();
        return true;
    }
    if (tz::EqualNoCase(m_strAction, "End Script")) {
        CloseSession([this] { FinishCycle(); });
        return true;
    }
    if (tz::EqualNoCase(m_strAction, "Set Limit")) m_nLimit = ParseNumber(m_strFile);
    else if (tz::EqualNoCase(m_strAction, "Detail")) m_bDetail = tz::EqualNoCase(m_strFile, "On");
    else if (tz::EqualNoCase(m_strAction, "Delay")) m_bDelay = tz::EqualNoCase(m_strFile, "On");
    else if (tz::EqualNoCase(m_strAction, "Test")) m_session.SetBusy(tz::EqualNoCase(m_strFile, "On"));
    return false;
}

void TzNDrvScript::FinishCycle() {
    if (m_nCycle >= m_nLimit) EndScript();
    else ++m_nCycle;
    m_nEntry = 0;
}

void TzNDrvScript::EndScript() {
    m_session.StopTimer();
    m_bRunning = false;
    Report(tztable::Format("IBS130 Script complete with %d cycle(s).", static_cast<int>(m_nCycle)), 3);
    m_session.UpdateViews();
}

void TzNDrvScript::CloseSession(std::function<void()> then) {
    Pause(kClosePauseMs, [this, then = std::move(then)] {
        if (m_session.HasClientSocket()) m_session.StopClient();
        Report(tztable::Format("IBS125 [%2d] Close RSO Client Session", static_cast<int>(m_nEntry)), 44);
        m_session.UpdateViews();
        if (then) then();
    });
}

void TzNDrvScript::NodeNotAvailable() {
    if (m_session.HasNodeDocument() && !m_session.HasClientSocket()) return;
    m_session.StopTimer();
    if (!m_bRunning) return;
    m_bRunning = false;
    // The line names the node and place of the failure, as they are now.
    const std::string line = tztable::Format("IBS131 Node '%s' not Available at %d in cycle %d", m_strNode.c_str(),
                                    static_cast<int>(m_nEntry), static_cast<int>(m_nCycle));
    CloseSession([this, line] { Report(line, 3); });
}

void TzNDrvScript::Pause(int ms, std::function<void()> then) {
    m_pending = std::move(then);
    m_session.StartPause(ms);
}

void TzNDrvScript::ResumeAfterPause() {
    std::function<void()> next = std::move(m_pending);
    m_pending = nullptr;
    if (next) next();
}

void TzNDrvScript::Report(const std::string& line, int level) {
    TzLog(line, level);
    m_session.Show(line);
}
