#include "TzScanState.h"

#include <utility>

TzScanState::TzScanState(std::optional<CTzLStr> buf) : buffer(std::move(buf)) {}

void TzScanState::NextWord() {
    if (!buffer) return;
    buffer->GetNextWord(word, pos, line, column);
    lineText.clear();
    text2.clear();
}

void TzScanState::NextLine() {
    if (!buffer) return;
    buffer->GetNextLine(lineText, pos);
    buffer->GetLineColumn(pos, line, column);
}

void TzScanState::ScanAll() {
    if (!buffer) return;
    do NextWord();
    while (!word.empty());
}

void TzScanState::FindWord() {
    if (!buffer) return;
    buffer->FindWord(word, pos, line, column);
}

