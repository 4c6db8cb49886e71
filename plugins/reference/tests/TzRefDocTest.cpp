// The reference document on real .Ref files in a temporary drive C:: the
// bytes after each edit against the golden files, the hints its views get,
// the questions of the delete toggle, the range of reference numbers and the
// read-only file of a user without the author right.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefFileWriter.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include <QCoreApplication>

#include "tz/core/TzUser.h"
#include "tz/gui/Bars.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/gui/View.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Golden(const std::string& name) { return ReadBytes(fs::path(TZ_REF_DATA) / name); }

// A view that keeps the hints it was told: the hint word and the index the
// hint object carries (-1 without one).
class HintView : public CView {
public:
    void OnUpdate(CView*, TzLParam hint, CObject* object) override {
        auto* h = dynamic_cast<CFixedLenRecHint*>(object);
        hints.push_back({long(hint), h ? long(h->m_index) : -1});
    }
    std::vector<std::pair<long, long>> hints;
};

// A form view with pending edits that it refuses to save.
class StuckFormView : public CView, public CTzRefCommitView {
public:
    bool SaveIfChanged() override { return false; }
};

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

class RefDoc : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefdoc");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";  // the keyword-tree file goes beside the references
        m_oldBeep = CTzRefDocument::SetBeep(&CountBeep);
        g_beeps = 0;
    }
    void TearDown() override {
        CTzRefDocument::SetBeep(m_oldBeep);
        fs::remove_all(m_root);
    }

    fs::path File() const { return m_root / "KB1" / "Refs.Ref"; }
    std::string Bytes() const { return ReadBytes(File()); }
    void Write(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }

    std::unique_ptr<CTzRefDocument> Open(bool expectOpen = true) {
        auto doc = std::make_unique<CTzRefDocument>();
        doc->m_bAutoDelete = false;
        doc->SetPathName(kPath, false);
        doc->AddView(&m_view);
        EXPECT_EQ(doc->OnOpenDocument(kPath), expectOpen);
        m_view.hints.clear();
        return doc;
    }

    static constexpr const char* kPath = "C:\\KB1\\Refs.Ref";
    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    HintView m_view;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

long Hint(int kind, long index) { return (long(kind) << 16) | (index & 0xFFFF); }

TEST_F(RefDoc, GoldenWalkFromAnEmptyFile) {
    Write("");
    auto doc = Open();
    EXPECT_EQ(Bytes(), Golden("New4000.Ref"));
    EXPECT_EQ(doc->GetFirstRefNo(), 101);
    EXPECT_EQ(doc->GetCurRefNo(), 101);
    EXPECT_EQ(doc->GetLastRefNo(), 101);
    EXPECT_TRUE(doc->IsIndexesBuilt());

    doc->AppendRef();
    EXPECT_EQ(Bytes(), Golden("Walk1Append.Ref"));
    EXPECT_EQ(doc->GetCurRefNo(), 102);
    EXPECT_EQ(m_view.hints, (std::vector<std::pair<long, long>>{{Hint(3, 1), 1}}));

    RefRecord edited = doc->GetCurrentRef();
    edited.texts[0] = "Book";
    edited.texts[2] = "Knowledge Systems";
    edited.texts[3] = "Doe, Jane";
    edited.texts[4] = "1999";
    ASSERT_TRUE(doc->StoreRef(edited, 102));
    EXPECT_EQ(Bytes(), Golden("Walk2Store.Ref"));

    // Next and Previous stop at the ends with a beep.
    doc->StepRef(1);
    EXPECT_EQ(g_beeps, 1);
    doc->StepRef(0);
    doc->StepRef(0);
    EXPECT_EQ(g_beeps, 2);
    EXPECT_EQ(doc->GetCurRefNo(), 101);

    RefRecord* ref = doc->GoToRef(101);
    ASSERT_NE(ref, nullptr);
    ref->texts[2] = "First";
    ASSERT_TRUE(doc->ReplaceRef(101));
    EXPECT_EQ(Bytes(), Golden("Walk3Replace.Ref"));

    // A new reference takes the type of the one current before it.
    doc->SelectRef(102);
    ASSERT_NE(doc->GoToRef(102), nullptr);
    doc->AppendRef();
    EXPECT_EQ(Bytes(), Golden("Walk4Append.Ref"));

    ASSERT_TRUE(doc->OnCmdMsg(32977, TzCmdCall::Run, nullptr));  // mark
    EXPECT_EQ(Bytes(), Golden("Walk5Mark.Ref"));

    // Delete on the last of several asks to remove it: No keeps it deleted,
    // a second toggle restores it without a question, Yes removes it.
    m_boxes.Answer(IDNO);
    ASSERT_TRUE(doc->OnCmdMsg(32976, TzCmdCall::Run, nullptr));
    EXPECT_EQ(Bytes(), Golden("Walk6Delete.Ref"));
    EXPECT_EQ(m_boxes.Texts().back(), "DBS130 Remove Ref Number 103 from C:\\KB1\\Refs.Ref?");
    EXPECT_FALSE(doc->IsIndexesBuilt());
    const size_t asked = m_boxes.Texts().size();
    doc->OnDeleteRef();
    EXPECT_EQ(Bytes(), Golden("Walk5Mark.Ref"));
    EXPECT_EQ(m_boxes.Texts().size(), asked);

    m_boxes.Answer(IDYES);
    m_view.hints.clear();
    doc->OnDeleteRef();
    EXPECT_EQ(Bytes(), Golden("Walk7Remove.Ref"));
    EXPECT_EQ(doc->GetLastRefNo(), 102);
    EXPECT_EQ(doc->GetCurRefNo(), 102);
    EXPECT_EQ(doc->GetCurrentRef().texts[2], "Knowledge Systems");
    EXPECT_NE(std::find(m_view.hints.begin(), m_view.hints.end(), std::make_pair(Hint(0x40, 2), 2L)),
              m_view.hints.end());

    // The next append reuses the removed record's place.
    doc->AppendRef();
    EXPECT_EQ(Bytes(), Golden("Walk8Reuse.Ref"));
    EXPECT_GT(doc->GetReadCount(), 0);
    EXPECT_GT(doc->GetWriteCount(), 0);
    doc->OnCloseDocument();
    EXPECT_TRUE(m_app.LoggedPrefix("DBS999 Reference File Reads/Writes "));
}

