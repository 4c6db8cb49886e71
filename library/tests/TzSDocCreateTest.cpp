#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SDocLinksFixture.h"
#include "ScriptedAnswerer.h"
#include "TzNullFrame.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"

namespace {

const std::string kSep = ";===========================";
constexpr const char* kIdeas = "C:\\KB1\\Garden\\HTX\\Roses\\Ideas.htx";

std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// The Knowledge Item dialog as a test plays it: records what the caller
// preset, lets the test change the fields and answers as told.
struct ItemScript {
    struct Preset {
        std::string thisItem, focusItem, group, subject, topic;
        bool isNew;
        bool placesChoosable;
    };
    int answer = IDCANCEL;
    std::function<void(CTzItemDlg&)> fill;
    std::vector<Preset> presets;
};
ItemScript* g_script = nullptr;

class ScriptedItemDlg : public CTzItemDlg {
public:
    int DoModal() override {
        g_script->presets.push_back(
            {m_strThisItem, m_strFocusItem, m_strGroup, m_strSubject, m_strTopic, m_bNew, m_bPlacesChoosable});
        if (g_script->fill) g_script->fill(*this);
        return g_script->answer;
    }
};

std::unique_ptr<CTzItemDlg> MakeScriptedDlg(CTzSDoc*) { return std::make_unique<ScriptedItemDlg>(); }

class CreatingTopics : public SDocLinks {
protected:
    void SetUp() override {
        SDocLinks::SetUp();
        g_script = &m_script;
        m_previousFactory = TzSetItemDlgFactory(&MakeScriptedDlg);
        Write(RosesFile(), Data("Roses.htx"));
        m_app->m_paths->FindSubject("Roses")->m_nShareLevel = 2;
    }
    void TearDown() override {
        TzSetItemDlgFactory(m_previousFactory);
        g_script = nullptr;
        SDocLinks::TearDown();
    }

    std::set<std::string> SubjectFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Kb("Garden/HTX/Roses")))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::filesystem::path Topic(const std::string& name) const { return Kb("Garden/HTX/Roses/" + name); }
    void OpenRoses(CTzSDoc& doc, const std::string& node) {
        ASSERT_TRUE(doc.OnOpenDocument(kRoses)) << doc.GetMessages();
        ASSERT_NE(doc.LocateNode(node), 0);
    }
    static std::unique_ptr<CTzNetMsg> Request(const std::string& text, uint8_t level, uint8_t rule) {
        auto msg = std::make_unique<CTzNetMsg>();
        msg->m_nType = NEW_DOCUMENT | NETMSG_EXTENDED | (uint32_t(level) << 16) | (uint32_t(rule) << 24);
        msg->m_strText = text;
        return msg;
    }

    ItemScript m_script;
    TzItemDlgFactory m_previousFactory = nullptr;
};

TEST_F(CreatingTopics, NewDocumentNamesTheFileAfterTheTitle) {
    struct Case {
        const char* topic;
        const char* file;  // null: refused
    };
    const Case cases[] = {
        {"Ideas", "Ideas.htx"},
        {"Plans.txt", "Plans.htx"},    // cut at the dot
        {"Garden", "Garden.top"},      // the group's own topic
        {".Ideas", nullptr},           // starts with the dot
        {"Up\\Ideas", nullptr},        // would name another folder
        {"Roses", nullptr},            // already in the file table
    };
    CTzFLE roses;
    roses.m_strName = "Roses.htx";
    roses.m_nDID = 1;
    roses.m_cFlag = '3';
    ASSERT_TRUE(m_app->m_files->AddFile(roses));
    TzScriptedAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        const std::set<std::string> before = SubjectFiles();
        const std::vector<std::string> entries = FileNames();
        CTzSDoc doc;
        const bool created = doc.NewDocument(c.topic, "Roses");
        EXPECT_EQ(created, c.file != nullptr);
        if (!c.file) {
            EXPECT_EQ(SubjectFiles(), before);
            EXPECT_EQ(FileNames(), entries);
            continue;
        }
        EXPECT_EQ(doc.GetFileName(), c.file);
        EXPECT_TRUE(std::filesystem::exists(Topic(c.file)));
        EXPECT_FALSE(doc.IsFileLocked());
        EXPECT_TRUE(m_app->Logged(std::string("DIS124 New File  ") + c.file + " created."));
    }
    EXPECT_EQ(Read(Topic("Ideas.htx")), Data("New-Ideas.htx"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIS124 Roses.htx already exist!"});
    const std::vector<std::string> links = Links();
    EXPECT_EQ(links.size(), 3u);
    EXPECT_EQ(links.front().substr(0, 8), "Garden 4");
}

TEST_F(CreatingTopics, NewDefaultDocumentAsksForTheTopicInTheDialog) {
    TzScriptedAnswerer boxes;
    m_app->WriteProfileString("Configuration", "DefaultTopic", "Roses");
    CTzSDoc doc;
    m_script.answer = IDCANCEL;
    EXPECT_FALSE(doc.NewDefaultDocument());
    m_script.answer = IDOK;
    m_script.fill = [](CTzItemDlg& dlg) { dlg.m_bNew = false; };
    EXPECT_FALSE(doc.NewDefaultDocument());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(2, "DIS124 New document build cancelled by user!"));
    ASSERT_EQ(m_script.presets.size(), 2u);
    EXPECT_EQ(m_script.presets[0].thisItem, "Topic01");
    EXPECT_EQ(m_script.presets[0].topic, "Topic01");
    EXPECT_EQ(m_script.presets[0].focusItem, "Roses");
    EXPECT_TRUE(m_script.presets[0].isNew);

    m_script.fill = [](CTzItemDlg& dlg) {
        dlg.m_strSubject = "Roses";
        dlg.m_strTopic = "Plan";
        dlg.m_strThisItem = "plan";
        dlg.m_nUpdatePermission = TZITEM_UPDATE_GROUP;
        dlg.m_bSecLevelGiven = true;
        dlg.m_nSecLevel = 2;
    };
    ASSERT_TRUE(doc.NewDefaultDocument()) << doc.GetMessages();
    const std::string plan = Read(Topic("Plan.htx"));
    EXPECT_NE(plan.find(";access(update=group)\r\n"), std::string::npos) << plan;
    EXPECT_NE(plan.find(";seclvl(2)\r\n"), std::string::npos) << plan;
}

