// The reference document's indexes, reference keys, keyword-tree commands and
// keyword tree dialog on a reference file of twenty references (some deleted,
// some marked, shared authors and keywords) in a temporary drive C:, with the
// real dialog offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzAddKW.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/View.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FixtureRef {
    const char* author;
    const char* year;
    const char* title;
    const char* keywords;
    const char* publisher;
    const char* journal;
    const char* refKey;
    int deleted;
    int selected;
};

// References 101 to 120.
const std::vector<FixtureRef> kRefs = {
    {"Smith, John", "1999", "Optics of lasers", "Physics; Optics", "Harrow Press", "J Phys", "", 0, 1},
    {"John Smith", "1999", "Laser cooling", "Physics; Lasers", "Harrow Press", "J Phys", "", 0, 1},
    {"Lee, Ann", "2000", "Organic synthesis", "Chemistry", "Lane Books", "Chem Rev", "Lee:2000a", 0, 0},
    {"Lee, Ann; Smith, John", "2000", "Spectra", "Chemistry; Optics", "Lane Books", "Chem Rev", "", 0, 0},
    {"Jan van Dyke", "2001", "Tulips", "Botany", "", "", "", 0, 1},
    {"van Dyke, Jan", "2001", "Bulbs", "Botany; Chemistry", "", "", "", 0, 0},
    {"Brown, Bob", "1998", "Birds", "Zoology", "Field Press", "Nature", "Brown:1998a", 0, 1},
    {"Brown, Bob", "1998", "Bees", "Zoology; Botany", "Field Press", "Nature", "", 1, 1},
    {"Green, Eve", "2002", "Rocks", "Geology", "", "Geo J", "", 0, 0},
    {"Green, Eve", "2002", "Rocks", "Geology", "", "Geo J", "", 0, 0},
    {"Gone, Ghost", "1990", "Lost", "Ghosts", "Nowhere", "Void", "Gone:1990a", 1, 0},
    {"Gone, Ghost", "1990", "Lost", "Ghosts", "Nowhere", "Void", "", 1, 1},
    {"Gone, Ghost", "1990", "Lost", "Ghosts", "Nowhere", "Void", "", 1, 0},
    {"Gone, Ghost", "1990", "Lost", "Ghosts", "Nowhere", "Void", "", 1, 0},
    {"Gone, Ghost", "1990", "Lost", "Ghosts", "Nowhere", "Void", "", 1, 0},
    {"Grey, Al", "2003", "Notes 1", "Geology", "", "", "", 0, 0},
    {"Grey, Al", "2003", "Notes 2", "Geology", "", "", "", 0, 0},
    {"Grey, Al", "2003", "Notes 3", "Geology", "", "", "", 0, 0},
    {"Grey, Al", "2003", "Notes 4", "Geology", "", "", "", 0, 0},
    {"Grey, Al", "2003", "Notes 5; a longer title for the largest record", "Geology", "", "", "", 0, 0},
};

RefRecord MakeRef(int refNo, const FixtureRef& f) {
    RefRecord r;
    tzref::InitNewRecord(r, refNo);
    r.texts[0] = "Article";
    r.texts[1] = f.refKey;
    r.texts[2] = f.title;
    r.texts[3] = f.author;
    r.texts[4] = f.year;
    r.texts[7] = f.keywords;
    r.texts[13] = f.publisher;
    r.texts[15] = f.journal;
    r.deleted = f.deleted;
    r.selected = f.selected;
    return r;
}

// Data size as the index build counts it: text length + 12.
int DataSize(const RefRecord& r) {
    int size = 12;
    for (const auto& t : r.texts) size += int(t.size()) + 2;
    return size;
}

void WriteFixture(const std::string& path) {
    std::ofstream(path, std::ios::binary).close();  // an empty file gets the header and the first record
    tzref::CTzRefFile file;
    tzref::RecordBuffer buffer{};
    auto encode = [&](uint32_t index) {
        tzref::EncodeRef(MakeRef(101 + int(index), kRefs[index]), tzref::kDefaultRecordLength, buffer);
        return buffer.data();
    };
    ASSERT_TRUE(file.Open(path, tzref::kDefaultRecordLength, encode));
    for (uint32_t i = 1; i < kRefs.size(); ++i) {
        uint32_t index = 0;
        ASSERT_TRUE(file.AppendRecord(encode(i), index));
    }
}

std::vector<std::string> Dump(const CTzRList* tree) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; tree && i < tree->GetCount(); ++i) {
        const CTzRLE& e = *tree->GetAt(i);
        std::string line = e.GetName() + ":";
        for (std::size_t n = 0; n < e.GetNumbers().GetCount(); ++n)
            line += (n ? "," : "") + std::to_string(e.GetNumbers().GetAt(n));
        lines.push_back(line);
    }
    return lines;
}

