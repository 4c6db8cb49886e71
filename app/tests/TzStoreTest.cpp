// The settings store in front of the program's INI profile: which side holds
// the values, the moves between them, and the store table's records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ctime>
#include <memory>
#include <string>

#include "ProfileGuard.h"
#include "ScriptedAnswerer.h"
#include "TzTestFiles.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzStore.h"
#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "C:\\Prog\\Bin\\WinVLO.exe";  // application folder C:\Prog\ (the test's home)
constexpr const char* kStoreFolder = "C:\\Prog\\Prp\\WinVLO\\";
constexpr const char* kPropertyFile = "C:\\Prog\\Prp\\Property.dbf";

std::string ReadFile(const std::string& drivePath) {
    const std::string native = tz::NativePath(drivePath);
    return fs::exists(native) ? TzReadFile(native) : "<missing>";
}

void WriteFile(const std::string& drivePath, const std::string& bytes) {
    const fs::path native = tz::NativePath(drivePath);
    fs::create_directories(native.parent_path());
    std::ofstream(native, std::ios::binary) << bytes;
}

std::string Entry(const std::string& id, const std::string& section, const std::string& entry,
                  const std::string& type, const std::string& value, const std::string& kind = "RDF") {
    return "0<>0<>" + id + "<>01/01/26<>10:00:00<>" + kind + "<>" + section + "<>" + entry + "<>" + type + "<>" +
           value + "<>\r\n";
}

const char* kTitle = "1<>0<>001<>01/01/26<>10:00:00<>RDF<>Section name<>Entry name<>Type<>Entry Value<>\r\n";

// A program application object with its folders, the INI profile without the
// sections the tests use, and the store made the way start-up makes it.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(tz::NativePath("C:\\Prog"));
        NewApp();
    }
    void NewApp() {
        app.reset();
        app = std::make_unique<CTzMainApp>();
        app->LoadFolders(kProgram);
    }
    CTzStore& OpenStore() {
        CTzStore* store = app->CreateStore();
        EXPECT_NE(nullptr, store);
        return *store;
    }
    static std::string IniBytes() { return ReadFile(TzProfile().FilePath()); }

    TzProfileGuard m_profile;  // first: the program writes the profile up to its end
    TzScriptedAnswerer answerer;  // no box may block a test
    std::unique_ptr<CTzMainApp> app;
};

TEST_F(Store, InactiveStoreHandsEveryCallToTheRegistry) {
    CTzStore& store = OpenStore();
    EXPECT_FALSE(store.IsStoreActive());
    EXPECT_EQ(app->GetStore(), &store);

    EXPECT_TRUE(app->WriteProfileInt("Cfg", "Count", 7));
    EXPECT_TRUE(app->WriteProfileString("Cfg", "Name", "Ann"));
    EXPECT_EQ(7, TzProfile().GetInt("Cfg", "Count", 0));
    EXPECT_EQ("Ann", TzProfile().GetString("Cfg", "Name", ""));
    EXPECT_EQ(7, app->GetProfileInt("cfg", "COUNT", 0));
    EXPECT_EQ("Ann", app->GetProfileString("Cfg", "Name", "x"));
    EXPECT_EQ("<missing>", ReadFile(std::string(kStoreFolder) + "Store.dbf"));

    // A first start creates the property table of blank records.
    std::string status;
    EXPECT_EQ(1, store.DisplayStatus(status));
    EXPECT_EQ("SRS129 Property List has 200 entries.\nSRS129 Property Store is empty.\n", status);
    EXPECT_NE("<missing>", ReadFile(kPropertyFile));
}

