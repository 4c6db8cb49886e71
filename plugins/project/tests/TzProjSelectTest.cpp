// The project and task selector without widgets, over real tables in a
// temporary folder and a real project object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TzProjSelect.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzProj.h"

namespace fs = std::filesystem;

namespace {

std::string Record(int line, const char* kind, const std::string& entry) {
    return "0<>0<>" + std::to_string(line) + "<>d0<>t0<>" + kind + "<>" + entry + "<>\r\n";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ProjSelect : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TzTestFolder("projsel");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Prj");
        Write("Proj.tbl", Record(1, "Proj", "01 Alpha") + Record(2, "Proj", "02 Beta"));
        Write("Task.tbl", Record(1, "Task", "01 Plan") + Record(2, "Task", "02 Build") + Record(3, "Task", "03 Test"));
        Write("Aptd.tbl", Record(1, "Aptd", "01 02 meeting"));
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_root / "Prj" / name, std::ios::binary) << text;
    }
    std::string Folder() const { return m_root.string() + "/"; }

    // The selector over the tables, built and opened as the dialog does.
    TzProjSelector& Open(bool withProject = true) {
        m_proj = std::make_unique<CTzProj>();
        m_link = std::make_unique<TzProjDirectLink>(withProject ? m_proj.get() : nullptr);
        m_sel = std::make_unique<TzProjSelector>(Folder(), *m_link,
                                                 TzProjSelector::Clock{[] { return "12/15/26"; },
                                                                       [] { return "10:20:30"; }});
        m_sel->Load();
        m_sel->Init();
        return *m_sel;
    }
    std::string Codes() {
        std::string c1, c2;
        m_proj->GetCode1(c1);
        m_proj->GetCode2(c2);
        return c1 + "/" + c2;
    }

    CTzTestApp m_app;
    fs::path m_root;
    std::unique_ptr<CTzProj> m_proj;
    std::unique_ptr<TzProjDirectLink> m_link;
    std::unique_ptr<TzProjSelector> m_sel;
};

using Entries = std::vector<std::string>;

TEST_F(ProjSelect, OpeningFillsTheCombosAndSelectsTheProjectObjectsEntries) {
    m_app.WriteProfileString("Project", "PMProj", "02");
    m_app.WriteProfileString("Project", "PMTask", "03");
    TzProjSelector& sel = Open();
    EXPECT_EQ((Entries{"01 Alpha", "02 Beta"}), sel.GetCombo(kTzComboProject).entries);
    EXPECT_EQ(1, sel.GetCombo(kTzComboProject).selected);
    EXPECT_EQ(2, sel.GetCombo(kTzComboTask).selected);
    EXPECT_EQ("03 Test", sel.GetCombo(kTzComboTask).rememberedText);
    EXPECT_EQ(0, sel.GetCombo(kTzComboRecent).selected);
}

TEST_F(ProjSelect, TypedProjectIsAddedThenReplacedByTheSameCode) {
    TzProjSelector& sel = Open();
    sel.Type(kTzComboProject, "03 Review");
    sel.Leave(kTzComboProject);
    EXPECT_EQ((Entries{"01 Alpha", "02 Beta", "03 Review"}), sel.GetCombo(kTzComboProject).entries);
    EXPECT_EQ(2, sel.GetCombo(kTzComboProject).selected);

    sel.Ok();
    std::string code;
    m_proj->GetProjectCode(code);
    EXPECT_EQ("03", code);
    const std::string added = "0<>0<>3<>12/15/26<>10:20:30<>Proj<>03 Review<>\r\n";
    EXPECT_EQ(Record(1, "Proj", "01 Alpha") + Record(2, "Proj", "02 Beta") + added,
              ReadFile(m_root / "Prj" / "Proj.tbl"));
    EXPECT_FALSE(sel.Modified(kTzComboProject));

    sel.Type(kTzComboProject, "03 design");
    sel.Leave(kTzComboProject);
    EXPECT_EQ((Entries{"01 Alpha", "02 Beta", "03 design"}), sel.GetCombo(kTzComboProject).entries);
    CTzString table;
    table.SetText(sel.Table(kTzComboProject).GetText());
    EXPECT_EQ(3, table.CountLines()) << table.GetText();
    ASSERT_NE(nullptr, table.GetLine(3));
    EXPECT_EQ("0<>0<>3<>12/15/26<>10:20:30<>Proj<>03 design<>", *table.GetLine(3));
    EXPECT_TRUE(sel.Modified(kTzComboProject));
}

TEST_F(ProjSelect, TooShortTextsBeepAndRestoreTheSelection) {
    struct Case {
        int combo;
        const char* text;
        bool accepted;
    };
    for (const Case& c : {Case{kTzComboProject, "0", false}, Case{kTzComboTask, "9", false},
                          Case{kTzComboRecent, "01 0", false}, Case{kTzComboProject, "04", true},
                          Case{kTzComboRecent, "01 03 call", true}}) {
        SCOPED_TRACE(c.text);
        TzProjSelector& sel = Open();
        const TzProjSelector::Combo before = sel.GetCombo(c.combo);
        sel.Type(c.combo, c.text);
        sel.Leave(c.combo);
        EXPECT_EQ(c.accepted ? 0 : 1, sel.TakeBeeps());
        const TzProjSelector::Combo& after = sel.GetCombo(c.combo);
        if (c.accepted) {
            EXPECT_EQ(c.text, after.entries.back());
            EXPECT_EQ(static_cast<int>(after.entries.size()) - 1, after.selected);
        } else {
            EXPECT_EQ(before.entries, after.entries);
            EXPECT_EQ(before.selected, after.selected);
            EXPECT_EQ(before.entries[before.selected], after.text);
        }
    }
}

