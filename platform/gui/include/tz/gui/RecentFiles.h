// The recent-file list of the File menu: the last documents opened by name,
// newest first, kept in the profile (section "Recent File List", keys
// "File1" to "File<n>"). A document's SetPathName with addToRecent puts its
// path on the list of the application, when it has one.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Command ids of the list's menu items, first entry first.
inline constexpr unsigned ID_FILE_MRU_FILE1 = 0xE110;

class TzRecentFileList {
public:
    // Reads the list from the profile.
    explicit TzRecentFileList(int size);
    // Moves the path to the top (a path already on the list, compared
    // without regard to case, is not repeated) and stores the list.
    void Add(const std::string& path);
    // Drops entry n (a file that could not be opened) and stores the list.
    void Remove(int n);
    const std::vector<std::string>& Entries() const { return m_entries; }
    int Size() const { return m_size; }

private:
    void Write() const;
    int m_size;
    std::vector<std::string> m_entries;
};

// The application's list; null until one is set (LoadStdProfileSettings).
TzRecentFileList* AfxGetRecentFileList();
void AfxSetRecentFileList(std::unique_ptr<TzRecentFileList> list);
