// Examine Logs: lists, from one daily log and optionally the following days'
// logs of its month, the starts after a run that never ended, the sleep-mode
// run's change recommendations, or the lines holding a phrase.
#include <QFileDialog>
#include <QFileInfo>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TzLabV.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/TzFindDlg.h"
#include "tz/ui/TzNDoc.h"

namespace {

const char* const kLogRuler = "-------- --------- ------ -------------------------";
const std::string kCountIndent(18, ' ');


std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool Holds(const std::string& line, const char* code) { return line.find(code) != std::string::npos; }

// The folder the file dialog starts in: the setting "Options"/"LogArchive",
// by default the log folder (the knowledge base's folder).
std::string LogArchiveFolder(CTzApp* app) {
    if (!app) return {};
    return app->GetProfileString("Options", "LogArchive", app->GetTzBaseDir());
}

}  // namespace

int CTzLabV::ListStartsAfterFailure(const std::string& log) {
    bool open = false;
    for (const std::string& line : Lines(log)) {
        if (Holds(line, "TzS101")) {
            if (open) WriteLine(line);
            open = true;
        }
        if (Holds(line, "TzS999")) open = false;
    }
    return 1;
}

int CTzLabV::ListChangeRecommendations(const std::string& log) {
    int alias = 0;
    int pointers = 0;
    for (const std::string& line : Lines(log)) {
        if (Holds(line, "LNS128")) {
            WriteLine(line);
            ++pointers;
        }
        if (Holds(line, "LNS125")) {
            WriteLine(line);
            ++alias;
        }
    }
    if (alias > 0 || pointers > 0)
        WriteLine(TzFormat("%s VAS263 %d AP and %d SP Recommendations found.", kCountIndent.c_str(), alias, pointers));
    return 1;
}

int CTzLabV::ListPhraseRecords(const std::string& log, const std::string& phrase) {
    int count = 0;
    for (const std::string& line : Lines(log)) {
        if (line.find(phrase) == std::string::npos) continue;
        WriteLine(line);
        ++count;
    }
    if (count > 0) WriteLine(TzFormat("%s VAS265 %d Records found.", kCountIndent.c_str(), count));
    return 1;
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
        std::ifstream in(next, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string log = bytes.str();
            WriteLine(kLogRuler);
            if (recommend) ListChangeRecommendations(log);
            if (failures) ListStartsAfterFailure(log);
            if (byPhrase) ListPhraseRecords(log, phrase);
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
