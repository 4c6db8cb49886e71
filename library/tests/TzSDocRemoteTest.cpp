// Remote topic access, client side, against a scripted node server: every
// message crosses in its archive form, and the server answers each request
// from a recorded transcript.
#include <gtest/gtest.h>

#include <utility>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDocFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzNetLink.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Archive.h"

namespace {

constexpr const char* kFarPath = "C:\\KB1\\Garden\\HTX\\Roses\\Far.htx";
const std::vector<std::string> kFarLines = {";start(Far)", ";access(update=group)", ";author:bob", "Far text.",
                                            ";end(Far)"};

struct Wire {
    Wire() = default;
    Wire(uint32_t t, std::string x, std::vector<std::string> l1 = {}, std::vector<std::string> l2 = {},
         std::string p = {})
        : type(t), text(std::move(x)), list1(std::move(l1)), list2(std::move(l2)), peer(std::move(p)) {}
    uint32_t type = 0;
    std::string text;
    std::vector<std::string> list1, list2;
    std::string peer;
};

std::string Encode(CTzNetMsg& msg) {
    TzMemoryStream bytes;
    CArchive ar(bytes, CArchive::store);
    msg.Serialize(ar);
    ar.Flush();
    return bytes.Data();
}

void Decode(const std::string& data, CTzNetMsg& msg) {
    TzMemoryStream bytes(data);
    CArchive ar(bytes, CArchive::load);
    msg.Serialize(ar);
}

// The other system's node server as the client sees it, and the node
// document that owns the connection to it. Each request takes the next
// entry of the transcript; an empty entry is a request the server leaves
// unanswered.
class ScriptedServer : public CTzNDocLink, public CTzNetLink {
public:
    void Answer(Wire reply) { m_script.push_back(std::move(reply)); }
    void Silence() { m_script.push_back(std::nullopt); }

    // What the node document does with replies that arrive later.
    void Deliver(CTzSDoc& doc) {
        CTzNetMsg msg;
        while (!m_inbox.empty() && Receive(msg, std::chrono::milliseconds(0)) == TzNetReceive::Received)
            doc.ProcessNetMessage(&msg);
    }

    // The connection.
    bool Send(CTzNetMsg& msg) override {
        if (closed) return false;
        CTzNetMsg seen;
        Decode(Encode(msg), seen);
        requests.push_back({seen.m_nType, seen.m_strText, seen.m_List1, seen.m_List2, msg.m_strPeer});
        if (m_script.empty() || !m_script.front()) {
            if (!m_script.empty()) m_script.pop_front();
            return true;
        }
        const Wire& r = *m_script.front();
        CTzNetMsg reply;
        reply.m_nType = r.type | (r.list2.empty() ? 0 : NETMSG_EXTENDED);
        reply.m_strText = r.text;
        reply.m_List1 = r.list1;
        reply.m_List2 = r.list2;
        m_inbox.push_back(Encode(reply));
        m_script.pop_front();
        return true;
    }
    TzNetReceive Receive(CTzNetMsg& msg, std::chrono::milliseconds) override {
        if (closed) return TzNetReceive::Closed;
        if (m_inbox.empty()) {
            closed = true;  // out of step with the server from now on
            return TzNetReceive::TimedOut;
        }
        msg.Reset();
        Decode(m_inbox.front(), msg);
        m_inbox.pop_front();
        return TzNetReceive::Received;
    }

    // The node document.
    bool StartRSOClient(const std::string& address) override {
        host = address;
        CTzNetMsg logon;
        BuildLogonRequest(&logon);
        logon.m_nType = LOGON_REQ;
        logon.m_strText = "Service request";
        return Send(logon);
    }
    void BuildLogonRequest(CTzNetMsg* msg) override {
        msg->m_List1 = {"Org", "ann-token", "ann", "ANN01", "", "Modify", "HOST1"};
    }
    bool SendNetMsg(CTzNetMsg* msg) override { return Send(*msg); }
    bool RecvNetMsg(CTzNetMsg* msg) override { return Receive(*msg, {}) == TzNetReceive::Received; }
    bool SendAndReceive(CTzNetMsg* msg) override { return SendNetMsg(msg) && RecvNetMsg(msg); }
    void CloseROSocket() override { closed = true; }
    void CloseNodeView() override { ++viewCloses; }
    void UpdateAllViews(CView*, TzLParam hint, CObject*) override { hints.push_back(hint); }
    void SetModifiedFlag(bool) override {}
    void SetPathName(const std::string&, bool) override {}
    void AutoOpenTree() override {}
    bool RequestIPAddress(std::string& address, const std::string& name) override {
        if (name != "Remote2") return false;
        address = "127.0.0.1:7002";
        return true;
    }
    void CheckModifyAllowed() override {}
    CTzSDoc* GetSDoc() override { return nullptr; }

