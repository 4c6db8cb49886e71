// The reference manager and the file names of a new reference file, in
// process: documents opened through the plug-in's own templates on real
// .Ref files in a temporary drive C:, under a real main frame offscreen.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefEntry.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RefFileNames, DerivedFromTheLastDotOfTheFileName) {
    struct Case {
        const char* chosen;
        const char* base;  // null: refused
    };
    const Case cases[] = {
        {"C:\\KB1\\Garden.flr", "C:\\KB1\\Garden"},         // the dialog's default extension
        {"C:\\KB1\\Garden.txt", "C:\\KB1\\Garden"},         // any other extension
        {"C:\\KB1\\Garden.Ref", "C:\\KB1\\Garden"},
        {"C:\\KB1\\Garden.old.Ref", "C:\\KB1\\Garden.old"},  // only the last dot counts
        {"C:\\KB.1\\Garden.flr", "C:\\KB.1\\Garden"},
        {"/tmp/kb.d/Garden.Ref", "/tmp/kb.d/Garden"},
        {"C:\\KB.1\\Garden", nullptr},  // a dot only in a folder name
        {"C:\\KB1\\Garden", nullptr},
        {"C:\\KB1\\.Ref", nullptr},
        {"Garden.Ref", "Garden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const auto names = TzDeriveRefFileNames(c.chosen);
        if (!c.base) {
            EXPECT_FALSE(names);
            continue;
        }
        ASSERT_TRUE(names);
        EXPECT_EQ(names->refFile, std::string(c.base) + ".Ref");
        EXPECT_EQ(names->kwTree, std::string(c.base) + ".flk");
        EXPECT_EQ(names->index, std::string(c.base) + ".fli");
    }
}

class RefMgr : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefmgr");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        TzRegisterRefTemplates();
    }
    void TearDown() override {
        if (m_frame) {
            while (CDocument* doc = m_manager.FindRefDoc()) doc->OnCloseDocument();
            m_frame->SendMessage(WM_CLOSE);
            Settle();
        }
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void MakeFrame() {
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    // Opens an empty .Ref file of that name with the reference table template.
    CDocument* OpenRefs(const std::string& name) {
        std::ofstream(m_root / "KB1" / name, std::ios::binary);
        return TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\" + name);
    }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefManager m_manager{&m_app};
};

TEST_F(RefMgr, FindsTheFirstDocumentAndTheActiveOne) {
    EXPECT_EQ(m_manager.FindRefDoc(), nullptr);
    EXPECT_EQ(m_manager.GetActiveRefDoc(), nullptr);
    MakeFrame();
    CDocument* first = OpenRefs("A.Ref");
    CDocument* second = OpenRefs("B.Ref");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Settle();
    EXPECT_EQ(m_manager.FindRefDoc(), first);
    EXPECT_EQ(m_manager.FindRefDocOptions(), dynamic_cast<CTzRefDoc*>(first));
    ASSERT_NE(m_frame->MDIGetActive(), nullptr);
    EXPECT_EQ(m_manager.GetActiveRefDoc(), second);

    // A closed document is no longer found: the exit loop ends.
    first->OnCloseDocument();
    EXPECT_EQ(m_manager.FindRefDoc(), second);

    // The summary view opens once, then is activated.
    EXPECT_EQ(m_manager.ShowRefSummary(0, 0), 0);
    const size_t views = second->GetViews().size();
    m_manager.ShowRefSummary(0, 0);
    EXPECT_EQ(second->GetViews().size(), views);
    EXPECT_TRUE(dynamic_cast<CTzRefDocument*>(second)->IsSummaryOn());
    EXPECT_EQ(m_manager.ShowRefView(3, 0), 1);
    EXPECT_FALSE(dynamic_cast<CTzRefDocument*>(second)->IsSummaryOn());
    EXPECT_EQ(m_app.GetProfileInt("View", "ActiveView", -1), 3);
}

TEST_F(RefMgr, WithoutAnActiveChildThereIsNoActiveDocument) {
    MakeFrame();
    // A document of the table template without a window of its own.
    std::ofstream(m_root / "KB1" / "A.Ref", std::ios::binary);
    CDocument* doc = TzRefTableTemplate()->CreateNewDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnOpenDocument("C:\\KB1\\A.Ref"));
    ASSERT_EQ(m_frame->MDIGetActive(), nullptr);
    EXPECT_EQ(m_manager.GetActiveRefDoc(), nullptr);
    EXPECT_EQ(m_manager.OpenEditView(), 0);
    EXPECT_EQ(m_manager.ShowRefView(0, 0), 0);
    EXPECT_EQ(m_manager.FindRefDoc(), doc);
    EXPECT_EQ(m_manager.FindReplace(0, 0), 0);  // the document has no find request
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(m_manager.GetActiveRefDoc(), nullptr);
    AfxSetMainWnd(m_frame);
}

