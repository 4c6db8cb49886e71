// Node tasks over a copy of the sample knowledge base with a system user
// table of token hashes: which requests each kind of session serves, the
// logon decision, the topic-file requests and their confinement to the
// knowledge base, and two sessions contending for one topic on their own
// threads.
#include "tz/net/TzNTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzNullNet.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"

namespace fs = std::filesystem;
using tz::net::TzSessionKind;

namespace {

constexpr const char* kRosesRel = "Garden/HTX/Roses/Roses.htx";

enum class Channel { Client, RAOClient, Console, Application };

struct Answer {
    Channel channel;
    uint32_t type;
    std::string text;
    std::vector<std::string> list1, list2;
};

// Takes every message handed on and keeps what it carried.
class Ports : public tz::net::TzNTaskPorts {
public:
    bool ReplyToClient(CTzNetMsg* msg) override { return Take(Channel::Client, msg); }
    bool ReplyToRAOClient(CTzNetMsg* msg) override { return Take(Channel::RAOClient, msg); }
    bool ForwardReplyToConsole(CTzNetMsg* msg) override { return Take(Channel::Console, msg); }
    bool PostToApplication(CTzNetMsg* msg) override { return Take(Channel::Application, msg); }
    void DisplayOnRAOClient(const std::string& text) override { Show(text); }
    void DisplayOnRAOServer(const std::string& text) override { Show(text); }
    bool HasUserConsent() override { return consent; }
    void CloseServer() override { ++serverCloses; }
    // The runner stands in for the operations library: it notes the name
    // and leaves a reply item, as an operation does.
    int RunOperation(const std::string& name, CTzNetMsg* msg) override {
        operations.push_back(name);
        msg->m_List1.push_back("ran " + name);
        return 1;
    }

    // The next answer, waiting for the task's thread (a generous bound).
    std::optional<Answer> Next() {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return !m_answers.empty(); }))
            return std::nullopt;
        Answer a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    }
    bool Empty() {
        std::lock_guard lock(m_mutex);
        return m_answers.empty();
    }
    std::vector<std::string> Shown() {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

    bool consent = false;
    int serverCloses = 0;
    std::vector<std::string> operations;

private:
    bool Take(Channel channel, CTzNetMsg* msg) {
        {
            std::lock_guard lock(m_mutex);
            m_answers.push_back({channel, msg->m_nType, msg->m_strText, msg->m_List1, msg->m_List2});
        }
        delete msg;
        m_changed.notify_all();
        return true;
    }
    void Show(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(text);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Answer> m_answers;
    std::vector<std::string> m_shown;
};

class TestNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return netOpt; }
    uint32_t netOpt = 0;
};

// Records what is posted to the main window.
class TestFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    std::vector<unsigned> posted;
};

class NTaskApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return &net; }
    bool TestSystemState(uint32_t bits) override { return (systemState & bits) != 0; }
    bool PostAppCommand(unsigned command, intptr_t arg) override {
        std::lock_guard lock(mutex);
        appCommands.emplace_back(command, arg);
        return true;
    }
    void AddThread(CTzTask* task, bool ordinary) override {
        std::lock_guard lock(mutex);
        registered.emplace_back(task, ordinary);
    }
    int RemoveThread(CTzTask* task) override {
        std::lock_guard lock(mutex);
        unregistered.push_back(task);
        return 0;
    }
    TestNet net;
    uint32_t systemState = 0;
    std::mutex mutex;
    std::vector<std::pair<unsigned, intptr_t>> appCommands;
    std::vector<std::pair<CTzTask*, bool>> registered;
    std::vector<CTzTask*> unregistered;
};

CTzNetMsg* Request(uint32_t type, const std::string& text, std::vector<std::string> list1 = {}) {
    auto* msg = new CTzNetMsg;
    msg->m_nType = type;
    msg->m_strText = text;
    msg->m_List1 = std::move(list1);
    return msg;
}

// Items of a logon: organisation, token, user name, user id, -, mode.
std::vector<std::string> LogonItems(const std::string& token, const std::string& user = "ann",
                                    const std::string& mode = "Modify", const std::string& id = "ANN") {
    return {"Org", token, user, id, "", mode, "HOST1"};
}

std::string UserRecord(const std::string& id, const std::string& name, const std::string& rights) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>" + rights + "<>\r\n";
}

std::string GroupRecord(const std::string& group, const std::string& owner) {
    return "0<>0<>002<>03/15/24<>12:00:00<>Group<>" + group + "<><>" + owner + "<>\r\n";
}

// Rights by position: 1 author, 3 system administrator, 7 read and 8
// modify through the node server.
constexpr const char* kRead = "YNNNNNY";
constexpr const char* kModify = "YNNNNNYY";
constexpr const char* kAdmin = "YNYNNNYY";

class NTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        // The roses topic is ann's, so she may update it.
        std::string roses = m_kb.Read(kRosesRel);
        roses.replace(roses.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write(kRosesRel, roses);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        // ann may read and modify through the node server and belongs to
        // "Garden", whose members may read the roses topic.
        WriteUsers(UserRecord("ANN", "ann", kModify) + GroupRecord("Garden", "ANN"));
        m_app.net.netOpt = NETOPT_CHECK_USER;
    }

    void WriteUsers(const std::string& records) const { m_kb.Write("TzBUsr.utf", records); }

    std::unique_ptr<CTzNodeTask> MakeTask(TzSessionKind kind, Ports& ports) {
        auto task = std::make_unique<CTzNodeTask>();
        task->Attach(kind, 1, &ports);
        EXPECT_TRUE(task->MakeSession());
        return task;
    }

    // A node-server session of ann, logged on (without the user check).
    std::unique_ptr<CTzNodeTask> LoggedOn(Ports& ports, const std::string& mode = "Modify") {
        auto task = MakeTask(TzSessionKind::Node, ports);
        task->ProcessMessage(Request(LOGON_REQ, "Service request", LogonItems("secret12", "ann", mode)));
        std::optional<Answer> a = ports.Next();
        EXPECT_TRUE(a && a->text == "Logon Accepted");
        return task;
    }

    TzKbBuilder m_kb{TzTestFolder("ntask")};
    NTaskApp m_app;
};

