#include "tz/kb/TzTableSupport.h"

#include <strings.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Mutex.h"

namespace tztable {

namespace {
constexpr unsigned kLockWaitMs = 2000;
constexpr auto kIgnoredTimeoutPause = std::chrono::milliseconds(600000);
}  // namespace

std::string Format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

int LockWithQuestion(CTzMutex& mutex, CTzApp* app, const std::string& question) {
    while (!mutex.Lock(kLockWaitMs)) {
        if (app) app->FlushTrace(0);
        while (TzMessageBox(question, MB_YESNO) == IDYES) std::this_thread::sleep_for(kIgnoredTimeoutPause);
    }
    return 0;
}

bool StoreArchive(const std::string& path, const std::function<void(CArchive&)>& write, std::string* error) {
    TzMemoryStream bytes;
    {
        CArchive ar(bytes, CArchive::store);
        write(ar);
        ar.Flush();
    }
    return tz::SaveFileAtomic(path, bytes.Data(), error);
}

bool LoadArchive(std::string bytes, const std::function<void(CArchive&)>& read, std::string* error) {
    try {
        TzMemoryStream stream(std::move(bytes));
        CArchive ar(stream, CArchive::load);
        read(ar);
    } catch (const CArchiveException& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

std::string StatusLines(const char* title, const char* idName, int count, uint32_t highest, bool modified) {
    if (count == 0) return Format("%s is empty.\n", title);
    std::string text = Format("%s has %d entries.\n", title, count);
    text += Format("%s maximum %s is %u.\n", title, idName, unsigned(highest));
    text += Format("%s is %s.\n", title, modified ? "modified" : "NOT modified");
    return text;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    TzFile file;
    if (!file.Open(path, TzFile::modeRead)) return false;
    return file.ReadAll(bytes);
}

std::vector<std::string> SplitLines(const std::string& bytes) { return tz::SplitTextLines(bytes); }

bool IsAutoSave(CTzApp* app) {
    const std::string value = app ? app->GetProfileString("StartUp", "AutoSave", "TRUE") : "TRUE";
    return value == "TRUE";
}

}  // namespace tztable
