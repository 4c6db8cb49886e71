// Examine Logs: lists, from one daily log and optionally the following days'
// logs of its month, the starts after a run that never ended, the sleep-mode
// run's change recommendations, or the lines holding a phrase.
#include <QFileDialog>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "TzLabScan.h"
#include "TzLabV.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

const char* const kLogRuler = "-------- --------- ------ -------------------------";
const std::string kCountIndent(18, ' ');

bool Holds(std::string_view line, std::string_view code) { return line.find(code) != std::string_view::npos; }

// The line without its CRs: the line itself when its only CR ends it,
// otherwise a copy in `buffer`.
std::string_view WithoutCr(std::string_view line, std::string& buffer) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') == std::string_view::npos) return line;
    buffer.clear();
    for (char c : line)
        if (c != '\r') buffer += c;
    return buffer;
}

// One listing of Examine Logs. It sees a log's lines without their CRs, in
// order, but only those that may hold one of its codes; End follows the
// log's last line.
class LogListing {
public:
    explicit LogListing(CTzLabV& view) : m_view(view) {}
    virtual ~LogListing() = default;
    // The texts a line must hold to matter; an empty one means every line.
    virtual std::vector<std::string_view> Codes() const = 0;
    virtual void Line(std::string_view line) = 0;
    virtual void End() {}

protected:
    void Write(std::string_view line) { m_view.WriteLine(std::string(line)); }
    CTzLabV& m_view;
};

// Each start ("TzS101") that follows a start without an end ("TzS999").
class StartsAfterFailure : public LogListing {
public:
    using LogListing::LogListing;
    std::vector<std::string_view> Codes() const override { return {"TzS101", "TzS999"}; }
    void Line(std::string_view line) override {
        if (Holds(line, "TzS101")) {
            if (m_open) Write(line);
            m_open = true;
        }
        if (Holds(line, "TzS999")) m_open = false;
    }

private:
    bool m_open = false;
};

// The pointer ("LNS128") and alias ("LNS125") recommendations and their
// numbers.
class ChangeRecommendations : public LogListing {
public:
    using LogListing::LogListing;
    std::vector<std::string_view> Codes() const override { return {"LNS128", "LNS125"}; }
    void Line(std::string_view line) override {
        if (Holds(line, "LNS128")) {
            Write(line);
            ++m_pointers;
        }
        if (Holds(line, "LNS125")) {
            Write(line);
            ++m_alias;
        }
    }
    void End() override {
        if (m_alias > 0 || m_pointers > 0)
            Write(TzFormat("%s VAS263 %d AP and %d SP Recommendations found.", kCountIndent.c_str(), m_alias,
                           m_pointers));
    }

private:
    int m_alias = 0;
    int m_pointers = 0;
};

// The lines that hold the phrase (with regard to case) and their number.
class PhraseRecords : public LogListing {
public:
    PhraseRecords(CTzLabV& view, std::string phrase) : LogListing(view), m_phrase(std::move(phrase)) {}
    std::vector<std::string_view> Codes() const override { return {m_phrase}; }
    void Line(std::string_view line) override {
        if (!Holds(line, m_phrase)) return;
        Write(line);
        ++m_count;
    }
    void End() override {
        if (m_count > 0) Write(TzFormat("%s VAS265 %d Records found.", kCountIndent.c_str(), m_count));
    }

private:
    std::string m_phrase;
    int m_count = 0;
};

// Hands a listing the raw lines of one log (LF-ended, CRs kept, the last
// one possibly without LF and never empty). A line reaches the listing only
// when it holds the first byte of one of its codes; the CRs come off only
// then. A last line that is empty without its CRs is no line, so such a
// line waits until another line follows it.
class LogLineFeed {
public:
    explicit LogLineFeed(LogListing& listing) : m_listing(listing) {
        for (std::string_view code : listing.Codes()) {
            if (code.empty()) m_everyLine = true;
            else if (m_firsts.find(code[0]) == std::string::npos) m_firsts += code[0];
        }
    }
    void operator()(std::string_view raw) {
        if (m_blankWaits) {
            m_blankWaits = false;
            m_listing.Line({});
        }
        if (!m_everyLine && !MayMatter(raw)) return;
        const std::string_view line = WithoutCr(raw, m_buffer);
        if (line.empty() && !raw.empty()) m_blankWaits = true;
        else m_listing.Line(line);
    }
    void End() { m_listing.End(); }

private:
    bool MayMatter(std::string_view raw) const {
        for (char first : m_firsts)
            if (raw.find(first) != std::string_view::npos) return true;
        return false;
    }
    LogListing& m_listing;
    std::string m_firsts;  // the codes' first bytes
    bool m_everyLine = false;
    bool m_blankWaits = false;
    std::string m_buffer;
};