// ---------------------------------------------------------------- dispatch

TEST_F(NTaskTest, EachKindOfSessionServesOnlyItsRequests) {
    struct Case {
        TzSessionKind kind;
        bool loggedOn;
        bool consent;
        uint32_t type;
        std::optional<Channel> answer;  // none: discarded
    };
    const Case cases[] = {
        {TzSessionKind::Node, false, false, GET_FILE, std::nullopt},
        {TzSessionKind::Node, false, false, CLOSE_REQ, Channel::Client},
        {TzSessionKind::Node, true, false, GET_FILE, Channel::Client},
        {TzSessionKind::Node, true, false, GET_IP_ADDRESS, Channel::Client},
        {TzSessionKind::Node, true, false, GET_IP_ADDRESS | NETMSG_EXTENDED, std::nullopt},
        {TzSessionKind::Node, true, false, 0x999, std::nullopt},
        {TzSessionKind::Node, true, false, GET_FILE_UPD_RPL, std::nullopt},
        {TzSessionKind::Node, true, false, NUL_REQ, std::nullopt},
        {TzSessionKind::RemoteAdmin, false, false, GET_FILE_UPD_RPL, std::nullopt},
        {TzSessionKind::RemoteAdmin, false, false, RAO_SRV_LOGON_RPL, std::nullopt},
        {TzSessionKind::RemoteAdmin, true, false, GET_FILE_UPD_RPL, Channel::Console},
        {TzSessionKind::RemoteAdmin, true, false, GET_FILE_RPL, Channel::Console},
        {TzSessionKind::RemoteAdmin, true, false, RAO_SRV_LOGON_RPL, Channel::Console},
        {TzSessionKind::RemoteAdmin, true, false, GET_FILE, std::nullopt},
        {TzSessionKind::RemoteAdmin, true, false, CLOSE_REQ, std::nullopt},
        {TzSessionKind::Administered, false, true, RUN_PROCESS, std::nullopt},
        {TzSessionKind::Administered, true, false, RUN_PROCESS, std::nullopt},
        {TzSessionKind::Administered, true, true, RUN_PROCESS, Channel::Application},
        {TzSessionKind::Administered, true, true, CLOSE_REQ, std::nullopt},
        // A plain read (the administrator chose not to modify) is served too.
        {TzSessionKind::Administered, true, true, GET_FILE, Channel::RAOClient},
        {TzSessionKind::Administered, false, true, GET_FILE_UPD, std::nullopt},
        {TzSessionKind::Administered, true, false, REPLACE_FILE, std::nullopt},
        {TzSessionKind::Administered, true, true, GET_FILE_UPD, Channel::RAOClient},
        {TzSessionKind::Administered, true, true, REL_FILE_NODE, Channel::RAOClient},
        {TzSessionKind::Administered, true, true, RAO_LOGON_RPL, std::nullopt},
        {TzSessionKind::RemoteAdmin, true, false, RUN_PROCESS, std::nullopt},
        {TzSessionKind::Node, true, false, RUN_PROCESS, std::nullopt},
        {TzSessionKind::Node, true, false, GET_GROUP_LIST, Channel::Client},
        {TzSessionKind::Node, false, false, GET_GROUP_LIST, std::nullopt},
    };
    const uint32_t logonOf[] = {LOGON_REQ, RAO_LOGON_REQ, RAO_SRV_LOGON_REQ};
    m_app.net.netOpt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.loggedOn) + " " +
                     std::to_string(c.type));
        Ports ports;
        ports.consent = c.consent;
        auto task = MakeTask(c.kind, ports);
        if (c.loggedOn) {
            task->ProcessMessage(Request(logonOf[static_cast<int>(c.kind)], "Service request", LogonItems("x")));
            ASSERT_TRUE(ports.Next());
            if (c.kind == TzSessionKind::RemoteAdmin) {
                ASSERT_TRUE(ports.Next());  // the copy and the forward
            }
        }
        task->ProcessMessage(Request(c.type, "BuildTzBTables", {"Roses.htx"}));
        if (!c.answer) {
            EXPECT_TRUE(ports.Empty());
            continue;
        }
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->channel, *c.answer);
    }
}

// ---------------------------------------------------------------- logon