TEST_F(RefDoc, ASecondOpenerIsRefused) {
    Write(Golden("Walk4Append.Ref"));
    auto first = Open();
    auto second = Open(false);
    first->OnCloseDocument();
    auto third = Open();
    EXPECT_EQ(third->GetLastRefNo(), 103);
}

TEST_F(RefDoc, NumbersOutOfRangeAndShortReadsAreRefused) {
    Write(Golden("Walk4Append.Ref"));
    auto doc = Open();
    doc->SelectRef(102);
    m_view.hints.clear();
    for (int bad : {100, 104, -1}) {
        SCOPED_TRACE(bad);
        doc->SelectRef(bad);
        EXPECT_EQ(doc->GoToRef(bad), nullptr);
        EXPECT_EQ(doc->GetCurRefNo(), 102);
        EXPECT_EQ(m_boxes.Texts().back().rfind("DBE134 ", 0), 0u);
    }
    EXPECT_TRUE(m_view.hints.empty());

    // Another program cuts the file: the read fails and shows no old text.
    ASSERT_NE(doc->GoToRef(102), nullptr);
    fs::resize_file(File(), 24 + 4000 + 100);
    EXPECT_EQ(doc->GoToRef(102), nullptr);
    EXPECT_EQ(m_boxes.Texts().back(), "DBE134 Unable to read reference 102 from C:\\KB1\\Refs.Ref.");
    EXPECT_EQ(doc->GetCurrentRef().texts[2], "");
}

TEST_F(RefDoc, MarkOnADeletedReferenceAndDeleteOnTheFirstOfOne) {
    Write(Golden("Walk6Delete.Ref"));
    auto doc = Open();
    doc->SelectRef(103);
    doc->OnUnmarkRef();  // also for a deleted reference
    doc->OnMarkRef();    // a deleted reference stays unmarked
    RefRecord* ref = doc->GoToRef(103);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->deleted, 1);
    EXPECT_EQ(ref->selected, 0);
    EXPECT_FALSE(doc->ToggleMark(103));
    EXPECT_FALSE(doc->ToggleMark(104));
    EXPECT_TRUE(doc->ToggleMark(102));
    EXPECT_EQ(doc->GoToRef(102)->selected, 1);
    doc->OnCloseDocument();

    Write("");
    auto one = Open();
    const size_t boxes = m_boxes.Texts().size();
    one->OnDeleteRef();
    EXPECT_EQ(one->GoToRef(101)->deleted, 1);
    EXPECT_EQ(one->GetLastRefNo(), 101);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(RefDoc, MarkAllTellsTheViewsOnceAndSkipsDeleted) {
    Write(Golden("Walk6Delete.Ref"));
    auto doc = Open();
    doc->SelectRef(102);
    m_view.hints.clear();
    doc->OnMarkAll();
    EXPECT_EQ(m_view.hints, (std::vector<std::pair<long, long>>{{Hint(1, 1), 1}}));
    EXPECT_EQ(doc->GetCurRefNo(), 102);
    EXPECT_EQ(doc->GoToRef(101)->selected, 1);
    EXPECT_EQ(doc->GoToRef(102)->selected, 1);
    m_view.hints.clear();
    doc->OnUnmarkAll();
    EXPECT_EQ(m_view.hints.size(), 1u);
    for (int n = 101; n <= 103; ++n) EXPECT_EQ(doc->GoToRef(n)->selected, 0) << n;
}

