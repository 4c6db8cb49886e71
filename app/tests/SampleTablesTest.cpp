// The sample knowledge base ships the tables that start-up loads: the file
// table "TzF.FL1", the link table "TzL.LL1" and the state word "TzBSelf.bin"
// with the tables marked valid. This test rebuilds them from the sample's
// topic files and compares the bytes with the committed files, so that they
// never drift from the topics. With TZ_WRITE_SAMPLE_TABLES=1 in the
// environment it writes the rebuilt files into samples/KB1/ instead.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TzTablesFixture.h"
#include "TzTestFiles.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(TZ_SOURCE_DIR) / "samples" / "KB1";
const char* const kTableFiles[] = {"TzF.FL1", "TzL.LL1", "TzBSelf.bin"};

bool IsTopicFile(const fs::path& path) {
    const std::string ext = path.extension().string();
    return strcasecmp(ext.c_str(), ".top") == 0 || strcasecmp(ext.c_str(), ".htx") == 0;
}

bool WriteMode() {
    const char* value = std::getenv("TZ_WRITE_SAMPLE_TABLES");
    return value && std::string(value) == "1";
}

class SampleTables : public TablesTest {
protected:
    void CopySample() {
        fs::copy(kSample, m_root / "KB1", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(Kb("TzF.FL1"));
        fs::remove(Kb("TzL.LL1"));
        ASSERT_TRUE(State()->LoadTzBSelf());  // the sample's word, read after the copy
        ASSERT_EQ(paths->LoadPathTable(), 1);
        ASSERT_GT(paths->GetDirCount(), 0);
    }

    // Every topic file of every directory of the path table, directories in
    // table order and files in name order within each, read and valid ('3').
    void FillFileTable() {
        for (int dir = 1; dir <= paths->GetDirCount(); ++dir) {
            const std::string native = tz::NativePath(*paths->GetDirAt(dir));
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(native))
                if (entry.is_regular_file() && IsTopicFile(entry.path())) names.push_back(entry.path().filename());
            std::sort(names.begin(), names.end(),
                      [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
            for (const std::string& name : names)
                ASSERT_NE(AddFile(name, static_cast<uint16_t>(dir), '3'), 0) << name;
        }
    }

    // The node names of each topic, entered as the table builder does with
    // nodes in the link list: ordinary nodes with '2', table, web, program and
    // show pointers with '8', file pointers only when they lead into their
    // own topic, with '8'.
    void FillLinkTable() {
        for (int index = 0; index < files->GetCount(); ++index) {
            const CTzFLE* file = files->GetFileAt(index);
            ASSERT_NE(file, nullptr);
            CTzSDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(*paths->GetDirAt(file->m_nDID) + file->m_strName)) << file->m_strName;
            TzLinePos position = 0;
            do {
                int kind = 0;
                const std::string* name = doc.ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
                if (!name || kind == 0) break;
                const char flag = LinkFlag(kind, doc, file->m_strName);
                if (flag != 0) AddLink(*name, file->m_nFID, flag);
            } while (position != 0);
        }
    }

    static char LinkFlag(int kind, CTzSDoc& doc, const std::string& fileName) {
        switch (kind) {
            case SDOC_SCAN_TEXT: return '2';
            case tz::TZPTR_FILE: {
                const CTzNode* node = doc.GetCNode();
                return node && strcasecmp(node->GetPointerFile().c_str(), fileName.c_str()) == 0 ? '8' : 0;
            }
            case tz::TZPTR_DBF:
            case tz::TZPTR_HTM:
            case tz::TZPTR_RUN:
            case tz::TZPTR_SHOW: return '8';
            default: return 0;
        }
    }

    CTzBSelf* State() { return static_cast<CTzBSelf*>(app->GetComponent("TzBMgr")); }
};

TEST_F(SampleTables, CommittedTablesMatchTheSampleTopics) {
    CopySample();
    FillFileTable();
    FillLinkTable();
    ASSERT_GT(files->GetCount(), 0);
    ASSERT_GT(links->GetCount(), 0);
    ASSERT_TRUE(files->StoreFileList());
    ASSERT_TRUE(links->StoreLinkList());
    // Both tables saved and matching the topics, as after a table build.
    ASSERT_TRUE(State()->SetFlags(TZB_TABLES_CHANGED, TZB_TABLES_VALID));

    for (const char* name : kTableFiles) {
        const std::string built = Read(name);
        ASSERT_FALSE(built.empty()) << name;
        if (WriteMode()) {
            TzWriteFile(kSample / name, built);
            continue;
        }
        EXPECT_EQ(built, TzReadFile(kSample / name))
            << name << " is out of date: run this test with TZ_WRITE_SAMPLE_TABLES=1 and commit samples/KB1/";
    }
}

// What start-up does with the committed files: both tables load whole and
// agree with each other, every link's file is in the file table.
TEST_F(SampleTables, CommittedTablesLoadAndAgree) {
    fs::copy(kSample, m_root / "KB1", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(State()->LoadTzBSelf());
    ASSERT_EQ(paths->LoadPathTable(), 1);
    ASSERT_TRUE(files->LoadFileList());
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_TRUE(State()->TestFlags(TZB_TABLES_VALID));
    EXPECT_FALSE(State()->TestFlags(TZB_TABLES_CHANGED));
    for (int index = 0; index < files->GetCount(); ++index) {
        const CTzFLE* file = files->GetFileAt(index);
        EXPECT_EQ(file->m_cFlag, '3');
        EXPECT_TRUE(fs::exists(tz::NativePath(*paths->GetDirAt(file->m_nDID) + file->m_strName))) << file->m_strName;
    }
    CTzL::Position pos;
    links->GetPositionAt(0, pos);
    while (const CTzLLE* link = links->GetNext(pos)) EXPECT_NE(files->FindById(link->m_nFID), nullptr) << link->m_strName;
}

}  // namespace
