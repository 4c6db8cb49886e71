// The lab view's pointer rewrite after a file rename, on a copy of the mini
// knowledge base whose file table lists every topic, through the lab
// plug-in loaded by name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TzKbTables.h"
#include "TzLabTestKit.h"
#include "TzMiniKb.h"
#include "TzTopicEdits.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

// Pointers of a topic of the empty subject to Beta.htx: one without a node
// part, one named like Beta's title, one to the node named like the title,
// and a web pointer.
const char* const kLinks =
    ";start(Links)\r\n;title() Links to Beta\r\n;end(Links)\r\n;===========================\r\n"
    ";start(P1)\r\n;file() Beta.htx\r\n;end(P1)\r\n;===========================\r\n"
    ";start(Beta)\r\n;file() BETA.htx\r\n;end(Beta)\r\n;===========================\r\n"
    ";start(P3)\r\n;file() Beta.htx Beta\r\n;end(P3)\r\n;===========================\r\n"
    ";start(Web)\r\n;htm() http://www.example.org/Beta.htx\r\n;end(Web)\r\n;===========================\r\n";

// A topic that user "ann" may not change, sorted before every other.
const char* const kLocked =
    ";start(Aaa)\r\n;title() Kept by its owner\r\n;author:&Owner\r\n;access(update=author)\r\n;end(Aaa)\r\n"
    ";===========================\r\n"
    ";start(To Notes)\r\n;file() Notes.htx\r\n;end(To Notes)\r\n;===========================\r\n";

}  // namespace

class TzLabModify : public TzLabFixture<TzMiniKb> {
protected:
    TzLabModify() : TzLabFixture("labmodify") {}
    void SetUp() override {
        m_kb.Write("Lab/HTX/Spare/Links.htx", kLinks);
        m_kb.Write("Lab/HTX/Spare/Aaa.htx", kLocked);
        StartApp();
        ListTopicFiles();
        m_app.MakeLinkTable();
        OpenFrame();
    }
    // Every topic file of the base whose bytes hold `text` (no regard to case).
    std::vector<std::string> FilesHolding(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(m_kb.Kb())) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (strcasecmp(ext.c_str(), ".htx") != 0 && strcasecmp(ext.c_str(), ".top") != 0) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (strcasestr(bytes.c_str(), text.c_str())) found.push_back(e.path().filename().string());
        }
        return found;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text);
        return texts;
    }
};

// A rename, then the rewrite: no pointer of the base names the old file.
TEST_F(TzLabModify, RenameThenModifyAllPointersLeavesNoPointerToTheOldFile) {
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Beta.htx");
    ASSERT_NE(lab, nullptr);
    CTzSDoc* doc = lab->GetSDoc();
    ASSERT_EQ(doc->GetFileName(), "Beta.htx");
    ASSERT_TRUE(tz::topicops::RenameTopicFile(*doc, "Beta.htx", "Gamma.htx")) << doc->GetMessages();
    // The file table follows as the action list's rename has it: the entry
    // the reopened file got goes, the old entry takes the new name.
    m_app.GetFileTable()->RemoveFile("Gamma.htx");
    ASSERT_TRUE(m_app.GetFileTable()->RenameFile("Beta.htx", "Gamma.htx"));

    EXPECT_TRUE(lab->ModifyPointers("Beta.htx", "Gamma.htx", 0x1F));
    EXPECT_EQ(FilesHolding(";file() Beta.htx"), std::vector<std::string>{});
    EXPECT_NE(m_kb.Read("Home/HTX/Home/Alpha.htx").find(";file() Gamma.htx Chain 1\r\n"), std::string::npos);
    EXPECT_EQ(m_kb.Read("Lab/HTX/Spare/Links.htx"),
              ";start(Links)\r\n;title() Links to Beta\r\n;end(Links)\r\n;===========================\r\n"
              ";start(P1)\r\n;file() Gamma.htx\r\n;end(P1)\r\n;===========================\r\n"
              ";start(Beta)\r\n;file() Gamma.htx Gamma\r\n;end(Beta)\r\n;===========================\r\n"
              ";start(P3)\r\n;file() Gamma.htx Gamma\r\n;end(P3)\r\n;===========================\r\n"
              ";start(Web)\r\n;htm() http://www.example.org/Beta.htx\r\n;end(Web)\r\n"
              ";===========================\r\n");
    const std::string rule = "--- -- -------------------------------------------------------------------\r\n";
    EXPECT_EQ(lab->ScreenText(), rule +
                                     "BC: in Alpha.htx SN[Beta] TF[Beta.htx    ] LN[Chain 1]\r\n"
                                     "AC: in Alpha.htx SN[Beta] TF[Gamma.htx   ] LN[Chain 1]\r\n"
                                     "\r\n"
                                     "BC: in Links.htx SN[P1] TF[Beta.htx    ] LN[]\r\n"
                                     "AC: in Links.htx SN[P1] TF[Gamma.htx   ] LN[]\r\n"
                                     "\r\n"
                                     "BC: in Links.htx SN[Beta] TF[BETA.htx    ] LN[]\r\n"
                                     "AC: in Links.htx SN[Beta] TF[Gamma.htx   ] LN[Gamma]\r\n"
                                     "\r\n"
                                     "BC: in Links.htx SN[P3] TF[Beta.htx    ] LN[Beta]\r\n"
                                     "AC: in Links.htx SN[P3] TF[Gamma.htx   ] LN[Gamma]\r\n" +
                                     rule);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"VAS237 4 Pointers have been updated."}) << "no topic without such a pointer is locked";
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Modify Pointers");
}