TEST_F(CreatingTopics, NewDocumentIsWrittenWhenThePathTableSpellsTheFolderInOtherCase) {
    // The new file's path is built with "HTX"; the document's path takes the
    // path table's spelling. Both name the same file, which is written.
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\htx\\Roses\\\r\n");
    ASSERT_EQ(m_app->m_paths->LoadPathTable(), 1);
    CTzSDoc doc;
    ASSERT_TRUE(doc.NewDocument("Ideas", "Roses")) << doc.GetMessages();
    EXPECT_EQ(doc.GetPathName(), "C:\\KB1\\Garden\\htx\\Roses\\Ideas.htx");
    EXPECT_EQ(Read(Topic("Ideas.htx")), Data("New-Ideas.htx"));
}

TEST_F(CreatingTopics, NewDocumentTakesItsFileBackWhenTheTopicCannotBeWritten) {
    m_app->m_ann.SetAuthorWord(0);  // may not lock a file
    CTzSDoc doc;
    EXPECT_FALSE(doc.NewDocument("Ideas", "Roses"));
    EXPECT_FALSE(std::filesystem::exists(Topic("Ideas.htx")));
    EXPECT_TRUE(FileNames().empty());
    EXPECT_TRUE(Links().empty());
}

TEST_F(CreatingTopics, ACreationRequestMakesTheTopicThenThePointerToIt) {
    CTzSDoc doc;
    OpenRoses(doc, "Pruning");
    // No level in the request: the subject's share level is taken.
    auto request = Request(std::string(kIdeas) + " Seeds", 0, 3);
    ASSERT_TRUE(doc.CreateSubjectTopic(request.get())) << doc.GetMessages();
    EXPECT_EQ(Read(Topic("Ideas.htx")), Data("Created-Ideas.htx"));
    EXPECT_EQ(Read(RosesFile()),
              Data("Roses.htx") + Crlf({";start(Seeds)", ";file() Ideas.htx", ";end(Seeds)", kSep}));
    EXPECT_EQ(doc.GetFileName(), "Ideas.htx");
    EXPECT_FALSE(doc.IsFileLocked());
    CTzF::Position pos{};
    const CTzFLE* entry = m_app->m_files->FindByName("Ideas.htx", pos);
    ASSERT_NE(entry, nullptr);
    const std::string id = std::to_string(entry->m_nFID);
    EXPECT_EQ(Links(), (std::vector<std::string>{"Ideas 4 " + id, "Seeds 4 " + id}));
    EXPECT_TRUE(request->m_List1.empty());
}

