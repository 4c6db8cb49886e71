// What the file and link tables share: message formatting, the table lock's
// wait with its time-out question, the stored files (archive form in and out
// of memory, whole-file atomic saves, text lines) and the auto-save setting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class CTzApp;
class CTzMutex;

namespace tztable {

// Holds the TzLock of a table (state record, path, file or link table) for a
// scope; nothing for null. Locals release in the reverse order of taking.
template <class Table>
class Held {
public:
    explicit Held(Table* table) : m_table(table) {
        if (m_table) m_table->TzLock();
    }
    ~Held() {
        if (m_table) m_table->TzUnLock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    Table* m_table;
};

// printf-style formatting into a std::string.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Text compare without regard to case (C locale letters).
bool SameName(const std::string& a, const std::string& b);

// The name without leading and trailing blanks.
std::string StripBlanks(const std::string& name);

// Waits for the mutex 2000 ms at a time. After each time-out: flushes the
// log's trace lines, then asks `question` (Yes/No, no icon); each Yes sleeps
// ten minutes and asks again, No waits another 2000 ms. Returns 0 once taken.
int LockWithQuestion(CTzMutex& mutex, CTzApp* app, const std::string& question);

// The archive form produced by `write`, saved as the whole file through a
// temporary file; false with *error set when it could not be saved.
bool StoreArchive(const std::string& path, const std::function<void(CArchive&)>& write, std::string* error);

// The whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& bytes);

// Lines of a text file, without their CR LF or LF ends.
std::vector<std::string> SplitLines(const std::string& bytes);

// "StartUp"/"AutoSave" (default "TRUE") is exactly "TRUE".
bool IsAutoSave(CTzApp* app);

}  // namespace tztable
