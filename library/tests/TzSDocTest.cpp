#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

#include "SDocFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/File.h"

namespace {

using TopicDocument = SDocFolder;

const std::string kSep = ";===========================";

std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Opens the topic, makes the named node current and takes the file lock.
void OpenAndLock(CTzSDoc& doc, const std::string& node) {
    ASSERT_TRUE(doc.OnOpenDocument(SDocFolder::kRoses)) << doc.GetMessages();
    ASSERT_NE(doc.LocateNode(node), 0);
    ASSERT_TRUE(doc.LockThisFile()) << doc.GetMessages();
    ASSERT_EQ(doc.GetCurrentNode()->GetNodeName(), node);
}

TEST_F(TopicDocument, OpensATopicOfTheKnowledgeBaseAndParsesItsFirstNode) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    EXPECT_EQ(doc.GetFileName(), "Roses.htx");
    EXPECT_EQ(doc.GetPathName(), kRoses);
    EXPECT_EQ(doc.GetGroup(), "Garden");
    EXPECT_EQ(doc.GetSubject(), "Roses");
    EXPECT_EQ(doc.GetTitle(), "Roses");
    EXPECT_EQ(doc.GetLineCount(), 15);
    CTzNode* first = doc.GetFirstNodePointer();
    EXPECT_EQ(first->GetNodeName(), "Roses");
    EXPECT_EQ(first->GetTitle(), "Roses");
    EXPECT_EQ(first->GetUpdateRule(), "update=author");
    EXPECT_EQ(first->GetTextLength(), 0);
    EXPECT_TRUE(doc.TestState(SDOC_STATE_READ_ONLY));
    EXPECT_TRUE(m_app->Logged("DIP128 File : 'Roses.htx'"));
}

TEST_F(TopicDocument, RefusesPathsOutsideTheKnowledgeBase) {
    Write(RosesFile(), Data("Roses.htx"));
    Write(m_root / "Elsewhere.htx", Data("Roses.htx"));
    for (const std::string path : {"C:\\Elsewhere.htx", "C:\\KB1\\Garden\\HTX\\Roses\\..\\..\\..\\..\\Elsewhere.htx",
                                   "C:\\KB1\\Garden\\HTX\\Roses\\Missing.htx"}) {
        CTzSDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path)) << path;
        EXPECT_EQ(doc.GetLineCount(), 0) << path;
        EXPECT_EQ(doc.GetMessages(), "DIX145 File is not in the knowledge base") << path;
    }
    CTzSDoc doc;
    EXPECT_FALSE(doc.OpenTopic("../../../Elsewhere.htx"));
    EXPECT_EQ(doc.GetLineCount(), 0);
}

TEST_F(TopicDocument, OpenTopicFindsTheFolderAndDoesNotReadAnOpenFileAgain) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OpenTopic("Roses.htx"));
    EXPECT_EQ(doc.GetPathName(), kRoses);
    EXPECT_TRUE(m_app->Logged(std::string("DIP129 File: ") + kRoses));
    Write(RosesFile(), Crlf({";start(Other)", ";end(Other)"}));
    EXPECT_TRUE(doc.OpenTopic("roses.htx"));
    EXPECT_EQ(doc.GetLineCount(), 15);
    EXPECT_FALSE(doc.OpenTopic(""));
}

TEST_F(TopicDocument, SaveWritesEveryNewStatementOfAFreshNodeInTheFixedOrder) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Fresh");
    CTzNode& node = *doc.GetCurrentNode();
    ASSERT_TRUE(node.SetStatus("Fresh", "Draft"));
    ASSERT_TRUE(node.SetBDate("Fresh", ""));
    ASSERT_TRUE(node.SetTitle("Fresh", "  Fresh Title "));
    ASSERT_TRUE(node.SetCopyright());
    ASSERT_TRUE(node.SetAuthor("Fresh"));
    ASSERT_TRUE(node.SetUpdateRule(2));
    ASSERT_TRUE(node.SetSecLevel("Fresh", 3));
    ASSERT_TRUE(node.SetEditor("Fresh"));
    ASSERT_TRUE(node.SetCDate("Fresh", "03/01/24"));
    ASSERT_TRUE(node.SetCursor("Fresh", 12, true));
    ASSERT_TRUE(node.SetAutoWrap('y'));
    ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Data("Roses-fresh.htx"));
    EXPECT_FALSE(node.TestFlags(TZNODE_CHG_MASK));
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(std::filesystem::exists(tz::RewriteJournalPath(RosesFile().string())));
}

