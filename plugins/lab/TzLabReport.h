// The report side of the lab commands: a sink for report lines and the paged
// listing that long listings write through.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tz::lab {
// The program's own file name, for the lines of "TzB.RPT".
std::string ProgramName();
// The local time in the C library's fixed form, with its line end.
std::string TimeText();
}  // namespace tz::lab

// Where a lab command's report lines go; the lab view is one.
class CTzLabReportSink {
public:
    virtual ~CTzLabReportSink() = default;
    // Starts a new, empty report.
    virtual void BeginReport() = 0;
    // Appends one line (a text with CR LF pieces gives one line per piece).
    virtual void WriteLine(const std::string& line) = 0;
};

// A listing with its column header over and under the entries.
//
// Without pausing, the listing ends at the line limit: kAfterAdding counts
// the entry before the test (at most `limit` entries), kBeforeAdding tests
// first (at most limit + 1). With pausing there is no limit; every 20 entries
// the dashes line is written and `askContinue` is called: false (Cancel) ends
// the listing, true starts a new screen with the header again.
class CTzLabPagedListing {
public:
    enum class LimitForm { kAfterAdding, kBeforeAdding };
    static constexpr int kPageEntries = 20;

    CTzLabPagedListing(CTzLabReportSink& sink, std::vector<std::string> header, std::string dashes);
    void SetLineLimit(int limit, LimitForm form) {
        m_limit = limit;
        m_form = form;
    }
    // Pause every 20 entries; `askContinue` answers OK (true) or Cancel.
    void SetPause(std::function<bool()> askContinue) { m_ask = std::move(askContinue); }

    // Writes the header and the dashes line.
    void Begin();
    // Writes one entry; false once the listing must end (write no more).
    bool Add(const std::string& entry);
    // The dashes line, the header again, then the closing lines.
    void End(const std::vector<std::string>& closing);
    // The close of a pausing listing: the dashes line under the entries
    // written since the last pause, when there are any.
    void ClosePage();
    int Count() const { return m_count; }
    // True once Add answered false: the listing ended before the entries did.
    bool Ended() const { return m_ended; }

private:
    void WriteHeader();

    CTzLabReportSink& m_sink;
    std::vector<std::string> m_header;
    std::string m_dashes;
    int m_limit = 100;
    LimitForm m_form = LimitForm::kAfterAdding;
    std::function<bool()> m_ask;
    int m_count = 0;
    bool m_ended = false;
};