TEST_F(CreatingTopics, RefusedCreationRequestsLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::string text;
        uint8_t level;
        const char* reason;  // null: refused without a reason
        std::function<void()> arrange;
    };
    const std::string roses = "C:\\KB1\\Garden\\HTX\\Roses\\";
    const std::vector<Case> cases = {
        {"unknown subject", "C:\\KB1\\Garden\\HTX\\Tulips\\Ideas.htx", 0, "DIX166 'Tulips' Subject is Invalid.", {}},
        {"other share level", roses + "Ideas.htx", 1, "DIX166 Share Level incorrect for this Subject.", {}},
        {"file name with a folder", roses + "up/Ideas.htx", 0, "DIX166 'up/Ideas.htx' Name is Invalid.", {}},
        {"node name over two lines", roses + "Ideas.htx Seeds\r\n;end(Seeds)", 0, "DIX166 'Ideas.htx' Name is Invalid.",
         {}},
        {"file exists", roses + "Roses.htx", 0, nullptr, {}},
        {"pointer name taken", roses + "Ideas.htx Fresh", 0, nullptr, {}},
        {"subject outside the user's groups", roses + "Ideas.htx", 2, "DIX166 User NOT authorized for Subject 'Roses'.",
         [this] {
             m_app->m_options |= TZOPT_SYSTEM;
             m_app->m_ann.SetNDocOpt(0, TZNDOC_SYSTEM_MEMBER);
             m_app->m_paths->FindSubject("Roses")->m_nKind = TZD_KIND_GROUP_PATH;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.arrange) c.arrange();
        CTzSDoc doc;
        OpenRoses(doc, "Pruning");
        const std::set<std::string> files = SubjectFiles();
        const std::vector<std::string> entries = FileNames();
        auto request = Request(c.text, c.level, 1);
        EXPECT_FALSE(doc.CreateSubjectTopic(request.get()));
        EXPECT_EQ(request->m_List1, c.reason ? std::vector<std::string>{c.reason} : std::vector<std::string>{});
        EXPECT_EQ(SubjectFiles(), files);
        EXPECT_EQ(FileNames(), entries);
        EXPECT_TRUE(Links().empty());
        EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
        EXPECT_FALSE(doc.IsFileLocked());
    }
}

TEST_F(CreatingTopics, BuildNewTopicProposesANameAndCreatesTheTopicHere) {
    struct Case {
        const char* name;
        const char* proposal;
    };
    const Case cases[] = {{"Seeds", "Seeds"}, {"Seedlings", "Topic01"}, {"Pruning", "Topic01"}};
    CTzNullNDoc nodeDoc;  // BuildNewTopic only needs a node document to exist
    CTzSDoc doc;
    doc.SetNDoc(&nodeDoc);
    OpenRoses(doc, "Pruning");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script.presets.clear();
        EXPECT_FALSE(doc.BuildNewTopic(c.name));
        ASSERT_EQ(m_script.presets.size(), 1u);
        EXPECT_EQ(m_script.presets[0].topic, c.proposal);
        EXPECT_EQ(m_script.presets[0].thisItem, c.name);
        EXPECT_EQ(m_script.presets[0].focusItem, "Roses");
        EXPECT_EQ(*doc.GetNodeName(), "Pruning");
    }

    // A refusal's reason is shown.
    TzScriptedAnswerer boxes;
    m_script.answer = IDOK;
    m_script.fill = [](CTzItemDlg& dlg) {
        dlg.m_strTopic = "Ideas";
        dlg.m_bSecLevelGiven = true;
        dlg.m_nSecLevel = 1;
    };
    EXPECT_FALSE(doc.BuildNewTopic("Seeds"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIX166 Share Level incorrect for this Subject."});

    m_script.fill = [](CTzItemDlg& dlg) { dlg.m_strTopic = "Ideas.htx"; };
    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    ASSERT_TRUE(doc.BuildNewTopic("Seeds")) << doc.GetMessages();
    EXPECT_EQ(doc.GetFileName(), "Ideas.htx");
    EXPECT_EQ(Read(RosesFile()),
              Data("Roses.htx") + Crlf({";start(Seeds)", ";file() Ideas.htx", ";end(Seeds)", kSep}));
    const std::string ideas = Read(Topic("Ideas.htx"));
    EXPECT_NE(ideas.find(";start(Seeds)\r\n"), std::string::npos) << ideas;
}

TEST_F(CreatingTopics, BuildNewTopicRefusesPlacesThatAreNoPlainNames) {
    CTzNullNDoc nodeDoc;
    CTzSDoc doc;
    doc.SetNDoc(&nodeDoc);
    OpenRoses(doc, "Pruning");
    TzScriptedAnswerer boxes;
    m_script.answer = IDOK;
    const std::vector<std::pair<std::function<void(CTzItemDlg&)>, std::string>> cases = {
        {[](CTzItemDlg& d) { d.m_strTopic = "..\\Up"; }, "DIS164 Topic Name = '..\\Up' is Invalid."},
        {[](CTzItemDlg& d) { d.m_strTopic = "Two words"; }, "DIS164 Topic Name = 'Two words' is Invalid."},
        {[](CTzItemDlg& d) { d.m_strGroup = "Gar/den"; }, "DIS164 Group Name = 'Gar/den' is Invalid."},
        {[](CTzItemDlg& d) { d.m_strSubject = std::string(65, 's'); },
         "DIS164 Subject Name = '" + std::string(65, 's') + "' is Invalid."},
    };
    const std::string before = Read(RosesFile());
    for (const auto& [fill, text] : cases) {
        m_script.fill = fill;
        EXPECT_FALSE(doc.BuildNewTopic("Seeds"));
        EXPECT_EQ(boxes.Texts().back(), text);
    }
    EXPECT_EQ(Read(RosesFile()), before);
}

}  // namespace