TEST_F(TopicDocument, SaveWritesTheFirstNodesChangesToo) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    CTzNode* first = doc.GetFirstNodePointer();
    ASSERT_TRUE(first->SetSecLevel("Roses", 5));
    ASSERT_TRUE(first->SetStatus("Roses", "Kept"));
    ASSERT_TRUE(doc.GetCurrentNode()->SetTitle("Pruning", "Pruning Guide"));
    ASSERT_TRUE(doc.SaveFile(false)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Data("Roses-first.htx"));
    EXPECT_FALSE(first->TestFlags(TZNODE_CHG_MASK));
    EXPECT_TRUE(doc.IsFileLocked());
}

TEST_F(TopicDocument, TheFirstNodeAsCurrentNodeIsWrittenOnce) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Roses");
    // The current-node object and the first-node object are the same node of
    // the file here; both insert a line the node did not have.
    ASSERT_TRUE(doc.GetFirstNodePointer()->SetStatus("Roses", "Kept"));
    ASSERT_TRUE(doc.GetCurrentNode()->SetCDate("Roses", "01/01/24"));
    ASSERT_TRUE(doc.SaveFile(true));
    EXPECT_EQ(Read(RosesFile()).substr(0, 80), Crlf({";start(Roses)", ";status:Kept", ";title() Roses", ";cdate:01/01/24",
                                                     ";author:ann", ";access(update=author)"}).substr(0, 80));
}

TEST_F(TopicDocument, SaveStopsReadingAtCtrlZAndDropsWhatFollows) {
    Write(RosesFile(), Data("CtrlZ.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Note");
    EXPECT_EQ(doc.GetLineCount(), 3);
    ASSERT_TRUE(doc.GetCurrentNode()->SetStatus("Note", "Done"));
    ASSERT_TRUE(doc.SaveFile(true));
    EXPECT_EQ(Read(RosesFile()), Data("CtrlZ-saved.htx"));
}

TEST_F(TopicDocument, ChangedTitleTextAndPointerSurviveAReopen) {
    const std::string original = Crlf({";start(Roses)", ";title() Roses", ";end(Roses)", kSep, ";start(Climbers)",
                                       ";title() Climbers", "Old first line.", "Old second line.", ";end(Climbers)", kSep,
                                       ";start(Shown)", ";show() Other.htx Target", ";end(Shown)", kSep});
    Write(RosesFile(), original);
    {
        CTzSDoc doc;
        OpenAndLock(doc, "Climbers");
        CTzNode& node = *doc.GetCurrentNode();
        ASSERT_TRUE(node.SetTitle("Climbers", "Climbing Roses"));
        ASSERT_TRUE(node.InsertText("Climbers", 1, "New second line.\r\n"));
        ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
        ASSERT_NE(doc.LocateNode("Shown"), 0);
        ASSERT_TRUE(doc.LockThisFile());
        ASSERT_TRUE(doc.GetCurrentNode()->SetPointer("Shown", "Else.htx There", tz::TZPTR_SHOW));
        ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    }
    const std::string expected = Crlf({";start(Roses)", ";title() Roses", ";end(Roses)", kSep, ";start(Climbers)",
                                       ";title() Climbing Roses", "Old first line.", "New second line.",
                                       ";end(Climbers)", kSep, ";start(Shown)", ";show() Else.htx There", ";end(Shown)",
                                       kSep});
    EXPECT_EQ(Read(RosesFile()), expected);
    CTzSDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(kRoses));
    ASSERT_NE(reopened.LocateNode("Climbers"), 0);
    EXPECT_EQ(reopened.GetCurrentNode()->GetTitle(), "Climbing Roses");
    EXPECT_EQ(reopened.GetCurrentNode()->GetText(), "Old first line.\r\nNew second line.\r\n");
}