TEST_F(NTaskTest, LogonDecision) {
    struct Case {
        const char* what;
        uint32_t netOpt;
        const char* users;  // rights of ann, or null for no record
        const char* token;
        const char* mode;
        const char* id;
        const char* text;
        const char* modeAnswer;
        bool remoteUpdate;
    };
    const Case cases[] = {
        {"no check", 0, nullptr, "", "Modify", "ANN", "Logon Accepted", "ReadOnly", false},
        {"right token, may modify", NETOPT_CHECK_USER, kModify, "secret12", "Modify", "ANN", "Logon Accepted", "Modify",
         true},
        {"modify asked in other case", NETOPT_CHECK_USER, kModify, "secret12", "modify", "ANN", "Logon Accepted", "modify",
         true},
        {"modify without the right", NETOPT_CHECK_USER, kRead, "secret12", "modify", "ANN", "Logon Accepted", "ReadOnly",
         false},
        {"no read right", NETOPT_CHECK_USER, "NNNNNNN", "secret12", "Modify", "ANN", "Logon NOT Accepted", "Modify", false},
        {"wrong token", NETOPT_CHECK_USER, kModify, "secret13", "Modify", "ANN", "Logon NOT Accepted", "Modify", false},
        {"empty token", NETOPT_CHECK_USER, kModify, "", "Modify", "ANN", "Logon NOT Accepted", "Modify", false},
        {"unknown user", NETOPT_CHECK_USER, nullptr, "secret12", "Modify", "ANN", "Logon NOT Accepted", "Modify", false},
        {"unknown user, public", NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS, nullptr, "secret12", "Modify", "ANN",
         "Logon Accepted", "ReadOnly", false},
        {"another user's id", NETOPT_CHECK_USER, kModify, "secret12", "Modify", "BOB", "Logon NOT Accepted", "Modify",
         false},
        {"wrong token, public", NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS, kModify, "bad", "Modify", "ANN", "Logon Accepted",
         "ReadOnly", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app.net.netOpt = c.netOpt;
        WriteUsers(c.users ? UserRecord("ANN", "ann", c.users) : std::string());
        Ports ports;
        auto task = MakeTask(TzSessionKind::Node, ports);
        task->ProcessMessage(Request(LOGON_REQ, "Service request", LogonItems(c.token, "ann", c.mode, c.id)));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text, c.text);
        ASSERT_GT(a->list1.size(), 5u);
        EXPECT_EQ(a->list1[5], c.modeAnswer);
        EXPECT_EQ(task->GetSDoc()->TestMode(SDOC_MODE_REMOTE_UPDATE), c.remoteUpdate);
        EXPECT_EQ(task->IsLogonAccepted(), std::string(c.text) == "Logon Accepted");
        EXPECT_TRUE(task->m_nTaskFlags & TASKF_LOGGED_ON);  // a refused logon too
        // The session user's option words never reach the profile.
        EXPECT_TRUE(task->GetUser()->TestUserOpt(TZUSR_SESSION));
    }
    EXPECT_EQ(m_app.GetProfileInt("TzBUser", "UserOptions", -1), -1);
}

TEST_F(NTaskTest, TheLogonTextIsComparedOnFifteenCharacters) {
    const struct {
        const char* text;
        bool answered;
    } cases[] = {{"SERVICE REQUEST from HOST1", true}, {"Service reques", false}, {"Logon", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Ports ports;
        auto task = MakeTask(TzSessionKind::Node, ports);
        task->ProcessMessage(Request(LOGON_REQ, c.text, LogonItems("secret12")));
        EXPECT_EQ(!ports.Empty(), c.answered);
        EXPECT_EQ(static_cast<bool>(task->m_nTaskFlags & TASKF_LOGGED_ON), c.answered);
    }
}

TEST_F(NTaskTest, OnlyAProvedAdministratorClosesTheServer) {
    WriteUsers(UserRecord("ANN", "ann", kAdmin) + UserRecord("BOB", "bob", kModify));
    m_app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
    for (const char* user : {"bob", "ann"}) {
        SCOPED_TRACE(user);
        Ports ports;
        auto task = MakeTask(TzSessionKind::Node, ports);
        const std::string id = std::string(user) == "ann" ? "ANN" : "BOB";
        task->ProcessMessage(Request(LOGON_REQ, "Service request", LogonItems("secret12", user, "Modify", id)));
        ASSERT_EQ(ports.Next()->text, "Logon Accepted");
        task->ProcessMessage(Request(CLOSE_SERVER_REQ | NETMSG_EXTENDED | 0x50000, "bye"));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        const bool admin = std::string(user) == "ann";
        EXPECT_EQ(a->type, (admin ? CLOSE_SERVER_RPL : CLOSE_RPL) | NETMSG_EXTENDED | 0x50000);
        EXPECT_EQ(ports.serverCloses, admin ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(task->m_nTaskFlags & TASKF_LOGGED_ON), admin);  // a close logs off
    }
}

// The text of a request is the peer's: its line breaks never start a line
// of the log.
TEST_F(NTaskTest, ARequestsTextIsLoggedOnItsOneLine) {
    for (const uint32_t type : {CLOSE_REQ, CLOSE_SERVER_REQ}) {
        Ports ports;
        auto task = LoggedOn(ports);
        task->ProcessMessage(Request(type, "bye\r\n10:00:00 12/13/26: KYS123 Logon Accepted for root."));
        ASSERT_TRUE(ports.Next());
    }
    std::size_t closes = 0;
    for (const std::string& line : m_app.Texts()) {
        if (line.find("bye") == std::string::npos) continue;
        closes += line.starts_with("KYS139 bye");
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    EXPECT_EQ(closes, 2u);
}

TEST_F(NTaskTest, AnUnknownOperationIsRefusedByName) {
    Ports ports;
    ports.consent = true;
    m_app.net.netOpt = 0;  // the logon without the user check
    auto task = MakeTask(TzSessionKind::Administered, ports);
    task->ProcessMessage(Request(RAO_SRV_LOGON_REQ, "Service request", LogonItems("")));
    ASSERT_EQ(ports.Next()->text, "Logon Accepted");
    task->ProcessMessage(Request(RUN_PROCESS, "../../evil"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->channel, Channel::RAOClient);
    EXPECT_EQ(a->type, RUN_PROCESS_RPL);
    EXPECT_EQ(a->text, "SDE120 Unable to locate ../../evil");
}

// ---------------------------------------------------------------- lists

TEST_F(NTaskTest, ListsOfTheKnowledgeBase) {
    Ports ports;
    auto task = LoggedOn(ports);
    task->ProcessMessage(Request(GET_FILE, "Roses.htx"));
    ASSERT_TRUE(ports.Next());
    const uint32_t rosesDir = task->GetSDoc()->GetDirId();
    ASSERT_NE(rosesDir, 0u);

    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        uint32_t type;
        const char* text;
        Names list1;
    } cases[] = {
        {"groups", GET_GROUP_LIST, "", {"Compost", "Garden", "Orchard"}},
        {"subjects of a group, case ignored, after the client's items", GET_SUBJECT_LIST | NETMSG_EXTENDED, "garden",
         {"from the client", "Garden", "Roses", "Vegetables"}},
        {"topics of a directory", GET_TOPIC_LIST | NETMSG_EXTENDED | (rosesDir << 16), "", {"Roses"}},
        {"the file of a node", GET_NODE_FILE, "Planting", {"Roses.htx"}},
        {"the file of no node", GET_NODE_FILE, "Nowhere", {}},
        {"files and nodes of a name", GET_NODE_LIST, "Planting", {"Roses.htx\tPlanting"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        task->ProcessMessage(Request(c.type, c.text, {"from the client"}));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->type, c.type);
        Names got = a->list1;
        if (c.type == GET_GROUP_LIST) std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.list1);
    }

    // Every subject when neither group nor share level filters.
    task->ProcessMessage(Request(GET_SUBJECT_LIST | NETMSG_EXTENDED, ""));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->list1.size(), 7u);

    auto listing = std::make_unique<CTzNetMsg>();
    listing->m_nType = GET_LINK_LIST | NETMSG_EXTENDED | (1u << 24);
    task->ProcessMessage(listing.release());
    a = ports.Next();
    ASSERT_TRUE(a);
    ASSERT_FALSE(a->list1.empty());
    EXPECT_NE(std::find_if(a->list1.begin(), a->list1.end(),
                           [](const std::string& line) { return line.find("Roses.htx") != std::string::npos &&
                                                                line.find("Planting") != std::string::npos; }),
              a->list1.end());
}

TEST_F(NTaskTest, ListsNeedTheirTables) {
    Ports ports;
    auto task = LoggedOn(ports);
    m_app.DropTables();
    for (uint32_t code : {GET_LINK_LIST, GET_GROUP_LIST, GET_SUBJECT_LIST, GET_TOPIC_LIST, GET_NODE_LIST}) {
        task->ProcessMessage(Request(code, "Planting"));
        EXPECT_TRUE(ports.Empty()) << code;
    }
}

// ---------------------------------------------------------------- topic files

TEST_F(NTaskTest, ReadRequestsAndTheirRefusals) {
    Ports ports;
    auto task = LoggedOn(ports);

    task->ProcessMessage(Request(GET_FILE, "Missing.htx"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, GET_FILE | NETMSG_EXTENDED);
    EXPECT_EQ(a->text, "NF");
    EXPECT_EQ(a->list2, std::vector<std::string>{"Missing.htx"});

    task->ProcessMessage(Request(GET_FILE, "Roses.htx Planting"));
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "Roses.htx Planting");
    ASSERT_FALSE(a->list1.empty());
    EXPECT_EQ(a->list1.front(), ";start(Roses)");
    ASSERT_EQ(a->list2.size(), 1u);
    EXPECT_NE(a->list2[0].find("Roses.htx"), std::string::npos);

    task->ProcessMessage(Request(GET_FILE_F_NODE, "Roses.htx Planting"));
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, GET_FILE_F_NODE);
    EXPECT_EQ(a->text, "OK");
    ASSERT_FALSE(a->list1.empty());
    EXPECT_EQ(a->list1.front(), ";start(Planting)");
    EXPECT_EQ(a->list1.back(), ";end(Planting)");

    for (const char* text : {"Roses.htx NoSuchNode", "Missing.htx Planting"}) {
        task->ProcessMessage(Request(GET_FILE_F_NODE, text));
        a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->type, GET_FILE_F_NODE);
        EXPECT_EQ(a->text, "NF");
        EXPECT_TRUE(a->list1.empty());
    }
}

