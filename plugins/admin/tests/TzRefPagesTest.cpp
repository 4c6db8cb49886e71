// The reference-manager settings pages over a test application's profile,
// with the reference manager of the stand-in TzBDLL40 loaded by name from
// a plug-in folder of the test (or missing from it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../TzRefPages.h"
#include "../TzSettingsPS.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"

namespace fs = std::filesystem;

namespace {

// Plug-ins come from the test's folder through the program's loader.
class RefApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return loader->CallDll(plugin, name, arg);
    }
    std::unique_ptr<CTzDLMList> loader = std::make_unique<CTzDLMList>();
};

class RefPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_plugins = TzTestFolder("refplugins");
        fs::remove_all(m_plugins);
        fs::create_directories(m_plugins);
        TzSetPluginDir(m_plugins.string());
    }
    void TearDown() override {
        m_app.loader.reset();
        TzSetPluginDir({});
        fs::remove_all(m_plugins);
    }
    // The stand-in reference manager, with its document open or closed.
    void WithRefManager(bool docOpen) {
        fs::create_symlink(fs::path(TZ_TEST_PLUGIN_DIR) / "TzBDLL40.so", m_plugins / "TzBDLL40.so");
        int open = docOpen ? 1 : 0;
        ASSERT_EQ(1, m_app.CallDll("TzBDLL40", "SetRefDocOpen", &open));
    }
    void Show(CTzSettingsPage& page) {
        m_sheet.AddPage(&page);
        page.Load(&m_sheet);
    }
    std::string Profile(const char* section, const char* key) { return m_app.GetProfileString(section, key, "<none>"); }

    fs::path m_plugins;
    RefApp m_app;
    TzScriptedAnswerer m_boxes;
    CTzSettingsPS m_sheet{"Ref Settings", &m_app, 2};
};

std::string Ticked(CTzSettingsPage& page) {
    std::string ids;
    for (const auto& field : page.Fields())
        if (field.kind == CTzSettingsPage::Kind::Check && field.checked) ids += std::to_string(field.id) + " ";
    return ids;
}

TEST_F(RefPages, ImportAndExportShowTheirDefaultsAndWriteNothingUnchanged) {
    CTzImportPg import;
    CTzExportPg exportPage;
    Show(import);
    Show(exportPage);
    EXPECT_EQ("1233 1192 1224 1194 1196 1197 1200 ", Ticked(import));
    EXPECT_EQ("Need to review", import.FindField(1201)->text);
    EXPECT_EQ("1232 1202 1206 1225 1226 1229 ", Ticked(exportPage));
    EXPECT_EQ("Standard", exportPage.FindField(1284)->text);
    EXPECT_FALSE(exportPage.FindField(1229)->enabled);  // no active reference document
    import.Store();
    exportPage.Store();
    EXPECT_EQ("<none>", Profile("Import", "ShowOnImport"));
    EXPECT_EQ("<none>", Profile("Export", "ExportType"));

    // Only "Export Abstract" off: all seven keys are written.
    exportPage.EditCheck(1225, false);
    exportPage.Store();
    const std::pair<const char*, const char*> written[] = {
        {"ShowOnExport", "TRUE"}, {"OnlySelected", "FALSE"}, {"ExportDeleted", "TRUE"}, {"ExportAbstract", "FALSE"},
        {"ExportNotes", "TRUE"},  {"UserFields", "FALSE"},   {"ExportType", "2"}};
    for (const auto& [key, value] : written) EXPECT_EQ(value, Profile("Export", key)) << key;
}

TEST_F(RefPages, AStoredBooleanInLowerCaseReadsAsClearedAndIsRewritten) {
    m_app.WriteProfileString("Import", "Normalize", "true");
    m_app.WriteProfileString("Export", "OnlySelected", "TRUE");
    m_app.WriteProfileInt("Export", "ExportType", 1);
    CTzImportPg import;
    CTzExportPg exportPage;
    exportPage.m_isRefDocActive = [] { return true; };
    Show(import);
    Show(exportPage);
    EXPECT_FALSE(import.FindField(1192)->checked);
    EXPECT_TRUE(exportPage.FindField(1178)->checked);
    EXPECT_TRUE(exportPage.FindField(1228)->checked);
    EXPECT_TRUE(exportPage.FindField(1229)->enabled);
    import.EditText(1201, "Look again");
    import.Store();
    EXPECT_EQ("FALSE", Profile("Import", "Normalize"));
    EXPECT_EQ("Look again", Profile("Import", "DefaultKW"));
    exportPage.EditCheck(1230, true);  // the radios are one choice
    exportPage.EditCheck(1202, true);
    exportPage.Store();
    EXPECT_EQ("3", Profile("Export", "ExportType"));
    EXPECT_EQ("FALSE", Profile("Export", "OnlySelected"));
}

TEST_F(RefPages, FieldsAreBitsOfTwoWords) {
    m_app.WriteProfileInt("Export", "ExportField1", static_cast<int>(0x80000001u));
    m_app.WriteProfileInt("Export", "ExportField2", 7);
    CTzFieldsPg page;
    Show(page);
    EXPECT_EQ("1249 1280 1281 1282 ", Ticked(page));
    EXPECT_EQ("Call Number", page.FindField(1280)->label);
    page.EditCheck(1250, true);
    page.Store();
    EXPECT_EQ(static_cast<int>(0x80000003u), m_app.GetProfileInt("Export", "ExportField1", 0));
    EXPECT_EQ(3, m_app.GetProfileInt("Export", "ExportField2", 0));
}