TEST_F(TopicDocument, AnEmptiedPointerLeavesTheNodesTextAndOtherChanges) {
    Write(RosesFile(), Crlf({";start(Roses)", ";end(Roses)", kSep, ";start(Mixed)", ";file() Other.htx Target",
                             "Words stay.", ";end(Mixed)", kSep, ";start(Bare)", ";file() Other.htx Far", ";end(Bare)",
                             kSep, ";start(Last)", "End.", ";end(Last)"}));
    CTzSDoc doc;
    OpenAndLock(doc, "Mixed");
    ASSERT_TRUE(doc.GetCurrentNode()->RemovePointer("Mixed"));
    ASSERT_TRUE(doc.GetCurrentNode()->SetStatus("Mixed", "Plain"));
    ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    // A node that was nothing but its pointer goes as a whole.
    ASSERT_NE(doc.LocateNode("Bare"), 0);
    ASSERT_TRUE(doc.LockThisFile());
    ASSERT_TRUE(doc.GetCurrentNode()->RemovePointer("Bare"));
    ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Crlf({";start(Roses)", ";end(Roses)", kSep, ";start(Mixed)", ";status:Plain",
                                       "Words stay.", ";end(Mixed)", kSep, ";start(Last)", "End.", ";end(Last)"}));
}

TEST_F(TopicDocument, SaveWithoutTheLockChangesNothing) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    ASSERT_NE(doc.LocateNode("Fresh"), 0);
    doc.GetCurrentNode()->SetStatus("Fresh", "Draft");
    EXPECT_FALSE(doc.SaveFile(true));
    EXPECT_EQ(doc.GetMessages(), "DIE122 File save failed - Lock not held.");
    EXPECT_TRUE(m_app->Logged("DIE122 File save failed - Lock not held."));
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
    // With the lock and no change: nothing is written and the lock goes.
    CTzSDoc clean;
    OpenAndLock(clean, "Pruning");
    EXPECT_TRUE(clean.SaveFile(true));
    EXPECT_FALSE(clean.IsFileLocked());
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
}

TEST_F(TopicDocument, ASecondDocumentCannotLockOrStoreWhileTheFirstHoldsTheFile) {
    Write(RosesFile(), Data("Roses.htx"));
    TzScriptedAnswerer boxes;
    CTzSDoc holder;
    OpenAndLock(holder, "Pruning");
    ASSERT_TRUE(holder.GetCurrentNode()->SetTitle("Pruning", "Pruning Guide"));
    ASSERT_TRUE(holder.SaveFile(false));  // saved, lock kept

    CTzSDoc second;
    ASSERT_TRUE(second.OnOpenDocument(kRoses));
    ASSERT_NE(second.LocateNode("Pruning"), 0);
    EXPECT_EQ(second.GetCurrentNode()->GetTitle(), "Pruning Guide");
    EXPECT_FALSE(second.LockThisFile());
    EXPECT_EQ(second.GetMessages(),
              "DIS149 Document is currently not available for modification\n\tPlease try later.");
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_FALSE(second.StoreFile(kRoses));
    std::string counts;
    second.GetOpenCounts(counts);
    EXPECT_EQ(counts, "TzB Open Count 2, Lock Counts 1/1");

    ASSERT_TRUE(holder.UnLockThisFile());
    EXPECT_TRUE(second.LockThisFile()) << second.GetMessages();
}

