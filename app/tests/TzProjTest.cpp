// The project object's profile values and codes, and the progress dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TzTestApp.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/core/TzProj.h"
#include "tz/platform/Object.h"

TEST(Proj, ProjOptSplitsIntoThreePartsAndJoinsBack) {
    CTzTestApp app;
    const int stored = static_cast<int>(0xA1B2C3D4u);
    app.WriteProfileInt("Options", "ProjOpt", stored);
    CTzProj proj;
    EXPECT_EQ(0xC3D4, proj.GetProjOptLow());
    EXPECT_EQ(0xB2, proj.GetProjOptByte3());
    EXPECT_EQ(0xA1, proj.GetProjOptByte4());
    app.WriteProfileInt("Options", "ProjOpt", 0);
    EXPECT_TRUE(proj.SaveProjOpt());
    EXPECT_EQ(stored, app.GetProfileInt("Options", "ProjOpt", 0));
}

TEST(Proj, ProjectTextsComeFromAndGoToTheProfile) {
    CTzTestApp app;
    app.WriteProfileString("Project", "PMProj", "P1 Garden");
    app.WriteProfileString("Project", "PMPTask", "P1 T3");
    CTzProj proj;
    std::string text;
    proj.GetProjectTask(text);
    EXPECT_EQ("P1 Garden ", text);
    proj.GetProjectCode(text);
    EXPECT_EQ("P1", text);
    proj.GetTaskCode(text);
    EXPECT_EQ("", text);
    EXPECT_EQ("P1 T3", proj.GetPrevTask());

    EXPECT_TRUE(proj.SetTask("T7 Weeding"));
    EXPECT_TRUE(proj.SetProject("P2"));
    EXPECT_TRUE(proj.SetPrevTask("P2 T7"));
    EXPECT_EQ("T7 Weeding", app.GetProfileString("Project", "PMTask", ""));
    EXPECT_EQ("P2", app.GetProfileString("Project", "PMProj", ""));
    EXPECT_EQ("P2 T7", app.GetProfileString("Project", "PMPTask", ""));
    EXPECT_TRUE(proj.SetValue(3));
    EXPECT_EQ(3, proj.GetValue());
}

TEST(Proj, CodesReadBackTwoCharactersAndDefaultOnlyFromDoubleZero) {
    CTzTestApp app;
    CTzProj proj;
    std::string code;
    proj.SetCode1("ABC");
    proj.GetCode1(code);
    EXPECT_EQ("AB", code);

    struct Case {
        const char *code1, *code2, *after1, *after2;
    };
    for (const Case& c : {Case{"00", "00", "01", "04"}, Case{"00", "02", "00", "02"}, Case{"07", "00", "07", "00"}}) {
        SCOPED_TRACE(std::string(c.code1) + "/" + c.code2);
        proj.SetCode1(c.code1);
        proj.SetCode2(c.code2);
        proj.DefaultCodes();
        proj.GetCode1(code);
        EXPECT_EQ(c.after1, code);
        proj.GetCode2(code);
        EXPECT_EQ(c.after2, code);
    }
}

TEST(PrgDlg, EachDialogShowsItsLineInAWindowOfItsOwn) {
    CTzTestApp app;
    std::unique_ptr<CObject> first(CRuntimeClass::CreateObject("CTzPrgDlg"));
    auto* a = dynamic_cast<CTzPrgDlg*>(first.get());
    ASSERT_NE(nullptr, a);
    CTzPrgDlg b;
    EXPECT_TRUE(app.Logged("CBS101 Start ProgressDlg Construct."));
    a->SetProgressText("Build Node Index for Notes");
    b.SetProgressText("Saving");
    EXPECT_NE(a->GetWindow(), b.GetWindow());
    EXPECT_EQ("Build Node Index for Notes", dynamic_cast<TzHeadlessProgressWindow&>(*a->GetWindow()).Line());
    EXPECT_EQ("Saving", dynamic_cast<TzHeadlessProgressWindow&>(*b.GetWindow()).Line());
    EXPECT_TRUE(app.Logged("CBS102 Start ProgressDlg Do Data Exchange."));
}

namespace {
class RecordingWindow : public TzProgressWindow {
public:
    void ShowLine(const std::string& text) override { lines += text + "|"; }
    static inline std::string lines;
};
std::unique_ptr<TzProgressWindow> MakeRecordingWindow() { return std::make_unique<RecordingWindow>(); }
}  // namespace

TEST(PrgDlg, InstalledWindowFactoryMakesTheWindows) {
    CTzTestApp app;
    RecordingWindow::lines.clear();
    CTzPrgDlg::WindowFactory previous = CTzPrgDlg::SetWindowFactory(&MakeRecordingWindow);
    {
        CTzPrgDlg dlg;
        dlg.SetProgressText("step 1");
        EXPECT_NE(nullptr, dynamic_cast<RecordingWindow*>(dlg.GetWindow()));
    }
    EXPECT_EQ("|step 1|", RecordingWindow::lines);
    CTzPrgDlg::SetWindowFactory(previous);
}
