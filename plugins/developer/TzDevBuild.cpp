// The developer view's builders: the file and node index topics of a
// subject directory, the monthly note topics and their "NOTESDIR" links, the
// word-list and word-file topics, and the reset and clean of the word lists.
// Every generated topic is written in one atomic write; "NotesDir.htx" is
// unlocked on every path that locked it.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "TzDev.h"
#include "TzLabDisplayKit.h"
#include "TzIndexBuild.h"
#include "TzLabDlgs.h"
#include "TzNoteBuild.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzWords.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDate.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/core/TzOwner.h"
#include "tz/platform/Text.h"

using tz::lab::Fmt;

namespace {
const char* const kSeparator = ";===========================";
const char* const kNotice = "^Notice^ This material is not to be copied.";
const std::string kWordRule(76, '-');
const char* const kNotesDir = "NotesDir.htx";
const char* const kNotesDirNode = "NOTESDIR";
constexpr uint32_t kAuxWordsState = 0x100000;  // system state: the auxiliary word list is chosen

CTzApp* App() { return TzGetApp(); }

void Line(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

// The copyright of generated topics: the profile's, else "(c) Copyright"
// and the owner from the profile.
std::string Copyright() {
    CTzApp* app = App();
    if (!app) return "(c) Copyright TzB Owner";
    const std::string owner = app->GetProfileString(kTzOwnerSection, "OwnerName", "TzB Owner");
    return app->GetProfileString("TzBase", "Copyright", "(c) Copyright " + owner);
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y", &local);
    return buffer;
}

// The year characters 6 and 7 of a name the dialog gave: false when the
// name is too short, they would not make a plain file name, or they give no
// year 0..99.
bool YearOf(const std::string& name, std::string& yy, int& year) {
    if (name.size() < 7) return false;
    yy = name.substr(5, 2);
    if (!tz::IsPlainName("Notes" + yy + "A.htx")) return false;
    const long n = std::strtol(yy.c_str(), nullptr, 10);
    if (n < 0 || n > 99) return false;
    year = 2000 + static_cast<int>(n);
    return true;
}

// "NotesDir.htx" in a topic document of its own, locked for update; the
// lock is given back when the document goes.
class NotesDirectory {
public:
    bool Open() {
        m_doc = std::make_unique<CTzSDoc>();
        m_doc->SetMode8(false);
        return m_doc->ChangeFile(kNotesDir, "") && m_doc->LockThisFile();
    }
    ~NotesDirectory() {
        if (m_doc && m_doc->IsFileLocked()) m_doc->UnLockThisFile();
    }
    CTzSDoc& Doc() { return *m_doc; }
    std::string Folder() const { return m_doc->GetDirectory(); }

private:
    std::unique_ptr<CTzSDoc> m_doc;
};

// Appends to the "NOTESDIR" node the month-link lines it does not hold yet
// and saves the topic when a line was added.
void ExtendNotesDirectory(CTzSDoc& doc, const std::string& yy) {
    const std::string node = kNotesDirNode;
    std::string text;
    if (!doc.FindNode(&node) || !doc.GetCNode() || !doc.GetCNode()->GetNodeText(node, text)) return;
    bool added = false;
    for (int half = 0; half < 2; ++half) {
        std::string line(14, ' ');
        for (int m = 1 + half * 6; m <= 6 + half * 6; ++m) line += Fmt("^%.2d/%s^ ", m, yy.c_str());
        line += "\r\n";
        if (text.find(line) != std::string::npos) continue;
        text += line;
        added = true;
    }
    if (added && doc.ReplaceNode(kNotesDirNode, text)) doc.SaveFile(false);
}

bool FileExists(const std::string& folder, const std::string& name) { return !TzFindFileNoCase(folder, name).empty(); }

// The word list the word commands work on, or none.
CTzWords* ChosenWords() {
    CTzApp* app = App();
    if (!app || !app->GetParm()) return nullptr;
    const char* name = app->TestSystemState(kAuxWordsState) ? "TzAuxWords" : "TzWords";
    return dynamic_cast<CTzWords*>(app->GetComponent(name));
}

// The "File Name" dialog on a proposed name; false on Cancel.
bool AskFileName(CWnd* parent, const std::string& proposed, std::string& name) {
    CTzFNameDlg dlg(parent ? parent->GetWidget() : nullptr);
    dlg.m_strFileName = proposed;
    if (dlg.DoModal() != IDOK) return false;
    name = dlg.m_strFileName;
    return true;
}
}  // namespace

// ---- index topics ----

std::string CTzDev::ReadTitleAhead(const std::string& path) {
    std::string title;
    bool done = false;
    TzForEachLine(path, [&](std::string_view line) {
        if (done) return;
        const std::string low = tz::Lowered(line);
        if (low.find(";end(") != std::string::npos) {
            done = true;
        } else if (low.find(";title()") != std::string::npos) {
            title = line.size() > 9 ? std::string(line.substr(9)) : std::string();
            done = true;
        }
    });
    const size_t cut = title.find_first_of("\r\n");
    if (cut != std::string::npos) title.erase(cut);
    if (title.size() > 60) title.erase(60);
    return title;
}

void CTzDev::BuildIndexTopic(bool nodes) {
    const char* tag = nodes ? "VAS167" : "VAS146";
    Log(nodes ? "VAS167 Start CTzDev Build LDXn." : "VAS146 Start CTzDev Build IDX File.", 4);
    CTzApp* app = App();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!paths || !files || (nodes && !links)) return;
    if (paths->GetSubjectCount() == 0) {
        TzMessageBox("Directory List is empty.", MB_OK, "Build LDX");
        return;
    }
    CTzSubDlg dlg(nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nDirNumber);
    dlg.m_nUpper = static_cast<uint32_t>(paths->GetSubjectCount());
    if (dlg.DoModal() != IDOK) return;
    const int k = static_cast<int>(dlg.m_nValue);
    m_nDirNumber = k;
    const std::string* dirText = paths->GetDirAt(k);
    const std::string dir = dirText ? *dirText : std::string();
    const size_t last = dir.size() >= 2 ? dir.rfind('\\', dir.size() - 2) : std::string::npos;
    if (dir.empty() || dir.back() != '\\' || last == std::string::npos) return;
    const std::string q = dir.substr(last + 1, dir.size() - last - 2);
    const std::string extension = nodes ? ".LDX" : ".IDX";
    const std::string w = nodes ? "Item Index;;" : "File Index;;";
    const std::string a = nodes ? "all Items;;" : "all files;;";
    const std::string c = nodes ? " composite Item index " : " composite File index ";
    const std::string copyDate = app->GetProfileString("TzBase", "CopyDate", nodes ? "1997" : "2000");
    const std::string today = Today();
    m_strNow = today;

