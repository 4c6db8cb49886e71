// The base text view's find, repeat find, replace and spell check.
//
// Find and repeat find search the display lines of the active buffer without
// regard to case and never wrap to the top; a hit becomes the buffer's
// selection. Replace writes the selected range of the node's text anew and
// saves the topic file under the lock. The spell check walks the buffer's
// words with the word test and talks to the thinking plug-in through the
// view's m_spellMsg (state 0 a word is ready, 1 replace it, 2 stop); the
// older word-by-word check goes through the prompt plug-in.
#include "tz/ui/textview/TzSViewFind.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "tz/core/TzParm.h"
#include "tz/core/TzWords.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"
#include "tz/platform/Text.h"

namespace {

constexpr const char* kThinkingDll = "TzBDLL08";
constexpr const char* kSpellPromptDll = "TzBDLL07";
constexpr const char* kCheckSpelling = "CheckSpelling";
constexpr const char* kSpellCaption = "SpellCheck";
constexpr int kPauseMs = 1000;

// The first place at or after `from` where `line` holds the lower-case
// `text` without regard to case; npos when none.
size_t FindNoCase(const std::string& line, size_t from, const std::string& text) {
    if (text.empty() || line.size() < text.size()) return std::string::npos;
    const char first = text[0];
    for (size_t at = from; at + text.size() <= line.size(); ++at) {
        if (tz::FoldAscii(line[at]) != first) continue;
        size_t k = 1;
        while (k < text.size() && tz::FoldAscii(line[at + k]) == text[k]) ++k;
        if (k == text.size()) return at;
    }
    return std::string::npos;
}

void Beep() { QApplication::beep(); }

// The lock of a dictionary word list; none for another keyed list.
std::unique_lock<std::recursive_mutex> LockWords(const CTzEList& list) {
    const auto* words = dynamic_cast<const CTzWords*>(&list);
    return words ? words->Lock() : std::unique_lock<std::recursive_mutex>();
}

}  // namespace

bool TzOfferWord(const std::string& word, bool spellAll, const CTzEList& words, bool useAux, const CTzEList& aux) {
    if (spellAll) return true;
    if (words.Lookup(word)) return false;
    if (!useAux) return true;
    return aux.Lookup(word) == nullptr;
}