TEST_F(RefPages, RecordSizeLiesBetween687And7500) {
    const std::pair<const char*, bool> cases[] = {{"686", false}, {"687", true}, {"7500", true}, {"7501", false}};
    for (const auto& [typed, stored] : cases) {
        m_app.WriteProfileInt("Import", "MaxRecordSize", 4000);
        CTzDBFPg page;
        Show(page);
        EXPECT_EQ("4000", page.FindField(1195)->text);
        page.EditText(1195, typed);
        EXPECT_EQ(stored, page.Store()) << typed;
        EXPECT_EQ(stored ? std::stoi(typed) : 4000, m_app.GetProfileInt("Import", "MaxRecordSize", 0)) << typed;
    }
}

TEST_F(RefPages, ViewsAlwaysKeepTheTableAndHiddenBoxesKeepTheirValues) {
    struct Case {
        int dialog;
        int stored;
        int edit;  // box ticked
        bool listShown, browserShown;
        int written;
    };
    const Case cases[] = {
        {207, 0, 1288, true, true, 0x5},
        {215, 0x2, 1289, false, true, 0xB},
        {217, 0x12, 1288, false, false, 0x17},
    };
    for (const Case& c : cases) {
        m_app.WriteProfileInt("View", "RefViews", c.stored);
        CTzViewPg page(c.dialog);
        Show(page);
        EXPECT_TRUE(page.FindField(1286)->checked);
        EXPECT_FALSE(page.FindField(1286)->enabled);
        EXPECT_EQ(c.listShown, page.FindField(1287)->visible) << c.dialog;
        EXPECT_EQ(c.browserShown, page.FindField(1295)->visible) << c.dialog;
        EXPECT_TRUE(page.FindField(1222)->checked && !page.FindField(1222)->enabled);
        page.EditCheck(c.edit, true);
        page.Store();
        EXPECT_EQ(c.written, m_app.GetProfileInt("View", "RefViews", -1)) << c.dialog;
    }
}

TEST_F(RefPages, TheOpenReferenceDocumentHoldsItsViewsAndKeywordTree) {
    WithRefManager(true);
    m_app.WriteProfileString("View", "BrowseView", "TRUE");
    m_app.WriteProfileInt("View", "RefEdView", 2);
    CTzViewPg view;
    CTzKWTreePg tree;
    Show(view);
    Show(tree);
    EXPECT_TRUE(view.FindField(1215)->checked);
    EXPECT_TRUE(view.FindField(1209)->checked);
    EXPECT_TRUE(view.FindField(1216)->enabled);
    EXPECT_TRUE(tree.FindField(1227)->enabled);
    EXPECT_FALSE(tree.FindField(1227)->checked);
    view.EditCheck(1216, true);
    view.EditCheck(1210, true);
    tree.EditCheck(1227, true);
    view.Store();
    tree.Store();
    EXPECT_EQ("FALSE", Profile("View", "BrowseView"));
    EXPECT_EQ(3, m_app.GetProfileInt("View", "RefEdView", 0));
    EXPECT_EQ("TRUE", Profile("View", "EditKWTree"));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(RefPages, WithoutAReferenceDocumentItsControlsAreDisabledAndNothingIsStoredForThem) {
    struct Case {
        const char* what;
        bool plugin;
        const char* box;  // the loader's message, or empty
    };
    // Missing first: once loaded, a plug-in stays.
    const Case cases[] = {{"plug-in missing", false, "KMS157 Unable to load TzBDLL40.DLL"}, {"document closed", true, ""}};
    for (const Case& c : cases) {
        if (c.plugin) WithRefManager(false);
        m_app.WriteProfileInt("View", "RefEdView", 2);
        CTzViewPg view;
        CTzKWTreePg tree;
        Show(view);
        Show(tree);
        for (int id : {1208, 1209, 1210, 1215, 1216}) EXPECT_FALSE(view.FindField(id)->enabled) << c.what << id;
        EXPECT_FALSE(view.FindField(1215)->checked || view.FindField(1216)->checked) << c.what;
        EXPECT_FALSE(tree.FindField(1227)->enabled) << c.what;
        view.EditCheck(1287, true);
        tree.EditCheck(1227, true);
        view.Store();
        tree.Store();
        EXPECT_EQ(3, m_app.GetProfileInt("View", "RefViews", 0)) << c.what;
        EXPECT_EQ(2, m_app.GetProfileInt("View", "RefEdView", 0)) << c.what;
        EXPECT_EQ("<none>", Profile("View", "BrowseView")) << c.what;
        EXPECT_EQ("<none>", Profile("View", "EditKWTree")) << c.what;
        if (*c.box) {
            ASSERT_FALSE(m_boxes.Texts().empty()) << c.what;
            EXPECT_EQ(c.box, m_boxes.Texts().back()) << c.what;
        }
        m_app.WriteProfileInt("View", "RefViews", 1);
    }
}

TEST_F(RefPages, TheFunctionsPageNamesTheExternalPrograms) {
    CTzRefFuncPg page;
    Show(page);
    EXPECT_EQ("C:\\Windows\\NotePad.exe", page.FindField(1238)->text);
    EXPECT_EQ("1321 1319 ", Ticked(page));
    page.EditText(1237, "firefox");
    page.Store();
    EXPECT_EQ("firefox", Profile("Function", "WebBrowser"));
    EXPECT_EQ("C:\\Windows\\NotePad.exe", Profile("Function", "TextEditor"));
}

}  // namespace