// Numbers up to one below the largest int: marking all ends, and the file
// takes no reference past them.
TEST_F(RefDoc, NumbersAtTheirLimitStillEnd) {
    std::string bytes = Golden("Walk6Delete.Ref");  // three references of 4000 bytes
    const int32_t first = INT32_MAX - 3;
    auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    };
    put(20, first);
    for (int i = 0; i < 3; ++i) put(24 + size_t(i) * 4000, first + i);
    Write(bytes);
    auto doc = Open();
    EXPECT_EQ(doc->GetLastRefNo(), INT32_MAX - 1);
    doc->OnMarkAll();
    EXPECT_EQ(doc->GoToRef(INT32_MAX - 3)->selected, 1);
    EXPECT_EQ(doc->GoToRef(INT32_MAX - 2)->selected, 1);
    const size_t boxes = m_boxes.Texts().size();
    doc->AppendRef();
    EXPECT_EQ(doc->GetLastRefNo(), INT32_MAX - 1);
    ASSERT_EQ(m_boxes.Texts().size(), boxes + 1);
    EXPECT_EQ(m_boxes.Texts().back().rfind("DBE137 Unable to append a record", 0), 0u);
    doc->OnCloseDocument();
}

// A stored edit leaves its old texts nowhere in the indexes: a search finds
// the new title and key only.
TEST_F(RefDoc, AStoredEditReplacesItsIndexEntries) {
    Write(Golden("Walk2Store.Ref"));  // 102: "Knowledge Systems", Doe, Jane, 1999
    auto doc = Open();
    const TzRefIndexes& indexes = doc->GetIndexes();
    ASSERT_NE(indexes.Titles()->FindKey("Knowledge Systems"), nullptr);
    ASSERT_NE(indexes.Timeline()->FindName("1999"), nullptr);
    RefRecord edited = *doc->GoToRef(102);
    edited.texts[1] = "Doe:2000a";
    edited.texts[2] = "Expert Systems";
    edited.texts[4] = "2000";
    ASSERT_TRUE(doc->StoreRef(edited, 102));
    EXPECT_EQ(indexes.Titles()->FindKey("Knowledge Systems"), nullptr);
    ASSERT_NE(indexes.Titles()->FindKey("Expert Systems"), nullptr);
    EXPECT_EQ(indexes.Titles()->FindKey("Expert Systems")->GetNumber(), 102u);
    EXPECT_EQ(indexes.Timeline()->FindName("1999"), nullptr);
    ASSERT_NE(indexes.RefKeys()->FindName("Doe:2000a"), nullptr);
    // The author, unchanged, is still filed once under the reference.
    const CTzRLE* author = indexes.Authors()->FindName("Doe, Jane");
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->GetNumbers().GetCount(), 1u);
    EXPECT_EQ(doc->GetIndexes().Titles()->GetCount(), 1u);
    doc->OnCloseDocument();
}

TEST_F(RefDoc, WithoutTheAuthorRightNothingIsWritten) {
    Write(Golden("Walk5Mark.Ref"));
    m_user.SetAuthorWord(0);
    auto doc = Open();
    EXPECT_TRUE(doc->IsReadOnly());
    ASSERT_NE(doc->GoToRef(103), nullptr);
    doc->AppendRef();
    doc->OnMarkAll();
    doc->OnUnmarkRef();
    doc->OnDeleteRef();
    EXPECT_FALSE(doc->ToggleMark(101));
    EXPECT_FALSE(doc->SetRefKeywords(101, "kw"));
    EXPECT_FALSE(doc->StoreRef(doc->GetCurrentRef(), 103));
    EXPECT_FALSE(doc->ReplaceRef(103));
    EXPECT_EQ(Bytes(), Golden("Walk5Mark.Ref"));
    EXPECT_EQ(doc->GetLastRefNo(), 103);
    ASSERT_FALSE(m_boxes.Texts().empty());
    for (const auto& text : m_boxes.Texts())
        EXPECT_EQ(text, "DBE136 C:\\KB1\\Refs.Ref is read-only: you have no author right.");
    doc->OnCloseDocument();

    Write("");
    Open(false);
    EXPECT_EQ(Bytes(), "");
}