class HintView : public CView {
public:
    void OnUpdate(CView*, TzLParam hint, CObject*) override { hints.push_back(long(hint)); }
    std::vector<long> hints;
};

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// Drives the dialog by its controls' object names.
class DialogDriver {
public:
    explicit DialogDriver(CTzAddKW& dialog) : m_dialog(dialog) {}
    void Edit(const std::string& text) { Combo()->setEditText(QString::fromStdString(text)); }
    void Press(int id) {
        auto* button = m_dialog.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Selects the item at the path of texts, expanding its parents.
    void Select(const std::vector<std::string>& path) {
        auto* tree = m_dialog.findChild<QTreeWidget*>(QStringLiteral("1180"));
        QTreeWidgetItem* item = nullptr;
        for (const auto& text : path) {
            if (item) item->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            const int n = item ? item->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
                if (c->text(0).toStdString() == text) next = c;
            }
            ASSERT_NE(next, nullptr) << text;
            item = next;
        }
        tree->setCurrentItem(item);
    }
    std::vector<std::string> Offered() {
        std::vector<std::string> items;
        for (int i = 0; i < Combo()->count(); ++i) items.push_back(Combo()->itemText(i).toStdString());
        return items;
    }
    // The shown tree as indented texts.
    std::vector<std::string> Shown() {
        std::vector<std::string> lines;
        auto* tree = m_dialog.findChild<QTreeWidget*>(QStringLiteral("1180"));
        std::function<void(QTreeWidgetItem*, std::string)> walk = [&](QTreeWidgetItem* item, std::string indent) {
            lines.push_back(indent + item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), indent + "  ");
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), "");
        return lines;
    }

private:
    QComboBox* Combo() { return m_dialog.findChild<QComboBox*>(QStringLiteral("1182")); }
    CTzAddKW& m_dialog;
};

class RefLists : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzreflists");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_oldBeep = CTzRefDocument::SetBeep(&CountBeep);
        g_beeps = 0;
        WriteFixture((m_root / "KB1" / "Refs.Ref").string());
    }
    void TearDown() override {
        CTzRefDocument::SetKWDialogRunner(nullptr);
        CTzRefDocument::SetBeep(m_oldBeep);
        fs::remove_all(m_root);
    }

    std::unique_ptr<CTzRefDocument> Open() {
        auto doc = std::make_unique<CTzRefDocument>();
        doc->m_bAutoDelete = false;
        doc->SetPathName(kPath, false);
        doc->AddView(&m_view);
        EXPECT_TRUE(doc->OnOpenDocument(kPath));
        m_view.hints.clear();
        return doc;
    }
    void Close(std::unique_ptr<CTzRefDocument>& doc) {
        doc->OnCloseDocument();
        doc->RemoveView(&m_view);
        doc.reset();
    }
    // Runs the dialog through a command (0: directly), with the actions in
    // place of the user.
    void RunDialog(CTzRefDocument& doc, unsigned command, const std::function<void(DialogDriver&)>& actions) {
        CTzRefDocument::SetKWDialogRunner([&](CTzAddKW& dialog) {
            dialog.show();
            DialogDriver driver(dialog);
            actions(driver);
            dialog.accept();
            return IDOK;
        });
        if (command == 0)
            doc.ShowKeywordDialog();  // for the current reference, as after an edit of its keywords
        else
            ASSERT_TRUE(doc.OnCmdMsg(command, TzCmdCall::Run, nullptr));
    }
    fs::path TreeFile() const { return m_root / "KB1" / "RefFile.flk"; }

    static constexpr const char* kPath = "C:\\KB1\\Refs.Ref";
    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    HintView m_view;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

}  // namespace

