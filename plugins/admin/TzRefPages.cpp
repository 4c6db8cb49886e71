#include "TzRefPages.h"

#include <cstdint>

#include "tz/core/TzRefDll.h"
#include "tz/kb/TzApp.h"

CTzRefDoc* TzFindRefDoc(CTzApp* app) {
    CTzRefMgr* manager = nullptr;
    if (!app || app->CallDll(kTzRefDll, kTzExportGetRefMgr, &manager) < 1 || !manager) return nullptr;
    return manager->FindRefDocOptions();
}

namespace {

struct Setting {
    int id;
    const char* text;
    const char* key;
    const char* def;
};

// Import page, in reading and writing order; "DefaultKW" follows.
constexpr Setting kImportBoxes[] = {
    {1233, "Show these options on next Import?", "ShowOnImport", "TRUE"},
    {1192, "Remove extra white space from all fields on Import", "Normalize", "TRUE"},
    {1193, "Remove braces from all fields on Import", "RemoveMarkUp", "FALSE"},
    {1224, "Remove 'newlines' from Abstract", "RemoveCRLF", "TRUE"},
    {1194, "Change comma to semicolon for Keywords", "ConvertComma", "TRUE"},
    {1196, "Change 'and' to semicolon for Authors", "ConvertAnd", "TRUE"},
    {1197, "Default keyword if none", "AddDKWIfNone", "TRUE"},
    {1198, "Default keyword to all", "AddDKWToAll", "FALSE"},
    {1200, "Add to tree if any keyword", "AllToTree", "TRUE"},
    {1199, "Add to tree if default", "DKWToTree", "FALSE"},
};
constexpr int kDefaultKW = 1201;

// Export page.
enum : int { kShowOnExport = 1232, kSelected = 1178, kAll = 1202, kDeleted = 1206, kAbstract = 1225,
             kNotes = 1226, kUserFields = 1285, kStyle = 1284 };
constexpr int kTypeRadios[] = {1228, 1229, 1230, 1231};  // Text 1, Bibtex 2, TzB 3, HTML 4
constexpr int kBibtex = 1229;

// View page.
struct ViewBox {
    int id;
    const char* text;
    int bit;
};
constexpr ViewBox kViewBoxes[] = {{1287, "Reference List", 0x2},
                                  {1288, "Reference Keyword Tree", 0x4},
                                  {1289, "Reference Summary", 0x8},
                                  {1295, "TzB Browser", 0x10}};
constexpr int kRefTable = 1286;
constexpr int kEdViews[] = {1208, 1209, 1210};  // FormView 1, TopicView 2, TypeView 3
enum : int { kBrowseView = 1215, kEditView = 1216 };
constexpr ViewBox kListBoxes[] = {{1217, "Author List", 0},       {1219, "Group Keyword List", 0},
                                  {1318, "Journal/Conference", 0}, {1186, "Keyword List", 0},
                                  {1220, "Publisher List", 0},     {1221, "Reference Key List", 0},
                                  {1223, "Timeline", 0},           {1222, "Title List", 0}};

// Fields page: bit k of "ExportField1" is control 1249 + k, bit k of
// "ExportField2" control 1281 + k.
constexpr const char* kFieldNames[] = {
    "Abstract", "Notes", "Ref ID", "RefDeleted", "RefSelected", "Ref Type", "Ref Key", "Ref Title", "Ref Authors",
    "Year", "Month", "Language", "Keywords", "Book Title", "Institution", "School", "Report Type", "Refers To",
    "Ref By", "Address", "Publisher", "Editor", "Journal", "Pages", "Volume", "Series", "Number", "Edition",
    "Chapter", "Location", "Organzation", "Call Number", "Email", "URL"};
constexpr int kFirstField = 1249;

}  // namespace

// ---- Rec Import ----

CTzImportPg::CTzImportPg() : CTzSettingsPage("Rec Import") {
    for (const Setting& box : kImportBoxes) AddCheck(box.id, box.text);
    AddText(kDefaultKW, "Default keyword to add");
}

void CTzImportPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    for (const Setting& box : kImportBoxes) F(box.id).checked = IsTrue(app->GetProfileString("Import", box.key, box.def));
    F(kDefaultKW).text = app->GetProfileString("Import", "DefaultKW", "Need to review");
}

void CTzImportPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    for (const Setting& box : kImportBoxes) app->WriteProfileString("Import", box.key, BoolText(F(box.id).checked));
    app->WriteProfileString("Import", "DefaultKW", F(kDefaultKW).text);
}

