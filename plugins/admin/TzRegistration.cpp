#include "TzRegistration.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "TzAdminIds.h"
#include "TzSAdminObj.h"
#include "TzSAdminPS.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace fs = std::filesystem;

namespace {

std::string Param(const CTzNetMsg& request, std::size_t n) {
    return n < request.m_List1.size() ? request.m_List1[n] : std::string();
}

// Empty, or plain folder names joined by backslashes.
bool IsPrefix(const std::string& prefix) {
    if (prefix.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const auto end = prefix.find('\\', start);
        if (!tz::IsPlainName(prefix.substr(start, end - start))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string Compose(std::string drive, const std::string& base, const std::string& group,
                    const std::string& subject, std::string prefix) {
    if (!tz::IsDrivePart(drive) || !TzIsAdminId(base) || !TzIsAdminId(group) || !TzIsAdminId(subject) ||
        !IsPrefix(prefix))
        return {};
    CTzPath path;
    path.m_drive = std::move(drive);
    path.m_base = base;
    path.m_group = group;
    path.m_subject = subject;
    path.m_prefix = std::move(prefix);
    if (!path.IsComplete()) return {};
    path.BuildTzBPath();
    return path.GetPath();
}

void MarkPathTableInvalid(CTzApp* app) {
    if (CTzD* paths = app->GetPathTable()) paths->SetPathTableValid(false);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Field(CTzString& text, int n) {
    const std::string* f = text.GetField(n);
    return f ? *f : std::string();
}


// The group folder of the access file when it names the user, else empty.
std::string UserGroupEntry(CTzSAdminPS& sheet, const std::string& groupId, const std::string& drive,
                           const std::string& userName) {
    CTzString& access = *sheet.GetGACTable();
    const int lines = access.CountLines();
    for (int n = 1; n <= lines; ++n) {
        access.GetLineText(n);
        if (Field(access, 1) != "0") continue;
        const std::string kind = Field(access, 6);
        if (tz::EqualNoCase(kind, "User")) {
            if (strcasecmp(Field(access, 8).c_str(), userName.c_str()) != 0) continue;
            const std::string entry = Compose(drive, sheet.m_strTzBaseID, groupId, groupId, {});
            if (!entry.empty()) return entry;
        } else if (tz::EqualNoCase(kind, "Group")) {
            if (Field(access, 7) != groupId) return {};
        }
    }
    return {};
}

}  // namespace

std::string TzPathRequestEntry(const CTzNetMsg& request, std::size_t need, bool portable) {
    if (request.m_List1.size() < need) return {};
    std::string drive = Param(request, 0);
    std::string prefix = Param(request, 4);
    if (portable) {
        drive = "D:";
        prefix = "Prefix";
    }
    return Compose(drive, Param(request, 1), Param(request, 2), Param(request, 3), prefix);
}

int TzAddPathEntry(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request) {
    if (!request || !admin || !app || request->m_List1.size() < 4) return -28;
    const int mode = static_cast<int>(request->m_nType);
    admin->m_nMode = mode;
    const std::string entry = TzPathRequestEntry(*request, 4, app->IsU3Device());
    if (entry.empty()) return -28;
    CTzSAdminPS sheet("AddPath", app, admin);
    sheet.m_nMode = mode;
    if (!sheet.LoadPathTable()) return -28;
    if (!sheet.ChangePathEntry(entry, true)) return -28;
    if (!sheet.SavePathTable()) return -28;
    MarkPathTableInvalid(app);
    app->LogMsg("LBS128 Entry added to PathTable", 3);
    return 28;
}

int TzRemovePathEntry(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request) {
    auto fail = [app](const char* reason) {
        if (app) app->LogMsg(std::string("LBX129 TzBRemPath exception '") + reason + "'", 3);
        return -29;
    };
    if (!request) return fail("No Request");
    if (!admin || !app) return fail("Logic error");
    if (request->m_List1.size() < 5) return fail("No Path");
    admin->m_nMode = static_cast<int>(request->m_nType);
    const std::string entry = TzPathRequestEntry(*request, 5, app->IsU3Device());
    if (entry.empty()) return fail("No Path");
    CTzSAdminPS sheet("RemPath", app, admin);
    if (!sheet.LoadPathTable()) return fail("Unable to load PathTable");
    if (!sheet.ChangePathEntry(entry, false)) return fail("Unable to modify PathTable");
    if (!sheet.SavePathTable()) return fail("Unable to save PathTable");
    MarkPathTableInvalid(app);
    app->LogMsg("LBS129 Entry removed from PathTable", 3);
    return 29;
}

int TzAddGroupOrSubject(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request, bool group) {
    const int number = group ? 33 : 34;
    if (!request || request->m_List1.size() < 4) return -number;
    const std::string groupId = Param(*request, 2);
    const std::string subject = Param(*request, 3);
    if (app) {
        if (group) app->LogMsg("LGS016 Create new Group = '" + groupId + "'.", 3);
        app->LogMsg("LGS016 Create new Subject = '" + subject + "' in Group '" + groupId + "'.", 3);
    }
    if (TzPathRequestEntry(*request, 4, false).empty()) return -number;
    if (!admin) return -number;
    admin->m_nMode = static_cast<int>(request->m_nType);
    TzAddPathEntry(app, admin, request);  // an entry already there is no failure here
    return number;
}

bool TzIsManualGroupList(const std::string& bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.size() < 8 || strncasecmp(line.c_str(), ";modify(", 8) != 0) continue;
        const auto equal = line.find('=');
        if (equal == std::string::npos) continue;
        const auto close = line.find(')', equal);
        const std::string value = Trim(line.substr(equal + 1, close == std::string::npos ? std::string::npos
                                                                                         : close - equal - 1));
        if (tz::EqualNoCase(value, "manual")) return true;
    }
    return false;
}

int TzBuildGroupList(CTzApp* app, CTzSAdminObj* admin) {
    if (!admin) return 27;
    admin->m_nMode = ADM_MODE_GROUP;
    CTzSAdminPS sheet("System Administration", app, admin);
    if (!sheet.LoadUserTable()) return -27;
    const std::string file = app->GetTzBaseDir() + "Grp.pth";
    CTzString old('\\');
    CTzDBFile reader;
    if (reader.LoadTzStrInto(file, &old, false)) {
        std::string bytes;
        const int lines = old.CountLines();
        for (int n = 1; n <= lines; ++n)
            if (const std::string* line = old.GetLine(n)) bytes += *line + "\n";
        if (TzIsManualGroupList(bytes)) return 27;
    }
    CTzUser* user = app->GetUser();
    const std::string userName = user ? user->GetUserName() : std::string();
    CTzString out('\\');
    CTzString& users = *sheet.GetUserTable();
    const int records = users.CountLines();
    for (int n = 1; n <= records; ++n) {
        users.GetLineText(n);
        if (Field(users, 1) != "0" || !tz::EqualNoCase(Field(users, 6), "Group")) continue;
        const std::string groupId = Field(users, 7);
        const std::string drive = Field(users, 10);
        if (!sheet.LoadGACFile(groupId)) continue;
        const std::string entry = UserGroupEntry(sheet, groupId, drive, userName);
        if (!entry.empty()) out.AppendLine(entry);
    }
    if (out.CountLines() == 0) return 27;
    out.InsertLine(";modify(update = auto)", 1);
    CTzDBFile writer;
    if (!writer.SaveTzStrFrom(file, &out)) TzMessageBox("LBS101 Unable to Save User GroupID List.", MB_OK | MB_ICONINFORMATION);
    return 27;
}

namespace {

// Rebuilds the tables without asking and waits for the build's end (its
// worker holds the state record's lock from the export's return until the
// new tables are saved); then the lists the new topic changed are saved
// too, so that nothing is left for the start's tables check to ask about.
// False when the build did not run.
bool RebuildTables(CTzApp* app) {
    auto* state = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr"));
    if (!state || app->CallDll("TzBDLL03", "BuildKBTables", nullptr) <= 0) return false;
    if (state->TzLock() != 0) return false;
    state->TzUnLock();
    state->SaveTzBTables();
    return true;
}

// Where a new user's topic is linked in and out: the first page of this
// start (the parameters' home page), its first node and that node's title.
struct FirstPage {
    std::string file, name, node, title;  // path, file name, first node, its title
};

// The steps of AddUserSelf after the topic was found missing; each returns
// false at the first failure, with `Failure()` telling which step it was.
//
// The user's topic gets the user's id as its file and first node and a node
// named after the user. The base's first page links to the user's node, and
// the user's node links back to the base's first page, so that the user's
// own first page reaches every topic that the base's first page reaches (a
// table build from either keeps the whole base).
class UserSelf {
public:
    UserSelf(CTzApp* app, CTzSDoc& doc, std::string id, std::string name)
        : m_app(app), m_doc(doc), m_id(std::move(id)), m_name(std::move(name)) {}

    const std::string& Failure() const { return m_failure; }

    // Registers the user's group and subject folder and reloads the
    // program's path table, so that the topic can be made in it at once.
    bool RegisterFolder() {
        CTzD* paths = m_app->GetPathTable();
        if (!paths) return Fail("the program has no path table");
        m_request.m_nType = 1;
        m_request.m_strText = "Path";
        std::string drive;
        if (!m_app->GetParmValue("AppDrive", drive) || drive.empty()) drive = "C:";
        CTzPath prefix;
        prefix.SetPrefix(m_app->GetProfileString("TzBase", "TzBFolder", ""));
        m_request.m_List1 = {m_app->GetProfileString("Configuration", "DefaultDrive", drive), m_app->GetTzBaseID(),
                             m_id, m_id, prefix.m_prefix};
        CTzPath known;
        m_newFolder = paths->FindDirOfPath(&known, m_id) != 1;
        if (m_app->CallDll("TzBDLL02", "TzBAddGroup", &m_request) < 0) return Fail("the group folder was not added");
        return paths->LoadPathTable() != 0 || Fail("the path table did not load");
    }

    // The first page of this start, looked at before anything is made.
    bool FindFirstPage() {
        if (!m_app->GetParmValue("HomePage", m_first.file) || m_first.file.empty())
            return Fail("this start has no first page");
        if (!m_doc.ChangeFileNode(m_first.file, {})) return Fail("the first page " + m_first.file + " did not open");
        m_first.name = m_doc.GetFileName();
        const std::string* node = m_doc.GetNodeName();
        if (!node) return Fail("the first page " + m_first.file + " has no node");
        m_first.node = *node;
        if (CTzNode* current = m_doc.GetCNode()) m_first.title = current->GetTitle();
        m_first.title = tz::Trimmed(m_first.title, " \t");
        // The title names the way back; one that is no plain node name (or
        // is the user's own) gives way to the node's name.
        if (!IsPlainName(m_first.title) || tz::EqualNoCase(m_first.title, m_name) ||
            tz::EqualNoCase(m_first.title, m_id))
            m_first.title = m_first.node;
        return true;
    }

    // The topic with its first node (the id) leading to the user's node, and
    // the user's node leading back to the first page when there is one.
    bool CreateTopic(bool linkBack) {
        if (!m_doc.NewDocument(m_id, m_id)) return Fail("the topic " + m_id + ".top was not created");
        m_file = m_doc.GetFileName();
        if (!m_doc.LockThisFile()) return Fail("the new topic could not be locked");
        if (!ReplaceCurrent(Line(m_name))) return Fail("the topic's first node was not written");
        if (!m_doc.LockThisFile() || !m_doc.InsertNode(m_name)) return Fail("the user's node was not added");
        if (!ReplaceCurrent(Line(linkBack ? m_first.title : m_name))) return Fail("the user's node was not written");
        if (linkBack && !m_doc.AddPointer(m_first.title, m_first.name, m_first.node, 1))
            return Fail("the way back to the first page was not added");
        return true;
    }

    bool AddToFirstPage() {
        if (!m_doc.ChangeFileNode(m_first.file, m_first.node))
            return Fail("the first page " + m_first.file + " did not open");
        // The line goes to the end of the node's text (its statement lines
        // stay as they are); the append locks and saves the file.
        if (!m_doc.AppendToNode(m_first.node, "\r\n" + Line(m_name)))
            return Fail("the first page's node was not written");
        return m_doc.AddPointer(m_name, m_file, m_name, 1) || Fail("the pointer to the new topic was not added");
    }

    // After a failure: a folder this run registered that holds no file
    // leaves the path table, and its empty folders leave the disk.
    void Undo() {
        CTzD* paths = m_app->GetPathTable();
        CTzPath where;
        if (!m_newFolder || !paths || paths->FindDirOfPath(&where, m_id) != 1) return;
        std::string native = tz::NativePath(where.m_directory);
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        std::error_code ec;
        if (fs::is_directory(native, ec) && !fs::is_empty(native, ec)) return;  // it holds a topic now
        m_app->CallDll("TzBDLL02", "TzBRemPath", &m_request);
        paths->LoadPathTable();
        // The subject folder, its content folder ("HTX") and the group
        // folder, each only while empty.
        fs::path folder = native;
        for (int level = 0; level < 3; ++level, folder = folder.parent_path())
            if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec) || !fs::remove(folder, ec)) break;
    }

private:
    static std::string Line(const std::string& target) { return " -^" + target + "^\r\n"; }
    // Letters, digits, blanks, '-', '_' and '.', up to 40: a name that
    // reads the same as a link and as a node's start line.
    static bool IsPlainName(const std::string& text) {
        if (text.empty() || text.size() > 40) return false;
        return std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return std::isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '.';
        });
    }
    bool Fail(const std::string& why) {
        m_failure = why;
        return false;
    }

    // The current node's text becomes `text`; the file is saved and its
    // lock given back.
    bool ReplaceCurrent(const std::string& text) {
        const std::string* node = m_doc.GetNodeName();
        CTzNode* header = m_doc.GetCNode();
        std::string headerText;
        if (!node || !header || !header->GetNodeText(header->GetNodeName(), headerText)) return false;
        const std::string name = *node;
        return m_doc.ReplaceNode(name, text) && m_doc.SaveFile(true);
    }

    CTzApp* m_app;
    CTzSDoc& m_doc;
    std::string m_id, m_name, m_file, m_failure;
    FirstPage m_first;
    CTzNetMsg m_request;
    bool m_newFolder = false;
};