TEST_F(RefLists, BuildKeysTreeSaveAndReopen) {
    auto doc = Open();
    ASSERT_TRUE(doc->IsIndexesBuilt());
    ASSERT_NE(doc->GetKeywordTree(), nullptr);
    EXPECT_EQ(doc->GetKeywordTree()->GetCount(), 0u);
    EXPECT_EQ(doc->GetCurRefNo(), 101);

    // Statistics over the references that are not deleted.
    int smallest = 7563, largest = 0, total = 0;
    for (std::size_t i = 0; i < kRefs.size(); ++i) {
        if (kRefs[i].deleted) continue;
        const int size = DataSize(MakeRef(101 + int(i), kRefs[i]));
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
        total += size;
    }
    EXPECT_EQ(doc->GetStatistics().count, 20);
    EXPECT_EQ(doc->GetStatistics().smallest, smallest);
    EXPECT_EQ(doc->GetStatistics().largest, largest);
    EXPECT_EQ(doc->GetStatistics().average, total / 20);

    // "Build indexes": the report and the views' hint.
    ASSERT_TRUE(doc->OnCmdMsg(32979, TzCmdCall::Run, nullptr));
    EXPECT_EQ(m_boxes.Texts().back(),
              "DBS108 Build Index Results:Title Count \t=  14\nAuthor Count \t=   7\nKeyWord Count \t=   7\n"
              "Pub Count \t=   3\nRefKey Count \t=   2\nTimeline Count \t=   6\nJournal Count \t=   4\n");
    EXPECT_EQ(m_view.hints.back(), 8L << 16);
    EXPECT_EQ(doc->GetIndexes().Titles()->FindKey("rocks")->GetNumber(), 109u);

    // Keys for the marked references: prompt off, so empty keys are replaced
    // at once; Brown's key is asked about and Cancel stops with the keys
    // already replaced kept. The deleted marked references are skipped.
    const std::size_t before = m_boxes.Texts().size();
    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(doc->OnCmdMsg(33029, TzCmdCall::Run, nullptr));
    const auto texts = m_boxes.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + long(before), texts.end()),
              (std::vector<std::string>{"DBS131 Prompt when building new RefKey?",
                                        "DBS131 Compare RefKeys:\nCurrent RefKey = Brown:1998a\nNew     RefKey = "
                                        "Brown:1998b\n\nReplace Current with New RefKey?"}));
    const std::vector<std::pair<int, std::string>> keys = {
        {101, "Smith:1999a"}, {102, "Smith:1999b"}, {105, "Dyke:2001a"}, {107, "Brown:1998a"}, {112, ""}};
    for (const auto& [n, key] : keys) EXPECT_EQ(doc->GoToRef(n)->texts[1], key) << n;
    EXPECT_NE(doc->GetIndexes().RefKeys()->FindName("Smith:1999b"), nullptr);

    // The tree is made in the dialog, then auto populated (twice: the second
    // adds nothing), saved, and read back equal by a new document.
    RunDialog(*doc, 33010, [](DialogDriver& d) {
        d.Edit("Science");
        d.Press(1187);
        d.Select({"Science"});
        d.Edit("Physics");
        d.Press(1183);
        d.Select({"Science"});
        d.Edit("Chemistry");
        d.Press(1183);
        EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Science", "  Chemistry", "  Physics"}));
    });
    EXPECT_TRUE(doc->IsKWTreeModified());
    ASSERT_TRUE(doc->OnCmdMsg(33026, TzCmdCall::Run, nullptr));
    const auto populated = Dump(doc->GetKeywordTree());
    EXPECT_EQ(populated,
              (std::vector<std::string>{"Science:", "Science\\Chemistry:103,104,106", "Science\\Physics:101,102"}));
    ASSERT_TRUE(doc->OnCmdMsg(33026, TzCmdCall::Run, nullptr));
    EXPECT_EQ(Dump(doc->GetKeywordTree()), populated);
    EXPECT_EQ(m_view.hints.back(), 0x10L << 16);

    ASSERT_TRUE(doc->OnCmdMsg(33023, TzCmdCall::Run, nullptr));  // save
    EXPECT_FALSE(doc->IsKWTreeModified());
    EXPECT_EQ(ReadBytes(TreeFile()), CTzKWTreeFile::Encode(*doc->GetKeywordTree()));
    Close(doc);

    doc = Open();
    EXPECT_EQ(Dump(doc->GetKeywordTree()), populated);

    // "Remove all": No changes nothing; Yes empties every set.
    m_boxes.Answer(IDNO);
    ASSERT_TRUE(doc->OnCmdMsg(33034, TzCmdCall::Run, nullptr));
    EXPECT_EQ(m_boxes.Texts().back(), "DBS134 Remove all references from the Keyword Tree?");
    EXPECT_EQ(Dump(doc->GetKeywordTree()), populated);
    m_boxes.Answer(IDYES);
    ASSERT_TRUE(doc->OnCmdMsg(33034, TzCmdCall::Run, nullptr));
    EXPECT_EQ(Dump(doc->GetKeywordTree()), (std::vector<std::string>{"Science:", "Science\\Chemistry:", "Science\\Physics:"}));
    Close(doc);
}