TEST_F(RefMgr, StateIsWrittenOnlyWhenItChanges) {
    EXPECT_EQ(m_manager.SetState(0, 0, 0), 1);
    EXPECT_EQ(m_app.GetProfileString("Configuration", "ObjState", "unset"), "unset");
    EXPECT_EQ(m_manager.SetState(0, 0x5, 0), 1);
    EXPECT_EQ(m_app.GetProfileInt("Configuration", "ObjState", -1), 5);
    EXPECT_TRUE(m_manager.TestState(0x4));
    m_app.WriteProfileInt("Configuration", "ObjState", 99);
    EXPECT_EQ(m_manager.SetState(0x2, 0x1, 0), 1);  // no change
    EXPECT_EQ(m_app.GetProfileInt("Configuration", "ObjState", -1), 99);
    EXPECT_EQ(m_manager.SetState(0x1, 0, 0), 1);
    EXPECT_EQ(m_app.GetProfileInt("Configuration", "ObjState", -1), 4);
    EXPECT_FALSE(m_manager.TestState(0x1));

    m_manager.SetFlags(0, 0x30);
    m_manager.SetFlags(0x10, 0x1);
    EXPECT_TRUE(m_manager.TestFlags(0x21));
    EXPECT_FALSE(m_manager.TestFlags(0x10));
}

TEST_F(RefMgr, StoreWritesFourZeroBytes) {
    m_manager.SetModified(1);
    EXPECT_EQ(m_manager.Store(), 1);
    EXPECT_EQ(ReadBytes(m_root / "KB1" / "Obj.OB1"), std::string(4, '\0'));
    EXPECT_FALSE(m_manager.IsModified());
    EXPECT_TRUE(m_app.Logged("MJS119 Obj Stored."));

    // The lock was let go: it can be taken again.
    EXPECT_EQ(m_manager.TzLock(), CTzRefManager::kLockTaken);
    m_manager.TzUnLock();

    // No folder to write in: 0, nothing else, the flag stays.
    m_app.m_baseDir = "C:\\Missing\\";
    m_manager.SetModified(1);
    EXPECT_EQ(m_manager.Store(), 0);
    EXPECT_TRUE(m_manager.IsModified());

    // Saving a modified manager asks first; No leaves the file alone.
    m_boxes.Answer(IDNO);
    m_app.m_baseDir = "C:\\KB1\\";
    fs::remove(m_root / "KB1" / "Obj.OB1");
    EXPECT_EQ(m_manager.SaveModified(), 1);
    EXPECT_EQ(m_boxes.Texts().back(), "MJS118 Save changes to CTzRefMgr?");
    EXPECT_FALSE(fs::exists(m_root / "KB1" / "Obj.OB1"));
    EXPECT_FALSE(m_manager.IsModified());
}

TEST_F(RefMgr, DocumentWritesOnlyItsOwnOptionBits) {
    m_app.WriteProfileInt("Options", "RefDocOpt", 0x101);
    MakeFrame();
    auto* doc = dynamic_cast<CTzRefDocument*>(OpenRefs("A.Ref"));
    ASSERT_NE(doc, nullptr);
    // The user object changes its own bits after the document read the word.
    m_app.WriteProfileInt("Options", "RefDocOpt", 0x301);
    doc->SetBrowseView(1);
    EXPECT_EQ(m_app.GetProfileInt("Options", "RefDocOpt", -1), 0x304);
    doc->SetEditKWTree(1);
    doc->SetBrowseView(0);
    EXPECT_EQ(m_app.GetProfileInt("Options", "RefDocOpt", -1), 0x302);
    EXPECT_TRUE(doc->IsEditKWTree());
    EXPECT_FALSE(doc->IsBrowseView());
}

TEST_F(RefMgr, ImportAndExportReachTheRefPlugin) {
    MakeFrame();
    auto* doc = dynamic_cast<CTzRefDocument*>(OpenRefs("A.Ref"));
    ASSERT_NE(doc, nullptr);

    // No library in the plug-in folder: a message, and the next call looks
    // again.
    fs::create_directories(m_root / "none");
    TzSetPluginDir((m_root / "none").string());
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "DBE143 Unable to load TzBDLL41.DLL");
    EXPECT_TRUE(m_app.Logged("DBE143 Unable to load TzBDLL41.DLL"));

    TzSetPluginDir(TZ_REFIO_PLUGIN_DIR);
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 1);
    doc->OnCmdMsg(33003, TzCmdCall::Run, nullptr);  // File/Import References
    EXPECT_EQ(doc->GetLastRefNo(), doc->GetFirstRefNo() + 1);
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 2);
    EXPECT_EQ(doc->GetMessageText(), "DBS143 RefExport return code = 2");

    EXPECT_EQ(doc->CallRefPlugin("RefRefuse"), 0);
    EXPECT_TRUE(m_app.Logged("DBS143 RefRefuse return code = 0"));
    EXPECT_EQ(doc->CallRefPlugin("RefMissing"), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "DBE143 Unable to locate RefMissing");
    TzSetPluginDir({});
}