TEST_F(RefDoc, APendingFormEditKeepsTheDocumentWhereItIs) {
    Write(Golden("Walk4Append.Ref"));
    auto doc = Open();
    StuckFormView form;
    doc->AddView(&form);
    doc->AppendRef();
    doc->StepRef(1);
    doc->SelectRef(103);
    EXPECT_EQ(doc->GetCurRefNo(), 101);
    EXPECT_EQ(doc->GetLastRefNo(), 103);
    EXPECT_EQ(Bytes(), Golden("Walk4Append.Ref"));
    EXPECT_FALSE(doc->SaveModified());
    doc->RemoveView(&form);
}

TEST_F(RefDoc, HintsCarryTheWholeIndex) {
    Write("");
    auto doc = Open();
    doc->UpdateRecordViews(nullptr, 70000, 1);
    EXPECT_EQ(m_view.hints, (std::vector<std::pair<long, long>>{{Hint(1, 70000 & 0xFFFF), 70000}}));
}

// The index build reads the records in runs: a file of more records than one
// run holds is indexed whole, and after the file is cut behind the
// document's back only the records still held are indexed.
TEST_F(RefDoc, IndexBuildOverManyRunsAndACutFile) {
    constexpr int kCount = 300, kLength = 7576;
    int filed = 0, filedBeforeCut = 0;
    {
        tzref::RefFileWriter writer;
        ASSERT_TRUE(writer.Open(File().string(), kLength));
        for (int i = 0; i < kCount; ++i) {
            RefRecord ref;
            ref.refNo = 101 + i;
            ref.deleted = i % 7 == 3;
            ref.texts[0] = "Book";
            ref.texts[2] = "Title " + std::to_string(i);
            ref.texts[3] = "Author " + std::to_string(i);
            ASSERT_TRUE(writer.Add(ref));
            filed += ref.deleted ? 0 : 1;
            filedBeforeCut += ref.deleted || i >= 200 ? 0 : 1;
        }
        ASSERT_TRUE(writer.Close());
    }
    auto doc = Open();
    EXPECT_EQ(doc->GetStatistics().count, kCount);
    EXPECT_EQ(doc->GetIndexes().Titles()->GetCount(), size_t(filed));
    EXPECT_EQ(doc->GetIndexes().Authors()->GetCount(), size_t(filed));
    ASSERT_NE(doc->GoToRef(101 + 290), nullptr);
    EXPECT_EQ(doc->GetCurrentRef().texts[2], "Title 290");

    fs::resize_file(File(), 24 + int64_t(kLength) * 200 + 100);
    EXPECT_EQ(doc->BuildIndexes(0), 1);
    EXPECT_EQ(doc->GetIndexes().Titles()->GetCount(), size_t(filedBeforeCut));
    EXPECT_EQ(doc->GetIndexes().Authors()->GetCount(), size_t(filedBeforeCut));
    // Each record no longer whole is reported once, the one cut in two too.
    auto reported = [&](int refNo) {
        return m_app.LoggedPrefix("DBE134 Unable to read reference " + std::to_string(refNo) + " ");
    };
    EXPECT_FALSE(reported(300));
    EXPECT_TRUE(reported(301));
    EXPECT_TRUE(reported(302));
    EXPECT_TRUE(reported(400));
    EXPECT_FALSE(reported(401));
}

// The status panes of the main frame, the close question of the keyword
// tree and the file-activity report.
TEST_F(RefDoc, StatusPanesCloseQuestionAndActivity) {
    TzQtUiLoop loop;
    auto* frame = new CTzMFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(128, 0x00CF8000));
    AfxSetMainWnd(frame);
    Write(Golden("Walk4Append.Ref"));
    auto doc = Open();
    doc->StepRef(1);
    QCoreApplication::sendPostedEvents();
    CStatusBar& bar = frame->GetStatusBar();
    EXPECT_EQ(bar.GetPaneText(1), "101");
    EXPECT_EQ(bar.GetPaneText(2), "102");
    EXPECT_EQ(bar.GetPaneText(3), "103");
    EXPECT_EQ(bar.GetPaneText(7), "TzL= 1");

    ASSERT_TRUE(doc->OnCmdMsg(33038, TzCmdCall::Run, nullptr));
    EXPECT_EQ(m_boxes.Texts().back(), "DBS138 Reference File Reads/Writes ...: 1/0");

    doc->SetKWTreeModified();
    m_boxes.Answer(IDYES);
    doc->OnCloseDocument();
    EXPECT_EQ(m_boxes.Texts().back(), "DBS128 Save changes to Keyword Tree?");
    EXPECT_FALSE(doc->IsKWTreeModified());
    EXPECT_TRUE(m_app.Logged("DBS999 Reference File Reads/Writes 1/0"));

    frame->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    AfxSetMainWnd(nullptr);
}

}  // namespace