// Whatever happened to the file or the lines since the document last read or
// stored them, taking the lock leaves the document with the file's lines as
// they are on disk now.
TEST_F(TopicDocument, TheLockSeesEveryChangeSinceTheLinesWereReadOrStored) {
    const std::string original = Crlf({";start(Roses)", ";title() Roses", ";end(Roses)", kSep, ";start(Climbers)",
                                       ";title() Climbers", "Old line.", ";end(Climbers)", kSep});
    // Same length as the original, other bytes.
    std::string other = original;
    other.replace(other.find("Old line."), 9, "New line.");
    const std::string native = RosesFile().string();
    struct Case {
        const char* what;
        std::function<void(CTzSDoc&)> between;
    };
    const std::vector<Case> cases = {
        {"another writer renames other bytes over the file",
         [&](CTzSDoc&) { ASSERT_TRUE(tz::SaveFileAtomic(native, other)); }},
        {"another writer rewrites it in place, same length, modification time put back",
         [&](CTzSDoc&) {
             struct stat before {};
             ASSERT_EQ(::stat(native.c_str(), &before), 0);
             TzFile writer;
             ASSERT_TRUE(writer.Open(native, TzFile::modeReadWrite)) << writer.ErrorText();
             ASSERT_TRUE(writer.Rewrite(other)) << writer.ErrorText();
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
         }},
        {"the lines were changed in memory and the lock released unsaved",
         [&](CTzSDoc& doc) {
             ASSERT_TRUE(doc.LockThisFile());
             doc.Lines().Append(";start(Stray)");
             ASSERT_TRUE(doc.UnLockThisFile());
         }},
    };
    // Waits until the clock of file times has passed the file's last change,
    // so that the stamp the document takes when it reads the file counts as
    // settled. (A store's stamp is taken right after its write and so is
    // mostly not: the bytes it wrote are compared instead.)
    auto settle = [&] {
        struct stat st {};
        ASSERT_EQ(::stat(native.c_str(), &st), 0);
        timespec now {};
        do {
            std::this_thread::yield();
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        } while (now.tv_sec < st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
    };
    enum class Before { SettledRead, OwnSave };
    for (const Before before : {Before::SettledRead, Before::OwnSave}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " (case " + std::to_string(int(before)) + ")");
            Write(RosesFile(), original);
            if (before == Before::SettledRead) settle();
            CTzSDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(kRoses)) << doc.GetMessages();
            if (before == Before::OwnSave) {
                // A change that leaves the file as it was: stored all the same.
                ASSERT_TRUE(doc.LockThisFile());
                doc.SetModified(true);
                ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
                ASSERT_EQ(Read(RosesFile()), original);
            }
            c.between(doc);
            const std::string onDisk = Read(RosesFile());
            ASSERT_TRUE(doc.LockThisFile()) << doc.GetMessages();
            EXPECT_EQ(doc.Lines().FileBytes(), onDisk);
            ASSERT_NE(doc.LocateNode("Climbers"), 0);
            EXPECT_EQ(doc.GetCurrentNode()->GetText(), onDisk == original ? "Old line.\r\n" : "New line.\r\n");
            ASSERT_TRUE(doc.UnLockThisFile());
        }
    }
}

TEST_F(TopicDocument, StoreFileWritesOnlyToThePathTheFileWasOpenedWithCaseCounted) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    doc.Lines().Append(";stored");
    doc.SetModified(true);
    // Each names the same file on disk, but not as it was opened.
    for (const std::string path : {"c:\\KB1\\Garden\\HTX\\Roses\\Roses.htx", "C:\\KB1\\GARDEN\\HTX\\Roses\\Roses.htx",
                                   "C:\\KB1\\Garden\\HTX\\Roses\\roses.htx", "C:\\KB1\\Garden\\HTX\\Roses\\ROSES.HTX"}) {
        EXPECT_FALSE(doc.StoreFile(path)) << path;
        EXPECT_EQ(Read(RosesFile()), Data("Roses.htx")) << path;
    }
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.StoreFile(kRoses));
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx") + ";stored\r\n");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(TopicDocument, OnlyTheLockingThreadMayUnlockOrMark) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    EXPECT_TRUE(doc.LockThisFile());
    EXPECT_TRUE(m_app->Logged("DIS148 Lock request for locked File."));
    EXPECT_FALSE(doc.MarkFileLocked(true));
    EXPECT_TRUE(m_app->Logged("DIS180 TzSDoc_MarkFileLocked: error."));
    bool lockedThere = true, unlockedThere = true, unmarkedThere = true, seenLocked = true;
    std::thread other([&] {
        lockedThere = doc.LockThisFile();
        unlockedThere = doc.UnLockThisFile();
        unmarkedThere = doc.MarkFileLocked(false);
        seenLocked = doc.IsFileLocked();
    });
    other.join();
    EXPECT_FALSE(lockedThere);
    EXPECT_FALSE(unlockedThere);
    EXPECT_FALSE(unmarkedThere);
    EXPECT_FALSE(seenLocked);
    for (const char* line : {"DIS148 TzSDoc_LockThisFile: error.", "DIS182 TzSDoc_UnLockThisFile: error.",
                             "DIS180 TzSDoc_MarkFileUnLocked: error.", "DIS181 TzSDoc::IsFileLocked: exception."})
        EXPECT_TRUE(m_app->Logged(line)) << line;
    EXPECT_TRUE(doc.IsFileLocked());
    EXPECT_TRUE(doc.UnLockThisFile());
    EXPECT_TRUE(doc.TestState(SDOC_STATE_READ_ONLY));
    EXPECT_TRUE(doc.UnLockThisFile());  // nobody holds it: still fine
    EXPECT_FALSE(doc.MarkFileLocked(false));
}

