// The index workers: BuildAllIndex writes the index topic and every subject
// index topic, BuildSubjectIndex the subject index topic of one subject.
#include <memory>
#include <vector>

#include "TzIndexBuild.h"
#include "TzTablesWorkers.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzTableSupport.h"

using tztable::Format;

namespace {

constexpr const char* kIndexCaption = "Build TzB Index";
constexpr const char* kIndexCopyright = "(c)Copyright yyyy TzB Owner, Owner City, State";
constexpr const char* kSubjectCopyright = "(c)Copyright TzB Owner, Owner City, State";

std::unique_ptr<CTzSDoc> QuietDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode8(false);
    doc->SetMode(0, SDOC_MODE_QUIET);
    return doc;
}

// The file table's entries of each directory, in table order, taken once
// under the table's lock.
class FilesByDirectory {
public:
    explicit FilesByDirectory(CTzF* files) {
        if (!files) return;
        files->TzLock();
        for (int i = 0; i < files->GetCount(); ++i) {
            const CTzFLE* e = files->GetFileAt(i);
            if (!e) continue;
            if (e->m_nDID >= m_byDir.size()) m_byDir.resize(e->m_nDID + 1u);
            m_byDir[e->m_nDID].push_back({e->m_strName, e->m_nFID});
        }
        files->TzUnLock();
    }
    struct File {
        std::string name;
        uint16_t id = 0;
    };
    const std::vector<File>& Of(int dir) const {
        static const std::vector<File> none;
        return dir >= 0 && static_cast<size_t>(dir) < m_byDir.size() ? m_byDir[dir] : none;
    }

private:
    std::vector<std::vector<File>> m_byDir;
};

// Writes the subject index topic of directory `dir`; `work` may be null.
bool BuildIDXFile(CTzApp& app, CTzD& paths, CTzSDoc& doc, const FilesByDirectory& files, int dir, TzWork* work) {
    const std::string* folder = paths.GetDirAt(dir);
    if (!folder) return false;
    const std::string directory = *folder;
    CTzPath path;
    path.SetTzBPath(directory);
    const std::string subject = path.m_subject;
    if (subject.empty()) return false;
    const std::string name = subject + ".IDX";
    if (work) work->Status(Format("Build Index for %s", subject.c_str()));
    std::vector<TzIndexedTopic> topics;
    // Each topic is opened once, where the file table places it, for the
    // caption of its first node.
    const std::string first;
    for (const FilesByDirectory::File& file : files.Of(dir)) {
        TzIndexedTopic topic{file.name, {}};
        TzTopicLocation where;
        where.dirId = static_cast<uint16_t>(dir);
        where.fileId = file.id;
        where.fullPath = directory + file.name;
        if (doc.OpenLocatedTopic(where) && doc.FindNode(&first) && doc.GetCNode())
            doc.GetCNode()->GetCaption(topic.caption);
        topics.push_back(std::move(topic));
    }
    const std::string copyright = app.GetProfileString("TzBase", "Copyright", kSubjectCopyright);
    if (!TzWriteGeneratedTopic(directory, name, TzComposeSubjectIndex(copyright, app.GetDateText(), topics))) {
        TzLog(Format("LNS127 Unable to open %s", (directory + name).c_str()), 4);
        return false;
    }
    TzLog(Format("LNS127 %s%s replaced.", subject.c_str(), ".IDX"), 4);
    return true;
}

bool BuildIDXFiles(CTzApp& app, CTzD& paths, CTzSDoc& doc, TzWork& work) {
    TzLog("LNS126 Start BuildIDXFiles.", 4);
    const FilesByDirectory files(app.GetFileTable());
    bool all = true;
    const int count = paths.GetSubjectCount();
    for (int k = 1; k <= count; ++k) all = BuildIDXFile(app, paths, doc, files, k, &work) && all;
    TzLog("LNS126 BuildIDXFiles is complete.", 4);
    return all;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') return folder + "\\" + name;
    return folder + name;
}

// The administration object's group and subject records, with their
// descriptions; none without the object. Its lists (FillGroupList,
// FillSubjectList) give the ids alone, so the records are read from the
// tables those lists are gathered from, in the same order: the knowledge
// base's user table "TzBUsr.utf" and subject table "TzBSub.acf", then, when
// there is no user or the user belongs to a system, the system's. A table
// that cannot be read adds nothing.
TzDescriptions Descriptions(CTzApp& app) {
    TzDescriptions d;
    if (!app.GetSysAdmin()) return d;
    CTzUser* user = app.GetUser();
    const bool system = !user || user->IsSystemMember();
    const auto take = [&d](const std::string& file, bool groups) {
        CTzDBFile table;
        if (!table.LoadTzStr(file, false)) return;
        if (groups)
            d.TakeGroups(table);
        else
            d.TakeSubjects(table);
    };
    take(InFolder(app.GetTzBaseDir(), "TzBUsr.utf"), true);
    if (system) take(InFolder(app.GetUserBaseDir(), "TzBUsr.utf"), true);
    take(InFolder(app.GetTzBaseDir(), "TzBSub.acf"), false);
    if (system) take(InFolder(app.GetUserBaseDir(), app.GetTzBaseID() + "\\TzBSub.acf"), false);
    return d;
}