TEST_F(ProjSelect, ClearingTheSelectedTaskDeletesItsRecordAndSelectsTheOneBefore) {
    TzProjSelector& sel = Open();
    sel.Choose(kTzComboTask, 2);
    sel.Type(kTzComboTask, "");
    sel.Leave(kTzComboTask);
    EXPECT_EQ((Entries{"01 Plan", "02 Build"}), sel.GetCombo(kTzComboTask).entries);
    EXPECT_EQ(1, sel.GetCombo(kTzComboTask).selected);
    EXPECT_EQ(Record(1, "Task", "01 Plan") + Record(2, "Task", "02 Build"), sel.Table(kTzComboTask).GetText());
    EXPECT_TRUE(sel.Modified(kTzComboTask));
}

TEST_F(ProjSelect, TicksGiveTheirCodesToTheProjectObject) {
    m_app.WriteProfileString("Project", "PMProj", "02");
    m_app.WriteProfileString("Project", "PMTask", "03");
    TzProjSelector& sel = Open();
    sel.SetTick(kTzTickOnBreak, true);
    EXPECT_EQ("00/00", Codes());
    EXPECT_EQ("00", sel.Code1());

    sel.SetTick(kTzTickResumeRecent, true);
    EXPECT_FALSE(sel.Tick(kTzTickOnBreak));
    EXPECT_EQ("01/02", Codes());

    // Resume Active goes back to what was active when the dialog opened.
    sel.Choose(kTzComboProject, 0);
    sel.Choose(kTzComboTask, 0);
    EXPECT_EQ("01/01", Codes());
    sel.SetTick(kTzTickResumeActive, true);
    EXPECT_EQ("02/03", Codes());
    EXPECT_FALSE(sel.Tick(kTzTickResumeRecent));

    m_proj->SetCode1("07");
    sel.SetTick(kTzTickResumeActive, false);
    EXPECT_EQ("07", sel.Code1());
}

TEST_F(ProjSelect, OkTakesTheCodesOfTheLastOfRecentSelectionAndEdits) {
    {
        TzProjSelector& sel = Open();
        sel.SetTick(kTzTickResumeRecent, true);
        sel.Ok();
        EXPECT_EQ("01/02", Codes());
        EXPECT_EQ(1, m_proj->GetValue());
        EXPECT_EQ("01 02 meeting", m_proj->GetPrevTask());
    }
    {
        TzProjSelector& sel = Open();
        sel.SetTick(kTzTickResumeRecent, true);
        sel.Choose(kTzComboProject, 1);  // unticks Resume Recent, applies
        EXPECT_EQ("02/01", Codes());
        EXPECT_FALSE(sel.Changed());
    }
    {
        TzProjSelector& sel = Open();
        sel.Choose(kTzComboTask, 1);
        sel.EditCode(1, "55");
        sel.EditCode(2, "66");
        sel.Ok();
        EXPECT_EQ("55/66", Codes());
        // Nothing changed since: OK shows the project object's codes.
        m_proj->SetCode2("77");
        sel.Ok();
        EXPECT_EQ("77", sel.Code2());
    }
}

TEST_F(ProjSelect, WithoutProjectObjectOnlyTheDialogAndTablesChange) {
    TzProjSelector& sel = Open(false);
    sel.Type(kTzComboProject, "03 Review");
    sel.Leave(kTzComboProject);
    sel.Ok();
    EXPECT_FALSE(sel.Changed());
    EXPECT_TRUE(sel.Modified(kTzComboProject));
    EXPECT_EQ("00/00", Codes());
}

TEST_F(ProjSelect, TablesThatDoNotLoadOrSaveSayWhichAndKeepTheirState) {
    fs::remove(m_root / "Prj" / "Proj.tbl");
    fs::create_directory(m_root / "Prj" / "Proj.tbl");
    fs::remove(m_root / "Prj" / "Aptd.tbl");  // missing: created empty
    TzProjSelector& sel = Open();
    EXPECT_EQ((std::vector<std::string>{"CRS120 Unable to Load Proj Table."}), sel.TakeMessages());
    EXPECT_TRUE(sel.GetCombo(kTzComboProject).entries.empty());
    EXPECT_TRUE(sel.GetCombo(kTzComboRecent).entries.empty());
    EXPECT_TRUE(fs::is_regular_file(m_root / "Prj" / "Aptd.tbl"));

    sel.Type(kTzComboProject, "03 Review");
    sel.Leave(kTzComboProject);
    sel.Type(kTzComboTask, "04 Draft");
    sel.Leave(kTzComboTask);
    sel.Ok();
    EXPECT_EQ((std::vector<std::string>{"CRS121 Unable to Save Proj Table."}), sel.TakeMessages());
    EXPECT_TRUE(sel.Modified(kTzComboProject));
    EXPECT_FALSE(sel.Modified(kTzComboTask));
    EXPECT_NE(std::string::npos, ReadFile(m_root / "Prj" / "Task.tbl").find("Task<>04 Draft<>"));
}

}  // namespace