    struct Item {
        std::string name, file, title;
    };
    std::vector<Item> items;
    if (nodes) {
        CTzL::Position pos{};
        links->GetPositionAt(0, pos);
        while (const CTzLLE* e = links->GetNext(pos)) {
            if (e->m_nFID == 0) continue;
            const CTzFLE* file = files->FindById(e->m_nFID);
            if (file && file->m_nDID == k) items.push_back({e->m_strName, file->m_strName, {}});
        }
    } else {
        std::vector<std::string> names;
        for (int i = 0; i < files->GetCount(); ++i)
            if (const CTzFLE* e = files->GetFileAt(i); e && e->m_nDID == k) names.push_back(e->m_strName);
        for (const std::string& name : names) {
            const std::string stem = name.substr(0, name.find('.'));
            if (!NameBefore(stem, q) && !NameBefore(q, stem)) continue;  // the subject's own topic
            Item item{stem.substr(0, 13), name, {}};
            if (OpenTopicFile(name)) item.title = ReadTitleAhead(tz::NativePath(TopicPath()));
            items.push_back(item);
        }
    }

    std::string t;
    {
        CWaitCursor wait;
        Line(t, ";start(" + q + ")");
        Line(t, ";start(" + w + q + ")");
        Line(t, ";title() Hypertext system index " + today);
        Line(t, ";bdate:" + today);
        Line(t, ";box() trow=1 lcol=1");
        Line(t, " -^" + a + q + "^");
        Line(t, ";end(" + w + q + ")");
        Line(t, ";end(" + q + ")");
        Line(t, kSeparator);
        Line(t, ";start(" + a + q + ")");
        Line(t, ";title()" + c + today);
        Line(t, ";bdate:" + today);
        Line(t, ";box() trow=1 lcol=1");
        for (const Item& item : items) {
            std::string link = " -^" + item.name + "^";
            if (!item.title.empty()) {
                link.resize(14, ' ');
                link += item.title;
            }
            Line(t, link);
        }
        Line(t, "");
        Line(t, std::string(14, ' ') + kNotice);
        Line(t, "");
        Line(t, Copyright() + ", " + copyDate);
        Line(t, ";end(" + a + q + ")");
        Line(t, kSeparator);
        for (const Item& item : items) {
            Line(t, ";start(" + item.name + ")");
            Line(t, ";file() " + item.file);
            Line(t, ";end(" + item.name + ")");
            Line(t, kSeparator);
        }
        if (!TzWriteGeneratedTopic(dir, q + extension, t)) {
            const std::string text = Fmt(nodes ? "VAE167 Unable to open %s" : "VAE146 Unable to open %s",
                                         (dir + q + extension).c_str());
            Log(text, 4);
            TzMessageBox(text, MB_OK, nodes ? "Build LDX" : "Build IDX");
            return;
        }
        m_nDirNumber = k + 1;
        Log(Fmt(nodes ? "VAF167 %s%s replaced." : "VAF146 %s%s replaced.", q.c_str(), nodes ? ".LDX" : "IDX"), 4);
    }
    TzMessageBox(nodes ? "LDX build is complete." : "Build process is complete.", MB_OK,
                 nodes ? "Build LDX" : "Build IDX File");
    Log(std::string(tag) + " ------------------------------------", 4);
}