// A file's answer is built afresh: the items a request brought with it in
// either list come back in neither, whether the file is found or not, so
// the answer's path is the first item of its second list and a request of
// many items is not answered as large.
TEST_F(NTaskTest, AFileAnswerCarriesNoneOfTheRequestsItems) {
    Ports ports;
    auto task = LoggedOn(ports);
    const std::vector<std::string> junk(1000, "junk");
    const struct {
        const char* text;
        const char* answered;
        const char* named;  // in the path
    } cases[] = {{"Roses.htx Planting", "Roses.htx Planting", "Roses.htx"}, {"Missing.htx", "NF", "Missing.htx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTzNetMsg* request = Request(GET_FILE | NETMSG_EXTENDED, c.text, junk);
        request->m_List2 = junk;
        task->ProcessMessage(request);
        const std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text, c.answered);
        ASSERT_EQ(a->list2.size(), 1u);
        EXPECT_NE(a->list2[0].find(c.named), std::string::npos);
        EXPECT_EQ(std::count(a->list1.begin(), a->list1.end(), "junk"), 0);
    }
}

TEST_F(NTaskTest, NamesOutsideTheKnowledgeBaseAreRefused) {
    // A file of the same name outside the knowledge base, and a link to it
    // inside a subject folder.
    m_kb.Write("../Outside.htx", ";start(Outside)\r\n;end(Outside)\r\n");
    fs::create_symlink(m_kb.Kb("../Outside.htx"), m_kb.Kb("Garden/HTX/Roses/Link.htx"));
    Ports ports;
    auto task = LoggedOn(ports);
    for (const char* name :
         {"..\\Outside.htx", "../Outside.htx", "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx", "C:Roses.htx",
          "/etc/passwd", "Garden\\HTX\\Roses\\..\\Roses\\Roses.htx", "Link.htx", "..", ""}) {
        SCOPED_TRACE(name);
        for (uint32_t code : {GET_FILE, GET_FILE_UPD, GET_FILE_F_NODE}) {
            task->ProcessMessage(Request(code, name));
            std::optional<Answer> a = ports.Next();
            ASSERT_TRUE(a);
            EXPECT_EQ(a->text, "NF");
            EXPECT_TRUE(a->list1.empty());
        }
    }
}