// ---- Rec Export ----

CTzExportPg::CTzExportPg() : CTzSettingsPage("Rec Export") {
    AddCheck(kShowOnExport, "Show these options on next Export?");
    AddCheck(kSelected, "Export selected records");
    AddCheck(kAll, "Export all records");
    AddCheck(kDeleted, "Export deleted records also");
    AddCheck(kAbstract, "Export Abstract");
    AddCheck(kNotes, "Export Notes");
    AddCheck(kUserFields, "User selected fields");
    AddCheck(kTypeRadios[0], "Text");
    AddCheck(kTypeRadios[1], "Bibtex");
    AddCheck(kTypeRadios[2], "TzB");
    AddCheck(kTypeRadios[3], "HTML").enabled = false;
    AddChoice(kStyle, "Output style").choices = {"Standard"};
}

void CTzExportPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    const std::pair<int, const char*> boxes[] = {
        {kShowOnExport, "ShowOnExport"}, {kDeleted, "ExportDeleted"}, {kAbstract, "ExportAbstract"}, {kNotes, "ExportNotes"}};
    for (const auto& [id, key] : boxes) F(id).checked = IsTrue(app->GetProfileString("Export", key, "TRUE"));
    F(kUserFields).checked = IsTrue(app->GetProfileString("Export", "UserFields", "FALSE"));
    F(kStyle).text = "Standard";
    Pick({kSelected, kAll}, IsTrue(app->GetProfileString("Export", "OnlySelected", "FALSE")) ? kSelected : kAll);
    const int type = app->GetProfileInt("Export", "ExportType", 2);
    for (int n = 0; n < 4; ++n) F(kTypeRadios[n]).checked = type == n + 1;
    F(kBibtex).enabled = m_isRefDocActive && m_isRefDocActive();
}

bool CTzExportPg::OnEdited(int id) {
    if (id == kSelected || id == kAll) Pick({kSelected, kAll}, id);
    for (int radio : kTypeRadios)
        if (id == radio) Pick({kTypeRadios[0], kTypeRadios[1], kTypeRadios[2], kTypeRadios[3]}, id);
    // The output style is not stored.
    return id != kStyle;
}

void CTzExportPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    int type = 0;
    for (int n = 0; n < 4; ++n)
        if (F(kTypeRadios[n]).checked) type = n + 1;
    app->WriteProfileString("Export", "ShowOnExport", BoolText(F(kShowOnExport).checked));
    app->WriteProfileString("Export", "OnlySelected", BoolText(F(kSelected).checked));
    app->WriteProfileString("Export", "ExportDeleted", BoolText(F(kDeleted).checked));
    app->WriteProfileString("Export", "ExportAbstract", BoolText(F(kAbstract).checked));
    app->WriteProfileString("Export", "ExportNotes", BoolText(F(kNotes).checked));
    app->WriteProfileString("Export", "UserFields", BoolText(F(kUserFields).checked));
    app->WriteProfileInt("Export", "ExportType", type);
}

// ---- View ----

CTzViewPg::CTzViewPg(int dialog) : CTzSettingsPage("View"), m_nDialog(dialog) {
    AddCheck(kRefTable, "Reference Table");
    for (const ViewBox& box : kViewBoxes) AddCheck(box.id, box.text);
    AddCheck(kEdViews[0], "FormView");
    AddCheck(kEdViews[1], "TopicView");
    AddCheck(kEdViews[2], "TypeView");
    AddCheck(kBrowseView, "Browse View");
    AddCheck(kEditView, "Edit View");
    for (const ViewBox& box : kListBoxes) AddCheck(box.id, box.text);
    if (dialog == 215 || dialog == 217) F(1287).visible = false;
    if (dialog == 217) F(1295).visible = false;
}

void CTzViewPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    const int views = app->GetProfileInt("View", "RefViews", 1);
    F(kRefTable).checked = true;
    for (const ViewBox& box : kViewBoxes) F(box.id).checked = (views & box.bit) != 0;
    const int edView = app->GetProfileInt("View", "RefEdView", 1);
    for (int n = 0; n < 3; ++n) F(kEdViews[n]).checked = edView == n + 1;
    CTzRefDoc* doc = TzFindRefDoc(app);
    m_bHasDoc = doc != nullptr;
    const bool browse = doc && doc->IsBrowseView();
    F(kBrowseView).checked = browse;
    F(kEditView).checked = doc && !browse;
    for (int id : {kEdViews[0], kEdViews[1], kEdViews[2], int(kBrowseView), int(kEditView)}) F(id).enabled = m_bHasDoc;
    F(kRefTable).enabled = false;
    for (const ViewBox& box : kListBoxes) {
        F(box.id).checked = true;
        F(box.id).enabled = false;
    }
}

