// The trace buffer: the most recent log lines in memory, whatever their level,
// written on request to the day's trace file "TR%y%m%d.LOG" in the
// knowledge-base folder, one block per flush.
//
// The trace keeps no lock of its own: its owner, the log, calls AddLine and
// Flush only while it holds the log's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "tz/platform/Object.h"

class CTzDailyFile;

class CTzTrace : public CObject {
    TZ_DECLARE_DYNCREATE(CTzTrace)

public:
    static constexpr size_t kLineLimit = 5000;

    CTzTrace();
    ~CTzTrace() override;
    CTzTrace(const CTzTrace&) = delete;
    CTzTrace& operator=(const CTzTrace&) = delete;

    virtual uint32_t GetLineCount() const;  // lines added since construction
    virtual int GetTraceLevel() const;      // always 99
    virtual bool IsAvailable() const;       // always true

    // Appends a line as the log formed it (it begins with its own newline);
    // beyond kLineLimit lines the oldest one is dropped.
    void AddLine(const std::string& line);
    // Opens the day's trace file with an empty line first and writes every
    // buffered line, oldest first, removing each once written; closes the file.
    // When the file cannot be opened the lines stay for a later flush.
    bool Flush();
    bool OpenFile(bool emptyLine);
    void CloseFile();

    uint32_t GetWrittenCount() const { return m_written; }  // lines written to the file

private:
    std::unique_ptr<CTzDailyFile> m_file;
    std::atomic<uint32_t> m_added{0};
    std::atomic<uint32_t> m_written{0};
    std::deque<std::string> m_lines;
};
