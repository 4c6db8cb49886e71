#include "TzLabFileList.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "TzLabDisplayKit.h"
#include "TzLabReport.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace {
bool IsTopicExtension(const std::string& ext) { return tz::EqualNoCase(ext, ".htx") || tz::EqualNoCase(ext, ".top"); }
}  // namespace

bool TzTopicFilesOf(const std::filesystem::path& dir, std::vector<std::string>& names) {
    names.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return false;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || !IsTopicExtension(it->path().extension().string())) continue;
        if (tz::IsPlainName(name)) names.push_back(name);
    }
    return true;
}

namespace tz::lab {

void OfferTopicFiles(CTzD& paths, CTzF& files, bool emptyIsMissing) {
    CWaitCursor wait;
    for (int d = 1; d <= paths.GetDirCount(); ++d) {
        const std::string* dir = paths.GetDirAt(d);
        if (!dir) continue;
        const std::string mask = *dir + "*.*";
        std::vector<std::string> names;
        if (!TzTopicFilesOf(std::filesystem::path(tz::NativePath(*dir)), names) || (emptyIsMissing && names.empty())) {
            Say("VAS145 No first file for " + mask, "Build File List Two", 4);
            continue;
        }
        for (const std::string& name : names) {
            CTzFLE entry;
            entry.m_nDID = static_cast<uint16_t>(d);
            entry.m_cFlag = '1';
            entry.m_strName = name;
            if (files.AddFile(entry)) continue;
            Log("VAX506 AddFLE failed for " + name + ".", 4);
            Log("VAX506 Search mask = " + mask, 4);
        }
    }
}

void LocateFileName(CTzF* files, const std::string& name, int& fileId) {
    CTzF::Position pos{};
    if (const CTzFLE* e = files ? files->FindByName(name, pos) : nullptr) {
        fileId = e->m_nFID;
        TzMessageBox(Fmt("File %s was Found in FLE", e->m_strName.c_str()), MB_OK, "Locate File Name");
    } else {
        TzMessageBox(Fmt("File %s was NOT Found in FLE", name.c_str()), MB_OK, "Locate File Name");
    }
}

void ListFilesMissing(CTzLabReportSink& sink, CTzF& files, int idWidth, bool pause,
                      const std::function<void()>& showPage) {
    const std::string header = "FID" + std::string(size_t(std::max(idWidth - 2, 1)), ' ') + "Len F DID Contents";
    const std::string dashes = std::string(size_t(std::max(idWidth, 3)), '-') + " --- - --- " + std::string(42, '-');
    sink.BeginReport();
    sink.WriteLine(header);
    sink.WriteLine(dashes);
    constexpr int kPage = CTzLabPagedListing::kPageEntries;
    int onPage = 0;
    for (int i = 0; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        if (!e || e->m_cFlag != '2') continue;
        sink.WriteLine(Fmt("%*d %3d %c %3d %s", idWidth, int(e->m_nFID), int(e->m_strName.size()), '2', int(e->m_nDID),
                           e->m_strName.c_str()));
        if (!pause || ++onPage != kPage || (i + 1) % kPage != 0) continue;
        sink.WriteLine(dashes);
        showPage();
        if (!AskNextPage("Display FL1")) break;
        sink.BeginReport();
        sink.WriteLine(header);
        sink.WriteLine(dashes);
        onPage = 0;
    }
    sink.WriteLine(dashes);
    sink.WriteLine(header);
    sink.WriteLine("");
}

}  // namespace tz::lab