TEST_F(RefLists, KeyCommandWithoutMarksAndStaleIndexes) {
    auto doc = Open();
    ASSERT_TRUE(doc->OnCmdMsg(32995, TzCmdCall::Run, nullptr));  // unmark all
    const int writes = doc->GetWriteCount();
    m_boxes.Answer(IDYES);
    ASSERT_TRUE(doc->OnCmdMsg(33029, TzCmdCall::Run, nullptr));
    EXPECT_EQ(m_boxes.Texts().back(), "DBS131 No references were marked.");
    EXPECT_EQ(doc->GetWriteCount(), writes);

    // A delete toggle leaves the indexes stale: the tree commands only beep.
    doc->OnDeleteRef();
    ASSERT_FALSE(doc->IsIndexesBuilt());
    const std::size_t boxes = m_boxes.Texts().size();
    ASSERT_TRUE(doc->OnCmdMsg(33026, TzCmdCall::Run, nullptr));
    ASSERT_TRUE(doc->OnCmdMsg(33034, TzCmdCall::Run, nullptr));
    EXPECT_EQ(g_beeps, 2);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    Close(doc);
}

// With every letter from "a" to "zz" in use, a key stays as it is and the
// comparison box says so; Cancel there ends the command.
TEST_F(RefLists, KeysAllInUseStay) {
    auto doc = Open();
    CTzRList* keys = doc->GetIndexes().RefKeys();
    for (char c = 'a'; c <= 'z'; ++c) {
        keys->AddName(std::string("Smith:1999") + c, 900);
        keys->AddName(std::string("Smith:1999z") + c, 900);
    }
    m_boxes.Answer(IDNO);      // no prompt
    m_boxes.Answer(IDCANCEL);  // at reference 101
    const int writes = doc->GetWriteCount();
    ASSERT_TRUE(doc->OnCmdMsg(33029, TzCmdCall::Run, nullptr));
    EXPECT_EQ(m_boxes.Texts().back(),
              "DBS131 Compare RefKeys:\nCurrent RefKey = \nNo new RefKey: Smith:1999a to Smith:1999zz are all in "
              "use.\n\nThe current RefKey stays.");
    EXPECT_EQ(m_boxes.Boxes().back().style, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(doc->GetWriteCount(), writes);
    EXPECT_EQ(doc->GoToRef(101)->texts[1], "");
    EXPECT_EQ(doc->GoToRef(102)->texts[1], "");
    Close(doc);
}

TEST_F(RefLists, DamagedTreeFileOpensAsAnEmptyTreeAndAnEmptiedTreeIsSaved) {
    {
        std::ofstream(TreeFile(), std::ios::binary) << std::string("\x01\x00\xFF\xFF\x52\x23\x06\x00" "CTzR", 12);
    }
    auto doc = Open();
    EXPECT_EQ(doc->GetKeywordTree()->GetCount(), 0u);
    EXPECT_EQ(m_boxes.Texts().back().rfind("DBE146 ", 0), 0u);
    EXPECT_TRUE(m_app.LoggedPrefix("DBE146 "));

    // A tree the user emptied reaches its file as an empty tree.
    doc->GetKeywordTree()->AddName("Science", 0);
    doc->SetKWTreeModified();
    ASSERT_EQ(doc->SaveKeywordTree(), 1);
    doc->GetKeywordTree()->RemoveId(doc->GetKeywordTree()->FindName("Science")->GetId());
    doc->SetKWTreeModified();
    ASSERT_EQ(doc->SaveKeywordTree(), 1);
    EXPECT_EQ(ReadBytes(TreeFile()), std::string("\x00\x00\x02\x00\x00\x00", 6));
    Close(doc);
    doc = Open();
    EXPECT_EQ(doc->GetKeywordTree()->GetCount(), 0u);
    Close(doc);
}

// The dialog's actions, each on a tree of its own, for the whole tree or for
// reference 101 (keywords "Physics; Optics").
TEST_F(RefLists, DialogActions) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> tree;
        bool forRef;
        std::function<void(DialogDriver&)> act;
        std::vector<std::string> after;  // the tree's entries and numbers
        int beeps;
        std::vector<std::string> boxes;
        std::vector<std::string> offered;  // left in the combo box
        const char* keywords = nullptr;    // reference 101's keywords after, when for it
    };
    const std::vector<Row> rows = {
        {"New Root on an existing root beeps",
         {{"Physics", 0}},
         false,
         [](DialogDriver& d) {
             d.Edit("Physics");
             d.Press(1187);
         },
         {"Physics:"},
         1,
         {},
         {}},
        {"New Root for the reference files it and keeps its keyword",
         {{"Physics", 0}},
         true,
         [](DialogDriver& d) {
             d.Edit("Lasers");
             d.Press(1187);
         },
         {"Lasers:101", "Physics:"},
         0,
         {},
         {"Optics", "Physics"},
         "Physics; Optics; Lasers"},
        {"Add onto an existing entry files the reference without a new item",
         {{"Physics", 0}, {"Physics\\Optics", 0}},
         true,
         [](DialogDriver& d) {
             d.Select({"Physics", "Optics"});
             d.Press(1183);  // Optics is offered first
             EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Physics", "  Optics"}));
         },
         {"Physics:", "Physics\\Optics:101"},
         0,
         {},
         {"Physics"},
         "Physics; Optics"},
        {"Add under the selected item makes a child entry and item",
         {{"Physics", 0}, {"Physics\\Optics", 0}},
         false,
         [](DialogDriver& d) {
             d.Select({"Physics", "Optics"});
             d.Edit("Lasers");
             d.Press(1183);
             EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Physics", "  Optics", "    Lasers"}));
         },
         {"Physics:", "Physics\\Optics:", "Physics\\Optics\\Lasers:"},
         0,
         {},
         {}},
        {"A child is shown below its own root only, also past a root between them",
         {{"Arts", 0}, {"Biology\\Cells", 0}, {"Arts-2", 0}, {"Arts\\Music", 0}},
         false,
         [](DialogDriver& d) {
             EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Arts", "  Music", "Arts-2"}));
         },
         {"Arts:", "Arts-2:", "Arts\\Music:", "Biology\\Cells:"},
         0,
         {},
         {}},
        {"Skip with an empty keyword beeps; Skip drops the offered keyword only",
         {{"Physics", 101}},
         true,
         [](DialogDriver& d) {
             d.Press(1204);  // Optics
             d.Edit("");
             d.Press(1204);
         },
         {"Physics:101"},
         1,
         {},
         {"Physics"},
         "Physics; Optics"},
        {"Remove on an entry that still holds references beeps",
         {{"Physics", 101}, {"Physics", 102}},
         false,
         [](DialogDriver& d) {
             d.Select({"Physics"});
             d.Edit("Physics");
             d.Press(1205);
         },
         {"Physics:101,102"},
         1,
         {},
         {}},
        {"Remove for the reference takes it off the leaf, which then goes",
         {{"Optics", 101}},
         true,
         [](DialogDriver& d) {
             d.Select({"Optics"});
             d.Press(1205);
             EXPECT_TRUE(d.Shown().empty());
         },
         {},
         0,
         {},
         {"Optics", "Physics"},
         "Physics"},
        {"Delete of an item with children beeps",
         {{"Physics", 0}, {"Physics\\Optics", 0}},
         false,
         [](DialogDriver& d) {
             d.Select({"Physics"});
             d.Press(1188);
         },
         {"Physics:", "Physics\\Optics:"},
         1,
         {},
         {}},
        {"Delete of a leaf with three references asks; No keeps it",
         {{"Chemistry", 103}, {"Chemistry", 104}, {"Chemistry", 106}},
         false,
         [](DialogDriver& d) {
             d.Select({"Chemistry"});
             d.Press(1188);
         },
         {"Chemistry:103,104,106"},
         0,
         {"CMS109 Delete Tree branch with 3 entries?."},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(TreeFile());
        WriteFixture((m_root / "KB1" / "Refs.Ref").string());
        auto doc = Open();
        for (const auto& [name, number] : row.tree) doc->GetKeywordTree()->AddName(name, number);
        doc->SelectRef(101);
        doc->SetKeywordsChanged(row.forRef);
        m_view.hints.clear();
        g_beeps = 0;
        const std::size_t boxes = m_boxes.Texts().size();
        if (!row.boxes.empty()) m_boxes.Answer(IDNO);
        const auto before = Dump(doc->GetKeywordTree());
        std::vector<std::string> offered;
        RunDialog(*doc, row.forRef ? 0 : 33010, [&](DialogDriver& d) {
            row.act(d);
            offered = d.Offered();
        });
        EXPECT_EQ(Dump(doc->GetKeywordTree()), row.after);
        EXPECT_EQ(g_beeps, row.beeps);
        const auto texts = m_boxes.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(boxes), texts.end()), row.boxes);
        EXPECT_EQ(offered, row.offered);
        if (row.keywords) EXPECT_EQ(doc->GoToRef(101)->texts[7], row.keywords);
        // OK tells the views of a changed tree only, and clears the flags.
        const bool hinted = std::find(m_view.hints.begin(), m_view.hints.end(), 0x100000L) != m_view.hints.end();
        EXPECT_EQ(hinted, Dump(doc->GetKeywordTree()) != before);
        EXPECT_FALSE(doc->IsKeywordsChanged());
        m_view.hints.clear();
        Close(doc);
    }
}