TEST_F(TopicDocument, CreateNewFileRefusesAnExistingFile) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    EXPECT_FALSE(doc.CreateNewFile(kRoses));
    EXPECT_EQ(doc.GetMessages(), std::string("DIS126 '") + kRoses + "' already exist!");
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
    ASSERT_TRUE(doc.CreateNewFile("C:\\KB1\\Garden\\HTX\\Roses\\New.htx"));
    EXPECT_TRUE(std::filesystem::exists(Kb("Garden/HTX/Roses/New.htx")));
    EXPECT_FALSE(doc.TestState(SDOC_STATE_READ_ONLY));
}

TEST_F(TopicDocument, CreateTopicRefusesUnknownFoldersAndKnownFiles) {
    Write(RosesFile(), Data("Roses.htx"));
    TzScriptedAnswerer boxes;
    CTzSDoc doc;
    CTzPath elsewhere;
    elsewhere.SetTzBPath("C:\\KB1\\Garden\\HTX\\Tulips\\Tulips.htx");
    EXPECT_FALSE(doc.CreateTopic(elsewhere));
    CTzFLE entry;
    entry.m_strName = "Roses.htx";
    entry.m_nDID = 1;
    entry.m_cFlag = '3';
    ASSERT_TRUE(m_app->m_files->AddFile(entry));
    CTzPath known;
    known.SetTzBPath(kRoses);
    EXPECT_FALSE(doc.CreateTopic(known));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIS156 Roses.htx already exist!"});
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
}

TEST_F(TopicDocument, CreateTopicWritesTheFirstNodeAndEntersTheFile) {
    CTzSDoc doc;
    CTzPath path;
    path.SetTzBPath("C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx");
    EXPECT_TRUE(doc.CreateTopic(path));
    const std::string written = Read(Kb("Garden/HTX/Roses/Hips.htx"));
    EXPECT_EQ(written.rfind(";start(Hips)\r\n;copyright:", 0), 0u) << written;
    EXPECT_NE(written.find("\r\n;author:ann\r\n"), std::string::npos);
    CTzF::Position pos{};
    EXPECT_NE(m_app->m_files->FindByName("Hips.htx", pos), nullptr);
    EXPECT_EQ(doc.GetFirstNodePointer()->GetNodeName(), "Hips");
    EXPECT_FALSE(doc.IsFileLocked());
}

// A node document that records what it is asked to send.
class RecordingLink : public CTzNDocLink {
public:
    bool SendNetMsg(CTzNetMsg* msg) override {
        sent.push_back({msg->m_nType, msg->m_strText, msg->m_List1, msg->m_List2});
        return connected;
    }
    void SetPathName(const std::string& path, bool) override { shownPath = path; }
    void CheckModifyAllowed() override { ++checks; }
    void SetModifiedFlag(bool modified) override { this->modified = modified; }
    void UpdateAllViews(CView*, TzLParam, CObject*) override {}
    bool SendAndReceive(CTzNetMsg*) override { return false; }
    void CloseROSocket() override {}
    bool RecvNetMsg(CTzNetMsg*) override { return false; }
    void CloseNodeView() override {}
    void AutoOpenTree() override {}
    bool RequestIPAddress(std::string&, const std::string&) override { return false; }
    bool StartRSOClient(const std::string&) override { return false; }
    CTzSDoc* GetSDoc() override { return nullptr; }
    void BuildLogonRequest(CTzNetMsg*) override {}