TEST_F(Store, ValuesMoveIntoTheStoreAndBackWithoutTouchingTheIniWhileActive) {
    TzProfile().WriteInt("Options", "SupOpt", 0x8004);
    TzProfile().WriteString("TzBase", "TzBaseID", "KB7");
    WriteFile(kPropertyFile, Entry("001", "Options", "SupOpt", "I", "") + Entry("002", "TzBase", "TzBaseID", "S", "") +
                                 Entry("003", "Options", "Unset", "I", "") + Entry("004", "Cfg", "Absent", "", "") +
                                 Entry("005", "x", "x", "I", "", "END") + Entry("006", "Cfg", "After", "I", ""));
    CTzStore& store = OpenStore();
    ASSERT_TRUE(store.MoveToStore());
    EXPECT_TRUE(store.IsStoreActive());
    EXPECT_EQ("1", ReadFile(std::string(kStoreFolder) + "Store.act"));

    // Integers are taken always (0 when unset), texts only when not empty;
    // the record of another kind ends the list.
    EXPECT_EQ(0x8004, app->GetProfileInt("Options", "SupOpt", -1));
    EXPECT_EQ("KB7", app->GetProfileString("TzBase", "TzBaseID", ""));
    EXPECT_EQ(0, app->GetProfileInt("Options", "Unset", -1));
    EXPECT_EQ("d", app->GetProfileString("Cfg", "Absent", "d"));
    EXPECT_EQ(-1, app->GetProfileInt("Cfg", "After", -1));

    const std::string ini = IniBytes();
    EXPECT_TRUE(app->WriteProfileInt("Options", "SupOpt", 0x10));
    EXPECT_TRUE(app->WriteProfileString("New", "Key", "value"));
    EXPECT_EQ("value", app->GetProfileString("New", "Key", ""));
    EXPECT_EQ("dflt", app->GetRegistryString("TzBase", "TzBaseID", "dflt"));
    EXPECT_EQ(-5, app->GetRegistryInt("Options", "SupOpt", -5));
    EXPECT_FALSE(app->WriteRegistryInt("Options", "SupOpt", 1));
    EXPECT_EQ(ini, IniBytes());

    // The next run finds the store active with its values.
    NewApp();
    CTzStore& again = OpenStore();
    EXPECT_TRUE(again.IsStoreActive());
    EXPECT_EQ(0x10, app->GetProfileInt("Options", "SupOpt", -1));

    ASSERT_TRUE(again.MoveToRegistry());
    EXPECT_FALSE(again.IsStoreActive());
    EXPECT_EQ("0", ReadFile(std::string(kStoreFolder) + "Store.act"));
    EXPECT_EQ(0x10, TzProfile().GetInt("Options", "SupOpt", -1));
    EXPECT_EQ("value", TzProfile().GetString("New", "Key", ""));
    EXPECT_EQ("KB7", TzProfile().GetString("TzBase", "TzBaseID", ""));
    EXPECT_TRUE(app->WriteProfileInt("Cfg", "Count", 3));
    EXPECT_EQ(3, TzProfile().GetInt("Cfg", "Count", 0));
}

TEST_F(Store, FailedMoveLeavesStoreActAndTheRegistryInCharge) {
    const std::string act = std::string(kStoreFolder) + "Store.act";
    for (const std::string& before : {std::string("<missing>"), std::string("0")}) {
        SCOPED_TRACE(before);
        if (before != "<missing>") WriteFile(act, before);
        NewApp();
        CTzStore& store = OpenStore();  // a new property table: blank records name nothing
        EXPECT_FALSE(store.MoveToStore());
        EXPECT_FALSE(store.IsStoreActive());
        EXPECT_EQ(before, ReadFile(act));
        EXPECT_TRUE(app->WriteProfileInt("Cfg", "Count", 4));
        EXPECT_EQ(4, TzProfile().GetInt("Cfg", "Count", 0));
        // Nothing to copy back either: the registry stays in charge.
        EXPECT_FALSE(store.MoveToRegistry());
        EXPECT_EQ(before, ReadFile(act));
    }
}

TEST_F(Store, ActiveStoreReadsAndWritesItsRecords) {
    const std::string table = std::string(kStoreFolder) + "Store.dbf";
    WriteFile(std::string(kStoreFolder) + "Store.act", "1");
    WriteFile(table, std::string(kTitle) + Entry("002", "A", "Int", "I", "5") + Entry("003", "A", "Empty", "I", "") +
                         Entry("004", "A", "Str", "S", "") + "1<>0<>005<>x<>x<>RDF<>A<>Off<>I<>9<>\r\n" +
                         Entry("006", "A", "Mixed", "I", "3") + Entry("007", "x", "x", "x", "x", "END") +
                         Entry("008", "A", "Hidden", "S", "h"));
    CTzStore& store = OpenStore();
    ASSERT_TRUE(store.IsStoreActive());
    const std::string ini = IniBytes();

    EXPECT_EQ(5, app->GetProfileInt("a", "INT", 0));
    EXPECT_EQ(-1, app->GetProfileInt("A", "Empty", -1));
    EXPECT_EQ("", app->GetProfileString("A", "Str", "d"));
    EXPECT_EQ("d", app->GetProfileString("A", "Int", "d"));  // stored as an integer
    EXPECT_EQ(-1, app->GetProfileInt("A", "Off", -1));       // not an entry record
    EXPECT_EQ("d", app->GetProfileString("A", "Hidden", "d"));

    std::string status;
    store.DisplayStatus(status);
    EXPECT_NE(std::string::npos, status.find("SRS129 Property Store has 4 entries.\n"));

    // The same value is not written again; another one is, and saved.
    EXPECT_FALSE(app->WriteProfileInt("A", "Int", 5));
    EXPECT_TRUE(app->WriteProfileInt("A", "Int", 6));
    // A text written over an integer turns that record into a text record.
    EXPECT_TRUE(app->WriteProfileString("A", "Mixed", "txt"));
    // A new entry goes in front of the record that ends the lookup, which
    // stays and still hides what follows.
    EXPECT_TRUE(app->WriteProfileString("A", "New", "n"));

    NewApp();
    OpenStore();
    EXPECT_EQ(6, app->GetProfileInt("A", "Int", 0));
    EXPECT_EQ("txt", app->GetProfileString("A", "Mixed", ""));
    EXPECT_EQ("n", app->GetProfileString("A", "New", ""));
    EXPECT_EQ("d", app->GetProfileString("A", "Hidden", "d"));
    const std::string bytes = ReadFile(table);
    EXPECT_NE(std::string::npos, bytes.find("<>A<>Mixed<>S<>txt<>\r\n"));
    EXPECT_EQ(std::string::npos, bytes.find("<>A<>Mixed<>I<>"));
    EXPECT_LT(bytes.find("<>A<>New<>S<>n<>"), bytes.find("<>END<>"));
    EXPECT_NE(std::string::npos, bytes.find("<>A<>Hidden<>S<>h<>"));
    EXPECT_EQ(ini, IniBytes());
}