    std::vector<Wire> requests;
    std::vector<TzLParam> hints;
    std::string host;
    bool closed = false;
    int viewCloses = 0;

private:
    std::deque<std::optional<Wire>> m_script;
    std::deque<std::string> m_inbox;
};

// A user who may modify remote topics after the question, and who is a
// member of no group of this system.
class RemoteUser : public CTzUser {
public:
    int IsAuthor() const override { return 1; }
    bool IsGroupMember(const std::string&) override { return false; }
    int IsRSOModify() const override { return rsoModify; }
    bool TestUserOpt(uint32_t mask) const override { return (userOpt & mask) != 0; }
    int rsoModify = 1;
    uint32_t userOpt = 0x200000;
};

// The prompt plug-in answers from a queue: the result and the type word it
// leaves in the message.
class PromptApp : public SDocTestApp {
public:
    PromptApp() { m_user = &user; }
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        auto* msg = static_cast<CTzNetMsg*>(arg);
        questions.push_back(plugin + "/" + name + ": " + msg->m_strText);
        if (answers.empty()) return 0;
        auto [result, type] = answers.front();
        answers.pop_front();
        msg->m_nType = type;
        return result;
    }
    RemoteUser user;
    std::deque<std::pair<int, uint32_t>> answers;
    std::vector<std::string> questions;
};

class RemoteTopic : public SDocFolder {
protected:
    void SetUp() override {
        SDocFolder::SetUp();
        m_app.reset();
        auto app = std::make_unique<PromptApp>();
        m_prompt = app.get();
        m_app = std::move(app);
        m_app->LoadTables();
        m_prompt->user.SetName("ann");
        m_document = std::make_unique<CTzSDoc>();
        m_document->SetNDoc(&m_server);
        m_document->SetNetLink(&m_server);
    }
    void TearDown() override {
        m_document.reset();
        SDocFolder::TearDown();
    }

    static Wire LogonAccepted(const std::string& mode, std::vector<std::string> groups = {"Garden"}) {
        return {LOGON_REQ, "Logon Accepted", {"Org", "ann-token", "ann", "ANN01", "", mode, "HOST1"}, groups};
    }
    static Wire FileReply(uint32_t code, const std::string& text) { return {code, text, kFarLines, {kFarPath}}; }

    // Opens Far.htx of "Remote1" and lets the replies arrive.
    void Open() {
        ASSERT_TRUE(m_document->AccessRSOSite("127.0.0.1:7001", "Far.htx", "Far", "Remote1"));
        m_server.Deliver(*m_document);
    }

    PromptApp* m_prompt = nullptr;
    ScriptedServer m_server;
    std::unique_ptr<CTzSDoc> m_document;
};