// The confinement check on real files: links and parent parts are followed
// as the system would, whatever way the path is spelt.
TEST(NTaskConfinement, OnlyEntriesReallyInsideTheFolderPass) {
    const fs::path top = TzTestFolder("confine");
    fs::remove_all(top);
    fs::create_directories(top / "kb/Garden/Roses");
    fs::create_directories(top / "kb2");
    fs::create_directories(top / "away");
    for (const fs::path& f : {top / "kb/Garden/Roses/Roses.htx", top / "kb2/Other.htx", top / "away/Secret.htx"})
        std::ofstream(f) << "x\r\n";
    fs::create_symlink(top / "away/Secret.htx", top / "kb/Garden/Roses/Out.htx");
    fs::create_symlink(top / "away", top / "kb/Garden/Away");
    fs::create_symlink(top / "kb/Garden/Roses/Roses.htx", top / "kb/Garden/In.htx");
    fs::create_symlink(top / "kb/Garden/Roses", top / "kb/Garden/RosesToo");
    fs::create_symlink(top / "kb/Garden/Gone.htx", top / "kb/Garden/Dangling.htx");
    fs::create_symlink(top / "kb", top / "kblink");
    const std::string real = fs::canonical(top / "kb").string();
    const std::string t = fs::canonical(top).string();

    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {t + "/kb/Garden/Roses/Roses.htx", true},
        {t + "/kb/Garden", true},
        {t + "/kb/Garden/In.htx", true},                 // a link that stays inside
        {t + "/kb/Garden/RosesToo/Roses.htx", true},     // through a folder link that stays inside
        {t + "/kb/Garden/./Roses/Roses.htx", true},
        {t + "/kb/Garden/Roses/../Roses/Roses.htx", true},
        {t + "//kb/Garden/Roses/Roses.htx", true},
        {t + "/kblink/Garden/Roses/Roses.htx", true},    // the folder itself spelt through a link
        {t + "/kb/Garden/Roses/Out.htx", false},         // a link to a file outside
        {t + "/kb/Garden/Away/Secret.htx", false},       // through a folder link leading outside
        {t + "/kb/Garden/Away", false},
        {t + "/kb/Garden/Dangling.htx", false},
        {t + "/kb/../away/Secret.htx", false},
        {t + "/kb/Garden/../../away/Secret.htx", false},
        {t + "/kb/..", false},
        {t + "/kb", false},                              // the folder itself
        {t + "/kb/", false},
        {t + "/kb2/Other.htx", false},                   // a neighbour whose name starts alike
        {t + "/away/Secret.htx", false},
        {t + "/kb/Garden/Missing.htx", false},
        {t + "/kb/Garden/Roses/Roses.htx/x", false},     // a file taken for a folder
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tz::net::IsInsideRealFolder(c.path, real), c.inside);
    }
    EXPECT_FALSE(tz::net::IsInsideRealFolder(t + "/kb/Garden/Roses/Roses.htx", ""));

    // Nothing is remembered between checks: a folder that becomes a link
    // leading outside is refused at once.
    const std::string roses = t + "/kb/Garden/Roses/Roses.htx";
    ASSERT_TRUE(tz::net::IsInsideRealFolder(roses, real));
    fs::rename(top / "kb/Garden/Roses", top / "away/Roses");
    fs::create_symlink(top / "away/Roses", top / "kb/Garden/Roses");
    EXPECT_FALSE(tz::net::IsInsideRealFolder(roses, real));
    fs::remove_all(top);
}

TEST_F(NTaskTest, AReadOnlySessionNeitherReplacesNorCreates) {
    Ports ports;
    auto task = LoggedOn(ports, "ReadOnly");
    const std::string before = m_kb.Read(kRosesRel);

    task->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    ASSERT_TRUE(ports.Next());
    task->ProcessMessage(Request(REPLACE_FILE, "Roses.htx", {";start(Roses)", ";end(Roses)"}));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "NA");
    EXPECT_TRUE(a->list1.empty());
    EXPECT_EQ(m_kb.Read(kRosesRel), before);

    const int entries = m_app.GetFileTable()->GetCount();
    task->ProcessMessage(Request(CREATE_FILE, "C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx", {"kept"}));
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, CREATE_FILE_FAILED | NETMSG_EXTENDED);
    EXPECT_EQ(a->text, "NC");
    EXPECT_EQ(a->list1, std::vector<std::string>{"kept"});
    EXPECT_EQ(a->list2, (std::vector<std::string>{"C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx", "Create File Failed"}));
    EXPECT_FALSE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Hips.htx")));
    EXPECT_EQ(m_app.GetFileTable()->GetCount(), entries);
}

// ---------------------------------------------------------------- two sessions

// A task on its own thread, stopped and deleted at the end.
class RunningTask {
public:
    RunningTask(Ports& ports, int number, TzSessionKind kind = TzSessionKind::Node)
        : m_task(CTzNodeTask::Start(kind, number, &ports, kind != TzSessionKind::Administered)) {
        EXPECT_NE(m_task, nullptr);
    }
    ~RunningTask() {
        m_task->PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
        EXPECT_TRUE(m_task->WaitForEnd(60000));
        delete m_task;
    }
    void Post(CTzNetMsg* msg) {
        ASSERT_TRUE(m_task->PostThreadMessage(WM_TZ_NET_MESSAGE, 0, reinterpret_cast<TzLParam>(msg)));
    }

    CTzNodeTask* Task() const { return m_task; }

private:
    CTzNodeTask* m_task;
};

