// The network options word "Options"/"NetOpt" as the program's parts share
// it: the main frame's web links (its "do not ask again" and a configured
// browser that fails), the restore-defaults page's prompt reset, and the
// network manager with the discussion server's Clear Discussion, which
// changes the word from the server's thread. No part may lose a bit another
// part set or cleared. Real frame, real manager, the real prompt plug-in.
// Where a web link, Publish, a text editor or a server's port cannot go on,
// the advice names the settings page and boxes as the real page widgets show
// them.
#include <gtest/gtest.h>

#ifdef TZ_ADMIN_SHEET
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../TzFeaturePages.h"
#include "../TzSettingsPS.h"
#include "../TzSettingsSheet.h"
#include "../TzSystemPages.h"
#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kUserChat = 33181;
constexpr int kPromptResetBox = 1011;  // "User Prompt controls"
const std::string kAddress = "https://example.org/varieties.htm";

class NetOptApp : public CTzTestApp {
public:
    CTzNet* GetNet() override { return net.get(); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    // A start of the program: a new network manager.
    void Start() { net = std::make_unique<CTzNetManager>(); }

    CTzDLMList plugins;
    std::unique_ptr<CTzNetManager> net;
    CTzUser user;
};

// Answers every question of the prompt plug-in the same way, and keeps them.
class PromptUser {
public:
    PromptUser(bool yes, bool dontAskAgain) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes, dontAskAgain] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            questions.push_back(dlg->findChild<QLabel*>()->text().toStdString());
            dlg->findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(dontAskAgain);
            dlg->findChild<QPushButton*>(yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
        });
        m_timer.start(5);
    }
    std::vector<std::string> questions;

private:
    QTimer m_timer;
};

class NetOptSharing : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        TzSetPluginDir({});
        m_folder = TzTestFolder("netopt");
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The desktop's opener and the configured browser note the address
        // they get; nothing else is on the PATH.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", m_folder.c_str(), 1);
        for (const char* program : {"xdg-open", "browser"}) {
            std::ofstream(m_folder / program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"${0%/*}/" << program
                                              << ".seen\"\n";
            fs::permissions(m_folder / program, fs::perms::owner_all);
        }
        m_app.WriteProfileString("Function", "WebBrowser", (m_folder / "browser").string());
        // A saved placement: no first-run set-up.
        m_app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,700,500");
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        m_app.SetMainFrame(nullptr);
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_folder);
    }

    // The address the program got, once it has written it.
    std::string Seen(const char* program) {
        const fs::path seen = m_folder / (std::string(program) + ".seen");
        std::string line;
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(seen);
            if (std::getline(in, line) && !line.empty()) return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // Network > Clear Discussion while the user is away: the discussion
    // server clears the away bit and sets it again, on its own thread.
    void ClearDiscussion() {
        CTzChatServer server;
        std::thread([&server] { server.ClearDiscussion(); }).join();
    }
    bool Stored(uint32_t bit) {
        return (static_cast<uint32_t>(m_app.GetProfileInt("Options", "NetOpt", 0)) & bit) != 0;
    }
    // The tab and the labels of the boxes (by their ids) that a page's real
    // widget shows, each between double quotes as advice quotes a label.
    static std::vector<std::string> QuotedLabels(CTzSettingsSheet& sheet, std::initializer_list<int> ids) {
        std::vector<std::string> labels{sheet.Tabs()->tabText(0).toStdString()};
        for (int id : ids) {
            auto* control = sheet.findChild<QWidget*>(QString::number(id));
            EXPECT_NE(control, nullptr) << id;
            if (!control) continue;
            QString text;
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                text = box->text();
            } else if (auto* form = qobject_cast<QFormLayout*>(control->parentWidget()->layout())) {
                if (auto* label = qobject_cast<QLabel*>(form->labelForField(control))) text = label->text();
            }
            EXPECT_FALSE(text.isEmpty()) << id;
            labels.push_back("\"" + text.toStdString() + "\"");
        }
        labels.front() = "\"" + labels.front() + "\"";
        return labels;
    }
    // The first logged line that starts so, once a server's thread has
    // logged it.
    std::string LoggedLine(const std::string& prefix) {
        for (int i = 0; i < 1000; ++i) {
            for (const std::string& text : m_app.Texts())
                if (text.rfind(prefix, 0) == 0) return text;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // The questions a web link asks when each is declined.
    std::vector<std::string> QuestionsOfAWebLink() {
        PromptUser user(false, false);
        m_frame->RunWebBrowser(kAddress);
        return user.questions;
    }

    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    NetOptApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    fs::path m_folder;
    std::string m_path;
};

}  // namespace

