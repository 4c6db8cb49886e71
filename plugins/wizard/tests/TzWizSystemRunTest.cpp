// The configuration wizard run from Wiz00 of the loaded plug-in, offscreen,
// with the real administration plug-in and object, on a copy of the sample
// knowledge base: a scripted user acts on the Qt pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAdminDll.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUserToken.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzMessages.h"

namespace {
// The application as the program has it for the wizard: plug-ins loaded by
// name, the administration object of the administration plug-in.
class RunApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return dlls ? dlls->CallDll(plugin, name, arg) : 0;
    }
    void* GetSysAdmin() override {
        CTzSAdmin* admin = nullptr;
        return CallDll(kTzAdminDll, kTzExportGetSysAdmin, &admin) > 0 ? admin : nullptr;
    }
    CTzParm* GetParm() override { return parm.get(); }
    CTzDLMList* dlls = nullptr;
    std::unique_ptr<CTzParm> parm;
};

class Frame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    void CloseAllDocuments() override { ++closed; }
    std::vector<unsigned> posted;
    int closed = 0;
};

// Every box answered with its default button, and kept. (Being a Qt box
// handler, it lets the wizard show its pages.)
class Boxes : public TzQtMessageBoxHandler {
public:
    Boxes() { m_previous = TzSetMessageBoxHandler(this); }
    ~Boxes() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string& text, const std::string&, unsigned style) override {
        texts.push_back(text);
        return TzDefaultButton(style);
    }
    bool Has(const std::string& prefix) const {
        for (const std::string& t : texts)
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> texts;

private:
    TzMessageBoxHandler* m_previous = nullptr;
};

// Acts on the wizard's pages as they come up: the steps of each page number
// in turn; a page without a step left is cancelled.
class PageUser {
public:
    using Step = std::function<void(QDialog&)>;
    PageUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start(5);
    }
    void On(int page, Step step) { m_steps[page].push_back(std::move(step)); }
    std::vector<int> shown;

    static void Type(QDialog& d, int id, const QString& text) {
        QLineEdit* edit = d.findChild<QLineEdit*>(QString::number(id));
        if (!edit)
            if (auto* combo = d.findChild<QComboBox*>(QString::number(id))) edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }
    static void Press(QDialog& d, int id) {
        auto* button = d.findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Chooses a choice on the chooser and goes on.
    static Step Choose(int control) {
        return [control](QDialog& d) {
            Press(d, control);
            Press(d, 1431);
        };
    }

private:
    void Act() {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg->property("handled").toBool()) return;
        dlg->setProperty("handled", true);
        const int page = dlg->objectName().mid(9).toInt();
        shown.push_back(page);
        auto& steps = m_steps[page];
        if (steps.empty()) return Press(*dlg, 2);
        Step step = steps.front();
        steps.erase(steps.begin());
        step(*dlg);
        // A page that its checks keep open is cancelled next time round.
        if (dlg->isVisible()) dlg->setProperty("handled", false);
    }
    std::map<int, std::vector<Step>> m_steps;
    QTimer m_timer;
};

std::string Record(const std::string& kind, const std::vector<std::string>& fields) {
    std::string line = "0<>0<>001<>12/15/26<>05:00:00<>" + kind + "<>";
    for (const std::string& f : fields) line += f + "<>";
    return line + "\r\n";
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
}  // namespace

class TzWizSystemRun : public ::testing::Test {
protected:
    // ann, a member of the defined system, with or without the system
    // administrator's right.
    void SetUp() override {
        kb.CopySample();
        // The defined system's subject table, in the system folder's folder
        // of the knowledge base (the system folder is the base's here).
        kb.Write("KB1/TzBSub.acf", "");
        app.m_options = TZOPT_SYSTEM | TZOPT_WIZARD_SINGLE | TZOPT_REFERENCE | TZOPT_DBM | TZOPT_LAB;
        app.WriteProfileString("TzBase", "TzBaseID", "KB1");
        app.WriteProfileString("Configuration", "LibraryDrive", "C:");
        app.parm = std::make_unique<CTzParm>();
        app.LoadTables();
        app.SetMainFrame(&frame);
        app.dlls = dlls.get();
    }
    void SignOn(bool sysAdmin) {
        const std::string rights = sysAdmin ? "YYYYYYYYY" : "YNNNNNYNN";
        kb.Write("TzBUsr.utf", Record("User", {"ANN", "ann", *TzHashUserToken("secret12"), rights}));
        app.m_ann.SetUserID("ANN");
        app.m_ann.SetNDocOpt(0, TZNDOC_SYSTEM_MEMBER);
        app.m_ann.SetUserToken("secret12");
        ASSERT_TRUE(app.m_ann.LoadUserProfile());
        ASSERT_EQ(app.m_ann.IsSystemAdmin() != 0, sysAdmin);
    }
    int Wiz00() { return dlls->CallDll("TzBDLL01", "Wiz00", nullptr); }
    void TearDown() override {
        dlls.reset();  // unloads the plug-ins while the application lives
        app.SetMainFrame(nullptr);
    }

    QApplication* qapp = TzTestQApp();
    TzQtUiLoop loop;
    TzKbBuilder kb{TzTestFolder("wizrun")};
    Boxes boxes;
    Frame frame;
    RunApp app;
    std::unique_ptr<CTzDLMList> dlls = std::make_unique<CTzDLMList>();
};