// Runs a listing over a log held in memory.
int ListLog(LogListing& listing, std::string_view log) {
    LogLineFeed feed(listing);
    for (size_t lf; (lf = log.find('\n')) != std::string_view::npos; log.remove_prefix(lf + 1)) feed(log.substr(0, lf));
    if (!log.empty()) feed(log);
    feed.End();
    return 1;
}

// Runs a listing over a log file, read in blocks; false when it cannot be
// opened.
bool ListLogFile(LogListing& listing, const std::string& path) {
    LogLineFeed feed(listing);
    if (!TzForEachLine(path, feed)) return false;
    feed.End();
    return true;
}

bool CanOpen(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The folder the file dialog starts in: the setting "Options"/"LogArchive",
// by default the log folder (the knowledge base's folder).
std::string LogArchiveFolder(CTzApp* app) {
    if (!app) return {};
    return app->GetProfileString("Options", "LogArchive", app->GetTzBaseDir());
}

}  // namespace

int CTzLabV::ListStartsAfterFailure(const std::string& log) {
    StartsAfterFailure listing(*this);
    return ListLog(listing, log);
}

int CTzLabV::ListChangeRecommendations(const std::string& log) {
    ChangeRecommendations listing(*this);
    return ListLog(listing, log);
}

int CTzLabV::ListPhraseRecords(const std::string& log, const std::string& phrase) {
    PhraseRecords listing(*this, phrase);
    return ListLog(listing, log);
}

void CTzLabV::ExamineLogFiles(const std::string& path, const std::string& phrase) {
    const QFileInfo info(QString::fromStdString(path));
    const std::string dir = info.path().toStdString() + "/";
    const std::string name = info.fileName().toStdString();
    // "KByymm", the day in characters 7 and 8, the rest from character 9.
    const std::string prefix = name.substr(0, std::min<size_t>(6, name.size()));
    int day = name.size() >= 8 ? std::atoi(name.substr(6, 2).c_str()) : 0;
    const std::string rest = name.size() > 8 ? name.substr(8) : std::string();

    const bool month = TestLabOption(LABOPT_MONTH);
    const bool recommend = TestLabOption(LABOPT_RECOMMEND);
    const bool byPhrase = TestLabOption(LABOPT_PHRASE);
    const bool failures = !recommend && !byPhrase;

    m_strNodeName = "*";
    BeginReport();
    std::string heading;
    if (failures) heading = "List Starts after a system failure.";
    if (recommend) heading = "List TzB Change recommendations.";
    if (byPhrase) heading = TzFormat("List Records with Phrase '%s'.", phrase.c_str());
    WriteLine(heading);

    std::string next = path;
    for (;;) {
        if (CanOpen(next)) {
            WriteLine(kLogRuler);
            // Each listing reads the log on its own, so that its lines come
            // together, in this order.
            if (recommend) {
                ChangeRecommendations listing(*this);
                ListLogFile(listing, next);
            }
            if (failures) {
                StartsAfterFailure listing(*this);
                ListLogFile(listing, next);
            }
            if (byPhrase) {
                PhraseRecords listing(*this, phrase);
                ListLogFile(listing, next);
            }
        }
        if (!month || day >= 31) break;
        ++day;
        next = dir + prefix + TzFormat("%.2d", day) + rest;
    }
    WriteLine(kLogRuler);
    m_strNodeName = "*";
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzLabV::OnExamineLogs() {
    CTzApp* app = TzGetApp();
    const std::string today = tz::FormatNow("KB%y%m%d.Log");
    const std::string start = tz::NativePath(LogArchiveFolder(app)) + "/" + today;
    QFileDialog dialog(nullptr, "Knowledge Base Log File Name", QString::fromStdString(start),
                       "Log files (*.log);;All files (*.*)");
    dialog.setDefaultSuffix("Log");
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = dialog.selectedFiles().front().toStdString();

    CTzFindDlg find;
    if (find.DoModal() != IDOK) return;
    ExamineLogFiles(path, find.m_strFind);
}
