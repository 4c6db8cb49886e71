#include "TzPnDB.h"

#include "TzDbmText.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzString.h"

// ---------------------------------------------------------------------------
// The food-log document

TZ_IMPLEMENT_DYNCREATE(CTzPnDB, CTzDBDoc)

TZ_BEGIN_MESSAGE_MAP(CTzPnDB, CTzDBDoc)
    TZ_ON_COMMAND(ID_PN_ALL_FOOD, OnAllFood)
    TZ_ON_COMMAND(ID_PN_BREAKFAST, OnBreakfast)
    TZ_ON_COMMAND(ID_PN_LUNCH, OnLunch)
    TZ_ON_COMMAND(ID_PN_DINNER, OnDinner)
    TZ_ON_COMMAND(ID_PN_DESSERT, OnDessert)
    TZ_ON_COMMAND(ID_PN_TODAY, OnToday)
TZ_END_MESSAGE_MAP()

// The food log's own data files come from the profile keys named after
// their tables; the reference manager's file ("DBF"/"RefFile") is left
// alone.
void CTzPnDB::OpenFoodView(const std::string& table, const std::string& viewName) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl) return;
    auto* dbDoc = dynamic_cast<CTzDBDoc*>(doc);
    if (dbDoc) dbDoc->RequestView(table, viewName);
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc);
    if (!frame) return;
    tmpl->InitialUpdateFrame(frame, doc, true);
}

// ---------------------------------------------------------------------------
// The food-log view

TZ_IMPLEMENT_DYNCREATE(CTzPnView, CTzDBView)

TZ_BEGIN_MESSAGE_MAP(CTzPnView, CTzDBView)
    TZ_ON_COMMAND(ID_DBV_APPEND_SUMMARY, OnAppendSummary)
TZ_END_MESSAGE_MAP()

void CTzPnView::ApplyMap(CTzDBDoc& doc, CTzRecMap& map, int recNo, const std::string* total) {
    doc.SetCurRecNo(recNo);
    CTzString* record = doc.GetRecord(recNo, false);
    if (!record) return;
    CTzString out;
    out.SetCurrentLine(record->GetCurrentLine());
    map.Apply(*record, out, doc.GetFldSpecList());
    record->SetCurrentLine(out.GetCurrentLine());
    if (total) {
        const std::string line = record->GetCurrentLine();
        record->SetField(*total, 10);
        record->SetField(tz::dbm::FieldOf(line, 7) + " " + tz::dbm::FieldOf(line, 9), 9);
    }
    doc.ReplaceRecord(recNo);
}

void CTzPnView::OnAppendSummary() {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc) return;
    const std::string table = doc->GetFileTypeName();
    if (table == "Recipe") {
        doc->RunMath("Recipe");
        return;
    }
    if (table != "Meals") return;
    CTzRecMap map(TzGetApp());
    const std::string sepType = "Sep";
    const int sep = doc->AppendRecord(&sepType);
    map.Load(doc->GetDBType(), "MealSep");
    if (sep > 0 && map.GetMap().m_items.GetCount() > 0) ApplyMap(*doc, map, sep, nullptr);

    const std::string mathType = "Math";
    const int math = doc->AppendRecord(&mathType);
    map.Load(doc->GetDBType(), "MealMath");
    std::string total;
    doc->SumField("Meals", 10, total);
    if (math > 0 && map.GetMap().m_items.GetCount() > 0) ApplyMap(*doc, map, math, &total);
}