TzIndexSource IndexSource(CTzApp& app, CTzD& paths) {
    TzIndexSource s;
    s.base = app.GetTzBaseID();
    s.copyright = app.GetProfileString("TzBase", "Copyright", kIndexCopyright);
    s.date = app.GetDateText();
    app.GetDateTimeText(s.dateTime);
    paths.TzLock();
    for (int n = 1;; ++n) {
        const std::string* group = paths.GetGroupAt(n);
        if (!group || group->empty()) break;
        s.groups.push_back(*group);
    }
    for (int n = 1;; ++n) {
        const CTzSLE* e = paths.GetSubjectAt(n);
        if (!e) break;
        s.subjects.push_back({e->m_strSubject, e->m_strGroup, e->m_nSID, e->m_nShareLevel});
    }
    s.subjectCount = paths.GetSubjectCount();
    s.groupCount = paths.GetGroupCount();
    paths.TzUnLock();
    s.descriptions = Descriptions(app);
    return s;
}

// The writing phase of BuildAllIndex, under the state record's lock.
// `complete` is false when a subject index topic was not written.
int WriteIndex(CTzApp& app, CTzD& paths, CTzSDoc& doc, TzWork& work, const std::string& folder,
               const std::string& name, const std::string& firstPage, bool& complete) {
    work.Show();
    work.Status("Subjects in Groups");
    const std::string base = app.GetTzBaseID();
    const std::string text = TzComposeIndexTopic(IndexSource(app, paths), [&work](const std::string& s) { work.Status(s); });
    if (!TzWriteGeneratedTopic(folder, name, text)) {
        const std::string failed = Format("LJS125 Unable to open %s", (folder + name).c_str());
        TzLog(failed, 10);
        if (app.GetMainFrame()) TzMessageBox(failed, MB_OK, "Build TzB Index File");
        return -1;
    }
    TzLog(Format("LJS125 TzB Index File %s created", name.c_str()), 3);
    // A subject index that was not written is an error the user sees; the
    // index is not complete, and the next table build writes it again.
    if (!BuildIDXFiles(app, paths, doc, work)) {
        const std::string failed = "LNS126 BuildIDXFiles did not complete.";
        TzLog(failed, 2);
        work.Status(failed);
        if (app.GetMainFrame()) TzMessageBox(failed, MB_OK, kIndexCaption);
        complete = false;
    }
    if (doc.ChangeFileNode(firstPage, "")) {
        if (const std::string* node = doc.GetNodeName()) doc.ChangeIndxf(*node, name + " " + base);
    }
    return 0;
}

}  // namespace

int BuildAllIndex(TzWork& work) {
    CTzApp* app = TzGetApp();
    auto* state = app ? dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")) : nullptr;
    if (!state) return -1;
    work.Caption("TzB Index Build Progress");
    CTzD* paths = app->GetPathTable();
    if (!app->GetMainFrame() || !paths) return -1;
    const std::string firstPage = app->GetFirstPagePath();
    auto doc = QuietDocument();
    if (firstPage.empty() || !doc->ChangeFile(firstPage, "")) return -1;
    const std::string folder = doc->GetDirectory();
    const std::string name = app->GetTzBaseID() + ".KI1";

    const bool interactive = (work.Block().Options() & TZ_WORK_INTERACTIVE) != 0;
    TzLog("LJS125 Build Index is Starting.", 3);
    if (interactive && work.Ask("LJS125 Build Index is Starting.", MB_OKCANCEL, kIndexCaption) != IDOK) return -4;

    state->TzLock();
    TzSignalBuildLocked();
    bool complete = true;
    const int result = WriteIndex(*app, *paths, *doc, work, folder, name, firstPage, complete);
    if (result == 0 && complete) {
        state->SetFlags(TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED, 0);
        TzLog("LJS124 Build TzB Index is complete.", 4);
        if (interactive) work.Ask("LJS124 Build TzB Index is complete.", MB_OK, kIndexCaption);
    }
    state->TzUnLock();
    return result;
}

int BuildSubjectIndex(TzWork& work) {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string subject = work.Block().Text();
    const CTzSLE* entry = paths && !subject.empty() ? paths->FindSubject(subject) : nullptr;
    const bool window = app && app->GetMainFrame();
    int result = -1;
    if (entry) {
        const uint16_t sid = entry->m_nSID;
        if (window && work.Ask("LNS128 Build Subject Index is Starting.", MB_OKCANCEL, kIndexCaption) != IDOK) return -4;
        auto doc = QuietDocument();
        const FilesByDirectory files(app->GetFileTable());
        result = BuildIDXFile(*app, *paths, *doc, files, sid, nullptr) ? 0 : -1;
    }
    const std::string done = Format("LNS129 Build Subject Index is complete [nRC = %d].", result);
    TzLog(done, 4);
    if (window) work.Ask(done, MB_OK, "BuildIDXFiles");
    return result;
}
