// The node index texts and the gathering of each directory's nodes; no view
// or application is needed, so a bench links them alone.
#include "TzLabNodeIndex.h"

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/File.h"
#include "tz/platform/WorkPool.h"

#include <algorithm>

namespace {
const char* const kSeparator = ";===========================";
}  // namespace

TzNodeIndexSource::TzNodeIndexSource(CTzF& files, CTzL& links) {
    struct FileOf {
        int dirId;
        std::string name;
    };
    std::unordered_map<int, FileOf> byId;  // the first entry of each id, as FindById gives it
    // One walk in list order (a none position starts at the first entry).
    CTzF::Position at{};
    for (int n = files.GetCount(); n > 0; --n)
        if (const CTzFLE* f = files.GetNext(at)) byId.try_emplace(f->m_nFID, FileOf{f->m_nDID, f->m_strName});
    CTzL::Position pos{};
    if (!links.GetPositionAt(0, pos)) return;
    while (const CTzLLE* e = links.GetNext(pos)) {
        if (e->m_nFID == 0) continue;
        const auto f = byId.find(e->m_nFID);
        if (f == byId.end()) continue;
        m_byDir[f->second.dirId].push_back({e->m_strName, f->second.name});
    }
}

const std::vector<TzIndexedNode>& TzNodeIndexSource::NodesOf(int dirId) const {
    static const std::vector<TzIndexedNode> kNone;
    const auto it = m_byDir.find(dirId);
    return it == m_byDir.end() ? kNone : it->second;
}

std::string TzSubjectOfDir(const std::string& dir) {
    std::string path = dir;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

std::string TzNodeIndexText(const std::string& subject, const std::string& date, const std::string& copyright,
                            const std::string& copyDate, const std::vector<TzIndexedNode>& nodes) {
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    line(";start(" + subject + ")");
    line(";start(Item Index;;" + subject + ")");
    line(";title() Hypertext system index " + date);
    line(";bdate:" + date);
    line(";box() trow=1 lcol=1");
    line(" -^all Items;;" + subject + "^");
    line(";end(Item Index;;" + subject + ")");
    line(";end(" + subject + ")");
    line(kSeparator);
    line(";start(all Items;;" + subject + ")");
    line(";title() composite Item index " + date);
    line(";bdate:" + date);
    line(";box() trow=1 lcol=1");
    for (const TzIndexedNode& n : nodes) line(" -^" + n.node + "^");
    line("");
    line(std::string(14, ' ') + "^Notice^ This material is not to be copied.");
    line("");
    line(copyright + ", " + copyDate);
    line(";end(all Items;;" + subject + ")");
    line(kSeparator);
    for (const TzIndexedNode& n : nodes) {
        line(";start(" + n.node + ")");
        line(";file() " + n.file);
        line(";end(" + n.node + ")");
        line(kSeparator);
    }
    return out;
}

void TzSaveNodeIndexes(std::vector<TzNodeIndexJob>& jobs, const TzNodeIndexSource& source, const std::string& date,
                       const std::string& copyright, const std::string& copyDate) {
    // One part per subject on the shared pool; a failure of one is raised
    // here once every other has ended.
    tz::TzWorkPool::Shared().Split(jobs.size(), [&](size_t i) {
        TzNodeIndexJob& job = jobs[i];
        const std::string text = TzNodeIndexText(job.subject, date, copyright, copyDate, source.NodesOf(job.dirId));
        job.saved = tz::SaveFileAtomic(job.dir + job.subject + ".LDX", text);
    });
}