// Without a stored word, a configured browser that cannot run gives the
// desktop's browser its turn again, and leaves the discussion bit of the
// default word: User Chat stays enabled at the next start.
TEST_F(NetOptSharing, AFailedBrowserWithoutAStoredWordKeepsTheDiscussionBit) {
    m_app.Start();
    ASSERT_TRUE(m_frame->QueryCommand(kUserChat).m_bEnabled);
    m_app.WriteProfileString("Function", "WebBrowser", (m_folder / "missing").string());
    {
        PromptUser user(false, false);
        m_boxes.Answer(IDOK);
        EXPECT_FALSE(m_frame->RunWebBrowser(kAddress));
        EXPECT_EQ(user.questions.size(), 1u);  // the desktop's browser, declined
    }
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back().substr(0, 6), "WAX128");

    m_app.Start();
    EXPECT_TRUE(m_app.net->TestNetOpt(NETOPT_CHAT));
    EXPECT_TRUE(m_frame->QueryCommand(kUserChat).m_bEnabled);
}

// "Do not ask again" for a web link, then a change of the word from the
// discussion server's thread: the next web link opens without a question.
TEST_F(NetOptSharing, DoNotAskAgainSurvivesClearDiscussion) {
    m_app.Start();
    m_app.net->SetNetOpt(0, NETOPT_AWAY);  // "I am Away"
    {
        PromptUser user(true, true);
        EXPECT_TRUE(m_frame->RunWebBrowser(kAddress));
        EXPECT_EQ(user.questions.size(), 1u);
    }
    EXPECT_EQ(Seen("xdg-open"), kAddress);
    ASSERT_TRUE(Stored(NETOPT_NO_WEB_PROMPT));

    ClearDiscussion();
    EXPECT_TRUE(Stored(NETOPT_AWAY));
    EXPECT_TRUE(Stored(NETOPT_NO_WEB_PROMPT));
    EXPECT_TRUE(m_app.net->TestNetOpt(NETOPT_NO_WEB_PROMPT));
    EXPECT_TRUE(QuestionsOfAWebLink().empty());
    EXPECT_EQ(Seen("browser"), kAddress);
}

// The prompt reset of Restore Defaults brings the web link's question back,
// and the manager's next change of the word leaves it back.
TEST_F(NetOptSharing, APromptResetStaysAfterTheManagersNextChange) {
    m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT | NETOPT_NO_WEB_PROMPT));
    m_app.Start();
    m_app.net->SetNetOpt(0, NETOPT_AWAY);
    {
        CTzSettingsPS sheet("WinTzB Settings", &m_app, 0);
        CTzRestorePg page;
        sheet.AddPage(&page);
        page.Load(&sheet);
        page.EditCheck(kPromptResetBox, true);
        page.Store();
    }
    EXPECT_FALSE(Stored(NETOPT_NO_WEB_PROMPT));

    ClearDiscussion();
    EXPECT_TRUE(Stored(NETOPT_AWAY));
    EXPECT_FALSE(Stored(NETOPT_NO_WEB_PROMPT));
    EXPECT_FALSE(m_app.net->TestNetOpt(NETOPT_NO_WEB_PROMPT));
    const std::vector<std::string> questions = QuestionsOfAWebLink();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front().substr(0, 6), "WAS141");
}