bool CTzViewPg::OnEdited(int id) {
    if (id == kBrowseView || id == kEditView) Pick({kBrowseView, kEditView}, id);
    for (int radio : kEdViews)
        if (id == radio) Pick({kEdViews[0], kEdViews[1], kEdViews[2]}, id);
    return true;
}

void CTzViewPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    int views = 1;
    for (const ViewBox& box : kViewBoxes)
        if (F(box.id).checked) views |= box.bit;
    app->WriteProfileInt("View", "RefViews", views);
    if (!m_bHasDoc) return;
    CTzRefDoc* doc = TzFindRefDoc(app);
    if (!doc) return;
    for (int n = 0; n < 3; ++n)
        if (F(kEdViews[n]).checked) doc->SetRefEdView(n + 1);
    doc->SetBrowseView(F(kBrowseView).checked ? 1 : 0);
}

// ---- Ref File ----

CTzDBFPg::CTzDBFPg() : CTzSettingsPage("Ref File") { AddNumber(1195, "Maximum Reference Size (687 to 7500)", 687, 7500); }

void CTzDBFPg::OnLoad() {
    if (App()) SetNumber(1195, App()->GetProfileInt("Import", "MaxRecordSize", 4000));
}

void CTzDBFPg::OnStore() {
    if (App()) App()->WriteProfileInt("Import", "MaxRecordSize", static_cast<int>(Number(1195)));
}

// ---- KWTree ----

CTzKWTreePg::CTzKWTreePg() : CTzSettingsPage("KWTree") { AddCheck(1227, "Edit KWTree when Reference Keyword changes"); }

void CTzKWTreePg::OnLoad() {
    CTzRefDoc* doc = TzFindRefDoc(App());
    m_bHasDoc = doc != nullptr;
    F(1227).checked = doc && doc->IsEditKWTree();
    F(1227).enabled = m_bHasDoc;
}

void CTzKWTreePg::OnStore() {
    if (!m_bHasDoc) return;
    if (CTzRefDoc* doc = TzFindRefDoc(App())) doc->SetEditKWTree(F(1227).checked ? 1 : 0);
}

// ---- Fields ----

CTzFieldsPg::CTzFieldsPg() : CTzSettingsPage("Fields") {
    for (int k = 0; k < 34; ++k) AddCheck(kFirstField + k, kFieldNames[k]);
}

void CTzFieldsPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    const auto first = static_cast<uint32_t>(app->GetProfileInt("Export", "ExportField1", 0));
    const auto second = static_cast<uint32_t>(app->GetProfileInt("Export", "ExportField2", 0));
    for (int k = 0; k < 34; ++k) {
        const uint32_t word = k < 32 ? first : second;
        F(kFirstField + k).checked = ((word >> (k % 32)) & 1u) != 0;
    }
}

void CTzFieldsPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    uint32_t words[2] = {0, 0};
    for (int k = 0; k < 34; ++k)
        if (F(kFirstField + k).checked) words[k / 32] |= 1u << (k % 32);
    app->WriteProfileInt("Export", "ExportField1", static_cast<int>(words[0]));
    app->WriteProfileInt("Export", "ExportField2", static_cast<int>(words[1]));
}

// ---- Functions ----

CTzRefFuncPg::CTzRefFuncPg() : CTzSettingsPage("Functions") {
    AddText(1237, "Web browser");
    AddText(1238, "Text editor");
    AddCheck(1321, "Allow Author functions").enabled = false;
    AddCheck(1319, "Allow Note Editing").enabled = false;
}

void CTzRefFuncPg::OnLoad() {
    F(1321).checked = F(1319).checked = true;
    if (!App()) return;
    F(1237).text = App()->GetProfileString("Function", "WebBrowser", "C:\\Program Files\\Internet Explorer\\IExplore.exe");
    F(1238).text = App()->GetProfileString("Function", "TextEditor", "C:\\Windows\\NotePad.exe");
}

void CTzRefFuncPg::OnStore() {
    if (!App()) return;
    App()->WriteProfileString("Function", "WebBrowser", F(1237).text);
    App()->WriteProfileString("Function", "TextEditor", F(1238).text);
}