// A step of AddUserSelf that failed: logged with its reason and told.
void TellFailure(CTzApp* app, const std::string& id, const std::string& why) {
    const std::string text = "LBS137 The home topic of user '" + id + "' was not made: " + why + ".";
    app->LogMsg(text, 2);
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

int TzAddUserSelf(CTzApp* app, CTzNetMsg* request) {
    if (!request || !app || request->m_List1.size() < 2) return -3;
    CTzCList* components = app->GetCList();
    if (!components) return -3;
    std::unique_ptr<CTzSDoc> doc(components->CreateSDoc());
    if (!doc || !doc->GetCNode()) return -3;
    const std::string id = request->m_List1[0];
    const std::string name = request->m_List1[1];
    // The id names folders and the name goes into topic lines.
    if (!TzIsAdminId(id) || !TzIsFieldValue(name)) return -3;
    // The personal topic is the group's entry topic of the user's own group,
    // so its file name is the id with the entry extension.
    if (doc->ChangeFile(id + ".top", name)) return 3;
    // Type 8 makes the topic alone; otherwise it is linked with the first
    // page, which must be there before anything is made.
    const bool linked = request->m_nType != 8;
    UserSelf steps(app, *doc, id, name);
    if ((linked && !steps.FindFirstPage()) || !steps.RegisterFolder() || !steps.CreateTopic(linked)) {
        steps.Undo();
        TellFailure(app, id, steps.Failure());
        return -3;
    }
    const bool added = !linked || steps.AddToFirstPage();
    // The new topic and its links go into the tables before the program
    // opens the user's first page; the topics are let go first.
    doc.reset();
    if (!added) TellFailure(app, id, steps.Failure());
    if (!RebuildTables(app)) {
        const std::string text = "LBS138 The tables were not rebuilt after the home topic of user '" + id +
                                 "' was made: run Build TzB Tables.";
        app->LogMsg(text, 2);
        TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return added ? 3 : -3;
}