TEST_F(NTaskTest, TwoSessionsTakeTurnsAtUpdatingATopic) {
    Ports firstPorts, secondPorts;
    RunningTask first(firstPorts, 1), second(secondPorts, 2);
    first.Post(Request(LOGON_REQ, "Service request", LogonItems("secret12")));
    second.Post(Request(LOGON_REQ, "Service request", LogonItems("secret12")));
    ASSERT_EQ(firstPorts.Next()->text, "Logon Accepted");
    ASSERT_EQ(secondPorts.Next()->text, "Logon Accepted");

    first.Post(Request(GET_FILE_UPD, "Roses.htx"));
    std::optional<Answer> a = firstPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "Roses.htx");
    std::vector<std::string> lines = a->list1;
    ASSERT_FALSE(lines.empty());

    second.Post(Request(GET_FILE_UPD, "Roses.htx"));
    a = secondPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "NL");
    EXPECT_EQ(a->list1, lines);  // the lines come all the same
    second.Post(Request(REPLACE_FILE, "Roses.htx", {";start(Roses)", "theirs", ";end(Roses)"}));
    EXPECT_EQ(secondPorts.Next()->text, "NL");

    lines.insert(lines.begin() + 1, ";note() replaced remotely");
    first.Post(Request(REPLACE_FILE, "ROSES.HTX", lines));
    EXPECT_EQ(firstPorts.Next()->text, "OK");
    EXPECT_NE(m_kb.Read(kRosesRel).find(";note() replaced remotely\r\n"), std::string::npos);
    first.Post(Request(REL_FILE_NODE, "Other.htx"));
    EXPECT_EQ(firstPorts.Next()->text, "NF");
    first.Post(Request(REL_FILE_NODE, "Roses.htx Roses"));
    a = firstPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "OK");
    EXPECT_EQ(a->type, REL_FILE_NODE | NETMSG_EXTENDED);
    EXPECT_EQ(firstPorts.Shown().back(), "KYS130 File 'Roses.htx' released OK.");

    second.Post(Request(GET_FILE_UPD, "Roses.htx"));
    a = secondPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "Roses.htx");
    ASSERT_GT(a->list1.size(), 1u);
    EXPECT_EQ(a->list1[1], ";note() replaced remotely");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the task's life

TEST_F(NTaskTest, AServerSessionIsRegisteredWhileItRuns) {
    Ports ports;
    CTzTask* task = nullptr;
    {
        RunningTask running(ports, 7);
        task = running.Task();
        EXPECT_EQ(running.Task()->m_strName, "TzN Task");
        running.Post(Request(LOGON_REQ, "Service request", LogonItems("secret12")));
        ASSERT_EQ(ports.Next()->text, "Logon Accepted");
    }
    ASSERT_EQ(m_app.registered.size(), 1u);
    EXPECT_EQ(m_app.registered[0].first, task);
    EXPECT_FALSE(m_app.registered[0].second);  // at the server level
    EXPECT_EQ(m_app.unregistered, std::vector<CTzTask*>{task});
    EXPECT_TRUE(m_app.Logged("KYS901 TzNTask[7] was asked to stop."));
    EXPECT_TRUE(m_app.LoggedPrefix("KYS121 RSO User 'ann' TzB Open Count "));
}

TEST_F(NTaskTest, ASessionEndingWithUnsavedChangesLosesThemAndItsLock) {
    // A folder where the save's journal goes makes every save of the topic
    // fail.
    fs::create_directories(m_kb.Kb(std::string(kRosesRel) + ".tzjournal"));
    const std::string before = m_kb.Read(kRosesRel);
    Ports firstPorts, secondPorts;
    {
        RunningTask first(firstPorts, 1);
        first.Post(Request(LOGON_REQ, "Service request", LogonItems("secret12")));
        ASSERT_EQ(firstPorts.Next()->text, "Logon Accepted");
        first.Post(Request(GET_FILE_UPD, "Roses.htx"));
        ASSERT_EQ(firstPorts.Next()->text, "Roses.htx");
        first.Post(Request(REPLACE_FILE, "Roses.htx", {";start(Roses)", "lost", ";end(Roses)"}));
        std::optional<Answer> a = firstPorts.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text, "NG");
        EXPECT_TRUE(a->list1.empty());
        EXPECT_TRUE(m_app.Logged("KYX122 Unable to Save changes for 'Roses.htx'"));
    }
    EXPECT_TRUE(m_app.Logged("DIS127 TzSDoc is destroying modified."));
    EXPECT_EQ(m_kb.Read(kRosesRel), before);

    fs::remove(m_kb.Kb(std::string(kRosesRel) + ".tzjournal"));
    RunningTask second(secondPorts, 2);
    second.Post(Request(LOGON_REQ, "Service request", LogonItems("secret12")));
    ASSERT_EQ(secondPorts.Next()->text, "Logon Accepted");
    second.Post(Request(GET_FILE_UPD, "Roses.htx"));
    EXPECT_EQ(secondPorts.Next()->text, "Roses.htx");  // locked, not "NL"
}

// ---------------------------------------------------------------- rights and creation

TEST_F(NTaskTest, AUserOutsideTheTopicsGroupMayNotReadIt) {
    WriteUsers(UserRecord("BOB", "bob", kModify));
    Ports ports;
    auto task = MakeTask(TzSessionKind::Node, ports);
    task->ProcessMessage(Request(LOGON_REQ, "Service request", LogonItems("secret12", "bob", "Modify", "BOB")));
    ASSERT_EQ(ports.Next()->text, "Logon Accepted");
    for (uint32_t code : {GET_FILE, GET_FILE_UPD, GET_FILE_F_NODE}) {
        SCOPED_TRACE(code);
        task->ProcessMessage(Request(code, "Roses.htx Planting"));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text, "NA");
        EXPECT_TRUE(a->list1.empty());
        EXPECT_FALSE(task->GetSDoc()->IsFileLocked());
    }
}