TEST_F(RemoteTopic, ReadForUpdateAfterTheYesThenReplacedAndReleased) {
    m_app->m_options |= TZOPT_SYSTEM;  // group membership is checked for real
    m_prompt->answers.push_back({1, 1});  // yes, and do not ask again
    m_server.Answer(LogonAccepted("Modify"));
    m_server.Answer(FileReply(GET_FILE_UPD, "Far.htx Far"));
    m_server.Answer({REPLACE_FILE, "OK"});
    m_server.Answer({REL_FILE_NODE, "OK", {}, {kFarPath}});
    Open();

    EXPECT_EQ(m_server.host, "127.0.0.1:7001");
    ASSERT_NE(m_document->GetRemoteSite(), nullptr);
    EXPECT_EQ(*m_document->GetRemoteSite(), "Remote1");
    ASSERT_EQ(m_server.requests.size(), 2u);
    EXPECT_EQ(m_server.requests[1].type, GET_FILE_UPD);
    EXPECT_EQ(m_server.requests[1].text, "Far.htx Far");
    EXPECT_EQ(m_server.requests[1].peer, "Clt");
    EXPECT_EQ(m_prompt->questions,
              std::vector<std::string>{"TzBDLL07/ShowPrompt: DIS154 Do you wish to modify the remote TzB?"});
    EXPECT_TRUE(m_document->TestMode(SDOC_MODE_REMOTE | SDOC_MODE_REMOTE_UPDATE | SDOC_MODE_MODIFY_CONFIRMED));
    EXPECT_FALSE(m_document->TestMode(SDOC_MODE_BROWSE));
    EXPECT_TRUE(m_document->TestState(SDOC_STATE_REMOTE_GRANTED));
    EXPECT_EQ(m_document->Lines().Texts(), kFarLines);
    ASSERT_NE(m_document->GetNodeName(), nullptr);
    EXPECT_EQ(*m_document->GetNodeName(), "Far");
    EXPECT_EQ(m_document->GetPathName(), kFarPath);
    EXPECT_EQ(m_document->GetGroup(), "Garden");
    EXPECT_FALSE(m_document->GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
    EXPECT_EQ(m_server.hints, std::vector<TzLParam>{TZ_HINT_FILE_REPLY});

    // The session's group lets it update under "update=group"; the local
    // user was never made a member.
    EXPECT_EQ(m_document->GetRemoteGroups(), std::vector<std::string>{"Garden"});
    EXPECT_FALSE(m_prompt->user.IsGroupMember("Garden"));
    ASSERT_TRUE(m_document->LockThisFile());
    EXPECT_TRUE(m_document->IsCurrentNodeLocked());

    // Replaced: modified until the server says it wrote the file.
    ASSERT_TRUE(m_document->GetCurrentNode()->SetStatus("Far", "Near"));
    ASSERT_TRUE(m_document->SaveFile(false));
    ASSERT_EQ(m_server.requests.size(), 3u);
    EXPECT_EQ(m_server.requests[2].type, REPLACE_FILE);
    EXPECT_EQ(m_server.requests[2].list1[1], ";status:Near");
    EXPECT_TRUE(m_document->IsModified());
    m_server.Deliver(*m_document);
    EXPECT_FALSE(m_document->IsModified());

    // Released: read only again.
    ASSERT_TRUE(m_document->ReleaseReadForUpdate());
    m_server.Deliver(*m_document);
    EXPECT_EQ(m_server.requests[3].type & NETMSG_CODE_MASK, REL_FILE_NODE);
    EXPECT_FALSE(m_document->TestState(SDOC_STATE_REMOTE_GRANTED));
    EXPECT_TRUE(m_document->TestMode(SDOC_MODE_BROWSE));
    EXPECT_TRUE(m_app->Logged("DIS155 Remote LockReleased returned OK."));

    // The yes stands: a later request asks no more.
    m_document->RequestFile("Far.htx", "Far");
    EXPECT_EQ(m_server.requests.back().type, GET_FILE_UPD);
    EXPECT_EQ(m_prompt->questions.size(), 1u);
}

TEST_F(RemoteTopic, TheLogonReplyDecidesAccessAndUpdate) {
    struct Case {
        Wire reply;
        bool accepted, remoteUpdate, warned;
    } cases[] = {
        {LogonAccepted("Modify"), true, true, false},
        {{LOGON_REQ, "LOGON ACCEPTED", {"Org", "", "ann"}}, true, false, false},  // no item 5: no warning
        {LogonAccepted("ReadOnly"), true, false, true},
        {{LOGON_REQ, "Logon NOT Accepted", {}}, false, false, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.reply.text + " " + std::to_string(c.reply.list1.size()));
        TzScriptedAnswerer boxes;
        m_app->ClearLines();
        ScriptedServer server;
        CTzSDoc doc;
        doc.SetNDoc(&server);
        doc.SetNetLink(&server);
        server.Answer(c.reply);
        server.Answer(FileReply(GET_FILE, "Far.htx Far"));
        ASSERT_TRUE(doc.AccessRSOSite("127.0.0.1:7001", "Far.htx", "Far", "Remote1"));
        server.Deliver(doc);
        doc.SetNDoc(nullptr);

        EXPECT_EQ(doc.IsRemote(), c.accepted);
        EXPECT_EQ(doc.TestMode(SDOC_MODE_REMOTE_UPDATE), c.remoteUpdate);
        EXPECT_EQ(server.requests.size(), c.accepted ? 2u : 1u);
        EXPECT_EQ(m_app->Logged("DIS142 Read for Update not accepted by Remote system."), c.warned);
        if (!c.accepted) {
            EXPECT_TRUE(m_app->Logged("DIS142 Logon rejected by Remote system!"));
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIS142 Logon rejected by Remote system!"});
            EXPECT_EQ(server.viewCloses, 1);
            EXPECT_TRUE(doc.Lines().Texts().empty());
        } else {
            EXPECT_EQ(doc.Lines().Texts(), kFarLines);
        }
    }
}

TEST_F(RemoteTopic, RefusalsServiceRequestAndStopFromTheServer) {
    TzScriptedAnswerer boxes;
    m_prompt->answers.push_back({1, 0});  // yes, but not to stand
    m_server.Answer(LogonAccepted("Modify"));
    m_server.Answer({GET_FILE_UPD, "NF", {}, {kFarPath}});
    Open();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIS143 'Far' not found on Remote system!"});
    EXPECT_TRUE(m_document->GetFileName().empty());
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_UNAVAILABLE));
    EXPECT_FALSE(m_document->TestMode(SDOC_MODE_MODIFY_ASKED));

    // Not allowed: asked again, since the last yes was not to stand.
    m_prompt->answers.push_back({0, 0});
    m_server.Answer({GET_FILE, "NA", {}, {kFarPath}});
    m_document->RequestFile("Far.htx", "Far");
    m_server.Deliver(*m_document);
    EXPECT_EQ(m_prompt->questions.size(), 2u);
    EXPECT_EQ(m_server.requests.back().type, GET_FILE);
    EXPECT_EQ(boxes.Texts().back(),
              "DIS143 'Far' access not allowed by Remote system.\n\tYou do not have sufficient authorization. ");

    // Not locked: the lines still come, read only, without a node name in
    // the text (the asked node becomes current).
    m_prompt->answers.push_back({1, 1});
    m_server.Answer({GET_FILE_UPD, "NL", kFarLines, {kFarPath}});
    m_document->RequestFile("Far.htx", "Far");
    m_server.Deliver(*m_document);
    EXPECT_EQ(m_document->Lines().Texts(), kFarLines);
    EXPECT_EQ(m_document->GetFileName(), "Far.htx");
    EXPECT_EQ(*m_document->GetNodeName(), "Far");
    EXPECT_FALSE(m_document->TestState(SDOC_STATE_REMOTE_GRANTED));
    EXPECT_TRUE(m_document->TestMode(SDOC_MODE_BROWSE));
    EXPECT_TRUE(m_app->Logged("DIS143 'Far' update not allowed by Remote system."));
    EXPECT_EQ(boxes.Texts().back(),
              "DIS143 'Far' update not allowed by Remote system.\n\tThe Topic may be in use for update (try later) "
              "or \n\tyou may not have sufficient authorization. ");

    // A release the server refuses leaves what was granted; a replace it
    // refuses leaves the document modified.
    m_document->SetUpdateAllowed(true);
    m_document->SetModified(true);
    m_server.Answer({REL_FILE_NODE, "NL"});
    m_server.Answer({REPLACE_FILE, "NG"});
    ASSERT_TRUE(m_document->ReleaseReadForUpdate());
    ASSERT_TRUE(m_document->SendReplaceFile());
    m_server.Deliver(*m_document);
    EXPECT_TRUE(m_document->TestState(SDOC_STATE_REMOTE_GRANTED));
    EXPECT_TRUE(m_document->IsModified());
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_UNAVAILABLE));
    EXPECT_EQ(boxes.Texts().back(), "DIS146 Remote Operation 640 returned NG.");

    // The administrator's side answers only a service request its server
    // accepted: the answer names the user but never carries the user's
    // token.
    m_server.Silence();
    CTzNetMsg request;
    request.m_nType = 0x12;
    const std::size_t sent = m_server.requests.size();
    for (const char* refused : {"Service request", "Logon NOT Accepted"}) {
        request.m_strText = refused;
        m_document->ProcessNetMessage(&request);
        EXPECT_EQ(m_server.requests.size(), sent) << refused;
    }
    request.m_strText = "Logon Accepted";
    m_document->ProcessNetMessage(&request);
    ASSERT_EQ(m_server.requests.size(), sent + 1);
    const Wire& answer = m_server.requests.back();
    EXPECT_EQ(answer.type, 0x14u);
    EXPECT_EQ(answer.peer, "RAO");
    EXPECT_EQ(answer.text.rfind("Service request [", 0), 0u);
    ASSERT_GE(answer.list1.size(), 3u);
    EXPECT_EQ(answer.list1[1], "");
    EXPECT_EQ(answer.list1[2], "ann");

    // The server stops while a request is outstanding.
    m_server.Silence();
    m_document->RequestFile("Far.htx", "Far");
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
    CTzNetMsg stop;
    stop.m_nType = CLOSE_REQ;
    m_document->ProcessNetMessage(&stop);
    EXPECT_TRUE(m_app->Logged("DIS129 ROS Server Has Stopped."));
    EXPECT_TRUE(m_server.closed);
    EXPECT_FALSE(m_document->GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
}