void CTzDev::OnBuildFileIndex() { BuildIndexTopic(false); }
void CTzDev::OnBuildNodeIndex() { BuildIndexTopic(true); }

// ---- calendar ----

void CTzDev::OnBuildNoteTopics() {
    std::string name, yy;
    int year = 0;
    if (!AskFileName(GetParent(), "Notes03.htx", name) || !YearOf(name, yy, year)) return;
    NotesDirectory notes;
    if (!notes.Open()) return;
    const std::string folder = notes.Folder();
    const std::string copyright = Copyright();
    for (int m = 1; m <= 12; ++m) {
        std::string letter;
        CTzDate::MonthLetter(m, letter);
        const std::string file = Fmt("Notes%s%s.htx", yy.c_str(), letter.c_str());
        if (FileExists(folder, file)) continue;
        if (!TzWriteGeneratedTopic(folder, file, TzComposeNoteTopic(yy, m, year, copyright))) {
            const std::string text = Fmt("VAS233 Unable to open %s", (folder + file).c_str());
            TzMessageBox(text, MB_OK, "Build Note File");
            Log(text, 4);
            continue;
        }
        Log(Fmt("VAS233 Note File %s created", file.c_str()), 3);
        notes.Doc().AddPointer(Fmt("%.2d/%s", m, yy.c_str()), file, "", 1);
    }
    ExtendNotesDirectory(notes.Doc(), yy);
    const std::string done = Fmt("VAS233 Note Files for %d created", year);
    Log(done, 4);
    TzMessageBox(done, MB_OK, "Build Note File");
}

// ---- word topics ----

void CTzDev::OnListNewWords() {
    CTzApp* app = App();
    if (!app) return;
    const int options = app->GetProfileInt("Options", "LabOpt", 0);
    if (options & 0x40) BuildWordFiles();
    if (options & 0x20) BuildWordList();
}

void CTzDev::BuildWordList() {
    CTzWords* words = ChosenWords();
    if (!words) return;
    const std::string prefix = words->GetFileName().substr(0, 4) + "L";
    std::string name, yy;
    int year = 0;
    if (!AskFileName(GetParent(), prefix + "07.htx", name) || words->GetCount() == 0 || !YearOf(name, yy, year)) return;
    NotesDirectory notes;
    if (!notes.Open()) return;
    const std::string folder = notes.Folder();
    int written = 0;
    for (int m = 1; m <= 12; ++m) {
        std::string letter;
        CTzDate::MonthLetter(m, letter);
        const std::string self = prefix + yy + letter;
        const std::string file = self + ".htx";
        if (FileExists(folder, file)) continue;
        std::string t;
        Line(t, ";start(" + self + ")");
        Line(t, ";copyright: " + Copyright());
        Line(t, " -^Words^");
        Line(t, ";end(" + self + ")");
        Line(t, kSeparator);
        Line(t, ";start(Words)");
        Line(t, ";bdate:" + App()->GetDateText());
        Line(t, ";cursor(0)");
        Line(t, kWordRule);
        int count = 0;
        {
            auto lock = words->Lock();
            CTzEList::Position pos{};
            words->GetHeadPosition(pos);
            while (pos) {
                const CTzItem* item = words->GetNext(pos);
                if (!item) break;
                if (item->m_cFlag != TZW_USER_ADDED) continue;
                t += item->m_strKey + " ";
                if (++count % 10 == 9) t += "\r\n";
            }
        }
        t += "\r\n";
        Line(t, kWordRule);
        Line(t, ";end(Words)");
        Line(t, kSeparator);
        if (!TzWriteGeneratedTopic(folder, file, t)) {
            const std::string text = Fmt("VAS236 Unable to open %s", (folder + file).c_str());
            TzMessageBox(text, MB_OK, "Build Word List");
            Log(text, 4);
            continue;
        }
        written = count;
        Log(Fmt("VAS236 Word File %s created", file.c_str()), 3);
        break;
    }
    const std::string done = Fmt("VAS236 Word List of %d words created", written);
    Log(done, 4);
    TzMessageBox(done, MB_OK, "Build Word List");
}