// No browser on the machine (the desktop's opener knows no method for the
// address: its status 3) and none configured: a web link asks once, or not
// at all with "do not ask again", and one box says that no browser was
// found and where to name one.
TEST_F(NetOptSharing, WithoutAnyWebBrowserALinkAsksOnceAndSaysWhereToNameOne) {
    CTzFunctionPg functions;
    CTzSettingsPS sheet("System Definition", &m_app, 0);
    sheet.AddPage(&functions);
    CTzSettingsSheet page(sheet);
    const std::vector<std::string> labels = QuotedLabels(page, {1237});  // the page, "Web browser"

    std::ofstream(m_folder / "xdg-open") << "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n";
    m_app.WriteProfileString("Function", "WebBrowser", "");
    m_app.Start();
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "without asking" : "asking");
        m_app.net->SetNetOpt(NETOPT_NO_WEB_PROMPT, direct ? NETOPT_NO_WEB_PROMPT : 0);
        const size_t before = m_boxes.Texts().size();
        {
            PromptUser user(true, false);
            m_boxes.Answer(IDOK);
            EXPECT_FALSE(m_frame->RunWebBrowser(kAddress));
            EXPECT_EQ(user.questions.size(), direct ? 0u : 1u) << ::testing::PrintToString(user.questions);
        }
        const std::vector<std::string> texts = m_boxes.Texts();
        ASSERT_EQ(texts.size(), before + 1) << ::testing::PrintToString(texts);
        const std::string& text = texts.back();
        EXPECT_NE(text.find("No web browser was found to open '" + kAddress + "'"), std::string::npos) << text;
        for (const std::string& label : labels) EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
    }
}