TEST_F(TzWizSystemRun, TheSystemAdministratorDefinesTheSystemAGroupAUserJoinsAddsASubjectAndSetsFeatures) {
    SignOn(true);
    using U = PageUser;
    U user;
    // The system: shared (type 4) with two sites.
    user.On(10, U::Choose(1436));
    user.On(1, [](QDialog& d) {
        U::Press(d, 1435);
        U::Press(d, 1436);
        U::Type(d, 1067, "40");
        U::Type(d, 1068, "2");
        U::Type(d, 1069, "4");
        U::Press(d, 1431);
    });
    user.On(2, [](QDialog& d) {
        U::Type(d, 1066, "2");
        U::Type(d, 1067, "2");
        U::Press(d, 1431);
    });
    user.On(3, [](QDialog& d) { U::Press(d, 1431); });
    EXPECT_EQ(Wiz00(), 2);
    EXPECT_EQ(user.shown, (std::vector<int>{10, 1, 2, 3}));
    EXPECT_FALSE(kb.Read("TzSAdmin.bin").empty());

    // The group G01 and its subject G01P.
    user.On(10, U::Choose(1443));
    user.On(4, [](QDialog& d) {
        U::Type(d, 1017, "G01");
        U::Type(d, 1067, "Garden people");
        U::Type(d, 1069, "C:");
        U::Type(d, 1070, "ANN");
        U::Press(d, 1431);
    });
    EXPECT_EQ(Wiz00(), 2);
    EXPECT_TRUE(Has(kb.Read("TzBUsr.utf"), "<>Group<>G01<>Garden people<>ANN<>C:<>KB1<>\r\n"));
    EXPECT_TRUE(Has(kb.Read("KB1/TzBSub.acf"), "<>Subject<>G01P<>G01P<>G01<>127<>\r\n"));
    EXPECT_TRUE(app.Logged("LGS016 Create new Group = 'G01'."));
    EXPECT_TRUE(Has(kb.Read("TzBSys.pth"), "C:\\KB1\\G01\\HTX\\G01P\\"));

    // A user with a token.
    user.On(10, U::Choose(1442));
    user.On(5, [](QDialog& d) {
        U::Type(d, 1091, "Bob");
        U::Type(d, 1066, "B01");
        U::Type(d, 1070, "bobtoken");
        U::Press(d, 1431);
    });
    EXPECT_EQ(Wiz00(), 2);
    const std::string users = kb.Read("TzBUsr.utf");
    EXPECT_TRUE(Has(users, "<>User<>B01<>Bob<>$argon2id$"));
    EXPECT_FALSE(Has(users, "bobtoken"));

    // The workstation joins G01, whose administrator made ann a member.
    kb.Write("G01.gac", Record("Group", {"G01"}) + Record("User", {"", "ann"}));
    user.On(10, U::Choose(1445));
    user.On(6, [](QDialog& d) {
        U::Press(d, 1434);
        U::Press(d, 1431);
    });
    EXPECT_EQ(Wiz00(), 2);
    EXPECT_EQ(kb.Read("Grp.pth"), ";modify(update = manual)\r\nC:\\KB1\\G01\\HTX\\G01\\\r\n");

    // A subject of G01, with the tables rebuilt now.
    user.On(10, U::Choose(1444));
    user.On(16, [](QDialog& d) {
        auto* groups = d.findChild<QComboBox*>(QStringLiteral("1017"));
        ASSERT_NE(groups, nullptr);
        EXPECT_NE(groups->findText(QStringLiteral("G01")), -1);
        groups->setCurrentIndex(groups->findText(QStringLiteral("G01")));
        emit groups->activated(groups->currentIndex());
        U::Type(d, 1018, "Roses");
        U::Type(d, 1440, "Garden roses");
        U::Press(d, 1394);
        U::Press(d, 1431);
    });
    EXPECT_EQ(Wiz00(), 2);
    EXPECT_TRUE(Has(kb.Read("KB1/TzBSub.acf"), "<>Subject<>Roses<>Garden roses<>G01<>127<>\r\n"));
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{WM_TZ_BUILD_TABLES}));

    // Features: the reference function off, the documents closed.
    user.On(10, U::Choose(1468));
    user.On(18, [](QDialog& d) {
        U::Press(d, 1000);
        U::Press(d, 1431);
    });
    EXPECT_EQ(Wiz00(), 2);
    EXPECT_FALSE(app.IsOpt(TZOPT_REFERENCE));
    EXPECT_TRUE(app.IsOpt(TZOPT_DBM) && app.IsOpt(TZOPT_LAB));
    EXPECT_EQ(frame.closed, 1);
    EXPECT_EQ(user.shown, (std::vector<int>{10, 1, 2, 3, 10, 4, 10, 5, 10, 6, 10, 16, 10, 18}));
}

TEST_F(TzWizSystemRun, AUserWithoutTheRightsIsRefusedTheSystemChoices) {
    SignOn(false);
    const std::string usersBefore = kb.Read("TzBUsr.utf");
    using U = PageUser;
    U user;
    // Each system choice is disabled: the remembered one is refused on Next.
    for (int control : {1436, 1442, 1443, 1444}) {
        user.On(10, U::Choose(control));
        EXPECT_EQ(Wiz00(), 2) << control;
    }
    EXPECT_EQ(user.shown, (std::vector<int>{10, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_TRUE(boxes.Has("LAS138 "));
    EXPECT_EQ(kb.Read("TzBUsr.utf"), usersBefore);
    EXPECT_TRUE(kb.Read("TzSAdmin.bin").empty());
    EXPECT_TRUE(frame.posted.empty());
}