    struct Sent {
        uint32_t type;
        std::string text;
        std::vector<std::string> list1, list2;
    };
    std::vector<Sent> sent;
    bool connected = true;
    std::string shownPath;
    int checks = 0;
    bool modified = false;
};

void MakeRemote(CTzSDoc& doc) {
    for (const char* line : {";start(Far)", "Far text.", ";end(Far)"}) doc.Lines().Append(line);
    doc.SetMode(SDOC_MODE_UPDATE_VIEW, SDOC_MODE_REMOTE | SDOC_MODE_REMOTE_UPDATE);
    doc.SetState(0, SDOC_STATE_REMOTE_GRANTED);
    ASSERT_NE(doc.LocateNode("Far"), 0);
    ASSERT_TRUE(doc.LockThisFile());
}

TEST_F(TopicDocument, ARemoteSaveSendsTheWholeFileAndWritesNothing) {
    RecordingLink link;
    CTzSDoc doc;
    doc.SetNDoc(&link);
    MakeRemote(doc);
    ASSERT_TRUE(doc.GetCurrentNode()->SetStatus("Far", "Near"));
    ASSERT_TRUE(doc.SaveFile(true));
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].type, REPLACE_FILE);
    EXPECT_EQ(link.sent[0].list1, (std::vector<std::string>{";start(Far)", ";status:Near", "Far text.", ";end(Far)"}));
    // Modified until the other system answers that it wrote the file.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(link.modified);

    // Without a connection nothing is sent and the document stays modified.
    link.connected = false;
    ASSERT_TRUE(doc.GetCurrentNode()->SetStatus("Far", "Gone"));
    EXPECT_FALSE(doc.SaveFile(true));
    EXPECT_TRUE(doc.IsModified());
    CTzSDoc unlinked;
    MakeRemote(unlinked);
    ASSERT_TRUE(unlinked.GetCurrentNode()->SetStatus("Far", "Near"));
    EXPECT_FALSE(unlinked.SaveFile(true));
}

TEST_F(TopicDocument, RemoteRequestsNameTheFileAndNode) {
    RecordingLink link;
    CTzSDoc doc;
    doc.SetNDoc(&link);
    MakeRemote(doc);
    doc.SetTopicPath("C:\\KB1\\Garden\\HTX\\Roses\\Far.htx");
    doc.GetPathNameRef() = "C:\\KB1\\Garden\\HTX\\Roses\\Far.htx";
    EXPECT_FALSE(doc.RequestReadForUpdate());
    EXPECT_TRUE(doc.GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
    EXPECT_TRUE(doc.ReleaseReadForUpdate());
    EXPECT_TRUE(doc.SendReleaseFile());
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[0].type, GET_FILE_UPD);
    EXPECT_EQ(link.sent[0].text, "Far.htx Far");
    EXPECT_EQ(link.sent[1].type & 0xFFF, REL_FILE_NODE);
    EXPECT_EQ(link.sent[1].list2, std::vector<std::string>{"C:\\KB1\\Garden\\HTX\\Roses\\Far.htx"});
    EXPECT_EQ(link.sent[2].text, "C:\\KB1\\Garden\\HTX\\Roses\\Far.htx");

    link.connected = false;
    EXPECT_FALSE(doc.RequestReadForUpdate());
    EXPECT_FALSE(doc.GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
    EXPECT_TRUE(doc.GetCurrentNode()->TestFlags(TZNODE_UNAVAILABLE));
    EXPECT_TRUE(m_app->Logged("DIS175 SendNetMsg failed."));
}

TEST_F(TopicDocument, TheDestructorLogsTheCountersOfAnUpdateViewOnly) {
    {
        CTzSDoc doc;
    }
    EXPECT_TRUE(m_app->Logged("DIS999 TzB Open Count 0, Lock Counts 0/0"));
    m_app->ClearLines();
    {
        CTzSDoc quiet;
        quiet.SetMode(0, SDOC_MODE_QUIET);
    }
    EXPECT_FALSE(m_app->LoggedPrefix("DIS999 TzB Open Count"));
}

}  // namespace