TEST_F(NTaskTest, CreateFileMakesALockedTopicOrNothing) {
    Ports ports;
    auto task = LoggedOn(ports);
    CTzF* files = m_app.GetFileTable();
    const int entries = files->GetCount();

    task->ProcessMessage(Request(CREATE_FILE, "C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, GET_FILE_UPD | NETMSG_EXTENDED);
    EXPECT_EQ(a->text, "Hips.htx");
    ASSERT_FALSE(a->list1.empty());
    EXPECT_EQ(a->list1.front(), ";start(Hips)");
    EXPECT_TRUE(task->GetSDoc()->IsFileLocked());
    EXPECT_EQ(files->GetCount(), entries + 1);

    // Paths the knowledge base has no subject for, and a create that fails
    // after its file was made (its save cannot write the journal).
    fs::create_directories(m_kb.Kb("Garden/HTX/Roses/Briar.htx.tzjournal"));
    for (const char* path : {"C:\\KB1\\Garden\\HTX\\Roses\\Briar.htx", "C:\\KB1\\Garden\\HTX\\..\\..\\Outside.htx",
                             "C:\\Elsewhere\\Garden\\HTX\\Roses\\Far.htx", "C:\\KB1\\Garden\\HTX\\Nowhere\\New.htx",
                             "/tmp/New.htx", "C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx"}) {
        SCOPED_TRACE(path);
        task->ProcessMessage(Request(CREATE_FILE, std::string(path) + " First"));
        a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->type, CREATE_FILE_FAILED | NETMSG_EXTENDED);
        EXPECT_EQ(a->text, "NC");
        EXPECT_EQ(a->list2, (std::vector<std::string>{path, "Create File Failed"}));
    }
    EXPECT_FALSE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Briar.htx")));
    EXPECT_FALSE(fs::exists(m_kb.Kb("../Outside.htx")));
    EXPECT_EQ(files->GetCount(), entries + 1);
}

TEST_F(NTaskTest, NewDocumentCreatesATopicInASubject) {
    Ports ports;
    auto task = LoggedOn(ports);
    task->ProcessMessage(Request(GET_FILE, "Roses.htx"));
    ASSERT_TRUE(ports.Next());

    task->ProcessMessage(Request(NEW_DOCUMENT | NETMSG_EXTENDED, "C:\\KB1\\Garden\\HTX\\Roses\\Hips.htx"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, NEW_DOCUMENT | NETMSG_EXTENDED);
    EXPECT_TRUE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Hips.htx")));
    EXPECT_NE(m_kb.Read(kRosesRel).find("Hips"), std::string::npos);  // the pointer to it

    // A refusal clears the share level and says why.
    task->ProcessMessage(Request(NEW_DOCUMENT | NETMSG_EXTENDED | 0x30000, "C:\\KB1\\Garden\\HTX\\Nowhere\\New.htx"));
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, NEW_DOCUMENT | NETMSG_EXTENDED);
    EXPECT_EQ(a->list1, std::vector<std::string>{"DIX166 'Nowhere' Subject is Invalid."});

    Ports readOnlyPorts;
    auto readOnly = LoggedOn(readOnlyPorts, "ReadOnly");
    readOnly->ProcessMessage(Request(GET_FILE, "Roses.htx"));
    ASSERT_TRUE(readOnlyPorts.Next());
    readOnly->ProcessMessage(Request(NEW_DOCUMENT | NETMSG_EXTENDED | 0x20000, "C:\\KB1\\Garden\\HTX\\Roses\\Briar.htx"));
    a = readOnlyPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, NEW_DOCUMENT | NETMSG_EXTENDED);
    EXPECT_EQ(a->list1, std::vector<std::string>{"Create File Failed"});
    EXPECT_FALSE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Briar.htx")));
}

// ---------------------------------------------------------------- remote administration

class AdministeredTest : public NTaskTest {
protected:
    // The administered side's task, logged on by the console, with the
    // user's consent (without the user check).
    std::unique_ptr<CTzNodeTask> Administered(Ports& ports) {
        ports.consent = true;
        m_app.net.netOpt = 0;
        auto task = MakeTask(TzSessionKind::Administered, ports);
        task->ProcessMessage(Request(RAO_SRV_LOGON_REQ, "Service request", LogonItems("")));
        std::optional<Answer> a = ports.Next();
        EXPECT_TRUE(a && a->type == RAO_SRV_LOGON_RPL && a->text == "Logon Accepted");
        return task;
    }
};

TEST_F(AdministeredTest, RemoteAdministrationLogonsProveTheUser) {
    const struct {
        TzSessionKind kind;
        uint32_t code;
        int netOpt;
        const char* token;
        const char* text;
    } cases[] = {
        {TzSessionKind::RemoteAdmin, RAO_LOGON_REQ, 0, "", "Logon Accepted"},
        {TzSessionKind::RemoteAdmin, RAO_LOGON_REQ, NETOPT_CHECK_USER, "secret12", "Logon Accepted"},
        {TzSessionKind::RemoteAdmin, RAO_LOGON_REQ, NETOPT_CHECK_USER, "secret13", "Logon NOT Accepted"},
        {TzSessionKind::RemoteAdmin, RAO_LOGON_REQ, NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS, "", "Logon NOT Accepted"},
        {TzSessionKind::Administered, RAO_SRV_LOGON_REQ, NETOPT_CHECK_USER, "secret12", "Logon Accepted"},
        {TzSessionKind::Administered, RAO_SRV_LOGON_REQ, NETOPT_CHECK_USER, "", "Logon NOT Accepted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.netOpt) + " " + c.token);
        m_app.net.netOpt = c.netOpt;
        Ports ports;
        ports.consent = true;
        auto task = MakeTask(c.kind, ports);
        task->ProcessMessage(Request(c.code, "Service request", LogonItems(c.token)));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->type, c.code + 1);
        EXPECT_EQ(a->text, c.text);
        const bool accepted = std::string(c.text) == "Logon Accepted";
        if (c.kind == TzSessionKind::RemoteAdmin) {
            // The accepted request itself goes to the console; a refused
            // one never does.
            if (accepted) {
                a = ports.Next();
                ASSERT_TRUE(a);
                EXPECT_EQ(a->channel, Channel::Console);
                EXPECT_EQ(a->text, c.text);
            }
            task->ProcessMessage(Request(GET_FILE_UPD_RPL, "Roses.htx"));
        } else {
            task->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
        }
        // Only an accepted logon opens the session.
        EXPECT_EQ(!ports.Empty(), accepted);
    }
}