void TzFindPause(int milliseconds) {
    const uint64_t start = tz::TickCount();
    while (tz::TickCount() - start < static_cast<uint64_t>(milliseconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ---- showing a hit ------------------------------------------------------------

void CTzSView::RepaintView() {
    if (QWidget* vp = GetViewport()) vp->update();
}

void CTzSView::ShowHit(int lineStart, int line, int start, int length) {
    GetActiveBuffer()->SetSel(start, start + length);
    m_screen.SetSelChanged(true);
    const int y = line * m_screen.LineHeight();
    const TzPoint scroll = GetScrollPosition();
    const TzRect client = GetClientRect();
    if (y < scroll.y || y >= scroll.y + client.Height()) {
        ScrollToPosition({0, y});
        UpdateTopLine();
    }
    RepaintView();
    m_screen.m_nFindLinePos = lineStart;
}

bool CTzSView::FindFrom(const std::string& text, int start, int skip) {
    CTzLStr* buf = GetActiveBuffer();
    std::string line;
    for (int pos = start;;) {
        const int lineStart = pos;
        if (text.empty() || !buf->GetNextLine(line, pos)) return false;
        // A skip past the first line (a selection further down than the
        // remembered line) carries over into the lines after it.
        if (skip >= static_cast<int>(line.size())) {
            skip -= static_cast<int>(line.size());
            ++m_screen.m_nFindLine;
            continue;
        }
        const size_t at = FindNoCase(line, static_cast<size_t>(skip), text);
        if (at != std::string::npos) {
            m_screen.m_nFindCol = static_cast<int>(at) - skip;
            ShowHit(lineStart, m_screen.m_nFindLine, lineStart + static_cast<int>(at), static_cast<int>(text.size()));
            return true;
        }
        m_screen.m_nFindCol = -1;
        ++m_screen.m_nFindLine;
        skip = 0;
    }
}

// ---- find and repeat find ---------------------------------------------------------

void CTzSView::OnFind() {
    if (!GetActiveBuffer()) {
        LogMsg("VSX104 CTzSView  no Active screen buffer.", 1);
        return;
    }
    std::string text = m_screen.SelWord();
    if (m_bFindPrompt) {
        CTzFindDlg dlg(GetWidget());
        dlg.m_strFind = text;
        if (dlg.DoModal() != IDOK) return;
        text = dlg.m_strFind;
    }
    text = tz::Lowered(text);
    m_screen.SetSelWord(text);
    m_screen.m_nFindLine = 0;
    if (FindFrom(text, 0, 0)) return;
    Beep();
    TzMessageBox("VSS245 Cannot find the string '" + text + "'.", MB_OK | MB_ICONINFORMATION, "Find In Node");
    TzFindPause(kPauseMs);
}

void CTzSView::OnReFind() {
    CTzLStr* buf = GetActiveBuffer();
    if (!buf) return;
    LogMsg("VSS110 Start CTzSView Repeat Find.", 16);
    if (!m_screen.SelChanged()) {
        Beep();
        return;
    }
    int selStart = 0, selEnd = 0;
    buf->GetSel(selStart, selEnd);
    const int skip = std::max(0, selEnd - m_screen.m_nFindLinePos);
    m_screen.SetSelChanged(false);
    if (FindFrom(tz::Lowered(m_screen.SelWord()), m_screen.m_nFindLinePos, skip)) return;
    if (m_bFindPrompt) {
        Beep();
        TzMessageBox("VSS246 Reached end of Node.", MB_OK | MB_ICONINFORMATION, "Repeat Find");
        TzFindPause(kPauseMs);
    }
    m_screen.SetSelChanged(buf->HasSel());
}

bool CTzSView::RepeatFind(const std::string& word, int, int line, int column) {
    CTzLStr* buf = GetActiveBuffer();
    if (!buf || !m_screen.SelChanged()) {
        Beep();
        return false;
    }
    int pos = m_screen.m_nFindLinePos;
    if (m_screen.m_nFindLine > line) {
        m_screen.m_nFindLine = 0;
        pos = 0;
    }
    std::string text;
    for (; m_screen.m_nFindLine < line; ++m_screen.m_nFindLine) {
        if (!buf->GetNextLine(text, pos)) {
            Beep();
            return false;
        }
    }
    const int lineStart = pos;
    if (!buf->GetNextLine(text, pos)) {
        Beep();
        return false;
    }
    const size_t skip = static_cast<size_t>(std::max(0, column - static_cast<int>(word.size()) - 1));
    m_screen.SetSelChanged(false);
    const size_t col = FindNoCase(text, skip, tz::Lowered(word));
    if (col != std::string::npos) {
        m_screen.m_nFindCol = static_cast<int>(col);
        ShowHit(lineStart, line, lineStart + static_cast<int>(col), static_cast<int>(word.size()));
        return true;
    }
    if (m_bFindPrompt) {
        TzMessageBox("VSS246 Reached end of Node.", MB_OK | MB_ICONINFORMATION, "Repeat Find");
        TzFindPause(kPauseMs);
    }
    m_screen.SetSelChanged(buf->HasSel());
    Beep();
    return false;
}

// ---- replace ------------------------------------------------------------------

bool CTzSView::ReplaceFindText(const std::string& text) {
    CTzSDoc* sdoc = GetSDoc();
    CTzLStr* buf = GetActiveBuffer();
    if (!sdoc || buf != &m_screen.ScreenBuffer()) return false;
    if (!sdoc->LockThisFile(m_strNodeName)) return false;
    // Every refusal before the save gives the lock back.
    auto refuse = [&] {
        sdoc->UnLockThisFile(m_strNodeName);
        return false;
    };
    CTzNode* node = sdoc->GetCurrentNode();
    if (!node) return refuse();
    if (node->HasStatementAfterText()) {
        TzMessageBox("VSX277 Not allowed to Modify compound node!", MB_OK, "ReplaceFindText");
        return refuse();
    }
    int selStart = 0, selEnd = 0;
    buf->GetSel(selStart, selEnd);
    CTzLStr nodeText(static_cast<const std::string&>(node->GetText()));
    nodeText.SetSel(selStart, selEnd);
    if (!nodeText.ReplaceSel(text)) return refuse();
    if (!sdoc->ReplaceNode(node->GetNodeName(), nodeText)) return refuse();

    const std::string nodeName = m_strNodeName;
    CTzNDoc* ndoc = GetNDoc();
    if (!sdoc->SaveFile(true)) {
        sdoc->UnLockThisFile(nodeName);
        TzMessageBox("VSE277 Unable to Save changes!", MB_OK, "New Link");
        const std::string file = sdoc->GetFileName();
        sdoc->ChangeFileNode(file, nodeName);
        sdoc->FindNode(&nodeName);
        if (ndoc) ndoc->UpdateAllViews(nullptr, 0, nullptr);
        return false;
    }
    LogMsg("VSS277 Word replaced in " + nodeName + ".", 3);
    buf->ReplaceSel(text);
    // Redrawing the node starts the screen anew; the find and scan places
    // and the selection of the new text carry on from where they were.
    const int findPos = m_screen.m_nFindLinePos, findLine = m_screen.m_nFindLine, wordPos = m_screen.m_nWordPos;
    int newStart = 0, newEnd = 0;
    buf->GetSel(newStart, newEnd);
    const bool selChanged = m_screen.SelChanged();
    const std::string selWord = m_screen.SelWord();
    if (ndoc) ndoc->UpdateAllViews(nullptr, 0, nullptr);
    buf = GetActiveBuffer();
    m_screen.m_nFindLinePos = findPos;
    m_screen.m_nFindLine = findLine;
    m_screen.m_nWordPos = wordPos;
    buf->SetSel(newStart, newEnd);
    m_screen.SetSelChanged(selChanged);
    m_screen.SetSelWord(selWord);
    return true;
}

// ---- spell check ----------------------------------------------------------------

bool CTzSView::GetWordLists(CTzEList*& words, CTzEList*& aux) {
    if (!m_pApp || !m_pApp->GetParm()) return false;
    words = dynamic_cast<CTzEList*>(m_pApp->GetComponent("TzWords"));
    aux = dynamic_cast<CTzEList*>(m_pApp->GetComponent("TzAuxWords"));
    return words && aux;
}

std::string CTzSView::NextOfferedWord(const CTzEList& words, const CTzEList& aux) {
    CTzLStr* buf = GetActiveBuffer();
    CTzParm* parm = m_pApp->GetParm();
    const bool spellAll = parm->TestSystemState(kTzStateSpellAll);
    const bool useAux = parm->TestSystemState(kTzStateAuxWords);
    for (;;) {
        std::string word;
        buf->GetNextWord(word, m_screen.m_nWordPos, m_nWordLine, m_nWordCol);
        bool offer = word.empty();
        if (!offer) {
            // The spell-check dialog may change the lists meanwhile.
            const auto wordsLock = LockWords(words);
            const auto auxLock = LockWords(aux);
            offer = TzOfferWord(word, spellAll, words, useAux, aux);
        }
        if (offer) {
            m_strWord = word;
            return word;
        }
    }
}

void CTzSView::SelectScanWord() {
    m_bFindPrompt = false;
    m_screen.SetSelChanged(true);
    RepeatFind(m_strWord, m_screen.m_nWordPos, m_nWordLine, m_nWordCol);
    m_bFindPrompt = true;
}

void CTzSView::EndSpellCheck(const char* box) {
    m_screen.SetSelChanged(false);
    GetActiveBuffer()->SetSel(0, 0);
    RepaintView();
    TzMessageBox(box, MB_OK, kSpellCaption);
    ResetSelection();
}

bool CTzSView::OfferNextToDialog(CTzEList& words, CTzEList& aux, const char* endBox) {
    std::optional<CWaitCursor> wait(std::in_place);
    if (NextOfferedWord(words, aux).empty()) {
        EndSpellCheck(endBox);
        return false;
    }
    SelectScanWord();
    m_spellMsg.m_strText = m_strWord;
    m_spellMsg.m_nType = kTzSpellReady;
    wait.reset();
    if (m_pApp->CallDll2(kThinkingDll, kCheckSpelling, &m_spellMsg, this) <= 0) {
        // The dialog never came up: the conversation cannot go on.
        LogMsg("VSE278 Spell check plug-in TzBDLL08 did not answer.", 1);
        m_spellMsg.m_nType = kTzSpellStop;
    }
    return true;
}

bool CTzSView::CheckSpelling() {
    CTzEList *words = nullptr, *aux = nullptr;
    if (!GetActiveBuffer() || !GetWordLists(words, aux)) return false;
    ResetSelection();
    GetActiveBuffer()->SetSel(0, 0);
    if (!OfferNextToDialog(*words, *aux, "VSS278 Spell check is complete!")) return true;
    return m_spellMsg.m_nType == kTzSpellReady;
}

intptr_t CTzSView::OnSpellCheckMsg(TzWParam, TzLParam) {
    CTzLStr* buf = GetActiveBuffer();
    CTzEList *words = nullptr, *aux = nullptr;
    if (!buf || !GetWordLists(words, aux)) return 0;
    if (m_spellMsg.m_nType == kTzSpellStop) {
        m_screen.SetSelWord(m_strWord);
        buf->ResetState();
        return 0;
    }
    if (m_spellMsg.m_nType == kTzSpellReplace) {
        if (m_spellMsg.m_strText != m_strWord) {
            const int shorter = static_cast<int>(m_strWord.size()) - static_cast<int>(m_spellMsg.m_strText.size());
            m_strWord = m_spellMsg.m_strText;
            if (!ReplaceFindText(m_strWord)) Beep();
            if (!m_strWord.empty()) {
                m_screen.m_nWordPos = std::max(0, m_screen.m_nWordPos - shorter);
                m_nWordCol = std::max(0, m_nWordCol - shorter);
            }
        }
        m_spellMsg.m_nType = kTzSpellReady;
    }
    if (!OfferNextToDialog(*words, *aux, "VSS279 Spell check is complete!")) m_spellMsg.m_nType = kTzSpellStop;
    GetActiveBuffer()->ResetState();
    return 0;
}

void CTzSView::CheckSelectedWord() {
    const std::string word = m_screen.SelWord();
    if (word.find(' ') != std::string::npos) {
        TzMessageBox("VSS276 One word only please!", MB_OK, kSpellCaption);
        return;
    }
    CTzNetMsg msg;
    msg.m_strText = word;
    const int result = m_pApp->CallDll(kSpellPromptDll, kCheckSpelling, &msg);
    if (result != 1) {
        if (result == 0) LogMsg("VSE276 Spell check plug-in TzBDLL07 did not answer.", 1);
        return;
    }
    if (tz::EqualNoCase(msg.m_strText, word)) return;
    m_screen.SetSelWord(msg.m_strText);
    CTzLStr* buf = GetActiveBuffer();
    int start = 0, end = 0;
    buf->GetSel(start, end);
    if (ReplaceFindText(msg.m_strText)) GetActiveBuffer()->SetSel(start, start + static_cast<int>(msg.m_strText.size()));
    RepaintView();
}

void CTzSView::CheckWordByWord(CTzEList& words, CTzEList& aux) {
    ResetSelection();
    GetActiveBuffer()->SetSel(0, 0);
    std::optional<CWaitCursor> wait(std::in_place);
    for (;;) {
        const std::string word = NextOfferedWord(words, aux);
        if (word.empty()) break;
        const int wordStart = m_screen.m_nWordPos - static_cast<int>(word.size());
        SelectScanWord();
        CTzNetMsg msg;
        msg.m_strText = word;
        wait.reset();
        const int result = m_pApp->CallDll(kSpellPromptDll, kCheckSpelling, &msg);
        wait.emplace();
        if (result != 1) {
            if (result == 0) LogMsg("VSE276 Spell check plug-in TzBDLL07 did not answer.", 1);
            m_screen.SetSelWord(word);
            m_screen.m_nWordPos = std::max(0, wordStart);
            return;
        }
        if (msg.m_strText != word && ReplaceFindText(msg.m_strText) && msg.m_strText.size() != word.size())
            m_screen.m_nWordPos = std::max(0, wordStart);
    }
    wait.reset();
    EndSpellCheck("VSS276 Spell check is complete!");
}

void CTzSView::OnSpellCheck() {
    if (!GetActiveBuffer()) {
        LogMsg("VSX104 CTzSView no Active screen buffer.", 1);
        return;
    }
    CTzEList *words = nullptr, *aux = nullptr;
    if (!GetWordLists(words, aux)) return;
    if (m_screen.SelChanged() && !m_screen.SelWord().empty()) {
        CheckSelectedWord();
        return;
    }
    if (CheckSpelling()) return;
    CheckWordByWord(*words, *aux);
}