// A lone CR ends a line like CR LF: the value written replaces its own
// record, every other record keeps its bytes, and the value reads back.
TEST_F(Store, AWriteAfterALoneCrReplacesOnlyItsOwnRecord) {
    const fs::path data = fs::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "lines";
    const std::string table = std::string(kStoreFolder) + "Store.dbf";
    WriteFile(std::string(kStoreFolder) + "Store.act", "1");
    WriteFile(table, TzReadFile(data / "Store-before.dbf"));
    tz::SetClock([] { return std::time_t(1767261600); });  // 01/01/26 10:00:00 UTC
    OpenStore();

    EXPECT_TRUE(app->WriteProfileString("Cfg", "Name", "Bea"));
    tz::SetClock({});
    EXPECT_EQ(TzReadFile(data / "Store-after.dbf"), ReadFile(table));
    EXPECT_EQ("Bea", app->GetProfileString("Cfg", "Name", ""));
    EXPECT_EQ("Rome", app->GetProfileString("Cfg", "Town", ""));
}

TEST_F(Store, ActiveStoreWithoutTableStartsANewOne) {
    WriteFile(std::string(kStoreFolder) + "Store.act", "1");
    CTzStore& store = OpenStore();
    EXPECT_TRUE(store.IsStoreActive());
    const std::string bytes = ReadFile(std::string(kStoreFolder) + "Store.dbf");
    EXPECT_EQ(0u, bytes.find("1<>0<>001<>"));
    EXPECT_NE(std::string::npos, bytes.find("<>RDF<>Section name<>Entry name<>Type<>Entry Value<>\r\n"));

    EXPECT_EQ(9, app->GetProfileInt("Cfg", "Count", 9));
    EXPECT_TRUE(app->WriteProfileInt("Cfg", "Count", 1));
    EXPECT_EQ(1, app->GetProfileInt("Cfg", "Count", 9));
    EXPECT_EQ(-1, TzProfile().GetInt("Cfg", "Count", -1));
}

TEST_F(Store, TextsThatWouldBreakTheTableAreRefused) {
    WriteFile(std::string(kStoreFolder) + "Store.act", "1");
    OpenStore();
    for (const char* bad : {"two\r\nlines", "a<>b", "cr\ronly"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(app->WriteProfileString("Cfg", "Bad", bad));
        EXPECT_FALSE(app->WriteProfileString("Cfg", bad, "v"));
    }
    EXPECT_EQ("d", app->GetProfileString("Cfg", "Bad", "d"));
    EXPECT_TRUE(app->WriteProfileString("Cfg", "Good", "a < b > c"));
    EXPECT_EQ("a < b > c", app->GetProfileString("Cfg", "Good", ""));
}

TEST_F(Store, PerDriveModeKeepsAStoreForEachDriveLetter) {
    WriteFile("C:\\Prog\\Prp\\WinVLO\\Store.Ctl", "2");
    CTzStore& store = OpenStore();
    EXPECT_EQ(2, store.GetControlMode());
    EXPECT_EQ("C:\\Prog\\Prp\\WinVLO\\C\\", store.GetStoreFolder());
    std::string sub;
    store.GetStoreSubFolder(sub);
    EXPECT_EQ("C", sub);
}

}  // namespace
