// Small services of the desktop: the wait cursor and the clipboard.
#pragma once

#include <optional>
#include <string>

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Plain text on the clipboard (bytes shown as UTF-8, else Latin-1). Text
// the program put there comes back as the same bytes; another program's
// text as UTF-8.
bool TzSetClipboardText(const std::string& text);
std::optional<std::string> TzGetClipboardText();
// Bytes under a private format name ("CF_DSPTEXT"); none when the clipboard
// holds no such format.
bool TzSetClipboardData(const std::string& format, const std::string& bytes);
std::optional<std::string> TzGetClipboardData(const std::string& format);