// The reference windows bring their own menus: those of the table and of
// the form view reach Import, Export, the searches and the form view.
TEST_F(RefMgr, ReferenceWindowsShowTheirOwnMenus) {
    MakeFrame();
    ASSERT_NE(OpenRefs("A.Ref"), nullptr);
    Settle();
    for (unsigned menu : {134u, 135u}) {
        SCOPED_TRACE(menu);
        if (menu == 135u) {
            EXPECT_TRUE(m_frame->RunCommand(33006));  // View/Form View
            Settle();
        }
        EXPECT_EQ(m_frame->GetMenuId(), menu);
        const std::vector<unsigned> ids = m_frame->MenuCommandIds();
        for (unsigned id : {33003u, 33002u, 32981u, 33052u, 33006u})
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        for (unsigned id : {33003u, 33002u, 33052u, 33006u}) EXPECT_TRUE(m_frame->QueryCommand(id).m_bEnabled) << id;
    }
}

// Four references: no keywords and no key; a key with a two-digit year;
// the standard form without keywords; a deleted one with nothing at all.
TEST_F(RefMgr, AnalysisCountsActiveReferencesOnly) {
    MakeFrame();
    auto* doc = dynamic_cast<CTzRefDocument*>(OpenRefs("A.Ref"));
    ASSERT_NE(doc, nullptr);
    struct Ref {
        const char* key;
        const char* keywords;
        const char* author;
        const char* title;
        int deleted;
    };
    const Ref refs[] = {{"", "", "Doe, Jane", "Soil", 0},
                        {"Doe:99a", "soil", "", "Roses", 0},
                        {"Doe:1999a", "", "Doe, Jane", "", 0},
                        {"", "", "", "Gone", 1}};
    for (size_t i = 0; i < std::size(refs); ++i) {
        if (i > 0) doc->AppendRef();
        RefRecord ref = doc->GetCurrentRef();
        ref.texts[1] = refs[i].key;
        ref.texts[7] = refs[i].keywords;
        ref.texts[3] = refs[i].author;
        ref.texts[2] = refs[i].title;
        ref.deleted = refs[i].deleted;
        ASSERT_TRUE(doc->StoreRef(ref, doc->GetCurRefNo()));
    }
    const int first = doc->GetFirstRefNo();
    doc->SelectRef(first + 1);

    auto marks = [&] {
        std::string marked;
        for (int n = first; n <= doc->GetLastRefNo(); ++n) marked += doc->GoToRef(n)->selected ? '1' : '0';
        doc->GoToRef(first + 1);
        return marked;
    };
    const struct {
        unsigned command;
        const char* box;
        const char* marks;
    } cases[] = {
        {33039, "DBS139 1 References marked with empty RefKey field", "1000"},
        {33040, "DBS140 2 References marked with non-standard RefKey field", "1100"},
        {33037, "DBS137 2 References marked with empty KeyWord field", "1110"},
        {33037, "DBS137 2 References marked with empty KeyWord field", "1110"},  // counted again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        doc->OnCmdMsg(c.command, TzCmdCall::Run, nullptr);
        EXPECT_EQ(m_boxes.Texts().back(), std::string(c.box) + "\nActive Reference Record count is    3");
        EXPECT_EQ(doc->GetCurRefNo(), first + 1);
        EXPECT_EQ(marks(), c.marks);
    }
    EXPECT_TRUE(CTzRefDocument::IsNonStandardRefKey("Doe:99a"));
    EXPECT_FALSE(CTzRefDocument::IsNonStandardRefKey("Doe:1999a"));

    doc->OnCmdMsg(33035, TzCmdCall::Run, nullptr);
    EXPECT_EQ(m_boxes.Texts().back(),
              "DBS136 Field Validation Report\n\n 1 Author fields empty\n 3 Year fields empty\n 1 RefKey fields empty"
              "\n 2 RefKeys non-standard\n 2 KeyWord fields empty\nActive Reference Record count is    3");
    EXPECT_TRUE(m_app.Logged(m_boxes.Texts().back()));
    EXPECT_EQ(doc->GetCurrentRef().refNo, first + 1);

    doc->OnCmdMsg(33005, TzCmdCall::Run, nullptr);
    const std::string report = m_boxes.Texts().back();
    EXPECT_EQ(report.rfind("DBS126 Reference Field statistics\n\nTotal length    9 \tfor  2 Titles"
                           "\nTotal length   18 \tfor  2 Authors", 0), 0u) << report;
    EXPECT_NE(report.find("\nTotal length    4 \tfor  1 KeyWords"), std::string::npos) << report;
    EXPECT_TRUE(m_app.Logged(report));
}

}  // namespace