// Publish on fresh settings is refused with advice that names the Net page
// and every box that publishing needs, as the page shows them; with the box
// for access ticked on the page, the next refusal names the serving box.
TEST_F(NetOptSharing, PublishRefusalsNameTheNetPageAndItsBoxes) {
    constexpr unsigned kPublish = 33179;
    m_app.SetOpt(0, TZOPT_PUBLISH);
    m_app.Start();
    CTzNetPg net;
    CTzSettingsPS sheet("TzB Settings", &m_app, 0);
    sheet.AddPage(&net);
    CTzSettingsSheet page(sheet);
    constexpr int kServing = 1404, kCheckUser = 1419, kPublic = 1012;
    const std::vector<std::string> labels = QuotedLabels(page, {kServing, kCheckUser, kPublic});
    ASSERT_EQ(labels.size(), 4u);

    EXPECT_TRUE(m_frame->RunCommand(kPublish));
    const std::string fresh = LoggedLine("SBS121 ");
    for (const std::string& label : labels) EXPECT_NE(fresh.find(label), std::string::npos) << label << " in " << fresh;

    for (int i = 0; i < 1000 && m_app.net->IsRSOServerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(m_app.net->IsRSOServerRunning()) << "the refused node server did not end";
    page.findChild<QCheckBox*>(QString::number(kCheckUser))->click();
    ASSERT_TRUE(page.Apply());
    ASSERT_TRUE(m_app.net->TestNetOpt(NETOPT_CHECK_USER));
    EXPECT_TRUE(m_frame->RunCommand(kPublish));
    const std::string serving = LoggedLine("SCS120 StartServer not authorized");
    for (const std::string& label : {labels[0], labels[1]})
        EXPECT_NE(serving.find(label), std::string::npos) << label << " in " << serving;
    // The refused server's thread object goes as at the program's end.
    m_app.net->StopAllServers();
}

// A run pointer's text editor ("NotePad" and a file) with no text editor
// named: the desktop's opener stands for it, and when the opener opens
// nothing the box says where to name one, as the Functions page shows it.
TEST_F(NetOptSharing, WithoutATextEditorAFailedOpenerSaysWhereToNameOne) {
    CTzFunctionPg functions;
    CTzSettingsPS sheet("System Definition", &m_app, 0);
    sheet.AddPage(&functions);
    CTzSettingsSheet page(sheet);
    const std::vector<std::string> labels = QuotedLabels(page, {1238});  // the page, "Text editor"

    std::ofstream(m_folder / "xdg-open") << "#!/bin/sh\nexit 4\n";
    m_app.WriteProfileString("Function", "TextEditor", "");
    const std::string file = (m_folder / "Harvest.txt").string();
    std::ofstream(file) << "May: 3 kg\r\n";
    m_app.m_user = &m_app.user;
    m_app.user.SetUserOpt(0, 0x40000);  // runs programs without asking
    m_boxes.Answer(IDOK);
    EXPECT_FALSE(m_frame->RunProgram("VBS268 Document would like to Launch pgm NotePad Harvest.txt", {"NotePad", file}));
    ASSERT_FALSE(m_boxes.Texts().empty());
    const std::string text = m_boxes.Texts().back();
    EXPECT_EQ(text.rfind("WAX135 Unable to Run NotePad " + file + ": the desktop's opener ended with status 4.", 0), 0u)
        << text;
    for (const std::string& label : labels) EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
    EXPECT_NE(text.find("Tools > System Definition"), std::string::npos) << text;
}

// The discussion server's port held by another program: the box names the
// port, says that another program holds it and where to choose another, as
// the Net page shows its box; that box can be changed while no server
// listens (a port typed there is stored), and only then.
TEST_F(NetOptSharing, ATakenPortIsNamedWithItsBoxWhichIsEditableWhileNoServerListens) {
    m_app.Start();
    // Whether the page's port box is enabled; when it is and `typed` is
    // given, that is typed over its text and the page applied.
    const auto netPage = [this](std::vector<std::string>* labels, const std::string& typed = {}) {
        CTzNetPg net;
        CTzSettingsPS sheet("TzB Settings", &m_app, 0);
        sheet.AddPage(&net);
        CTzSettingsSheet page(sheet);
        if (labels) *labels = QuotedLabels(page, {1409});  // the page, "Chat Server Port"
        auto* port = page.findChild<QLineEdit*>(QStringLiteral("1409"));
        const bool enabled = port && port->isEnabled();
        if (enabled && !typed.empty()) {
            port->selectAll();
            for (const char c : typed) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QLatin1Char(c)));
                QApplication::sendEvent(port, &key);
            }
            EXPECT_TRUE(page.Apply());
        }
        return enabled;
    };
    const auto ended = [this] { return !m_app.net->IsChatServerRunning(); };
    std::vector<std::string> labels;
    EXPECT_TRUE(netPage(&labels)) << "no server runs yet";

    // Another program listens on the port, on every address.
    const int port = tz_test::FreePorts(1);
    ASSERT_NE(port, 0);
    const std::unique_ptr<int, void (*)(int*)> holder(new int(socket(AF_INET, SOCK_STREAM, 0)), [](int* fd) {
        close(*fd);
        delete fd;
    });
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(*holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(*holder, 1), 0);
    m_app.WriteProfileInt("Network", "NetChatPort", port);
    ASSERT_TRUE(m_app.net->StartChatServer());
    const std::string advice = LoggedLine("SCS120 Port ");
    EXPECT_EQ(advice.rfind("SCS120 Port " + std::to_string(port) + " is held by another program", 0), 0u) << advice;
    for (const std::string& label : labels) EXPECT_NE(advice.find(label), std::string::npos) << label << " in " << advice;
    EXPECT_NE(advice.find("Tools > Settings"), std::string::npos) << advice;
    for (int i = 0; i < 2000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended()) << "the refused discussion server did not end";
    const int other = tz_test::FreePorts(1);
    ASSERT_NE(other, 0);
    EXPECT_TRUE(netPage(nullptr, std::to_string(other))) << "the server does not listen";
    EXPECT_EQ(m_app.GetProfileInt("Network", "NetChatPort", 0), other);

    // Network > Chat Server again: the server listens on the port chosen,
    // and while it does its port stays as it is.
    m_app.net->StopChatServer();
    ASSERT_TRUE(m_app.net->StartChatServer());
    ASSERT_TRUE(tz_test::WaitUntilListening(other, ended));
    EXPECT_FALSE(netPage(nullptr)) << "the server listens";
    m_app.net->StopAllServers();
    for (int i = 0; i < 2000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(netPage(nullptr)) << "the server stopped";
}

#endif  // TZ_ADMIN_SHEET
