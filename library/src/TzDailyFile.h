// A text file named by today's date in the knowledge-base folder, opened for
// appending: the daily log and the trace file are both one of these. Safe to
// use from several threads; every call is serialised on the file's own mutex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class CTzDailyFile {
public:
    // pattern: a strftime pattern for the file name ("KB%y%m%d.LOG").
    explicit CTzDailyFile(std::string pattern);
    ~CTzDailyFile();
    CTzDailyFile(const CTzDailyFile&) = delete;
    CTzDailyFile& operator=(const CTzDailyFile&) = delete;

    // TRUE when already open. Otherwise forms today's name in the
    // application's knowledge-base folder, opens it for appending and, when
    // asked, writes one newline. Failure shows "Error opening file %s" (the
    // path in drive form) with the stop icon and answers false.
    bool Open(bool emptyLine);
    void Close();
    bool IsOpen() const;
    // Appends the bytes as they are; nothing when the file is closed. Write
    // errors are not reported.
    void Write(const std::string& text);
    void Flush();
    // The bytes of the open file: those it held when opened and those
    // written since; 0 when closed.
    uint64_t Bytes() const;
    // The name the file was last opened under (empty before).
    std::string Name() const;

private:
    std::string m_pattern;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    uint64_t m_bytes = 0;
    std::string m_name;
};