// A pointer that cannot be rewritten: its "BC:" line stands alone, no empty
// line comes before the first rewrite, and the difference is reported.
TEST_F(TzLabModify, UnchangeableTopicsAreCountedAndTheEmptyLineWaitsForARewrite) {
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Beta.htx");
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->ModifyPointers("Notes.htx", "Jottings.htx", 0x1F));
    const std::string screen = lab->ScreenText();
    EXPECT_EQ(screen.rfind("--- -- -------------------------------------------------------------------\r\n"
                           "BC: in Aaa.htx SN[To Notes] TF[Notes.htx   ] LN[]\r\n"
                           "BC: in Alpha.htx SN[Special] TF[Notes.htx   ] LN[]\r\n"
                           "AC: in Alpha.htx SN[Special] TF[Jottings.htx] LN[]\r\n"
                           "\r\n"
                           "BC: in KB1.top SN[Notes] TF[Notes.htx   ] LN[]\r\n",
                           0),
              0u)
        << screen;
    EXPECT_EQ(m_kb.Read("Lab/HTX/Spare/Aaa.htx"), kLocked);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "DIW191 Warning: User NOT authorized to modify document 'Aaa.htx'.",
                              "DIW191 Warning: User NOT authorized to modify document 'KB1.top'.",
                              "VAE237 1 Pointers have been updated of 3 in List.",
                              "VAS237 1 Pointers have been updated."}));
    EXPECT_TRUE(m_app.Logged("VAE237 1 Pointers have been updated of 3 in List."));
}

// The command changes only the letter case: pointers, file-table entry and
// title node take it, the file on disk keeps its name.
TEST_F(TzLabModify, ModifyAllPointersChangesOnlyTheLetterCase) {
    m_kb.Write("Home/HTX/Home/Beta.htx",
               ";start(Beta)\r\n;title() Beta topic\r\nKept line.\r\n;end(Beta)\r\n;===========================\r\n" +
                   m_kb.Read("Home/HTX/Home/Beta.htx"));
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Beta.htx");
    ASSERT_NE(lab, nullptr);
    std::string typed;
    auto answerDialog = [&typed] {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &typed] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer->stop();
            timer->deleteLater();
            if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(QString::fromStdString(typed));
            if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDOK))) ok->click();
        });
        timer->start(5);
    };
    typed = "Delta.htx";
    answerDialog();
    ASSERT_TRUE(lab->RunCommand(33154));
    EXPECT_NE(m_kb.Read("Home/HTX/Home/Alpha.htx").find(";file() Beta.htx Chain 1"), std::string::npos)
        << "another name only beeps";

    typed = "BETA.htx";
    answerDialog();
    ASSERT_TRUE(lab->RunCommand(33154));
    EXPECT_NE(m_kb.Read("Home/HTX/Home/Alpha.htx").find(";file() BETA.htx Chain 1\r\n"), std::string::npos);
    EXPECT_NE(m_kb.Read("Lab/HTX/Spare/Links.htx").find(";start(Beta)\r\n;file() BETA.htx BETA\r\n"), std::string::npos)
        << "a pointer named like the title names the title node in its new spelling";
    const std::vector<std::string> names = TzFileNames(*m_app.GetFileTable());
    EXPECT_NE(std::find(names.begin(), names.end(), "BETA.htx"), names.end());
    EXPECT_TRUE(fs::exists(m_kb.Kb("Home/HTX/Home/Beta.htx")));
    const std::string beta = m_kb.Read("Home/HTX/Home/Beta.htx");
    EXPECT_EQ(beta.rfind(";start(BETA)\r\n;title() Beta topic\r\nKept line.\r\n;end(BETA)\r\n", 0), 0u) << beta;
    EXPECT_TRUE(lab->GetSDoc()->TestMode(SDOC_MODE_LOGGING));
}