TEST_F(RemoteTopic, ASynchronousRequestGivesTheReplysResultAndAWaitWithAnEnd) {
    TzScriptedAnswerer boxes;
    m_prompt->user.userOpt = 0;  // never asked: plain reads
    m_server.Answer(LogonAccepted("ReadOnly"));
    m_server.Answer(FileReply(GET_FILE, "Far.htx Far"));
    Open();

    // A refusal is a failure, not a successful read.
    m_server.Answer({GET_FILE, "NF", {}, {kFarPath}});
    m_document->SetBusy(true);
    EXPECT_FALSE(m_document->RequestFile("Far.htx", "Far"));
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_UNAVAILABLE));
    EXPECT_FALSE(m_document->IsBusy());

    m_server.Answer(FileReply(GET_FILE, "Far.htx Far"));
    m_document->SetBusy(true);
    EXPECT_TRUE(m_document->RequestFile("Far.htx", "Far"));
    EXPECT_EQ(m_document->Lines().Texts(), kFarLines);

    // No answer: the wait ends, says so, and the node is marked failed.
    m_server.Silence();
    m_document->SetBusy(true);
    EXPECT_FALSE(m_document->RequestFile("Far.htx", "Far"));
    const std::string said = "DIS175 Remote system did not answer within 30 seconds.";
    EXPECT_TRUE(m_app->Logged(said));
    EXPECT_EQ(boxes.Texts().back(), said);
    EXPECT_FALSE(m_document->GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_UNAVAILABLE));
}