TEST_F(AdministeredTest, OperationsRunWhereTheyBelong) {
    Ports ports;
    auto task = Administered(ports);
    const struct {
        const char* name;
        Channel channel;
        uint32_t type;
        bool runner;
    } cases[] = {
        {"GetSystemFiles", Channel::RAOClient, RUN_PROCESS_RPL, true},
        {"getenvironment", Channel::RAOClient, RUN_PROCESS_RPL, true},
        {"buildtzbtables", Channel::Application, RUN_PROCESS, false},
        {"LoadEventTable", Channel::Application, RUN_PROCESS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ports.operations.clear();
        task->ProcessMessage(Request(RUN_PROCESS, c.name));
        std::optional<Answer> a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->channel, c.channel);
        EXPECT_EQ(a->type, c.type);
        EXPECT_EQ(a->text, c.name);
        EXPECT_EQ(ports.operations, c.runner ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        const std::vector<std::string> shown = ports.Shown();
        EXPECT_EQ(shown.back(), std::string("KYS125 Process '") + c.name + "' is being run now.");
    }
    task->ProcessMessage(Request(GET_ENVIRONMENT, ""));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(ports.operations, std::vector<std::string>{"GetEnvironment"});
    EXPECT_EQ(a->list1, std::vector<std::string>{"ran GetEnvironment"});
}

TEST_F(AdministeredTest, StopAndShutdownNeedRemoteSupport) {
    TestFrame frame;
    m_app.SetMainFrame(&frame);
    for (uint32_t state : {0u, 0x2u}) {
        SCOPED_TRACE(state);
        m_app.systemState = state;
        m_app.appCommands.clear();
        frame.posted.clear();
        Ports ports;
        auto task = Administered(ports);
        task->ProcessMessage(Request(RAO_SERVER_STOPPING, "Console going"));
        task->ProcessMessage(Request(RAO_CLIENT_STOP_REQ, ""));
        task->ProcessMessage(Request(RAO_SHUTDOWN_REQ, ""));
        EXPECT_TRUE(ports.Empty());  // none is answered
        EXPECT_EQ(ports.Shown().back(), "KYS133 Console going");
        const std::vector<std::pair<unsigned, intptr_t>> stops =
            state ? std::vector<std::pair<unsigned, intptr_t>>(2, {APP_CMD_STOP_RAO_CLIENT, 1})
                  : std::vector<std::pair<unsigned, intptr_t>>{};
        EXPECT_EQ(m_app.appCommands, stops);
        EXPECT_EQ(frame.posted, state ? std::vector<unsigned>{WM_CLOSE} : std::vector<unsigned>{});
    }
    m_app.SetMainFrame(nullptr);
}

TEST_F(AdministeredTest, TheConsoleEditsATopicFile) {
    Ports ports;
    auto task = Administered(ports);
    const std::string before = m_kb.Read(kRosesRel);

    task->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->channel, Channel::RAOClient);
    EXPECT_EQ(a->type, GET_FILE_UPD_RPL | NETMSG_EXTENDED);
    EXPECT_EQ(a->text, "Roses.htx");
    ASSERT_FALSE(a->list1.empty());
    ASSERT_EQ(a->list2.size(), 1u);
    const std::string path = a->list2[0];
    std::vector<std::string> lines = a->list1;
    EXPECT_TRUE(task->GetSDoc()->IsFileLocked());

    // A second administered task finds the file held.
    Ports otherPorts;
    auto other = Administered(otherPorts);
    other->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    a = otherPorts.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "NL");
    EXPECT_EQ(a->list1, lines);

    lines.push_back(";note() from the console");
    const struct {
        uint32_t type;
        std::string text;
        const char* status;
    } steps[] = {
        {REPLACE_FILE, "C:\\KB1\\Garden\\HTX\\Roses\\Other.htx", "NF"},
        {REPLACE_FILE, "Roses.htx", "NF"},  // a full path is wanted
        {REPLACE_FILE, path, "OK"},
        {REL_FILE_NODE, "Roses.htx", "NF"},
        {REL_FILE_NODE, path, "OK"},
        {REPLACE_FILE, path, "NL"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text + " " + std::to_string(step.type));
        task->ProcessMessage(Request(step.type, step.text, lines));
        a = ports.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->channel, Channel::RAOClient);
        EXPECT_EQ(a->type, step.type + 1);
        EXPECT_EQ(a->text, step.status);
        EXPECT_TRUE(step.type != REPLACE_FILE || a->list1.empty());
    }
    EXPECT_NE(m_kb.Read(kRosesRel), before);
    EXPECT_NE(m_kb.Read(kRosesRel).find(";note() from the console\r\n"), std::string::npos);

    // Loading another file gives the first one back.
    task->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    ASSERT_EQ(ports.Next()->text, "Roses.htx");
    task->ProcessMessage(Request(GET_FILE_UPD, "Tomatoes.htx"));
    ASSERT_EQ(ports.Next()->text, "Tomatoes.htx");
    other->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    EXPECT_EQ(otherPorts.Next()->text, "Roses.htx");

    task->ProcessMessage(Request(GET_FILE_UPD, "..\\Outside.htx"));
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, GET_FILE_UPD_RPL);
    EXPECT_EQ(a->text, "NF");
}

TEST_F(AdministeredTest, AReleaseByAnotherThreadFails) {
    Ports ports;
    auto task = Administered(ports);
    task->ProcessMessage(Request(GET_FILE_UPD, "Roses.htx"));
    std::optional<Answer> a = ports.Next();
    ASSERT_TRUE(a);
    const std::string path = a->list2.at(0);
    // Only the thread that took the lock gives it back.
    std::thread([&] { task->ProcessMessage(Request(REL_FILE_NODE, path)); }).join();
    a = ports.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, REL_FILE_NODE_RPL);
    EXPECT_EQ(a->text, "ER");
    EXPECT_TRUE(task->GetSDoc()->IsFileLocked());
}

}  // namespace
