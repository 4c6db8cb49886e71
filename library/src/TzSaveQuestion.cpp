#include "tz/kb/TzSaveQuestion.h"

#include <atomic>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace {
std::atomic<bool> g_unattended{false};

int AnsweredYes(const std::string& text) {
    TzLog("TzS164 Nobody to answer at the program's end: saved as Yes: " + text, 0);
    return IDYES;
}
}  // namespace

void TzSetUnattendedEnd(bool unattended) { g_unattended = unattended; }
bool TzIsUnattendedEnd() { return g_unattended; }

int TzAskSaveChanges(const std::string& text, unsigned style, const std::string& caption) {
    if (g_unattended) return AnsweredYes(text);
    const int answer = TzMessageBox(text, style, caption);
    // The box was closed by an end that nobody answers: its answer is not
    // the user's.
    if (g_unattended) return AnsweredYes(text);
    return answer;
}