void CTzDev::BuildWordFiles() {
    CTzWords* words = ChosenWords();
    if (!words) return;
    const std::string shown = words->GetFileName().substr(0, 1) + "List";
    std::string name, yy;
    int year = 0;
    if (!AskFileName(GetParent(), shown + "07.htx", name) || words->GetCount() == 0 || !YearOf(name, yy, year)) return;
    const std::string prefix = name.substr(0, 5);
    if (!tz::IsPlainName(prefix + yy + "A.htx")) return;
    NotesDirectory notes;
    if (!notes.Open()) return;
    const std::string folder = notes.Folder();
    const std::string copyright = Copyright();
    auto lock = words->Lock();
    CTzEList::Position pos{};
    words->GetHeadPosition(pos);
    bool usedUp = false;
    // The next words of the list (at most 1000) for one day node.
    auto dayBody = [&](std::string& t) {
        Line(t, kWordRule);
        int n = 0;
        while (n < 1000 && pos) {
            const CTzItem* item = words->GetNext(pos);
            if (!item) break;
            t += item->m_strKey + " ";
            if (++n % 10 == 0) t += "\r\n";
        }
        if (!pos) usedUp = true;
        if (n % 10 != 0 || usedUp) t += "\r\n";
        Line(t, kWordRule);
        Line(t, "");
        Line(t, kWordRule);
    };
    for (int m = 1; m <= 12 && !usedUp; ++m) {
        std::string letter;
        CTzDate::MonthLetter(m, letter);
        const std::string file = prefix + yy + letter + ".htx";
        if (FileExists(folder, file)) continue;
        const std::string text = TzComposeNoteTopic(prefix + yy + letter, yy, m, year, copyright, dayBody);
        if (!TzWriteGeneratedTopic(folder, file, text)) {
            const std::string failed = Fmt("VAS233 Unable to open %s", (folder + file).c_str());
            TzMessageBox(failed, MB_OK, "Build Note File");
            Log(failed, 4);
            continue;
        }
        Log(Fmt("VAS233 Word File %s created", file.c_str()), 3);
    }
    const std::string done = Fmt("VAS233 Word Files for %d created", year);
    Log(done, 4);
    TzMessageBox(done, MB_OK, "Build Word File");
}

// ---- dictionaries ----

void CTzDev::OnResetDictionary() {
    CTzWords* words = ChosenWords();
    if (!words) return;
    const std::string& name = words->GetFileName();
    if (TzMessageBox(Fmt("VAS237 ENTER to Reset Dictionary '%s'", name.c_str()), MB_OKCANCEL, "Reset Dictionary") != IDOK)
        return;
    const bool reset = words->MarkAllOriginal();
    const std::string text = Fmt("VAS237 '%s' Dictionay %s Reset.", name.c_str(), reset ? "was" : "was not");
    Log(text, 3);
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

void CTzDev::OnCleanAuxWords() {
    CTzApp* app = App();
    if (!app || !app->GetParm()) return;
    auto* words = dynamic_cast<CTzWords*>(app->GetComponent("TzWords"));
    auto* aux = dynamic_cast<CTzWords*>(app->GetComponent("TzAuxWords"));
    if (!words || !aux) return;
    if (!app->TestSystemState(kAuxWordsState)) {
        TzMessageBox("VAS235 Select AUX Dictionary to Clean.", MB_OK, "Clean AUX Dictionary");
        return;
    }
    if (TzMessageBox(Fmt("VAS235 ENTER to Clean AUX Dictionary '%s'", aux->GetFileName().c_str()), MB_OKCANCEL,
                     "Clean AUX Dictionary") != IDOK)
        return;
    {
        CWaitCursor wait;
        std::vector<std::string> keys;
        {
            auto lock = words->Lock();
            CTzEList::Position pos{};
            words->GetHeadPosition(pos);
            while (pos)
                if (const CTzItem* item = words->GetNext(pos)) keys.push_back(item->m_strKey);
        }
        auto lock = aux->Lock();
        for (const std::string& key : keys) {
            CTzEList::Position at{};
            aux->RemoveKey(key, at);
        }
        aux->SetModified(true);
    }
    const std::string text =
        Fmt("VAS235 CleanDictionary: %d words remain in '%s'", int(aux->GetCount()), aux->GetFileName().c_str());
    Log(text, 3);
    TzMessageBox(text, MB_OK, "Clean AUX Dictionary");
}