TEST_F(RemoteTopic, SitesCreationAndRepliesToALocalDocument) {
    // A local document asks the network manager, and there is none here.
    CTzSDoc local;
    std::string address = "old";
    EXPECT_FALSE(local.GetSiteAddress(address, "Remote2"));
    EXPECT_TRUE(m_app->Logged("DIX167 Unable to start RSO Client."));
    EXPECT_FALSE(local.RequestCreateFile("New.htx", "New"));

    // Nothing from another system becomes a local document's file.
    local.SetNDoc(&m_server);
    CTzNetMsg reply;
    reply.m_nType = GET_FILE_UPD | NETMSG_EXTENDED;
    reply.m_strText = "Roses.htx";
    reply.m_List1 = {";start(Roses)", ";end(Roses)"};
    reply.m_List2 = {kRoses};
    local.ProcessNetMessage(&reply);
    EXPECT_TRUE(local.Lines().Texts().empty());
    EXPECT_TRUE(local.GetPathName().empty());
    local.SetNDoc(nullptr);

    // A remote document asks the server it is connected to.
    m_server.Answer(LogonAccepted("Modify"));
    m_server.Answer(FileReply(GET_FILE, "Far.htx Far"));
    Open();
    EXPECT_TRUE(m_document->GetSiteAddress(address, "Remote2"));
    EXPECT_EQ(address, "127.0.0.1:7002");

    // Creation needs the grant or a yes; without the prompt plug-in it is no.
    m_document->SetRemoteUpdate(false);
    EXPECT_FALSE(m_document->RequestCreateFile("New.htx", "New"));
    m_document->SetRemoteUpdate(true);
    m_server.Silence();
    EXPECT_TRUE(m_document->RequestCreateFile("New.htx", "New"));
    EXPECT_EQ(m_server.requests.back().type, CREATE_FILE);
    EXPECT_EQ(m_server.requests.back().text, "New.htx New");
    EXPECT_TRUE(m_document->GetCurrentNode()->TestFlags(TZNODE_WAIT_SERVER));
}

}  // namespace
